// Kept faces: fontconfig's choice for each request, kept in the desktop
// host's own registry key, so that a later start opens the face with
// FreeType alone. One value per request:
//
//   [HKEY_CURRENT_USER\Software\LumavelHost\Faces]
//   "regular:David CLM"="0 46784 1677800000123456789 family 9f3a...c2
//   /usr/share/.../DavidCLM-Medium.otf"
//
// The name is the weight and the family asked ("regular:" alone for the
// best Hebrew face). The text: the face's index in the file, the file's
// size and modification time (nanoseconds), "family" or "stand-in", the
// fonts' set-up it was chosen under, and the path (the rest of the text).
//
// The set-up is a hash of what fontconfig's choice depends on beyond the
// file itself: its configuration files and folders, its caches and the
// usual font folders (their modification times), and the environment that
// points fontconfig elsewhere. A font installed or removed, or a changed
// configuration, changes it, and every kept choice is then made again.
//
// A kept value is outside input: one that does not parse, names a path
// that is not absolute or not a regular file, or whose stamps differ, is
// not used. The caller opens the face and checks that it is the face asked
// for before drawing with it.
#include "platform/gdi/faces.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/utf8.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace gdi {

namespace {

constexpr const WCHAR* FacesKey = u"Software\\LumavelHost\\Faces";
constexpr DWORD LongestValue = 16 * 1024; // bytes; a path is at most 4 KB
constexpr int LargestFaceIndex = 0xFFFF;  // FreeType's face indices are 16 bits
constexpr std::string_view FamilyKind = "family";
constexpr std::string_view StandInKind = "stand-in";

bool keeping = false;

// The file's stamps: what tells that it is still the file that was chosen.
struct FileStamp {
    long long size = 0;
    long long modified = 0; // nanoseconds since the epoch
};

bool StampOf(const std::string& path, FileStamp& stamp) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    stamp.size = static_cast<long long>(info.st_size);
    stamp.modified =
        static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    return true;
}

struct SetUpHash {
    std::uint64_t value = 14695981039346656037ull; // FNV-1a
    void Add(const void* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            value ^= static_cast<const unsigned char*>(bytes)[i];
            value *= 1099511628211ull;
        }
    }
    void AddText(std::string_view text) {
        Add(text.data(), text.size());
        Add("", 1);
    }
    // A path and what stat says of it (or that it is not there).
    void AddPath(const std::string& path) {
        AddText(path);
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) {
            AddText("absent");
            return;
        }
        const long long stamps[] = {static_cast<long long>(info.st_mtim.tv_sec),
                                    static_cast<long long>(info.st_mtim.tv_nsec),
                                    static_cast<long long>(info.st_size),
                                    static_cast<long long>(info.st_ino)};
        Add(stamps, sizeof stamps);
    }
};

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A folder of the XDG base directories: $variable, else ~/fallback.
std::string BaseFolder(const char* variable, const char* fallback) {
    const std::string set = Environment(variable);
    return !set.empty() && set[0] == '/' ? set : Environment("HOME") + "/" + fallback;
}

// The fonts' set-up now. fontconfig may write its caches as it starts, so
// the set-up is worked out once before it starts and once after: a choice
// is kept with the set-up as fontconfig left it, the one a later start
// finds.
std::string WorkOutSetUp() {
    SetUpHash hash;
    for (const char* variable : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"})
        hash.AddText(Environment(variable));
    const std::string home = Environment("HOME");
    const std::string config = BaseFolder("XDG_CONFIG_HOME", ".config") + "/fontconfig";
    const std::string fontconfigFile = Environment("FONTCONFIG_FILE");
    const std::string paths[] = {"/etc/fonts",
                                 "/etc/fonts/fonts.conf",
                                 "/etc/fonts/conf.d",
                                 fontconfigFile,
                                 config,
                                 config + "/fonts.conf",
                                 config + "/conf.d",
                                 home + "/.fonts.conf",
                                 "/var/cache/fontconfig",
                                 BaseFolder("XDG_CACHE_HOME", ".cache") + "/fontconfig",
                                 "/usr/share/fonts",
                                 "/usr/local/share/fonts",
                                 BaseFolder("XDG_DATA_HOME", ".local/share") + "/fonts",
                                 home + "/.fonts"};
    for (const std::string& path : paths)
        hash.AddPath(path);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash.value));
    return std::string(text);
}

