// The desktop window's size, place and zoom in the registry file: Width,
// Height, X and Y as numbers (window pixels), Zoom as the --zoom option
// writes it ("2", "1.5").
#include "platform/host/window_place.h"

#include "platform/host/desktop_window.h"
#include "platform/host/options.h"
#include "platform/kernel/kernel.h"

#include <cstdio>
#include <string>

namespace host {
namespace {

constexpr const WCHAR* WindowKey = u"Software\\LumavelHost\\Window";
constexpr int LargestSide = 16384;    // window pixels
constexpr int FarthestPlace = 100000; // beyond any desktop

// Takes a plain char name because fprintf prints it with %s, while the registry calls need the
// same name in WCHAR.
void SayIgnored(const char* name) {
    std::fprintf(stderr, "lumavel: the kept window value %s is not usable; it is left alone\n",
                 name);
}

// A number value within [low, high]; false (said) when it is there but
// unusable, and when it is not there.
bool ReadNumber(HKEY key, const WCHAR* name, const char* shown, int low, int high, int* value) {
    DWORD type = 0;
    DWORD data = 0;
    // Goes in as the room in data and comes back as the stored size, so the check below can refuse
    // a number that is not exactly four bytes.
    DWORD bytes = sizeof data;
    const LONG status =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &bytes);
    // A value that was never written is normal, as on a first run, so it gets no message.
    if (status == ERROR_FILE_NOT_FOUND) {
        return false;
    }
    // The registry holds unsigned 32-bit numbers; going through int32_t brings the sign back:
    // 0xFFFFFFFB is read as -5.
    const auto number = static_cast<int>(static_cast<std::int32_t>(data));
    if (status != ERROR_SUCCESS || type != REG_DWORD || bytes != sizeof data || number < low ||
        number > high) {
        SayIgnored(shown);
        return false;
    }
    *value = number;
    return true;
}

bool ReadZoom(HKEY key, int* zoom) {
    DWORD type = 0;
    WCHAR text[16] = {};
    // One element is held back, so at most 30 of the 32 bytes are filled and text[15] stays zero.
    DWORD bytes = sizeof text - sizeof text[0];
    const LONG status =
        RegQueryValueExW(key, u"Zoom", nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        return false;
    }
    std::string narrow;
    // For a value too long for the buffer, bytes may come back as the size needed, beyond the
    // array; the zero in text[15] still ends the loop.
    for (DWORD i = 0; i < bytes / sizeof text[0] && text[i] != 0; ++i) {
        // Cutting a wide character to its low byte could forge a digit: U+0132 would become '2'.
        narrow += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    }
    if (status != ERROR_SUCCESS || type != REG_SZ || !ParseZoom(narrow, zoom)) {
        SayIgnored("Zoom");
        return false;
    }
    return true;
}

void WriteNumber(HKEY key, const WCHAR* name, int value) {
    const auto data = static_cast<DWORD>(static_cast<std::int32_t>(value));
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

void WriteZoom(HKEY key, int zoom) {
    char buffer[8];
    const char* text = ZoomText(zoom, buffer);
    std::u16string wide(text, text + std::char_traits<char>::length(text));
    // The size is in bytes and counts the ending zero: "1.5" takes (3 + 1) * 2 = 8.
    RegSetValueExW(key, u"Zoom", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                   static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR)));
}

} // namespace

WindowPlace LoadWindowPlace() {
    WindowPlace place;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, WindowKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return place;
    }
    int width = 0;
    int height = 0;
    // Both are read before either is tested, so each bad value gets its own message; one without
    // the other is not used.
    const bool hasWidth = ReadNumber(key, u"Width", "Width", 1, LargestSide, &width);
    const bool hasHeight = ReadNumber(key, u"Height", "Height", 1, LargestSide, &height);
    if (hasWidth && hasHeight) {
        place.sized = true;
        place.width = width;
        place.height = height;
    }
    int x = 0;
    int y = 0;
    // Negative places are valid: a monitor left of or above the main one has them.
    const bool hasX = ReadNumber(key, u"X", "X", -FarthestPlace, FarthestPlace, &x);
    const bool hasY = ReadNumber(key, u"Y", "Y", -FarthestPlace, FarthestPlace, &y);
    if (hasX && hasY) {
        place.placed = true;
        place.x = x;
        place.y = y;
    }
    ReadZoom(key, &place.zoom);
    RegCloseKey(key);
    return place;
}

void KeepWindowPlace(const WindowPlace& place) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, WindowKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    // Parts not set are skipped, not deleted, so values from an earlier run stay in the key.
    if (place.sized) {
        WriteNumber(key, u"Width", place.width);
        WriteNumber(key, u"Height", place.height);
    }
    if (place.placed) {
        WriteNumber(key, u"X", place.x);
        WriteNumber(key, u"Y", place.y);
    }
    if (place.zoom != 0) {
        WriteZoom(key, place.zoom);
    }
    RegCloseKey(key);
}

} // namespace host
