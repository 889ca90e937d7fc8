// The place of the open book under its own key, and the recent books.
#include "platform/kernel/kernel.h"
#include "settings/settings.h"
#include "state/state.h"
#include "text/text.h"

#include <cstring>

namespace {

// A stored path read into a fixed buffer without the reporting allocation:
// these reads come before the program's own settings, whose allocations
// must not move. "" when missing, unreadable or too long.
void ReadPath(LPCWSTR name, WCHAR* path) {
    // Set first, so that a key that cannot be opened leaves "".
    path[0] = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, BooksKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return;
    }
    DWORD type = REG_NONE;
    // In bytes, not units; the query replaces it with the size of the stored value.
    DWORD bytes = MaxBookPathUnits * sizeof(WCHAR);
    const LONG result =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(path), &bytes);
    RegCloseKey(key);
    const DWORD units = bytes / sizeof(WCHAR);
    // The order matters: a value too long for the buffer reports its full size, so the result is
    // tested before path is indexed, and units == 0 before the - 1. A path of 4 characters is
    // stored as 5 units, and path[4] must be 0.
    if (result != ERROR_SUCCESS || type != REG_SZ || units == 0 || path[units - 1] != 0) {
        path[0] = 0;
    }
}

bool AnyRecentBook() {
    for (const WCHAR* path : appState.recentBooks) {
        if (path[0] != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// Looked up afresh at each call, so SetPlaceKey must run before a book's place is loaded or saved;
// until it has been given a fingerprint, the place lives under BookKey.
LPCWSTR PlaceKey() {
    return appState.placeKey[0] != 0 ? appState.placeKey : BookKey;
}

// Builds BooksKey, a backslash and two lowercase hex digits per fingerprint byte, high half first:
// 0x3F becomes "3f". placeKey must have room for all of these and the 0. Null empties it, which
// sends PlaceKey back to BookKey.
void SetPlaceKey(const BYTE* fingerprint) {
    if (fingerprint == nullptr) {
        appState.placeKey[0] = 0;
        return;
    }
    static const char hex[] = "0123456789abcdef";
    int n = 0;
    for (const WCHAR* c = BooksKey; *c != 0; ++c) {
        appState.placeKey[n++] = *c;
    }
    appState.placeKey[n++] = u'\\';
    for (int i = 0; i < FingerprintBytes; ++i) {
        appState.placeKey[n++] = static_cast<WCHAR>(hex[fingerprint[i] >> 4]);
        appState.placeKey[n++] = static_cast<WCHAR>(hex[fingerprint[i] & 0xF]);
    }
    appState.placeKey[n] = 0;
}

void LoadBookPlace() {
    // Cleared before the read, so that no codes of a previous book's string are left behind the
    // new one.
    std::memset(appState.searchString, 0, sizeof appState.searchString);
    CopySettingStringAt(PlaceKey(), SettingSearchString, appState.searchString,
                        static_cast<int>(sizeof appState.searchString));
    appState.lastPosition =
        static_cast<WORD>(ReadSettingNumber(PlaceKey(), SettingLastPosition, 0));
    appState.currentArticle = static_cast<WORD>(ReadSettingNumber(PlaceKey(), SettingLesson, 0));
    LoadBookmarks();
}

// An empty search string, a missing view and article 0 are skipped, so what was stored for them
// earlier stays.
void SaveBookPlace() {
    const BYTE* search = appState.searchString;
    if (search[0] != 0) {
        // The length stops one short of the array, so length + 1, which takes in the ending 0,
        // never reads past it: 5 codes write 6 bytes.
        const auto length = static_cast<DWORD>(
            strnlen(reinterpret_cast<const char*>(search), sizeof appState.searchString - 1));
        WriteSettingBytesAt(PlaceKey(), SettingSearchString, search, length + 1);
    }
    if (appState.view != nullptr) {
        WriteSettingNumberAt(PlaceKey(), SettingLastPosition, appState.view->topRow);
    }
    if (appState.currentArticle != 0) {
        WriteSettingNumberAt(PlaceKey(), SettingLesson, appState.currentArticle);
    }
    SaveBookmarks();
}

// openPath needs room for MaxBookPathUnits characters, as ReadPath may fill that many.
void LoadRecentBooks(WCHAR* openPath) {
    for (int i = 0; i < RecentBookCount; ++i) {
        ReadPath(SettingRecentBooks[i], appState.recentBooks[i]);
    }
    ReadPath(SettingOpenBook, openPath);
}

void SaveRecentBooks() {
    if (!AnyRecentBook() && appState.book == nullptr) {
        return; // no book of your own: the books' key is never made
    }
    // Every slot is written, empty ones too, so the stored list follows the one in memory.
    for (int i = 0; i < RecentBookCount; ++i) {
        WriteSettingTextAt(BooksKey, SettingRecentBooks[i], appState.recentBooks[i]);
    }
    WriteSettingTextAt(BooksKey, SettingOpenBook, appState.bookPath);
}
