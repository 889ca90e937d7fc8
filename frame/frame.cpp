// The reading window frame: the menu bar or command bar with its buttons,
// the text area inset by the gutter, painting, the scroll bar, tap paging
// and the check marks of "Re&verse" and "&Bookmark".
#include "frame/frame.h"

#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "settings/settings.h"
#include "state/state.h"
#include "text/text.h"

namespace {

// The same resource number reaches the system by two routes: as the menu inserted into the command
// bar and as the nToolBarId of the shell menu bar. Which one is used depends on
// appState.menuBarOnBottom.
constexpr UINT ReaderMenu = 102;
constexpr UINT MenuBarTemplate = 102;
constexpr UINT ButtonBitmap = 114;
// Sizes the tooltip table, the bitmap strip and the button array together, so a new button needs
// an entry in each.
constexpr int ButtonCount = 6;
constexpr int ButtonSize = 16;
constexpr int ViewCapacity = 100;

// Tooltips: none for the menu, then one per button in button order.
const WCHAR* Tooltips[ButtonCount + 1] = {
    nullptr,        u"Previous Article", u"Choose Article", u"Next Article",
    u"Choose Font", u"Search",           u"Search Again",
};

// The line drawn at a row of the view (a blank row after a paragraph is its
// line's); none past the last.
const LineEntry* LineAtRow(const TextView* view, int row) {
    int rows = 0;
    for (const LineEntry* line = view->lines; line != nullptr && line->style != 0; ++line) {
        rows += (line->style & StyleBlankAfter) ? 2 : 1;
        if (rows > row) {
            return line;
        }
    }
    return nullptr;
}

// The text offset of a line's first code read. A right-to-left line is
// stored in display order: its first code read is its last stored one (its
// lowest would be the end of the line, and a narrower layout would start a
// line further on).
WORD FirstCodeRead(const LineEntry& line) {
    const bool displayOrder = (line.style & StyleRtl) && line.count > 0;
    return static_cast<WORD>(displayOrder ? line.offset + line.count - 1 : line.offset);
}

// The text offset of the first code read on the row at the top of the
// view: a new layout at another size shows the line holding it at the top,
// so that resizing keeps the reader's place rather than the row's number.
WORD TopTextOffset(const TextView* view) {
    const LineEntry* line = LineAtRow(view, view->topRow);
    return line != nullptr ? FirstCodeRead(*line) : 0;
}

TBBUTTON ReaderButton(int image, UINT command) {
    TBBUTTON button{};
    button.iBitmap = image;
    button.idCommand = static_cast<int>(command);
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = TBSTYLE_BUTTON;
    return button;
}

bool UsesShellMenuBarAlways() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(&version)) {
        return false;
    }
    // True from version 4.21 on: 4.20 fails, 4.21 and 5.0 pass. A failed query counts as older and
    // leaves the choice to the value menuBarOnBottom already has.
    return version.dwMajorVersion > 4 ||
           (version.dwMajorVersion == 4 && version.dwMinorVersion >= 21);
}

void CreateCommandBar() {
    appState.bar = CommandBar_Create(appState.instance, appState.mainWindow, 1);
    if (!appState.bar) {
        return;
    }
    appState.barHeight = CommandBar_Height(appState.bar);
    // Position 0 matters: MenuHolding later asks the bar for the menu at that same index.
    CommandBar_InsertMenubar(appState.bar, appState.instance, ReaderMenu, 0);
}

void CreateShellMenuBar() {
    SHMENUBARINFO info{};
    info.cbSize = sizeof info;
    info.hwndParent = appState.mainWindow;
    info.dwFlags = SHCMBF_HIDESIPBUTTON;
    info.nToolBarId = MenuBarTemplate;
    info.hInstRes = appState.instance;
    if (!SHCreateMenuBar(&info)) {
        return;
    }
    appState.bar = info.hwndMB;
    RECT r{};
    GetWindowRect(appState.bar, &r);
    // The height is measured because TextArea and ResizeReadingArea subtract it from the client
    // area. The move below takes only the width of a vertical scroll bar off the right side, so
    // the measured height stays true.
    appState.barHeight = r.bottom - r.top;
    int narrower = GetSystemMetrics(SM_CXVSCROLL);
    MoveWindow(appState.bar, r.left, r.top, r.right - narrower - r.left, r.bottom - r.top, TRUE);
}

