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
// Lays out a text from LoadArticle in the view as article n, then gives the
// desktop its title (ShowArticleTitle) and makes n the current article
// (SetCurrentArticle). Until the view has taken the
// text, the current article and the view's row stay those last shown, so
// that running out of memory during the layout saves the place the reader
// last showed. True when the view took the text; otherwise the text is
// freed, and the view may be gone (out of memory).
bool LayOutArticle(WORD n, BYTE* text, int replace);

// Keeping the frame in step.
void ResizeReadingArea(HWND window, LPARAM size);
// After the view's face changed: the column the new face reads best in (a
// new measure), the article laid out again and the window repainted when
// it moved.
void FitReadingColumn(HWND window);
void PaintReadingWindow(HDC dc, HWND window, int mode);
void RefreshReadingWindow(HWND window, int mode);
void UpdateScrollBar(HWND window);
// The range and place of a window's vertical scroll bar, as the reading
// window and the Choose Section dialog show theirs: 0 to greatest (the top
// row at which the last row is drawn at the bottom), at position.
void SetVerticalScroll(HWND window, int position, int greatest);
int TapPage(HWND window, TextView* view, int x, int y, int redraw);
bool PointInTextArea(const TextView* view, int x, int y);

// The passage chosen with the mouse or the stylus, the view's selection.
// A press on the text and a move of more than SM_CXDRAG or SM_CYDRAG
// pixels choose from the character under the press to the one under the
// pointer, in reading order; while the pointer is above or below the text
// the view scrolls a row every few milliseconds (SelectionScrollTimer). A
// press and release without a move is a click: it clears the selection
// when there is one, and otherwise turns the page (TapPage, at the press).
// A double click chooses the word under it, and takes back the page its
// first click turned. The frame gives up the desktop's primary selection
// when the selection goes; the caller offers the new one when told Chosen.
// position: x in the low and y in the high 16 bits, client coordinates.
enum class SelectionEvent {
    None,
    Changed, // it grew or shrank with a drag still under way
    Chosen,  // a drag ended or a word was chosen: the selection is made
    Cleared, // a click cleared it
};
constexpr UINT_PTR SelectionScrollTimer = 0x5E1;
SelectionEvent PressOnText(HWND window, LPARAM position);       // WM_LBUTTONDOWN
SelectionEvent DragOnText(HWND window, LPARAM position);        // WM_MOUSEMOVE, held down
SelectionEvent ReleaseOnText(HWND window, LPARAM position);     // WM_LBUTTONUP
SelectionEvent DoubleClickOnText(HWND window, LPARAM position); // WM_LBUTTONDBLCLK
void ScrollWhileSelecting(HWND window);                         // WM_TIMER of SelectionScrollTimer
// No selection any more, repainted.
void ClearSelection(HWND window);
// The article changes: no selection and no drag any more (no repaint: the
// new article is painted anyway).
void EndSelection();

// The text column. On a text area wider than a comfortable line the text
// keeps a readable measure and the rest is margin, left and right alike: a
// column against the right (where right-to-left lines start) would send
// the eye to the far edge of a wide window and back; a centred one keeps
// it before the reader, and the heading banner, centred, stays in its
// middle. The measure is MeasureLetters mean advances of the body face's
// letters (alef to tav with the five final forms, in the style the layout
// starts from, DefaultStyle); 0 (no measure) when the face gave no widths.
constexpr int MeasureLetters = 70;
LONG ReadingMeasure(TextView* view);
// The area narrowed to the measure, centred; the area itself when it is no
// wider.
RECT ReadingColumn(TextView* view, RECT area);

// The window manager's title for the view's article: the main window's text
// (the reader's name), " — " and the article's title in reading order, or
// the name alone when the article has no title (SetDesktopTitle, which the
// task bar does not show). LayOutArticle calls it for every article shown.
void ShowArticleTitle(const TextView* view);

// The reader's display mode: the reading font's letter coding and the
// Reverse option of flags, for runs converted or drawn outside the view.
DisplayMode ReaderDisplayMode();
// The same for drawing the book's runs: without points when they are hidden.
DisplayMode ReaderDrawingMode();
// The colours the book is drawn in: night or day, as the Display setting says.
const ReadingColours& ReaderColours();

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
// "&Hide Points" and "&Night": their marks and their bits of the Display
// setting (the bit decides a toggle); the view follows.
void UpdateHidePointsCheck(HWND window, int mode);
void UpdateNightCheck(HWND window, int mode);
// The view draws as the Display setting says: points hidden or shown, night
// or day colours.
void ApplyDisplay(TextView* view);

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
constexpr UINT CmdHidePoints = 130;
constexpr UINT CmdNight = 131;
constexpr UINT CmdCopyWithoutPoints = 132;
constexpr UINT CmdOpenBook = 133;
constexpr UINT CmdFirstRecentBook = 134; // 134..138: the recent books, newest first
constexpr UINT CmdBuiltInBook = 139;
constexpr UINT CmdFileMenuButton = 40001;
constexpr UINT CmdGoMenuButton = 40002;
