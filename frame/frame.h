// The reading window frame: the menu bar or command bar with its buttons,
// the text area inset by the gutter, painting, the scroll bar, tap paging and
// the check marks of "Re&verse" and "&Bookmark". The dialogs and the search
// call these operations too; the command identifiers of the menus and
// buttons are here so that everyone above the frame shares them.
#pragma once

#include "platform/types.h"
#include "state/state.h"
#include "text/text.h"

// Building the frame when the main window is created.
void CreateFrame(HWND window);
void CreateBars();
int OpenStartArticle(HWND window);
// Lays out a text from LoadArticle in the view as article n, then makes n
// the current article (SetCurrentArticle). Until the view has taken the
// text, the current article and the view's row stay those last shown, so
// that running out of memory during the layout saves the place the reader
// last showed. True when the view took the text; otherwise the text is
// freed, and the view may be gone (out of memory).
bool LayOutArticle(WORD n, BYTE* text, int replace);

// Keeping the frame in step.
void ResizeReadingArea(HWND window, LPARAM size);
void PaintReadingWindow(HDC dc, HWND window, int mode);
void RefreshReadingWindow(HWND window, int mode);
void UpdateScrollBar(HWND window);
// The range and place of a window's vertical scroll bar, as the reading
// window and the Choose Section dialog show theirs: 0 to greatest (the top
// row at which the last row is drawn at the bottom), at position.
void SetVerticalScroll(HWND window, int position, int greatest);
void HandleTap(HWND window, WPARAM keyState, LPARAM position);
int TapPage(HWND window, TextView* view, int x, int y, int redraw);
bool PointInTextArea(const TextView* view, int x, int y);

// The reader's display mode: the reading font's letter coding and the
// Reverse option of flags, for runs converted or drawn outside the view.
DisplayMode ReaderDisplayMode();

// The shell set-up of a full-screen dialog (the Choose Section and Choose
// Font dialogs): SHInitDialog with the flags, and the Done button unless the
// reader runs in full-screen mode, where the dialog is then moved up to the
// top of the screen.
void InitHandheldDialog(HWND dialog, DWORD flags);

// Check marks: toggle flips the item's mark, set puts it to wanted.
constexpr int CheckModeToggle = 0;
constexpr int CheckModeSet = 1;
int SetMenuCheck(HMENU menu, int mode, UINT id, int wanted);
// The menu of a bar button (CmdFileMenuButton, CmdGoMenuButton): its pop-up
// on the shell menu bar, the whole menu on the command bar; none without a
// bar.
HMENU BarMenu(UINT menuButton);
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
constexpr UINT CmdOpenBook = 133;
constexpr UINT CmdFirstRecentBook = 134; // 134..138: the recent books, newest first
constexpr UINT CmdBuiltInBook = 139;
constexpr UINT CmdFileMenuButton = 40001;
constexpr UINT CmdGoMenuButton = 40002;