void FillBar() {
    HWND bar = appState.bar;
    // One more than the buttons, because the menu takes the first slot of the table, the null one.
    CommandBar_AddToolTips(bar, ButtonCount + 1, const_cast<LPWSTR*>(Tooltips));
    CommandBar_AddBitmap(bar, appState.instance, ButtonBitmap, ButtonCount, ButtonSize, ButtonSize);
    TBBUTTON buttons[ButtonCount] = {
        ReaderButton(0, CmdPreviousArticle), ReaderButton(1, CmdChooseArticle),
        ReaderButton(2, CmdNextArticle),     ReaderButton(3, CmdFont),
        ReaderButton(4, CmdSearch),          ReaderButton(5, CmdSearchAgain),
    };
    CommandBar_AddButtons(bar, ButtonCount, buttons);
    // Adornments go on after the menu and buttons, as the command bar expects, and only in
    // full-screen mode with the bar on top.
    if (FullScreen && !appState.menuBarOnBottom) {
        CommandBar_AddAdornments(bar, 0, 0);
    }
    CommandBar_Show(bar, TRUE);
}

// The text area of a client area: less the bar, less the gutter on every
// side where the area is more than twice the gutter long.
RECT TextAreaOf(RECT r) {
    if (appState.menuBarOnBottom) {
        r.bottom -= appState.barHeight;
    } else {
        r.top += appState.barHeight;
    }
    LONG g = appState.gutter;
    if (r.bottom - r.top > 2 * g) {
        r.top += g;
        r.bottom -= g;
    }
    if (r.right - r.left > 2 * g) {
        r.left += g;
        r.right -= g;
    }
    return r;
}

RECT TextArea(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return TextAreaOf(r);
}

// The place a run of resizes and zoom steps keeps. Each new layout shows on
// top the row holding the text offset, and that row starts at or before
// it: taking the offset afresh from every layout would creep back toward
// the start with every step. So the offset is taken once, before the first
// step of a run, and kept while the view shows the top row the last step
// gave it; a scroll or a page (another top row) or another article (a new
// layout) ends the run. Back at the size the run began at, the row it began
// at comes back too, when it still begins with the same code: the reader
// may have been on a blank row after a paragraph, or paged past the last
// full page, neither of which the offset alone gives.
struct ResizeAnchor {
    bool held;
    const BYTE* text; // the article the offset is of
    WORD offset;
    WORD topRow; // the top row the last step showed
    WORD startRow;
    LONG startLeft;
    LONG startWidth;
    LONG startHeight;
};
ResizeAnchor resizeAnchor{};

// The anchor of a step: the run's own, or a new run from the view's place.
ResizeAnchor AnchorFor(const TextView* view) {
    const ResizeAnchor& anchor = resizeAnchor;
    if (anchor.held && anchor.text == view->text && anchor.topRow == view->topRow) {
        return anchor;
    }
    return ResizeAnchor{true,         view->text, TopTextOffset(view), view->topRow,
                        view->topRow, view->left, view->width,         view->height};
}

void ShowAnchor(TextView* view, const ResizeAnchor& anchor) {
    ShowTextOffset(view, anchor.offset);
    const bool atStart = view->left == anchor.startLeft && view->width == anchor.startWidth &&
                         view->height == anchor.startHeight;
    const LineEntry* line = atStart ? LineAtRow(view, anchor.startRow) : nullptr;
    if (line != nullptr && FirstCodeRead(*line) == anchor.offset) {
        view->topRow = anchor.startRow;
    }
}

// Moves the view to the column: at another place or size the article is
// laid out again there, the place at the top kept.
void PlaceView(HWND window, TextView* view, const RECT& column) {
    const LONG width = column.right - column.left;
    const LONG height = column.bottom - column.top;
    if (view->left == column.left && view->width == width && view->height == height) {
        return;
    }
    ResizeAnchor anchor = AnchorFor(view);
    view->left = column.left;
    ResizeTextView(view, width, height);
    if (appState.view == nullptr) {
        return; // the layout ran out of memory and the view is gone
    }
    ShowAnchor(view, anchor);
    anchor.topRow = view->topRow;
    resizeAnchor = anchor;
    UpdateScrollBar(window);
}

int TapPageSize(const TextView* view) {
    int field = static_cast<int>((appState.flags & FlagTapPageMask) >> FlagTapPageShift);
    // Settings 2 and 4 turn half a page; the others turn a page less one row, so that one row
    // stays in sight. With 20 rows drawn that is 10 or 19. With none drawn the second form gives
    // -1, which the next line makes 1, keeping the sign for TapPage to choose.
    int page = (field == 2 || field == 4) ? view->rowsDrawn / 2 : view->rowsDrawn - 1;
    return page < 0 ? -page : page;
}

} // namespace

