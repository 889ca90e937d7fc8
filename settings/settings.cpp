// Loading every book setting at start and the save-and-quit sequence at the
// end; the registry operations they use are in registry.cpp.
#include "settings/settings.h"

#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "state/state.h"
#include "text/text.h"

#include <cstdio>

namespace {

constexpr int FaceNameLimit = 31; // units kept of "FontName", before its 0
constexpr LONG DisplayNotStored = -1;

SettingsStage Stage() {
    return static_cast<SettingsStage>(appState.settingsStage);
}
void SetStage(SettingsStage stage) {
    appState.settingsStage = static_cast<BYTE>(stage);
}

void WriteProgramPath() {
    WCHAR path[MAX_PATH];
    path[0] = 0;
    GetModuleFileNameW(appState.instance, path, MAX_PATH);
    if (path[0] != 0) {
        WriteSettingText(SettingProgramPath, path);
    }
}

void LoadFaceName() {
    WCHAR* name = ReadSettingText(SettingFontName);
    if (name == nullptr) {
        return;
    }
    if (name[0] != 0) {
        int n = 0;
        while (n < FaceNameLimit && name[n] != 0) {
            appState.font.faceName[n] = name[n];
            ++n;
        }
        appState.font.faceName[n] = 0;
    }
    LocalFree(name);
}

// "Display", or before it was ever stored what the desktop prefers: night
// when it asks for dark colours.
DWORD ReadDisplay() {
    const LONG stored = ReadSettingNumber(BookKey, SettingDisplay, DisplayNotStored);
    if (stored != DisplayNotStored) {
        return static_cast<DWORD>(stored) & DisplayKnownBits;
    }
    return SHGetColorScheme() == SHCOLORSCHEME_DARK ? DisplayNight : 0;
}

// A stored font value the text engine cannot draw with (a negative size or
// one whose rows are taller than the page, a coding without letters) gives
// way to its default, said once on stderr: the default is written over it
// at once, since a size of 0 is never written at exit.
LONG ReadFontNumber(LPCWSTR name, const char* shown, LONG fallback, bool (*usable)(LONG)) {
    const LONG stored = ReadSettingNumber(BookKey, name, fallback);
    if (usable(stored)) {
        return stored;
    }
    std::fprintf(stderr,
                 "lumavel: the kept book value %s (%ld) is not usable; the default %ld takes its "
                 "place\n",
                 shown, static_cast<long>(stored), static_cast<long>(fallback));
    WriteSettingNumber(name, static_cast<DWORD>(fallback));
    return fallback;
}

void LoadNumbers() {
    appState.font.size = ReadFontNumber(SettingFontSize, "FontSize", 0, IsUsableFontSize);
    appState.font.asciiBase = ReadFontNumber(SettingFontAsciiBase, "FontAsciiBase",
                                             DefaultFontAsciiBase, IsUsableAsciiBase);
    appState.lastPosition =
        static_cast<WORD>(ReadSettingNumber(PlaceKey(), SettingLastPosition, 0));
    appState.flags = static_cast<DWORD>(
        ReadSettingNumber(BookKey, SettingFlags, static_cast<LONG>(DefaultFlags)));
    appState.currentArticle = static_cast<WORD>(ReadSettingNumber(PlaceKey(), SettingLesson, 0));
    appState.display = ReadDisplay();
}

// Every book setting; the place (search string, row and article) only
// with withPlace.
void WriteSettings(bool withPlace) {
    const BYTE* search = appState.searchString;
    if (withPlace && search[0] != 0) {
        DWORD length = 0;
        while (length < sizeof appState.searchString - 1 && search[length] != 0) {
            ++length;
        }
        WriteSettingBytesAt(PlaceKey(), SettingSearchString, search, length + 1);
    }
    if (appState.font.faceName[0] != 0) {
        WriteSettingText(SettingFontName, appState.font.faceName);
    }
    if (appState.font.size != 0) {
        WriteSettingNumber(SettingFontSize, static_cast<DWORD>(appState.font.size));
    }
    if (appState.font.asciiBase != 0) {
        WriteSettingNumber(SettingFontAsciiBase, static_cast<DWORD>(appState.font.asciiBase));
    }
    if (withPlace && appState.view != nullptr) {
        WriteSettingNumberAt(PlaceKey(), SettingLastPosition, appState.view->topRow);
    }
    WriteSettingNumber(SettingFlags, appState.flags);
    WriteSettingNumber(SettingDisplay, appState.display);
    if (withPlace && appState.currentArticle != 0) {
        WriteSettingNumberAt(PlaceKey(), SettingLesson, appState.currentArticle);
    }
}

} // namespace

void LoadSettings() {
    // A run already ended by an allocation failure (while the shell options
    // were read) stays ended: the values are still read for the few steps
    // left, but nothing is kept that would need a release.
    if (Stage() == SettingsNotLoaded) {
        SetStage(SettingsLoading);
    }
    WriteProgramPath();
    LoadFaceName();
    CopySettingStringAt(PlaceKey(), SettingSearchString, appState.searchString,
                        static_cast<int>(sizeof appState.searchString));
    LoadNumbers();
    // Once an allocation failure has released everything, nothing loaded
    // from here on would be released again: the program is ending anyway.
    if (Stage() == SettingsReleased) {
        return;
    }
    LoadBookmarks();
    if (Stage() == SettingsLoading) {
        SetStage(SettingsLoaded);
    }
}

void SaveSettingsAndQuit() {
    if (Stage() == SettingsReleased) {
        PostQuitMessage(0);
        return;
    }
    // Settings are written only when all of them were loaded: a save in the
    // middle of the load (an allocation failure there) would put defaults
    // over the stored values, bookmarks included.
    const bool loaded = Stage() == SettingsLoaded;
    const bool bookSettings = loaded || Stage() == SettingsPlaceChanging;
    SetStage(SettingsReleased);
    if (bookSettings) {
        WriteSettings(loaded);
    }
    if (appState.view != nullptr) {
        DestroyTextView(appState.view, FreeViewRecord);
        appState.view = nullptr;
    }
    if (loaded) {
        SaveBookmarks();
    }
    if (bookSettings) {
        SaveRecentBooks();
    }
    FreeBookmarks();
    PostQuitMessage(0);
}

void BeginPlaceChange() {
    if (Stage() == SettingsLoaded) {
        SetStage(SettingsPlaceChanging);
    }
}

void EndPlaceChange() {
    if (Stage() == SettingsPlaceChanging) {
        SetStage(SettingsLoaded);
    }
}
