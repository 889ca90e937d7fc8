// DefWindowProcW: what a window does with a message its procedure leaves.
// Besides the usual, a press and release on the caption's OK button
// (WS_EX_CAPTIONOKBTN) posts WM_COMMAND IDOK.
#include "platform/user/internal.h"

#include <algorithm>

namespace user {
namespace {

// Gives the default reaction to messages that a window procedure passes on, with DefWindowProcW
// choosing a helper by message. State lives in the Window record: the title, and okHeld and
// okPressed for the caption button. A stylus press outside the client area runs through press,
// move and release, sent by hit-test code to the scroll bar or the caption button. The F10 handler
// is the one value shared by all windows, installed through platform::SetMenuKeyHandler.
POINT InWindow(Window* w, LPARAM screen) {
    const RECT s = ScreenRect(w);
    // The coordinates are signed 16-bit values. Without the cast to SHORT a point left of the
    // screen, 0xFFFB, would read as 65531 instead of -5.
    return POINT{static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(screen))) - s.left,
                 static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(screen))) - s.top};
}

// BeginPaint and EndPaint validate the update region even though nothing is drawn. Without them
// WM_PAINT would keep coming back.
LRESULT OnPaint(HWND window) {
    PAINTSTRUCT paint;
    if (BeginPaint(window, &paint))
        EndPaint(window, &paint);
    return 0;
}

LRESULT OnEraseBackground(Window* w, WPARAM dc) {
    // Returning 0 tells the sender that the background has not been erased.
    if (!HasClassBrush(w))
        return 0;
    FillWithClassBrush(w, reinterpret_cast<HDC>(dc));
    return 1;
}

LRESULT OnActivate(Window* w, WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE)
        return 0;
    // Walks from the focus window up through its parents. If it meets this window, a child already
    // has the focus and must not lose it to the activation.
    for (Window* f = FocusWindow(); f; f = f->parent) {
        if (f == w)
            return 0; // the focus is already inside
    }
    SetFocus(Handle(w));
    return 0;
}

bool Inside(const RECT& r, POINT p) {
    // The right and bottom edges are outside: with left 10 and right 20, x = 19 is in and x = 20
    // is not. An empty rectangle therefore contains no point.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The caption's OK button: pressed while the stylus is on it, WM_COMMAND
// IDOK (posted) when it is let go there.
void PressCaptionOk(Window* w, POINT p) {
    // okHeld records that the press began on the button and lasts until release; okPressed is
    // whether it shows as pressed now.
    w->okHeld = Inside(CaptionOkRect(w), p);
    w->okPressed = w->okHeld;
    ScreenMayHaveChanged();
}

void DragCaptionOk(Window* w, POINT p) {
    // Sliding off the button lifts it and sliding back presses it again, but a press that began
    // elsewhere on the caption does nothing to it.
    if (w->okHeld)
        w->okPressed = Inside(CaptionOkRect(w), p);
    ScreenMayHaveChanged();
}

void ReleaseCaptionOk(Window* w, POINT p) {
    // Worked out before the flags are cleared, since it needs okHeld. The command is posted, so
    // the window handles it after this message has returned.
    const bool clicked = w->okHeld && Inside(CaptionOkRect(w), p);
    w->okHeld = false;
    w->okPressed = false;
    ScreenMayHaveChanged();
    if (clicked)
        PostMessageW(Handle(w), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
}

LRESULT OnSetText(Window* w, LPARAM text) {
    w->title = ToString(reinterpret_cast<LPCWSTR>(text));
    NotifyShell(w, platform::WindowEvent::TitleChanged);
    return TRUE;
}

LRESULT OnGetText(Window* w, WPARAM capacity, LPARAM buffer) {
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    if (!out || capacity == 0)
        return 0;
    // One place is kept for the terminating zero. With capacity 5 the title "Static" is copied as
    // "Stat", and the result is 4, not counting the zero.
    const std::size_t n = std::min<std::size_t>(capacity - 1, w->title.size());
    std::copy_n(w->title.begin(), n, out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

platform::MenuKeyHandler& MenuKey() {
    // The reference lets SetMenuKeyHandler write the same variable that OnSystemKey reads. It
    // stays null, and F10 does nothing, until a handler is set.
    static platform::MenuKeyHandler handler = nullptr;
    return handler;
}

// F10 opens the first menu of the bar of the window's top-level window
// (its own: a dialog's F10 is not the main window's).
LRESULT OnSystemKey(Window* w, WPARAM key) {
    if (key == VK_F10 && MenuKey()) {
        // Climbs only while the window is a child, so it stops at a popup such as a dialog even if
        // that has a parent.
        while (w->parent && (w->style & WS_CHILD))
            w = w->parent;
        MenuKey()(Handle(w));
    }
    return 0;
}

} // namespace
} // namespace user

using namespace user;

void platform::SetMenuKeyHandler(MenuKeyHandler handler) {
    MenuKey() = handler;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Live(window);
    if (!w)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        // FALSE here would make the creation of the window fail.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT:
        return OnPaint(window);
    case WM_ERASEBKGND:
        return OnEraseBackground(w, wParam);
    case WM_ACTIVATE:
        return OnActivate(w, wParam);
    case WM_SETTEXT:
        return OnSetText(w, lParam);
    case WM_GETTEXT:
        return OnGetText(w, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->title.size());
    case WM_SYSKEYDOWN:
        return OnSystemKey(w, wParam);
    case WM_NCLBUTTONDOWN:
        // For these messages wParam is the hit-test code and lParam a point on the screen, hence
        // InWindow before the helpers see it.
        if (wParam == HTVSCROLL)
            ScrollBarPress(w, InWindow(w, lParam));
        else if (wParam == HTCAPTION)
            PressCaptionOk(w, InWindow(w, lParam));
        return 0;
    case WM_NCMOUSEMOVE:
        if (wParam == HTVSCROLL)
            ScrollBarMove(w, InWindow(w, lParam));
        else if (wParam == HTCAPTION)
            DragCaptionOk(w, InWindow(w, lParam));
        return 0;
    case WM_NCLBUTTONUP:
        if (wParam == HTVSCROLL)
            ScrollBarRelease(w, InWindow(w, lParam));
        else if (wParam == HTCAPTION)
            ReleaseCaptionOk(w, InWindow(w, lParam));
        return 0;
    default:
        return 0;
    }
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam) {
    // A null procedure gives 0 instead of a call through a null pointer.
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}
