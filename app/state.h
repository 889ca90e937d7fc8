// The program-wide record and the few services every part of the reader
// uses: the reporting allocation and the one place where the current article
// changes. AppState lives for the whole run and is cleared at start.
#pragma once

#include "platform/types.h"
#include "text/text.h"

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
    HBITMAP treeGlyphs[3];
    WORD bookmarkCount;
    WORD* bookmarks;
    WORD bookmarkPromptFlags;
    ConversionBuffer conversion;
    BYTE settingsStage; // SettingsStage of the settings store (settings.h)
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

constexpr int ArticleCount = 4;           // articles 1..4 form a ring
constexpr int IndexContentNumber = 31767; // the section index, resource 32767

// The reporting allocation: on exhaustion it tells the user, saves the
// settings and ends the program at the next turn of the message loop, and
// returns none. The block is not cleared; release it with LocalFree.
// After a none, the view, the tree bitmaps and the bookmark list have been
// released and appState holds none for them: a caller that held one of them
// looks at appState again rather than using its own copy.
void* AllocOrQuit(SIZE_T bytes);
void SetCurrentArticle(WORD n);
