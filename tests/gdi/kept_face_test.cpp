// Faces kept in the registry. A start with every face kept opens, for every
// family of this machine, the face file fontconfig chose, and never starts
// fontconfig; a kept value that does not hold (it does not parse, its file
// changed or is not that face, the fonts' set-up changed) is never drawn
// with: fontconfig chooses again. Each run is a process of its own
// (kept_face_program), as a start is.
#include "platform/gdi/gdi.h"
#include "tests/gdi/font_match.h"
#include "tests/host/child.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder of its own for one test, removed after it.
struct Folder {
    fs::path path;
    Folder() {
        char name[] = "/tmp/lumavel-kept-XXXXXX";
        path = mkdtemp(name);
    }
    ~Folder() { fs::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Choices {
    int status = -1;
    std::vector<std::string> faces; // one a request: "PATH INDEX" or "none"
    bool fontconfig = true;         // fontconfig started
    std::string errors;
};

// One start over the requests, with the registry in the folder.
Choices Choose(const Folder& folder, const std::vector<std::string>& requests) {
    std::string list;
    for (const std::string& request : requests)
        list += request + "\n";
    Write(folder / "requests.txt", list);
    const testing_host::RunResult run = testing_host::RunChild(
        KEPT_FACE_PROGRAM, {folder / "r.reg", folder / "requests.txt"}, {}, 60000);
    Choices choices;
    choices.status = run.status;
    choices.errors = run.errors;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("fontconfig ", 0) == 0)
            choices.fontconfig = line == "fontconfig started";
        else
            choices.faces.push_back(line);
    }
    return choices;
}

int CollectName(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD, LPARAM data) {
    std::string name;
    for (int i = 0; font->lfFaceName[i] != 0; ++i) {
        const char16_t unit = font->lfFaceName[i];
        if (unit >= 0x80)
            return 1; // names outside ASCII: the requests file is written plainly
        name += static_cast<char>(unit);
    }
    auto* names = reinterpret_cast<std::vector<std::pair<std::string, bool>>*>(data);
    names->emplace_back(name, metrics->tmCharSet == HEBREW_CHARSET);
    return 1;
}

// Every family fontconfig lists here, and whether it has the Hebrew letters.
std::vector<std::pair<std::string, bool>> EveryFamily() {
    std::vector<std::pair<std::string, bool>> names;
    EnumFontFamiliesW(nullptr, nullptr, CollectName, reinterpret_cast<LPARAM>(&names));
    return names;
}

TEST(KeptFaces, EveryFamilyOpensTheFaceFontconfigChoseWithoutStartingIt) {
    std::vector<std::string> requests;
    for (const auto& [family, hebrew] : EveryFamily()) {
        requests.push_back("regular " + family);
        requests.push_back("bold " + family);
    }
    ASSERT_GT(requests.size(), 4u) << "fontconfig lists no families";
    const std::size_t families = requests.size();
    // The best Hebrew face, and stand-ins for names this machine lacks.
    for (const char* other : {"regular ", "bold ", "regular No Such Family 123", "bold Tahoma"})
        requests.push_back(other);

    Folder folder;
    const Choices first = Choose(folder, requests);
    ASSERT_EQ(first.status, 0) << first.errors;
    ASSERT_EQ(first.faces.size(), requests.size());
    EXPECT_TRUE(first.fontconfig);
    const Choices kept = Choose(folder, requests);
    ASSERT_EQ(kept.status, 0) << kept.errors;
    EXPECT_FALSE(kept.fontconfig) << "a start with every face kept started fontconfig";
    ASSERT_EQ(kept.faces.size(), requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(kept.faces[i], first.faces[i]) << requests[i];
        EXPECT_NE(first.faces[i], "none") << requests[i];
    }
    // Fontconfig's own matching of each family, with its whole
    // configuration, chooses the same file.
    for (std::size_t i = 0; i < families; ++i) {
        const bool bold = requests[i].rfind("bold ", 0) == 0;
        const std::string family = requests[i].substr(requests[i].find(' ') + 1);
        int index = 0;
        const std::string file =
            gdi_test::MatchedFile(family, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR, index);
        EXPECT_EQ(first.faces[i], file + " " + std::to_string(index)) << requests[i];
    }
}

constexpr const char* Request = "regular David CLM";
constexpr const char* ValueName = "regular:David CLM";

// The kept value's fields: index, size, time, kind, set-up, path.
struct Kept {
    std::string index, size, time, kind, setUp, path;
    std::string Text() const {
        return index + " " + size + " " + time + " " + kind + " " + setUp + " " + path;
    }
};

