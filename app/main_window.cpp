// The main window procedure: every message, key, scroll-bar request and
// command of the reader, and moving between the articles of the ring.
#include "about/about.h"
#include "app/app.h"
#include "clipboard/clipboard.h"
#include "content/content.h"
#include "fonts/fonts.h"
#include "frame/frame.h"
#include "nav/nav.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "search/search.h"
#include "settings/settings.h"
#include "state/state.h"
#include "text/text.h"

namespace {

// These ids must match dialog templates in the program's own resources. RunDialogResource looks
// them up at run time, so an id without a template shows up only as a -1 result when the command
// is used.
constexpr UINT AboutDialogResource = 103;
constexpr UINT FontDialogResource = 105;
constexpr UINT SearchDialogResource = 115;
constexpr DWORD FullScreenHideAll = SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON;

// The shell's activation record, passed on every settings change.
SHACTIVATEINFO activationInfo = {sizeof(SHACTIVATEINFO)};

// Runs dialog resource id modally, owned by window; -1 when it is missing.
INT_PTR RunDialogResource(HWND window, UINT id, DLGPROC procedure, LPARAM parameter) {
    HRSRC found = FindResourceW(appState.instance, MAKEINTRESOURCEW(id), RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(appState.instance, found) : nullptr;
    // A missing template and a failed load both end here. The -1 is also what
    // DialogBoxIndirectParamW returns on failure, so a caller that compares the result with IDOK
    // treats every failure like a cancel.
    if (!loaded) {
        return -1;
    }
    auto* dialog = static_cast<const DLGTEMPLATE*>(LockResource(loaded));
    return DialogBoxIndirectParamW(appState.instance, dialog, window, procedure, parameter);
}

// One page for the paging keys: half a page in the half-page modes.
int KeyPage(const TextView* view) {
    // The paging mode is a bit field inside appState.flags: mask first, then shift down to a small
    // number. With 20 rows drawn, values 2 and 4 give a page of 10 rows; other values give 19,
    // which keeps one row of the old page in sight.
    int field = static_cast<int>((appState.flags & FlagKeyPageMask) >> FlagKeyPageShift);
    return (field == 2 || field == 4) ? view->rowsDrawn / 2 : view->rowsDrawn - 1;
}

// Shared by the movement keys. The bar is updated after the scroll because the view settles its
// new top row first.
void ScrollAndUpdate(HWND window, int delta) {
    ScrollTextView(appState.view, delta, ScrollPaintWhenMoved, ScrollGuardEnd);
    UpdateScrollBar(window);
}

// Space and Shift+Space turn pages as Page Down and Page Up do, the habit of
// every desktop reader; the handheld has no space key of its own.
WPARAM DesktopPagingKey(WPARAM key) {
    if (key != VK_SPACE) {
        return key;
    }
    // The top bit of GetKeyState tells whether Shift is down; the low bit is only a toggle state
    // and has to be masked off.
    return (GetKeyState(VK_SHIFT) & 0x8000) ? VK_PRIOR : VK_NEXT;
}

// Works in two passes. The first switch finishes the keys that need no view and turns away keys
// the reader does not use with 1; the second turns the movement keys into a row delta for one
// common scroll. Space has already become Page Up or Page Down by then, so neither switch needs a
// case for it.
LRESULT OnKeyDown(HWND window, WPARAM key) {
    TextView* view = appState.view;
    key = DesktopPagingKey(key);
    switch (key) {
    case VK_RETURN:
        // Return repeats the last search, so with no search string it does nothing but still
        // counts as handled.
        if (appState.searchString[0] != 0) {
            RunSearch(appState.mainWindow);
        }
        return 0;
    case VK_LEFT:
        StepArticle(window, -1);
        return 0;
    case VK_RIGHT:
        StepArticle(window, +1);
        return 0;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN:
        break;
    default:
        return 1;
    }
    // Has to come before the second switch, which reads the view's rows through KeyPage. Without a
    // view the movement keys are swallowed.
    if (!view) {
        return 0;
    }
    int delta = 0;
    switch (key) {
    case VK_PRIOR:
        delta = -KeyPage(view);
        break;
    case VK_NEXT:
        delta = KeyPage(view);
        break;
    case VK_END:
        // To the last page from wherever the view stands.
        delta = view->maxTopRow != 0 ? view->maxTopRow - view->topRow : KeyPage(view);
        break;
    case VK_HOME:
        // From row 37 the delta is -37, which lands on row 0. Already at row 0, a page up is asked
        // for instead of a zero delta.
        delta = view->topRow != 0 ? -view->topRow : -KeyPage(view);
        break;
    case VK_UP:
        delta = -1;
        break;
    case VK_DOWN:
        delta = 1;
        break;
    }
    ScrollAndUpdate(window, delta);
    return 0;
}

// The delta of a scroll-bar request; 0 for the requests that do not move.
int ScrollRequestDelta(const TextView* view, WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        return -1;
    case SB_LINEDOWN:
        return 1;
    case SB_PAGEUP:
        // A page on the bar always keeps one row in sight: 20 rows drawn give -19 here and +19
        // below. Unlike KeyPage, it takes no account of the half-page modes.
        return 1 - view->rowsDrawn;
    case SB_PAGEDOWN:
        return view->rowsDrawn - 1;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb reports an absolute row in the high word, and the view scrolls by differences:
        // thumb at 45 with topRow 30 gives 15. The word is read as signed 16 bits, so rows up to
        // 32767 can be expressed.
        return static_cast<SHORT>(HIWORD(wParam)) - view->topRow;
    case SB_TOP:
        return -view->topRow;
    case SB_BOTTOM:
        return 1;
    default:
        return 0;
    }
}

LRESULT OnVScroll(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The delta is worked out once, before anything moves, because the thumb and top requests
    // depend on the current topRow. A missing view gives 0, which skips both the scroll and the
    // bar update.
    int delta = appState.view ? ScrollRequestDelta(appState.view, wParam) : 0;
    if (delta != 0) {
        ScrollTextView(appState.view, delta, ScrollPaintWhenMoved, ScrollGuardEnd);
    }
    DefWindowProcW(window, message, wParam, lParam);
    if (delta != 0) {
        UpdateScrollBar(window);
    }
    return 1;
}

LRESULT OnActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IgnoreActivate) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // The shell's bars are arranged only when the window gains activation; on losing it they are
    // left alone for the next window.
    if (LOWORD(wParam) != WA_INACTIVE) {
        SHFullScreen(window, FullScreen ? FullScreenHideAll : SHFS_HIDESIPBUTTON);
    }
    return 0;
}

