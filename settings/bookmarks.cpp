// The bookmark list in appState and its registry value "Bookmarks": the
// article numbers as little-endian 16-bit elements, ended by a 0 element.
#include <bit>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "settings/settings.h"
#include "state/state.h"

static_assert(std::endian::native == std::endian::little,
              "the stored list is used in place as 16-bit little-endian elements");

namespace {

constexpr WORD MaxBookmarkCount = 0xFFFF;

// Makes a list of count elements and a 0 element from a stored value that
// has no 0 element among its first count elements. The new array comes from
// AllocOrQuit like the read buffer; none when it cannot be had.
WORD* CompleteList(const BYTE* stored, WORD count) {
    auto* list = static_cast<WORD*>(AllocOrQuit((static_cast<SIZE_T>(count) + 1) * sizeof(WORD)));
    if (list == nullptr) {
        return nullptr;
    }
    std::memcpy(list, stored, static_cast<SIZE_T>(count) * sizeof(WORD));
    list[count] = 0;
    return list;
}

} // namespace

void LoadBookmarks() {
    FreeBookmarks();
    DWORD stored = 0;
    BYTE* value = ReadSettingBytesAt(PlaceKey(), SettingBookmarks, nullptr, &stored);
    if (value == nullptr) {
        return;
    }
    // Only whole elements count; an odd last byte is not looked at.
    const DWORD whole = stored / sizeof(WORD);
    const WORD limit = whole < MaxBookmarkCount ? static_cast<WORD>(whole) : MaxBookmarkCount;
    auto* elements = reinterpret_cast<WORD*>(value);
    WORD count = 0;
    while (count < limit && elements[count] != 0) {
        ++count;
    }
    if (count < whole) {
        // A 0 element (found, or the one cut in place after the longest list
        // a count can hold) ends the list inside the stored value.
        elements[count] = 0;
        appState.bookmarks = elements;
        appState.bookmarkCount = count;
        return;
    }
    WORD* list = CompleteList(value, count);
    LocalFree(value);
    if (list == nullptr) {
        return;
    }
    appState.bookmarks = list;
    appState.bookmarkCount = count;
}

void SaveBookmarks() {
    if (appState.bookmarks == nullptr) {
        const WORD end = 0;
        WriteSettingBytesAt(PlaceKey(), SettingBookmarks, reinterpret_cast<const BYTE*>(&end),
                            sizeof end);
        return;
    }
    WriteSettingBytesAt(PlaceKey(), SettingBookmarks,
                        reinterpret_cast<const BYTE*>(appState.bookmarks),
                        (static_cast<DWORD>(appState.bookmarkCount) + 1) * sizeof(WORD));
}

void FreeBookmarks() {
    LocalFree(appState.bookmarks);
    appState.bookmarks = nullptr;
    appState.bookmarkCount = 0;
}

int IsBookmarked() {
    if (appState.bookmarks == nullptr) {
        return 0;
    }
    for (WORD i = 0; i < appState.bookmarkCount; ++i) {
        if (appState.bookmarks[i] == appState.currentArticle) {
            return 1;
        }
    }
    return 0;
}

void AddBookmark() {
    // 0 ends the list, so it is never an article to add.
    if (appState.currentArticle == 0 || IsBookmarked() ||
        appState.bookmarkCount == MaxBookmarkCount) {
        return;
    }
    const WORD count = appState.bookmarkCount;
    // A plain allocation: failure adds nothing and shows nothing. LocalAlloc
    // rather than the process heap, so that the list has one kind of block
    // whether it was loaded or built here.
    auto* list =
        static_cast<WORD*>(LocalAlloc(LMEM_FIXED, (static_cast<SIZE_T>(count) + 2) * sizeof(WORD)));
    if (list == nullptr) {
        return;
    }
    if (appState.bookmarks != nullptr) {
        std::memcpy(list, appState.bookmarks, static_cast<SIZE_T>(count) * sizeof(WORD));
        LocalFree(appState.bookmarks);
    }
    list[count] = appState.currentArticle;
    list[count + 1] = 0;
    appState.bookmarks = list;
    appState.bookmarkCount = static_cast<WORD>(count + 1);
}

void RemoveBookmark() {
    WORD* list = appState.bookmarks;
    if (list == nullptr) {
        return;
    }
    WORD kept = 0;
    for (WORD i = 0; i < appState.bookmarkCount; ++i) {
        if (list[i] != appState.currentArticle) {
            list[kept++] = list[i];
        }
    }
    list[kept] = 0;
    appState.bookmarkCount = kept;
}
