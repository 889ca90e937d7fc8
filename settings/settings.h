// The settings store: every value the reader keeps between runs goes through
// these operations, under HKEY_CURRENT_USER. Book settings live under the
// book key and are read once at start (LoadSettings) and written once at the
// end (SaveSettingsAndQuit); the shell options live under the maker key and
// are only read. Registry keys are opened and closed around every value.
//
// Buffers handed out by ReadSettingText and ReadSettingBytes come from
// AllocOrQuit and belong to the caller, who releases them with LocalFree.
//
// Released objects: SaveSettingsAndQuit can run in the middle of any step
// that called AllocOrQuit. It releases the view and the bookmark list at
// once and sets appState.view and appState.bookmarks to none
// (bookmarkCount to 0). Whoever held one of them
// across a call that may allocate must look at appState again afterwards
// and abandon its step when it finds none; nobody keeps a private copy of
// these pointers across such a call.
#pragma once

#include "platform/types.h"
#include "state/state.h"

// Keys under HKEY_CURRENT_USER. The two spellings are the stored ones.
inline constexpr LPCWSTR BookKey = u"Software\\Orvanet\\Lumavel";
inline constexpr LPCWSTR MakerKey = u"software\\Orvanet";

// Value names of the book key.
inline constexpr LPCWSTR SettingProgramPath = u"Program Path";
inline constexpr LPCWSTR SettingFontName = u"FontName";
inline constexpr LPCWSTR SettingSearchString = u"SearchString";
inline constexpr LPCWSTR SettingFontSize = u"FontSize";
inline constexpr LPCWSTR SettingFontAsciiBase = u"FontAsciiBase";
inline constexpr LPCWSTR SettingLastPosition = u"LastPosition";
inline constexpr LPCWSTR SettingFlags = u"Flags";
inline constexpr LPCWSTR SettingLesson = u"Lesson";
inline constexpr LPCWSTR SettingBookmarks = u"Bookmarks";
// How the book is drawn (points hidden, night): not a Part's value.
inline constexpr LPCWSTR SettingDisplay = u"Display";

// Value names of the maker key (shell options, read once at start).
inline constexpr LPCWSTR SettingIgnoreActivate = u"IgnoreActivate";
inline constexpr LPCWSTR SettingFullScreen = u"FullScreen";
inline constexpr LPCWSTR SettingAllowSipInHebrewSearch = u"AllowSipInHebrewSearch";
inline constexpr LPCWSTR SettingMenuBarOnBottom = u"MenuBarOnBottom";
inline constexpr LPCWSTR SettingSurroundingGutter = u"SurroundingGutter";

// Defaults of values that are not 0 or empty when missing.
inline constexpr LONG DefaultFontAsciiBase = 1488;
inline constexpr LONG DefaultAllowSipInHebrewSearch = 1;

// A REG_DWORD as stored, any other type read as a decimal string (each unit
// minus '0', no digit test, no sign); default when missing or unreadable.
LONG ReadSettingNumber(LPCWSTR keyPath, LPCWSTR name, LONG fallback);
// Writes of the book key, creating it when missing; TRUE when stored.
BOOL WriteSettingNumber(LPCWSTR name, DWORD value);
BOOL WriteSettingText(LPCWSTR name, LPCWSTR text);
BOOL WriteSettingBytes(LPCWSTR name, const BYTE* bytes, DWORD count);
// The stored value as a 0-ended UTF-16 string, whatever its type, or none.
WCHAR* ReadSettingText(LPCWSTR name);
// The stored bytes and their number (into count, when given), or fallback.
BYTE* ReadSettingBytes(LPCWSTR name, BYTE* fallback, DWORD* count);
// Copies a stored byte string into destination (at most capacity - 1 bytes
// and a 0); destination stays as it was when the value is missing or empty.
void CopySettingString(LPCWSTR name, BYTE* destination, int capacity);
// The same at another key: the open book's place, or the books' key.
BOOL WriteSettingNumberAt(LPCWSTR keyPath, LPCWSTR name, DWORD value);
BOOL WriteSettingTextAt(LPCWSTR keyPath, LPCWSTR name, LPCWSTR text);
BOOL WriteSettingBytesAt(LPCWSTR keyPath, LPCWSTR name, const BYTE* bytes, DWORD count);
WCHAR* ReadSettingTextAt(LPCWSTR keyPath, LPCWSTR name);
BYTE* ReadSettingBytesAt(LPCWSTR keyPath, LPCWSTR name, BYTE* fallback, DWORD* count);
void CopySettingStringAt(LPCWSTR keyPath, LPCWSTR name, BYTE* destination, int capacity);

