// Makes one font for each request of a list, with the faces kept in a
// registry file, and says which face file each draws with, for the tests
// of kept faces.
//
// usage: kept_face_program REGISTRY REQUESTS
//   REQUESTS: one a line, "regular FAMILY" or "bold FAMILY" (FAMILY, UTF-8,
//   may be empty)
// Prints one line a request, "PATH INDEX" ("none" for the test face), then
// "fontconfig started" or "fontconfig not started"; the registry is saved
// at exit.
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/utf8.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 || !platform::UseRegistryFile(argv[1])) {
        std::fprintf(stderr, "usage: kept_face_program REGISTRY REQUESTS\n");
        return 2;
    }
    platform::KeepFacesInRegistry(true);
    std::ifstream requests(argv[2]);
    std::string line;
    while (std::getline(requests, line)) {
        const std::size_t space = line.find(' ');
        std::u16string family;
        if (space == std::string::npos || !platform::Utf8ToUtf16(line.substr(space + 1), family) ||
            family.size() >= LF_FACESIZE) {
            std::printf("bad request\n");
            continue;
        }
        LOGFONTW description{};
        description.lfHeight = -16;
        description.lfWeight = line.compare(0, space, "bold") == 0 ? FW_BOLD : FW_NORMAL;
        family.copy(description.lfFaceName, family.size());
        HFONT font = CreateFontIndirectW(&description);
        std::string path;
        int index = 0;
        if (platform::FontFaceFile(font, &path, &index))
            std::printf("%s %d\n", path.c_str(), index);
        else
            std::printf("none\n");
        DeleteObject(font);
    }
    std::printf("fontconfig %s\n", platform::FontLibraryStarted() ? "started" : "not started");
    return platform::FlushRegistryAtExit() ? 0 : 1;
}