LRESULT OnDestroy(HWND window) {
    // The view's device context belongs to this window, so it is released while the handle is
    // still valid. The view record itself is not freed here.
    if (appState.view) {
        ReleaseDC(window, appState.view->dc);
    }
    if (appState.bar) {
        DestroyWindow(appState.bar);
        // Cleared so that nothing run afterwards, SaveSettingsAndQuit included, can use the
        // destroyed bar's handle.
        appState.bar = nullptr;
    }
    SaveSettingsAndQuit();
    return 0;
}

void OnWindowPosChanged(HWND window, LPARAM lParam) {
    const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
    if ((position->flags & 0xFFFF0000u) && (position->flags & SWP_NOACTIVATE)) {
        DestroyWindow(window);
    }
}

void ShowAboutBox(HWND window) {
    RunDialogResource(window, AboutDialogResource, AboutDialogProc, 0);
}

void ChooseFont(HWND window) {
    LPARAM font = reinterpret_cast<LPARAM>(&appState.font);
    // The dialog works on appState.font through the pointer. The view is laid out again only on
    // IDOK, so neither a cancel nor the -1 of a missing dialog touches it.
    if (RunDialogResource(window, FontDialogResource, FontDialogProc, font) == IDOK) {
        ApplyViewFont(appState.view, &appState.font);
        FitReadingColumn(window); // the new face's measure
        UpdateScrollBar(window);  // the range of the new layout
    }
}