// The value the registry file holds for the request, split into its fields.
Kept KeptIn(const std::string& registry) {
    const std::string start = std::string("\"") + ValueName + "\"=\"";
    const std::size_t at = registry.find(start);
    Kept kept;
    if (at == std::string::npos)
        return kept;
    const std::size_t from = at + start.size();
    std::istringstream fields(registry.substr(from, registry.find('\n', from) - from - 1));
    fields >> kept.index >> kept.size >> kept.time >> kept.kind >> kept.setUp;
    std::getline(fields >> std::ws, kept.path);
    return kept;
}

// A registry file holding only that value.
std::string RegistryWith(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c;
    }
    return "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_CURRENT_USER\\Software\\LumavelHost\\Faces]\n\"" +
           std::string(ValueName) + "\"=\"" + escaped + "\"\n";
}

// A file's stamps as the kept value says them.
Kept StampsOf(const std::string& path, Kept kept) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        kept.size = std::to_string(info.st_size);
        kept.time = std::to_string(static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL +
                                   info.st_mtim.tv_nsec);
    }
    kept.path = path;
    return kept;
}

// The file fontconfig matches for a family here without the Hebrew
// letters; empty when every family has them.
std::string FileWithoutHebrew() {
    for (const auto& [family, hebrew] : EveryFamily()) {
        int index = 0;
        if (!hebrew)
            return gdi_test::MatchedFile(family, FC_WEIGHT_REGULAR, index);
    }
    return {};
}

TEST(KeptFaces, AValueThatDoesNotHoldIsNeverDrawnWith) {
    Folder folder;
    const Choices chosen = Choose(folder, {Request});
    ASSERT_EQ(chosen.status, 0) << chosen.errors;
    ASSERT_EQ(chosen.faces.size(), 1u);
    const Kept good = KeptIn(Read(folder / "r.reg"));
    ASSERT_FALSE(good.path.empty()) << Read(folder / "r.reg");
    EXPECT_EQ(good.kind, "family");
    Write(folder / "junk.otf", std::string(40000, 'x'));
    int dejavuIndex = 0;
    const std::string dejavu = gdi_test::MatchedFile("DejaVu Sans", FC_WEIGHT_REGULAR, dejavuIndex);
    const std::string latinOnly = FileWithoutHebrew();

    auto with = [&](auto change) {
        Kept kept = good;
        change(kept);
        return kept.Text();
    };
    struct Case {
        const char* label;
        std::string value;
    } cases[] = {
        {"not numbers", "x y z family 0 /a"},
        {"empty", ""},
        {"a negative index", with([](Kept& k) { k.index = "-1"; })},
        {"an index past the file's faces", with([](Kept& k) { k.index = "7"; })},
        {"an index past what an int holds", with([](Kept& k) { k.index = "99999999999999"; })},
        {"another kind", with([](Kept& k) { k.kind = "other"; })},
        {"a path that is not absolute", with([](Kept& k) { k.path = k.path.substr(1); })},
        {"no path", with([](Kept& k) { k.path.clear(); })},
        {"another size", with([](Kept& k) { k.size += "1"; })},
        {"another time", with([](Kept& k) { k.time += "1"; })},
        {"another set-up of the fonts", with([](Kept& k) { k.setUp = "0123456789abcdef"; })},
        {"a folder", with([](Kept& k) { k = StampsOf("/usr/share/fonts", k); })},
        {"a device", with([](Kept& k) { k = StampsOf("/dev/zero", k); })},
        {"a file that is not a font", with([&](Kept& k) { k = StampsOf(folder / "junk.otf", k); })},
        {"a face of another family", with([&](Kept& k) { k = StampsOf(dejavu, k); })},
        {"a stand-in without the Hebrew letters", with([&](Kept& k) {
             k = StampsOf(latinOnly, k);
             k.kind = "stand-in";
         })},
    };
    for (const Case& c : cases) {
        if (std::string(c.label) == "a stand-in without the Hebrew letters" && latinOnly.empty())
            continue; // every face here has the Hebrew letters: nothing to stand in wrongly
        Write(folder / "r.reg", RegistryWith(c.value));
        const Choices run = Choose(folder, {Request});
        EXPECT_EQ(run.status, 0) << c.label << ": " << run.errors;
        EXPECT_EQ(run.faces, chosen.faces) << c.label;
        EXPECT_TRUE(run.fontconfig) << c.label;
    }
}

