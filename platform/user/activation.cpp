// Activation, the foreground window, the keyboard focus and the capture.
#include "platform/user/internal.h"

#include <algorithm>

namespace user {
namespace {

struct ActivationState {
    Window* active = nullptr;
    Window* focus = nullptr;
    Window* capture = nullptr;
};

ActivationState& A() {
    static ActivationState a;
    return a;
}

bool Within(Window* w, Window* ancestor) {
    for (; w; w = w->parent) {
        if (w == ancestor)
            return true;
    }
    return false;
}

bool CanActivate(const Window* w) {
    return w && !w->parent && !w->destroying && (w->style & WS_VISIBLE) &&
           !(w->style & WS_DISABLED) && !(w->exStyle & WS_EX_NOACTIVATE);
}

// Giving the focus may activate a window that is not shown yet: a dialog
// puts the focus on a control while it is being made, before it is shown.
bool CanTakeFocus(const Window* w) {
    return w && !w->parent && !w->destroying && !(w->style & WS_DISABLED) &&
           !(w->exStyle & WS_EX_NOACTIVATE);
}

// After the active window went: its owner if it can take over, else the
// topmost window that can.
void ActivateNext(Window* gone) {
    Window* next = nullptr;
    if (gone->owner && CanActivate(gone->owner))
        next = gone->owner;
    for (Window* w : TopLevels()) {
        if (next)
            break;
        if (w != gone && CanActivate(w))
            next = w;
    }
    if (next)
        ActivateWindow(next, WA_ACTIVE);
}

void Raise(Window* w) {
    // Already above every window of its band (its own pop-ups aside): the
    // z-order does not change and nothing is sent.
    for (Window* other : TopLevels()) {
        if (other == w)
            return;
        const bool higherBand = (other->exStyle & WS_EX_TOPMOST) && !(w->exStyle & WS_EX_TOPMOST);
        if (!higherBand && other->owner != w)
            break;
    }
    SetWindowPos(Handle(w), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

} // namespace

Window* ActiveWindow() {
    return A().active;
}
Window* FocusWindow() {
    return A().focus;
}
Window* CaptureWindow() {
    return A().capture;
}

void ActivateWindow(Window* w, WORD how) {
    w = TopLevelOf(w);
    if (!w || w == Desktop() || w->destroying)
        return;
    // Handles, not pointers: any procedure called below may destroy either.
    const HWND h = Handle(w);
    const HWND oldHandle = Handle(A().active);
    if (oldHandle == h) {
        Raise(w);
        return;
    }
    A().active = w;
    CancelMenuTracking(); // a menu closes when its window stops being active
    Raise(w);
    if (Window* old = Live(oldHandle)) {
        Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(h));
        old = Live(oldHandle);
        if (old && A().focus && Within(A().focus, old) && Live(h) == w)
            SetFocus(nullptr);
    }
    if (Live(h) != w || A().active != w)
        return;
    Send(w, WM_ACTIVATE, MAKEWPARAM(how, 0),
         reinterpret_cast<LPARAM>(Live(oldHandle) ? oldHandle : nullptr));
    if (Live(h) == w)
        NotifyShell(w, platform::WindowEvent::Activated);
}

void WindowGoing(Window* w) {
    ActivationState& a = A();
    if (a.capture && Within(a.capture, w))
        a.capture = nullptr;
    if (a.focus && Within(a.focus, w)) {
        Window* lost = a.focus;
        a.focus = nullptr;
        if (!lost->destroying)
            Send(lost, WM_KILLFOCUS, 0, 0);
    }
    if (a.active == w) {
        a.active = nullptr;
        ActivateNext(w);
    }
}

void ResetActivation() {
    A() = ActivationState{};
}

} // namespace user

using namespace user;

HWND SetActiveWindow(HWND window) {
    Window* w = Live(window);
    const HWND old = Handle(A().active);
    if (w && CanActivate(TopLevelOf(w)))
        ActivateWindow(w, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() {
    return Handle(A().active);
}

HWND GetForegroundWindow() {
    if (A().active)
        return Handle(A().active);
    return RemoteForeground();
}

BOOL SetForegroundWindow(HWND window) {
    if (IsRemote(window))
        return SetRemoteForeground(window) ? TRUE : FALSE;
    Window* w = Live(window);
    if (!w || !CanActivate(TopLevelOf(w)))
        return FALSE;
    ActivateWindow(w, WA_ACTIVE);
    return TRUE;
}

HWND SetFocus(HWND window) {
    ActivationState& a = A();
    Window* old = a.focus;
    const HWND oldHandle = Handle(old);
    Window* w = Live(window);
    if (window && (!w || w == Desktop() || (w->style & WS_DISABLED) || w->destroying))
        return nullptr;
    if (w == old)
        return oldHandle;
    if (w && TopLevelOf(w) != a.active) {
        if (!CanTakeFocus(TopLevelOf(w)))
            return nullptr;
        ActivateWindow(w, WA_ACTIVE);
        if (Live(window) != w)
            return nullptr;
        if (a.focus == w)
            return oldHandle;
        old = a.focus;
    }
    a.focus = w;
    const HWND lost = Handle(old); // old may be gone after its WM_KILLFOCUS
    if (old && !old->destroying)
        Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (w && Live(window) == w && a.focus == w)
        Send(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(Live(lost) ? lost : nullptr), 0);
    return oldHandle;
}

HWND GetFocus() {
    return Handle(A().focus);
}

HWND SetCapture(HWND window) {
    const HWND old = Handle(A().capture);
    Window* w = Live(window);
    if (w)
        A().capture = w;
    return old;
}

BOOL ReleaseCapture() {
    A().capture = nullptr;
    return TRUE;
}

HWND GetCapture() {
    return Handle(A().capture);
}

namespace platform {
HWND LocalForegroundWindow() {
    return Handle(A().active);
}
} // namespace platform