void ChooseArticle(HWND window) {
    WORD chosen = ChooseSection(appState.instance, appState.mainWindow, appState.currentArticle,
                                &appState.font);
    // 0 means nothing was chosen. Choosing the current article is ignored too, since GoToArticle
    // would throw the reader back to its first row.
    if (chosen != 0 && chosen != appState.currentArticle) {
        GoToArticle(window, chosen);
    }
}

// A selection just made goes to the desktop's primary selection.
void OfferWhenChosen(SelectionEvent event) {
    if (event == SelectionEvent::Chosen) {
        OfferSelection(appState.view);
    }
}

void ToggleReverse(HWND window) {
    UpdateReverseCheck(window, CheckModeToggle);
    if (appState.view) {
        PaintTextView(appState.view, EraseFirst);
    }
}

// Points shown or hidden: only the drawing changes, as with Reverse.
void ToggleHidePoints(HWND window) {
    UpdateHidePointsCheck(window, CheckModeToggle);
    if (appState.view) {
        PaintTextView(appState.view, EraseFirst);
    }
}

// Night or day: the whole client area is drawn again, the gutter round the
// text included.
void ToggleNight(HWND window) {
    UpdateNightCheck(window, CheckModeToggle);
    // Asking for an erase sends WM_ERASEBKGND before the paint, so OnEraseBackground lays the new
    // ground first. Painting the text view alone would not reach the gutter.
    InvalidateRect(window, nullptr, TRUE);
}

// By night the window's ground is the page's, not its class's white.
LRESULT OnEraseBackground(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!(appState.display & DisplayNight)) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    RECT client{};
    GetClientRect(window, &client);
    // For this message wParam is the device context to fill. The brush is a stock object, so it
    // needs no deleting.
    FillRect(reinterpret_cast<HDC>(wParam), &client,
             static_cast<HBRUSH>(GetStockObject(ReaderColours().groundBrush)));
    // Nonzero tells the system that the background is done; 0 would leave it marked as still to be
    // erased.
    return 1;
}

} // namespace

// Fixed commands go through the switch, and the recent books through a range test after it. Only
// the low word, the id, is looked at. A result of 1 makes MainWindowProc pass the message to
// DefWindowProcW.
int HandleCommand(HWND window, WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case CmdAbout:
        ShowAboutBox(window);
        return 0;
    case CmdCheckForUpdates:
        CheckForUpdates(appState.mainWindow);
        return 0;
    case CmdChooseArticle:
    case CmdChooseArticleToo:
        ChooseArticle(window);
        return 0;
    case CmdFont:
        ChooseFont(window);
        return 0;
    case CmdReverse:
        ToggleReverse(window);
        return 0;
    case CmdHidePoints:
        ToggleHidePoints(window);
        return 0;
    case CmdNight:
        ToggleNight(window);
        return 0;
    case CmdCopy:
        CopyArticle(appState.view, false);
        return 0;
    case CmdAppend:
        CopyArticle(appState.view, true);
        return 0;
    case CmdCopyWithoutPoints:
        CopyArticle(appState.view, false, PointsMode::LeaveOut);
        return 0;
    case CmdExit:
        // WM_DESTROY follows from this call, and OnDestroy then saves the settings;
        // CloseReaderMessage takes the same way out.
        DestroyWindow(window);
        return 0;
    case CmdBookmark:
        ToggleBookmark(IsBookmarked());
        UpdateBookmarkCheck(window, CheckModeSet);
        return 0;
    case CmdPreviousArticle:
        StepArticle(window, -1);
        return 0;
    case CmdNextArticle:
        StepArticle(window, +1);
        return 0;
    case CmdSearch:
        RunDialogResource(appState.mainWindow, SearchDialogResource, SearchDialogProc, 0);
        return 0;
    case CmdSearchAgain:
        RunSearch(appState.mainWindow);
        return 0;
    case CmdOpenBook:
        AskForBook(window);
        return 0;
    case CmdBuiltInBook:
        OpenBuiltInBook(window);
        return 0;
    default:
        break;
    }
    const UINT id = LOWORD(wParam);
    // Recent book ids are consecutive, so CmdFirstRecentBook + 2 opens index 2. An empty slot is
    // ignored by OpenRecentBook, yet the command still counts as handled.
    if (id >= CmdFirstRecentBook && id < CmdFirstRecentBook + RecentBookCount) {
        OpenRecentBook(window, static_cast<int>(id - CmdFirstRecentBook));
        return 0;
    }
    return 1;
}