// The menu holding an item: a button's pop-up on the shell menu bar, the
// inserted menu on the command bar.
HMENU BarMenu(UINT menuButton) {
    if (!appState.bar) {
        return nullptr;
    }
    if (appState.menuBarOnBottom) {
        return reinterpret_cast<HMENU>(
            SendMessageW(appState.bar, SHCMBM_GETSUBMENU, 0, menuButton));
    }
    return CommandBar_GetMenu(appState.bar, 0);
}

void CreateFrame(HWND window) {
    // Stored first because both kinds of bar are created with appState.mainWindow as their parent.
    // The bars come before the article, since the text area depends on barHeight.
    appState.mainWindow = window;
    CreateBars();
    OpenStartArticle(window);
}

void CreateBars() {
    if (UsesShellMenuBarAlways()) {
        appState.menuBarOnBottom = TRUE;
    }
    if (appState.menuBarOnBottom) {
        CreateShellMenuBar();
    } else {
        CreateCommandBar();
    }
    if (appState.bar) {
        FillBar();
    }
}

int OpenStartArticle(HWND window) {
    HDC dc = GetDC(window);
    RECT r = TextArea(window);
    appState.view = CreateTextView(dc, &r, &appState.font, ViewCapacity);
    if (!appState.view) {
        ReleaseDC(window, dc);
        return 1;
    }
    appState.view->reverse = ReaderDisplayMode().reverse;
    ApplyDisplay(appState.view);
    // The stored place is the one shown until the article has been laid out.
    appState.view->topRow = appState.lastPosition;
    BYTE* text = LoadArticle(appState.currentArticle, nullptr);
    if (!text) {
        // Out of memory has been said already (and ends the program).
        if (!appState.heapExhausted) {
            MessageBoxW(window, u"Resource not found", u"Error", MB_ICONEXCLAMATION | MB_OK);
        }
        return 2;
    }
    // The column for the face, just before the layout (which would select
    // the body face first itself).
    const RECT column = ReadingColumn(appState.view, r);
    if (appState.view == nullptr) {
        HeapFree(GetProcessHeap(), 0, text);
        return 3;
    }
    appState.view->left = column.left;
    appState.view->width = column.right - column.left;
    if (!LayOutArticle(appState.currentArticle, text, KeepText)) {
        return 3;
    }
    UpdateScrollBar(window);
    return 0;
}

bool LayOutArticle(WORD n, BYTE* text, int replace) {
    if (LayoutArticle(appState.view, text, replace) != LayoutDone) {
        HeapFree(GetProcessHeap(), 0, text); // a refused text stays with its loader
        return false;
    }
    EndSelection();            // a selection is of the article shown before
    resizeAnchor.held = false; // and so is the place a resize kept
    // The view took the text; after the heap ran out it may be gone already.
    if (appState.view == nullptr) {
        return false;
    }
    // The title before the article becomes current: its memory running out
    // saves the place last shown, as the layout's would.
    ShowArticleTitle(appState.view);
    if (appState.view == nullptr) {
        return false;
    }
    SetCurrentArticle(n);
    return true;
}

void ResizeReadingArea(HWND window, LPARAM size) {
    const RECT client{0, 0, LOWORD(static_cast<std::uintptr_t>(size)),
                      HIWORD(static_cast<std::uintptr_t>(size))};
    if (appState.view == nullptr) {
        return;
    }
    const RECT column = ReadingColumn(appState.view, TextAreaOf(client));
    if (TextView* view = appState.view) { // unless the memory ran out measuring
        PlaceView(window, view, column);
    }
}

void FitReadingColumn(HWND window) {
    if (appState.view == nullptr) {
        return;
    }
    const RECT column = ReadingColumn(appState.view, TextArea(window));
    TextView* view = appState.view;
    if (view == nullptr) {
        return; // the memory ran out measuring
    }
    if (column.left != view->left || column.right - column.left != view->width) {
        PlaceView(window, view, column);
        InvalidateRect(window, nullptr, TRUE); // the margins change too
    }
}

void PaintReadingWindow(HDC dc, HWND window, int mode) {
    PAINTSTRUCT paint{};
    bool begun = false;
    // A null dc means the call answers a paint message, so BeginPaint and EndPaint must bracket
    // the drawing to validate the window. Callers with a dc of their own skip that pair.
    if (!dc) {
        BeginPaint(window, &paint);
        begun = true;
    }
    if ((mode & PaintView) && appState.view) {
        PaintTextView(appState.view, (mode & PaintErase) ? EraseFirst : PaintOver);
    }
    if (begun) {
        EndPaint(window, &paint);
    }
}

void RefreshReadingWindow(HWND window, int mode) {
    if (!window) {
        window = appState.mainWindow;
    }
    HDC dc = GetDC(window);
    PaintReadingWindow(dc, window, mode);
    ReleaseDC(window, dc);
    UpdateScrollBar(window);
}

