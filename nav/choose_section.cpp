// The Choose Section dialog: a modal dialog without controls whose client
// area is the section tree, fed with the section index behind the Bookmarks
// section. A tap on an article closes it with that article; OK (or Done)
// closes it without a change, Cancel with 0.
#include "content/content.h"
#include "frame/frame.h"
#include "nav/nav.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "state/state.h"

namespace {

constexpr WORD ChooseSectionDialog = 118;
// The dialog fills the screen below the task bar, keeps the input panel
// down and leaves no room for a menu bar.
constexpr DWORD ChooseSectionShellFlags =
    SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_FULLSCREENNOMENUBAR;

// The dialog's state: one dialog at a time, cleared when it opens.
struct ChooseSectionState {
    WORD result; // the article to return; starts as the current one
    HWND dialog;
    HDC dc;         // the dialog's, from WM_INITDIALOG to WM_DESTROY; the tree draws into it
    RECT eraseArea; // the client area less a vertical scroll bar's width
    SectionTree* tree;
    const FontSpec* font; // the reading font settings, copied by the tree
};

ChooseSectionState state;

void UpdateSectionScrollBar() {
    if (state.tree == nullptr) {
        return;
    }
    SetVerticalScroll(state.dialog, state.tree->topRow, state.tree->greatestTopRow);
}

// The client area less the width of a vertical scroll bar.
void ReadEraseArea(HWND dialog) {
    GetClientRect(dialog, &state.eraseArea);
    state.eraseArea.right -= GetSystemMetrics(SM_CXVSCROLL);
}

// The index with the Bookmarks section in front, laid out in a tree at the
// erase area, with the current article and the path to it shown.
void BuildTree() {
    BYTE* list = PrependBookmarksSection(LoadSectionIndex());
    state.tree = CreateSectionTree(state.dc, &state.eraseArea, state.font, TreeDialogCapacity);
    if (state.tree == nullptr) {
        HeapFree(GetProcessHeap(), 0, list);
        return;
    }
    LayoutSectionTree(state.tree, list);
    RevealArticle(state.tree, state.result);
    UpdateSectionScrollBar();
}

void OnInitDialog(HWND dialog) {
    state.dialog = dialog;
    state.dc = GetDC(dialog);
    ReadEraseArea(dialog);
    BuildTree();
    InitHandheldDialog(dialog, ChooseSectionShellFlags);
}

// A new size lays the tree out again and keeps what the user opened.
void OnSize(HWND dialog, LPARAM size) {
    GetClientRect(dialog, &state.eraseArea);
    WORD* saved = SaveExpansion(state.tree);
    state.eraseArea.right -= GetSystemMetrics(SM_CXVSCROLL);
    ResizeSectionTree(state.tree, LOWORD(size), HIWORD(size));
    RestoreExpansion(state.tree, saved);
    LocalFree(saved);
    if (state.tree != nullptr && state.tree->greatestTopRow == 0) {
        state.tree->topRow = 0;
    }
    PaintSectionTree(state.tree);
    UpdateSectionScrollBar();
}

void OnEraseBackground(HWND dialog, HDC dc) {
    FillRect(dc, &state.eraseArea,
             static_cast<HBRUSH>(GetStockObject(ReaderColours().groundBrush)));
    InvalidateRect(dialog, &state.eraseArea, FALSE);
}

void OnActivate(WPARAM wParam) {
    if (LOWORD(wParam) == WA_ACTIVE && taskBarWindow != nullptr) {
        ShowWindow(taskBarWindow, SW_HIDE);
    }
}

// The arrows and the page keys move by one row; TRUE for any other key.
INT_PTR OnKeyDown(WPARAM key) {
    int delta = 0;
    switch (key) {
    case VK_UP:
    case VK_PRIOR:
        delta = -1;
        break;
    case VK_DOWN:
    case VK_NEXT:
        delta = +1;
        break;
    default:
        return TRUE;
    }
    ScrollSectionTree(state.tree, delta);
    UpdateSectionScrollBar();
    return FALSE;
}

INT_PTR OnCommand(HWND dialog, WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case IDOK:
        EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL:
        state.result = 0;
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

void OnTap(HWND dialog, LPARAM position) {
    const int outcome = TapSectionTree(state.tree, LOWORD(position), HIWORD(position));
    if (outcome > 0) {
        state.result = static_cast<WORD>(outcome);
        EndDialog(dialog, IDOK);
    } else if (outcome < 0) {
        UpdateSectionScrollBar();
    }
}

// Rows to move for a scroll-bar request.
int ScrollDelta(WPARAM wParam) {
    if (state.tree == nullptr) {
        return 0;
    }
    const int topRow = state.tree->topRow;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        return -1;
    case SB_LINEDOWN:
        return +1;
    case SB_PAGEUP:
        return -state.tree->rowsDrawn;
    case SB_PAGEDOWN:
        return state.tree->rowsDrawn;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        return static_cast<SHORT>(HIWORD(wParam)) - topRow;
    case SB_TOP:
        return -topRow;
    case SB_BOTTOM:
        return +1; // one row down, not to the end
    default:
        return 0;
    }
}

void OnVScroll(HWND dialog, WPARAM wParam, LPARAM lParam) {
    const int delta = ScrollDelta(wParam);
    if (delta != 0) {
        ScrollSectionTree(state.tree, delta);
    }
    DefWindowProcW(dialog, WM_VSCROLL, wParam, lParam);
    if (delta != 0) {
        UpdateSectionScrollBar();
    }
}

void OnDestroy(HWND dialog) {
    ReleaseDC(dialog, state.dc);
    state.dc = nullptr;
    DestroySectionTree(state.tree);
    state.tree = nullptr;
}

INT_PTR ChooseSectionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(dialog);
        return FALSE;
    case WM_SIZE:
        OnSize(dialog, lParam);
        return FALSE;
    case WM_PAINT:
        PaintSectionTree(state.tree);
        return FALSE; // the default handling validates the window
    case WM_ERASEBKGND:
        OnEraseBackground(dialog, reinterpret_cast<HDC>(wParam));
        return TRUE;
    case WM_ACTIVATE:
        OnActivate(wParam);
        return FALSE;
    case WM_KEYDOWN:
        return OnKeyDown(wParam);
    case WM_COMMAND:
        return OnCommand(dialog, wParam);
    case WM_LBUTTONDOWN:
        OnTap(dialog, lParam);
        return FALSE;
    case WM_VSCROLL:
        OnVScroll(dialog, wParam, lParam);
        return TRUE;
    case WM_DESTROY:
        OnDestroy(dialog);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

WORD ChooseSection(HINSTANCE instance, HWND owner, WORD currentArticle, const FontSpec* font) {
    // One dialog at a time: a command from outside while it is open (the
    // owner is disabled, but a running copy's command still arrives) finds
    // it there and changes nothing.
    if (state.dialog != nullptr && IsWindow(state.dialog)) {
        return currentArticle;
    }
    state = ChooseSectionState{};
    state.font = font;
    state.result = currentArticle;
    HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(ChooseSectionDialog), RT_DIALOG);
    const auto* dialog = static_cast<const DLGTEMPLATE*>(LoadResource(instance, resource));
    if (dialog != nullptr) {
        DialogBoxIndirectParamW(instance, dialog, owner, ChooseSectionProc, 0);
    }
    return state.result;
}