const std::string& SetUp() {
    static const std::string before = WorkOutSetUp();
    if (!FontLibraryStarted())
        return before;
    static const std::string after = WorkOutSetUp();
    return after;
}

std::u16string ValueName(const FaceRequest& request) {
    std::u16string name = request.bold ? u"bold:" : u"regular:";
    std::u16string family;
    if (!platform::Utf8ToUtf16(request.family, family))
        return {};
    return name + family;
}

// The value's text, or none when there is no such value of a usable size.
bool ReadValue(const std::u16string& name, std::string& text) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, FacesKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    bool ok =
        RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        type == REG_SZ && bytes >= sizeof(WCHAR) && bytes <= LongestValue;
    std::u16string units;
    if (ok) {
        units.resize(bytes / sizeof(WCHAR));
        ok = RegQueryValueExW(key, name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(units.data()), &bytes) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    while (ok && !units.empty() && units.back() == 0)
        units.pop_back();
    return ok && platform::Utf16ToUtf8(units, text);
}

// The next word of text (up to a space), which moves past it and the space.
std::string_view NextWord(std::string_view& text) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    return word;
}

bool ParseNumber(std::string_view word, long long& number) {
    const char* end = word.data() + word.size();
    auto [stop, error] = std::from_chars(word.data(), end, number);
    return error == std::errc() && stop == end && !word.empty();
}

// A kept value's fields; false when it does not parse.
struct KeptValue {
    FaceFile face;
    FileStamp stamp;
    std::string setUp;
};

bool ParseValue(std::string_view text, KeptValue& kept) {
    long long index = -1;
    if (!ParseNumber(NextWord(text), index) || index < 0 || index > LargestFaceIndex ||
        !ParseNumber(NextWord(text), kept.stamp.size) || kept.stamp.size <= 0 ||
        !ParseNumber(NextWord(text), kept.stamp.modified))
        return false;
    const std::string_view kind = NextWord(text);
    if (kind != FamilyKind && kind != StandInKind)
        return false;
    kept.setUp = std::string(NextWord(text));
    if (text.empty() || text[0] != '/' || text.find('\0') != std::string_view::npos)
        return false;
    kept.face.index = static_cast<int>(index);
    kept.face.standIn = kind == StandInKind;
    kept.face.path = std::string(text);
    return true;
}

std::string ValueText(const FaceFile& face, const FileStamp& stamp) {
    return std::to_string(face.index) + " " + std::to_string(stamp.size) + " " +
           std::to_string(stamp.modified) + " " +
           std::string(face.standIn ? StandInKind : FamilyKind) + " " + SetUp() + " " + face.path;
}

} // namespace

bool FindKeptFace(const FaceRequest& request, FaceFile& face) {
    const std::u16string name = ValueName(request);
    std::string text;
    KeptValue kept;
    FileStamp now;
    if (!keeping || name.empty() || !ReadValue(name, text) || !ParseValue(text, kept) ||
        kept.setUp != SetUp() || !StampOf(kept.face.path, now) || now.size != kept.stamp.size ||
        now.modified != kept.stamp.modified)
        return false;
    face = kept.face;
    return true;
}

void KeepFace(const FaceRequest& request, const FaceFile& face) {
    const std::u16string name = ValueName(request);
    FileStamp stamp;
    std::u16string text;
    if (!keeping || name.empty() || face.path.empty() || face.path[0] != '/' ||
        !StampOf(face.path, stamp) || !platform::Utf8ToUtf16(ValueText(face, stamp), text))
        return;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, FacesKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

} // namespace gdi

namespace platform {
void KeepFacesInRegistry(bool on) {
    gdi::keeping = on;
}
bool FontLibraryStarted() {
    return gdi::FontLibraryStarted();
}
} // namespace platform
