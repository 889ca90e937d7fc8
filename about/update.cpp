// The home page and the update page: addresses handed to the shell.
#include "about/about.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

const WCHAR HomePageAddress[] = u"https://orvanet.example/";
const WCHAR UpdateServiceAddress[] = u"https://update.orvanet.example";
const WCHAR ProductIdentifier[] = u"Orvanet/Lumavel";

namespace {

constexpr const WCHAR* UpgradePath = u"/cgi-bin/upgrade?p=arm/";
constexpr const WCHAR* VersionQuery = u"&v=" LUMAVEL_VERSION; // the build's version
constexpr int LongestEscape = 5;                              // "%" and four hexadecimal digits
constexpr const WCHAR* NoBrowserMessage = u"The page could not be opened: no web browser started.";
constexpr const WCHAR* ReaderCaption = u"Lumavel";

// Only the unaccented Latin letters count, so a Hebrew or accented letter is escaped. The slash
// between the two halves of ProductIdentifier passes unchanged.
bool IsKeptAsItIs(WCHAR unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'a' && unit <= u'z') || unit == u'.' || unit == u'/';
}

// The escape of one unit of the identifier; its length.
int Escape(WCHAR unit, WCHAR* escape) {
    if (unit == u' ') {
        escape[0] = u'+';
        return 1;
    }
    if (IsKeptAsItIs(unit)) {
        escape[0] = unit;
        return 1;
    }
    static const char16_t hex[] = u"0123456789ABCDEF";
    // Two digits are the least, so a tab becomes %09; 0xE9 becomes %E9 and 0x5D0 takes three
    // digits, %5D0.
    int digits = unit > 0xFFF ? 4 : unit > 0xFF ? 3 : 2;
    escape[0] = u'%';
    // The lowest four bits come first, so the digits are filled in from the right.
    for (int i = digits; i > 0; --i) {
        escape[i] = hex[unit & 0xF];
        unit = static_cast<WCHAR>(unit >> 4);
    }
    return digits + 1;
}

struct UrlWriter {
    WCHAR* url;
    int room; // units left for text, the zero not counted
    int used;
};

// All or nothing: a text that does not fit leaves the writer untouched, which is why an escape is
// never split.
bool Append(UrlWriter* writer, const WCHAR* text, int count) {
    if (count > writer->room - writer->used) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        writer->url[writer->used++] = text[i];
    }
    return true;
}

} // namespace

bool BuildUpdateUrl(const WCHAR* base, const WCHAR* identifier, WCHAR* url, int capacity) {
    if (capacity < 1) {
        return false;
    }
    url[0] = 0;
    const int version = lstrlenW(VersionQuery);
    UrlWriter writer = {url, capacity - 1 - version, 0};
    if (!Append(&writer, base, lstrlenW(base)) ||
        !Append(&writer, UpgradePath, lstrlenW(UpgradePath))) {
        url[0] = 0;
        return false;
    }
    for (const WCHAR* unit = identifier; *unit != 0; ++unit) {
        WCHAR escape[LongestEscape];
        if (!Append(&writer, escape, Escape(*unit, escape))) {
            break; // the rest of the identifier does not fit
        }
    }
    writer.room += version;
    Append(&writer, VersionQuery, version);
    url[writer.used] = 0;
    return true;
}

void OpenUrl(HWND window, const WCHAR* url) {
    SHELLEXECUTEINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.hwnd = window;
    info.lpVerb = u"Open";
    info.lpFile = url;
    // The shell shows nothing itself (no UI asked): a page that could not
    // be opened is said here, so that a tap never seems to do nothing.
    if (!ShellExecuteEx(&info)) {
        MessageBoxW(window, NoBrowserMessage, ReaderCaption, MB_OK | MB_ICONEXCLAMATION);
    }
}

void OpenHomePage(HWND window) {
    OpenUrl(window, HomePageAddress);
}

void CheckForUpdates(HWND mainWindow) {
    WCHAR url[UpdateUrlUnits];
    // The fixed texts take 30 + 23 + 15 + 8 = 76 of the 199 usable units, so nothing is cut at
    // present.
    if (BuildUpdateUrl(UpdateServiceAddress, ProductIdentifier, url, UpdateUrlUnits)) {
        OpenUrl(mainWindow, url);
    }
}
