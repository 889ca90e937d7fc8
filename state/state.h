// The program-wide record and the few services every part of the reader
// uses: the reporting allocation and the one place where the current article
// changes. AppState lives for the whole run and is cleared at start. This is
// the bottom of the reader: it builds on the platform only.
#pragma once

#include "platform/types.h"

// The reading font: face name, size (0 is the face's default) and the
// FontAsciiBase value that selects the letter coding (text/text.h).
struct FontSpec {
    WCHAR faceName[32];
    LONG size;
    LONG asciiBase;
};

// The shared conversion area of the program, counted in codes
// (ConvertToDisplay, text/text.h).
struct ConversionBuffer {
    WCHAR* units;
    int capacity;
};

struct TextView;
struct BookContent;

// Books of your own (books/books.h): the paths kept, and the key of the
// open book's place (settings/settings.h).
constexpr int MaxBookPathUnits = 1024;
constexpr int RecentBookCount = 5;
constexpr int PlaceKeyUnits = 64;

struct AppState {
    HINSTANCE instance;
    FontSpec font;
    WORD lastPosition;
    DWORD flags;
    WORD currentArticle;
    BYTE searchString[34];
    TextView* view;
    BOOL menuBarOnBottom;
    LONG barHeight;
    LONG gutter;
    HWND bar;
    HWND mainWindow;
    WORD bookmarkCount;
    WORD* bookmarks;
    WORD bookmarkPromptFlags;
    ConversionBuffer conversion;
    BYTE settingsStage; // SettingsStage of the settings store (settings.h)
    BOOL heapExhausted; // AllocOrQuit has told the user: the program is ending
    DWORD display;      // how the book is drawn: the Display bits below
    // The open book of your own, a plain-heap record that app/ owns; none
    // while the program's own book is open. bookArticles is its ring.
    BookContent* book;
    WORD bookArticles;
    WCHAR bookPath[MaxBookPathUnits]; // where it was opened; "" for the own book
    WCHAR placeKey[PlaceKeyUnits];    // its place's key; "" for the book key
    WCHAR recentBooks[RecentBookCount][MaxBookPathUnits]; // newest first, "" unused
};

extern AppState appState;

// Shell options from the maker key, set once at start and never saved.
extern BOOL FullScreen;
extern BOOL IgnoreActivate;
extern BOOL AllowSipInHebrewSearch;
extern HWND taskBarWindow;

// Bits of AppState flags (the "Flags" setting).
constexpr DWORD FlagScrollBarMask = 0x000000C0;
constexpr DWORD FlagReverse = 0x00000800;
constexpr DWORD FlagKeyPageMask = 0x00700000;
constexpr int FlagKeyPageShift = 20;
constexpr DWORD FlagTapPageMask = 0x07000000;
constexpr int FlagTapPageShift = 24;
constexpr DWORD FlagTapZonesVertical = 0x10000000;
constexpr DWORD FlagTapPaging = 0x80000000;
constexpr DWORD DefaultFlags = 0xD1140040;

// Bits of AppState display (the "Display" setting, kept apart from "Flags"):
// the book drawn without its points, and light on dark.
constexpr DWORD DisplayHidePoints = 0x00000001;
constexpr DWORD DisplayNight = 0x00000002;
constexpr DWORD DisplayKnownBits = DisplayHidePoints | DisplayNight;

constexpr int ArticleCount = 4;           // articles 1..4 of the program's own book form a ring
constexpr int IndexContentNumber = 31767; // the section index, resource 32767

// The articles of the open book, 1 to this many, form the ring.
inline int ArticlesInBook() {
    return appState.bookArticles != 0 ? appState.bookArticles : ArticleCount;
}

// The reporting allocation: on exhaustion it tells the user, runs the
// exhaustion hook once the message has been dismissed, and returns none. The
// block is not cleared; release it with LocalFree. The message is modal to
// the whole program (no other window runs a message while it is up, so
// nothing the caller holds is touched meanwhile) and is shown once a run:
// later failures only return none.
//
// The program's hook (installed by app/ at start) saves the settings and
// ends the program there and then: AllocOrQuit does not return, and nothing
// of the failing step, or of any loop around it, runs on. Other hooks
// (tests) may return: SaveSettingsAndQuit releases the view and the
// bookmark list and posts the quit; afterwards appState holds none for
// them, so a caller that held one of them looks at appState again rather
// than using its own copy. Without a hook a failure only tells the user and
// gives none. What appState holds when the message comes is what is saved:
// a step never changes it for a while around a call that can fail.
void* AllocOrQuit(SIZE_T bytes);
// AllocOrQuit's failure alone, for a block of the plain heap that the
// program cannot do without (an article's text): the message, then the
// hook; once a run.
void ReportExhaustion();
using ExhaustionHook = void (*)();
void SetExhaustionHook(ExhaustionHook hook);
void SetCurrentArticle(WORD n);