// ---------------------------------------------------------------------------
// Books of your own. Each keeps its place (the values "Lesson",
// "LastPosition", "Bookmarks" and "SearchString", as the book key keeps
// them for the program's own book) under a key of its own, named by the
// fingerprint of its bytes: a moved book keeps its place, a changed one
// starts afresh. The books' key holds the recent books, newest first
// ("Recent1" .. "Recent5", paths), and the book open at exit ("Open", ""
// for the program's own). The book key keeps exactly its own values.
inline constexpr LPCWSTR BooksKey = u"Software\\LumavelHost\\Books";
inline constexpr LPCWSTR SettingOpenBook = u"Open";
inline constexpr LPCWSTR SettingRecentBooks[RecentBookCount] = {u"Recent1", u"Recent2", u"Recent3",
                                                                u"Recent4", u"Recent5"};

// The key of the open book's place: appState.placeKey, or the book key.
LPCWSTR PlaceKey();
// Sets appState.placeKey for a book of this fingerprint (16 bytes), or for
// the program's own book (none).
void SetPlaceKey(const BYTE* fingerprint);
// The open book's place into appState (the article, the row, the search
// string and the bookmarks, the old list freed), and out of it (the row
// from the view). The same values LoadSettings and SaveSettingsAndQuit
// read and write, in their order.
void LoadBookPlace();
void SaveBookPlace();
// The recent books and the book open at exit (into path, MaxBookPathUnits),
// read without the reporting allocation; and written back, unless no book
// of your own was ever opened.
void LoadRecentBooks(WCHAR* openPath);
void SaveRecentBooks();

// Where the settings of this run stand; kept in appState.settingsStage, so
// that clearing appState at start begins a new run. A save before the load
// has finished writes nothing (the values in appState are not the stored
// ones yet) but still releases and quits.
enum SettingsStage : BYTE {
    SettingsNotLoaded = 0,
    SettingsLoading = 1,
    SettingsLoaded = 2,
    SettingsReleased = 3, // saved (or abandoned) and released: only quit again
    // The open book is being switched: appState's place is neither the old
    // book's nor the new one's yet. A save writes the settings of the book
    // key and the recent books, but no place and no bookmarks (the place
    // left was saved under its own key as the switch began).
    SettingsPlaceChanging = 4,
};

// Around a switch of the open book's place (from the place left saved to
// the new place loaded): a save in between leaves every place as stored.
// Nothing changes unless the settings are loaded.
void BeginPlaceChange();
void EndPlaceChange();

// Loads every book setting and the bookmarks into appState, and writes
// "Program Path".
void LoadSettings();
// Saves every setting, releases the view and the bookmarks, and posts the
// quit message. Only the first call of a run
// saves and releases; later ones only post the quit message.
void SaveSettingsAndQuit();

// ---------------------------------------------------------------------------
// The bookmark list, kept with the settings as "Bookmarks". The list lives in
// appState: bookmarks is an array of article numbers in the order they were
// added, ended by one 0 element (none until a value is loaded or a bookmark
// is added), and bookmarkCount the number of elements before that 0. The
// list is always a LocalAlloc block owned by appState; FreeBookmarks
// releases it.

// Reads "Bookmarks" into the list; no list when the value is missing or
// unreadable. A malformed value is taken up to its first 0 element or its
// last whole element, and the list in memory always ends with a 0 element.
void LoadBookmarks();
// Writes "Bookmarks": the list and its 0 element, or one 0 element when
// there is no list. The outcome is not looked at.
void SaveBookmarks();
void FreeBookmarks();
// 1 when the current article is in the list, 0 otherwise.
int IsBookmarked();
// Adds the current article at the end unless it is already there; out of
// memory leaves the list as it is and shows nothing.
void AddBookmark();
// Removes every element equal to the current article; the array stays.
void RemoveBookmark();