TEST(KeptFaces, AKeptFileIsUsedUntilItChanges) {
    Folder folder;
    const Choices chosen = Choose(folder, {Request});
    ASSERT_EQ(chosen.status, 0) << chosen.errors;
    const Kept good = KeptIn(Read(folder / "r.reg"));
    ASSERT_FALSE(good.path.empty());

    // A copy of the face, kept with its own stamps, is what draws.
    const std::string copy = folder / "copy of the face.otf";
    fs::copy_file(good.path, copy);
    Write(folder / "r.reg", RegistryWith(StampsOf(copy, good).Text()));
    const Choices kept = Choose(folder, {Request});
    EXPECT_EQ(kept.faces, std::vector<std::string>{copy + " " + good.index});
    EXPECT_FALSE(kept.fontconfig);

    // Touched, it is no longer the file that was chosen.
    fs::last_write_time(copy, fs::last_write_time(copy) + std::chrono::seconds(5));
    const Choices changed = Choose(folder, {Request});
    EXPECT_EQ(changed.faces, chosen.faces);
    EXPECT_TRUE(changed.fontconfig);
    // And fontconfig's choice is kept again in its place.
    EXPECT_EQ(KeptIn(Read(folder / "r.reg")).path, good.path);
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 3; i >= 0; --i, value >>= 8)
        bytes[at + i] = static_cast<char>(value & 0xFF);
}

// The font file with its outlines (the 'glyf' table) moved to its end, as
// many fonts have them: cut short, such a file still opens in FreeType,
// and only the glyphs past the cut would draw blank.
std::string OutlinesLast(const std::string& font) {
    const std::size_t tables = BigEndian(font, 4, 2);
    std::string out = font.substr(0, 12 + 16 * tables);
    std::size_t outlines = tables;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < tables; ++i) {
            const std::size_t entry = 12 + 16 * i;
            const bool isOutlines = font.compare(entry, 4, "glyf") == 0;
            if (isOutlines)
                outlines = i;
            if (isOutlines != (pass == 1))
                continue;
            const std::uint32_t offset = BigEndian(font, entry + 8, 4);
            const std::uint32_t length = BigEndian(font, entry + 12, 4);
            PutBigEndian(out, entry + 8, static_cast<std::uint32_t>(out.size()));
            out += font.substr(offset, length);
            out.resize((out.size() + 3) & ~std::size_t{3}, '\0');
        }
    }
    return outlines < tables ? out : std::string();
}

TEST(KeptFaces, AFileCutShortIsNotDrawnWith) {
    constexpr const char* Sans = "regular DejaVu Sans";
    Folder folder;
    const Choices chosen = Choose(folder, {Sans});
    ASSERT_EQ(chosen.status, 0) << chosen.errors;
    const std::string registry = Read(folder / "r.reg");
    const std::string name = "\"regular:DejaVu Sans\"=\"";
    const std::size_t at = registry.find(name);
    ASSERT_NE(at, std::string::npos) << registry;
    std::istringstream fields(
        registry.substr(at + name.size(), registry.find('\n', at) - at - name.size() - 1));
    Kept good;
    fields >> good.index >> good.size >> good.time >> good.kind >> good.setUp;
    std::getline(fields >> std::ws, good.path);
    const std::string whole = OutlinesLast(Read(good.path));
    ASSERT_FALSE(whole.empty()) << good.path << " has no TrueType outlines";

    auto keep = [&](const std::string& file) {
        Kept kept = StampsOf(file, good);
        std::string text = RegistryWith(kept.Text());
        const std::size_t value = text.find(ValueName);
        text.replace(value, std::string(ValueName).size(), "regular:DejaVu Sans");
        Write(folder / "r.reg", text);
    };
    const std::string copy = folder / "DejaVuSans.ttf";
    Write(copy, whole);
    keep(copy);
    const Choices used = Choose(folder, {Sans});
    EXPECT_EQ(used.faces, std::vector<std::string>{copy + " " + good.index});
    EXPECT_FALSE(used.fontconfig);

    // Cut short, and kept with the stamps of the cut file.
    Write(copy, whole.substr(0, whole.size() * 6 / 10));
    keep(copy);
    const Choices cut = Choose(folder, {Sans});
    EXPECT_EQ(cut.status, 0) << cut.errors;
    EXPECT_EQ(cut.faces, chosen.faces);
    EXPECT_TRUE(cut.fontconfig);
    EXPECT_NE(cut.errors.find("cannot use the font file " + copy), std::string::npos) << cut.errors;
}

} // namespace