void UpdateScrollBar(HWND window) {
    if (!(appState.flags & FlagScrollBarMask) || !appState.view) {
        return;
    }
    SetVerticalScroll(window, appState.view->topRow, appState.view->maxTopRow);
}

void SetVerticalScroll(HWND window, int position, int greatest) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_POS;
    info.nMin = 0;
    info.nMax = greatest;
    info.nPage = 0;
    info.nPos = position;
    SetScrollInfo(window, SB_VERT, &info, TRUE);
}

int TapPage(HWND window, TextView* view, int x, int y, int redraw) {
    if (!PointInTextArea(view, x, y) || !(appState.flags & FlagTapPaging)) {
        return 0;
    }
    bool vertical = (appState.flags & FlagTapZonesVertical) != 0;
    int size = vertical ? view->height : view->width;
    int origin = vertical ? view->top : view->left;
    int p = vertical ? y : x;
    // Taps before the middle go back, the rest forward. With left 4 and width 232 the middle is
    // 120, so x 119 pages back and x 120 pages on. The result is 1 when the tap was used, even if
    // the view could not move.
    int middle = origin + size / 2;
    int page = TapPageSize(view);
    ScrollTextView(view, p < middle ? -page : page, redraw, ScrollGuardEnd);
    UpdateScrollBar(window);
    return 1;
}

bool PointInTextArea(const TextView* view, int x, int y) {
    // Adds the gutter back around the view, so taps in the margin count too. Both edges are
    // included: left 4, width 232 and gutter 4 accept x from 0 to 240.
    int g = appState.gutter;
    return view->left - g <= x && x <= view->left + view->width + g && view->top - g <= y &&
           y <= view->top + view->height + g;
}

int SetMenuCheck(HMENU menu, int mode, UINT id, int wanted) {
    int now;
    if (mode != CheckModeToggle) {
        now = wanted != 0 ? 1 : 0;
    } else {
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_STATE;
        GetMenuItemInfoW(menu, id, FALSE, &item);
        // Toggling takes the old state from the menu item itself and ignores wanted. The new state
        // is returned so that the caller can bring its own flag into line.
        now = (item.fState & MFS_CHECKED) ? 0 : 1;
    }
    CheckMenuItem(menu, id, MF_BYCOMMAND | (now ? MF_CHECKED : MF_UNCHECKED));
    return now;
}

void UpdateBookmarkCheck(HWND, int mode) {
    SetMenuCheck(BarMenu(CmdGoMenuButton), mode, CmdBookmark, IsBookmarked());
}

void UpdateReverseCheck(HWND, int mode) {
    int wanted = (appState.flags & FlagReverse) ? 1 : 0;
    int now = SetMenuCheck(BarMenu(CmdFileMenuButton), mode, CmdReverse, wanted);
    if (now) {
        appState.flags |= FlagReverse;
    } else {
        appState.flags &= ~FlagReverse;
    }
    if (appState.view) {
        appState.view->reverse = now != 0;
    }
}

namespace {

// A check mark kept in a bit of the Display setting: the bit decides, so
// that a toggle works the same with or without a menu to show it.
void UpdateDisplayCheck(int mode, UINT id, DWORD bit) {
    const bool set = (appState.display & bit) != 0;
    const bool on = mode == CheckModeToggle ? !set : set;
    appState.display = on ? appState.display | bit : appState.display & ~bit;
    SetMenuCheck(BarMenu(CmdFileMenuButton), CheckModeSet, id, on ? 1 : 0);
    ApplyDisplay(appState.view);
}

} // namespace

void UpdateHidePointsCheck(HWND, int mode) {
    UpdateDisplayCheck(mode, CmdHidePoints, DisplayHidePoints);
}

void UpdateNightCheck(HWND, int mode) {
    UpdateDisplayCheck(mode, CmdNight, DisplayNight);
}

void ApplyDisplay(TextView* view) {
    if (view != nullptr) {
        view->hidePoints = (appState.display & DisplayHidePoints) != 0;
        view->colours = &ReaderColours();
    }
}

const ReadingColours& ReaderColours() {
    return (appState.display & DisplayNight) ? NightColours : DayColours;
}

DisplayMode ReaderDisplayMode() {
    return DisplayMode{appState.font.asciiBase, (appState.flags & FlagReverse) != 0};
}

DisplayMode ReaderDrawingMode() {
    DisplayMode mode = ReaderDisplayMode();
    mode.withoutPoints = (appState.display & DisplayHidePoints) != 0;
    return mode;
}
