// The dialog's keys: Enter presses the default button, Escape Cancel, Tab
// and Shift+Tab move along the tab stops and the arrows within a group, for
// the controls that do not want those keys themselves (WM_GETDLGCODE).
// The Tab order is the z-order, which for a dialog is its template order.
#include "platform/user/dialog_internal.h"

namespace user {
namespace {

// Its own visibility: a dialog being made is not shown yet.
bool Focusable(const Window* w) {
    return (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && !w->destroying;
}

std::ptrdiff_t IndexOf(const std::vector<Window*>& list, const Window* w) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == w)
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

// The dialog's control that holds the focus (or holds the window that
// does); none when the focus is on the dialog itself or elsewhere.
Window* FocusControl(Window* dialog) {
    Window* f = FocusWindow();
    while (f && f->parent && f->parent != dialog)
        f = f->parent;
    return f && f->parent == dialog ? f : nullptr;
}

bool IsRadioButton(Window* w) {
    return SameClassName(u"BUTTON", w->className) &&
           ((w->style & BS_TYPEMASK) == BS_RADIOBUTTON ||
            (w->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON);
}

// Tab comes to a group of radio buttons at the one that is checked: the
// tab stop itself when none of its group is.
Window* CheckedInGroup(const std::vector<Window*>& list, std::size_t stop) {
    if (!IsRadioButton(list[stop]))
        return list[stop];
    for (std::size_t i = stop; i < list.size(); ++i) {
        Window* c = list[i];
        if (i > stop && (c->style & WS_GROUP))
            break;
        if (IsRadioButton(c) && Focusable(c) &&
            Send(c, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED))
            return c;
    }
    return list[stop];
}

UINT DialogCode(Window* w, MSG* message) {
    if (!w)
        return 0;
    return static_cast<UINT>(
        Send(w, WM_GETDLGCODE, message ? message->wParam : 0, reinterpret_cast<LPARAM>(message)));
}

bool IsButtonOfType(const Window* w, UINT type) {
    return SameClassName(u"BUTTON", w->className) && (w->style & BS_TYPEMASK) == type;
}

void PressDefault(Window* dialog, Window* target, UINT code) {
    int id = IDOK;
    HWND button = nullptr;
    if (target != dialog && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        id = GetDlgCtrlID(Handle(target));
        button = Handle(target);
    } else {
        const LRESULT found = Send(dialog, DM_GETDEFID, 0, 0);
        if (HIWORD(static_cast<std::uintptr_t>(found)) == DC_HASDEFID)
            id = LOWORD(static_cast<std::uintptr_t>(found));
        button = GetDlgItem(Handle(dialog), id);
    }
    if (button && !IsWindowEnabled(button))
        return;
    Send(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
         reinterpret_cast<LPARAM>(button));
}

void PressCancel(Window* dialog) {
    HWND button = GetDlgItem(Handle(dialog), IDCANCEL);
    if (button && !IsWindowEnabled(button))
        return;
    Send(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void MoveInGroup(Window* dialog, Window* control, bool previous) {
    HWND next = GetNextDlgGroupItem(Handle(dialog), Handle(control), previous);
    Window* n = Live(next);
    if (!n || n == control)
        return;
    SetDialogFocus(next);
    if (Live(next) && IsButtonOfType(n, BS_AUTORADIOBUTTON))
        Send(n, BM_CLICK, 0, 0);
}

// true when the key was the dialog's.
bool OnKeyDown(Window* dialog, Window* target, MSG& message) {
    const UINT code = DialogCode(target, &message);
    Window* control = FocusControl(dialog);
    switch (message.wParam) {
    case VK_TAB: {
        if (code & DLGC_WANTTAB)
            return false;
        const bool back = GetKeyState(VK_SHIFT) < 0;
        if (HWND next = GetNextDlgTabItem(Handle(dialog), Handle(control), back))
            SetDialogFocus(next);
        return true;
    }
    case VK_RETURN:
        if (code & DLGC_WANTALLKEYS)
            return false;
        PressDefault(dialog, target, code);
        return true;
    case VK_ESCAPE:
        if (code & DLGC_WANTALLKEYS)
            return false;
        PressCancel(dialog);
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        // Without a control in front, the arrows are the dialog's own keys.
        if ((code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) || !control)
            return false;
        MoveInGroup(dialog, control, message.wParam == VK_LEFT || message.wParam == VK_UP);
        return true;
    default:
        return false;
    }
}

// The characters of the keys above, when they come without their key.
bool SwallowChar(Window* target, MSG& message) {
    const WPARAM c = message.wParam;
    if (c != u'\t' && c != u'\r' && c != 0x1B)
        return false;
    const UINT code = DialogCode(target, &message);
    if (c == u'\t')
        return !(code & DLGC_WANTTAB);
    return !(code & DLGC_WANTALLKEYS);
}

} // namespace

void SetDialogFocus(HWND control) {
    Window* c = Live(control);
    if (!c)
        return;
    SetFocus(control);
    if (Live(control) && (DialogCode(c, nullptr) & DLGC_HASSETSEL))
        Send(c, EM_SETSEL, 0, -1);
}

int DefaultId(HWND dialog) {
    Dialog* d = DialogOf(dialog);
    if (d && d->defaultId != 0)
        return d->defaultId;
    if (Window* w = Live(dialog)) {
        for (Window* c : w->children) {
            if (IsButtonOfType(c, BS_DEFPUSHBUTTON))
                return static_cast<int>(c->controlId);
        }
    }
    return IDOK;
}

} // namespace user

using namespace user;

BOOL IsDialogMessageW(HWND dialog, MSG* message) {
    Window* d = Live(dialog);
    if (!d || !message)
        return FALSE;
    Window* target = Live(message->hwnd);
    if (!target || TopLevelOf(target) != d)
        return FALSE;
    if (message->message == WM_KEYDOWN && OnKeyDown(d, target, *message))
        return TRUE;
    if (message->message == WM_CHAR && SwallowChar(target, *message))
        return TRUE;
    TranslateMessage(message);
    DispatchMessageW(message);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    Window* d = Live(dialog);
    if (!d || d->children.empty())
        return nullptr;
    const auto& list = d->children;
    const auto n = static_cast<std::ptrdiff_t>(list.size());
    std::ptrdiff_t start = IndexOf(list, Live(control));
    if (start < 0)
        start = previous ? 0 : -1;
    for (std::ptrdiff_t step = 1; step <= n; ++step) {
        const std::ptrdiff_t i = ((previous ? start - step : start + step) % n + n) % n;
        Window* c = list[static_cast<std::size_t>(i)];
        if ((c->style & WS_TABSTOP) && Focusable(c))
            return Handle(CheckedInGroup(list, static_cast<std::size_t>(i)));
    }
    return nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    Window* d = Live(dialog);
    if (!d || d->children.empty())
        return nullptr;
    const auto& list = d->children;
    const std::ptrdiff_t at = IndexOf(list, Live(control));
    if (at < 0) {
        for (Window* c : list) {
            if (Focusable(c))
                return Handle(c);
        }
        return nullptr;
    }
    // The group: from the control that starts it (WS_GROUP) to the next start.
    std::ptrdiff_t first = at;
    while (first > 0 && !(list[static_cast<std::size_t>(first)]->style & WS_GROUP))
        --first;
    std::ptrdiff_t end = at + 1;
    const auto n = static_cast<std::ptrdiff_t>(list.size());
    while (end < n && !(list[static_cast<std::size_t>(end)]->style & WS_GROUP))
        ++end;
    const std::ptrdiff_t size = end - first;
    for (std::ptrdiff_t step = 1; step < size; ++step) {
        const std::ptrdiff_t offset = previous ? (at - first - step) : (at - first + step);
        Window* c = list[static_cast<std::size_t>(first + ((offset % size) + size) % size)];
        if (Focusable(c))
            return Handle(c);
    }
    return control;
}
