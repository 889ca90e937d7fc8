// The reading application: the entry function and its life span, the main
// window procedure with its key, scroll-bar and command tables, moving
// between articles, and the reading window frame (bars, text area, painting,
// scroll bar, tap paging and check marks). AppState is in app/state.h.
#pragma once

#include "app/state.h"
#include "platform/types.h"

// Entry and start-up.
int ReaderMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showState);
HWND CreateMainWindow(int showState);

// The main window.
LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int HandleCommand(HWND window, WPARAM wParam); // 0 handled, 1 not handled
void StepArticle(HWND window, int delta);
int GoToArticle(HWND window, int n); // 0 shown, 1 not loaded

// The reading window frame.
void CreateFrame(HWND window);
void CreateBars();
int OpenStartArticle(HWND window);
// Lays out a text from LoadArticle in the view; true when the view took it.
// Otherwise the text is freed, and the view may be gone (out of memory).
bool LayOutLoadedArticle(BYTE* text, int replace);
void ResizeReadingArea(HWND window, LPARAM size);
void PaintReadingWindow(HDC dc, HWND window, int mode);
void RefreshReadingWindow(HWND window, int mode);
void UpdateScrollBar(HWND window);
void HandleTap(HWND window, WPARAM keyState, LPARAM position);
int TapPage(HWND window, TextView* view, int x, int y, int redraw);
bool PointInTextArea(const TextView* view, int x, int y);

constexpr int CheckModeToggle = 0;
constexpr int CheckModeSet = 1;
int SetMenuCheck(HMENU menu, int mode, UINT id, int wanted);
void UpdateBookmarkCheck(HWND window, int mode);
void UpdateReverseCheck(HWND window, int mode);

// Paint modes of PaintReadingWindow and RefreshReadingWindow.
constexpr int PaintView = 0x001;
constexpr int PaintErase = 0x100;
constexpr int PaintAll = 0x1FF;

// Command identifiers of the menus and buttons.
constexpr UINT CmdAbout = 40004;
constexpr UINT CmdCheckForUpdates = 129;
constexpr UINT CmdChooseArticle = 119;
constexpr UINT CmdChooseArticleToo = 107;
constexpr UINT CmdFont = 40006;
constexpr UINT CmdReverse = 122;
constexpr UINT CmdCopy = 40007;
constexpr UINT CmdAppend = 40009;
constexpr UINT CmdExit = 40005;
constexpr UINT CmdBookmark = 123;
constexpr UINT CmdPreviousArticle = 110;
constexpr UINT CmdNextArticle = 109;
constexpr UINT CmdSearch = 116;
constexpr UINT CmdSearchAgain = 117;
constexpr UINT CmdFileMenuButton = 40001;
constexpr UINT CmdGoMenuButton = 40002;

// The private message that closes the reader with its settings saved.
constexpr UINT CloseReaderMessage = 1023;