void StepArticle(HWND window, int delta) {
    // The articles form a ring. In a book of 120, a step on from 120 gives 121 and wraps to 1; a
    // step back from 1 gives 0 and wraps to 120.
    int n = appState.currentArticle + delta;
    if (n > ArticlesInBook()) {
        n = 1;
    } else if (n < 1) {
        n = ArticlesInBook();
    }
    GoToArticle(window, n);
}

int GoToArticle(HWND window, int n) {
    if (!appState.view) {
        return 1; // nothing can show an article
    }
    // The article shown stays current until the view has taken the new one
    // (LayOutArticle), so a load or layout that fails leaves it as it was.
    BYTE* text = LoadArticle(n, nullptr);
    if (!text) {
        return 1;
    }
    // A refused text is freed by LayOutArticle, so it must not be freed again here.
    if (!LayOutArticle(static_cast<WORD>(n), text, ReplaceText)) {
        return 1;
    }
    // Set after the layout has succeeded and before the refresh, so that a failure keeps the
    // reader's row and the new article is painted from its start.
    appState.view->topRow = 0;
    RefreshReadingWindow(window, PaintAll);
    UpdateBookmarkCheck(window, CheckModeSet);
    return 0;
}

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // The frame comes first: the updates below work on its menus, and UpdateBooksMenu gives up
        // when there is no bar menu.
        CreateFrame(window);
        UpdateReverseCheck(window, CheckModeSet);
        UpdateBookmarkCheck(window, CheckModeSet);
        UpdateHidePointsCheck(window, CheckModeSet);
        UpdateNightCheck(window, CheckModeSet);
        UpdateBooksMenu();
        DragAcceptFiles(window, TRUE);
        return 0;
    case WM_COPYDATA:
        // The sender's data is valid only during this message, so OpenHandedBook copies the path
        // and posts OpenHandedBookMessage. The sender gets its answer before the book is opened.
        return OpenHandedBook(window, reinterpret_cast<const COPYDATASTRUCT*>(lParam)) ? TRUE
                                                                                       : FALSE;
    case WM_DROPFILES:
        OpenDroppedBook(window, reinterpret_cast<HDROP>(wParam));
        return 0;
    case OpenHandedBookMessage:
        OpenHandedBookNow(window);
        return 0;
    case WM_DESTROY:
        return OnDestroy(window);
    case WM_SIZE:
        ResizeReadingArea(window, lParam);
        return 0;
    case WM_ACTIVATE:
        return OnActivate(window, message, wParam, lParam);
    case WM_PAINT:
        PaintReadingWindow(reinterpret_cast<HDC>(wParam), window, PaintAll);
        return 0;
    case WM_ERASEBKGND:
        return OnEraseBackground(window, message, wParam, lParam);
    case WM_SETTINGCHANGE:
        SHHandleWMSettingChange(window, wParam, lParam, &activationInfo);
        return 0;
    case WM_WINDOWPOSCHANGED:
        OnWindowPosChanged(window, lParam);
        return 0;
    case WM_HELP:
        ShowAboutBox(window);
        return 0;
    case WM_KEYDOWN:
        return OnKeyDown(window, wParam);
    case WM_COMMAND:
        if (HandleCommand(window, wParam) == 0) {
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_VSCROLL:
        return OnVScroll(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
        OfferWhenChosen(PressOnText(window, lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        OfferWhenChosen(DoubleClickOnText(window, lParam));
        return 0;
    case WM_MOUSEMOVE:
        // Movement with the button up is ignored, so only a drag extends a selection.
        if (wParam & MK_LBUTTON) {
            DragOnText(window, lParam);
        }
        return 0;
    case WM_LBUTTONUP:
        OfferWhenChosen(ReleaseOnText(window, lParam));
        return 0;
    case WM_TIMER:
        if (wParam == SelectionScrollTimer) {
            ScrollWhileSelecting(window);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case CloseReaderMessage:
        DestroyWindow(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
