// Input from the host: keys, characters and the stylus, queued in order and
// given their target window when they reach the front of the queue; the key
// state as of the message last retrieved; the host's close request.
#include "platform/user/internal.h"

#include <array>
#include <cstdlib>

namespace user {
namespace {

enum class PointerPart { None, Client, ScrollBar, Frame };

// The press a next one may make a double click of.
struct LastPress {
    HWND window = nullptr; // none: the next press is a press
    DWORD time = 0;
    POINT point{};
};

struct InputState {
    std::array<bool, 256> keys{};
    bool hostPressed = false; // the stylus is down, as the host last said
    Window* pointerOwner = nullptr;
    PointerPart part = PointerPart::None;
    WPARAM frameHit = HTNOWHERE; // where on the frame the press fell
    LastPress lastPress;
};

InputState& I() {
    static InputState i;
    return i;
}

constexpr LPARAM TextSeparateBit = 1L << 26;
constexpr LPARAM AltBit = 1L << 29;
constexpr LPARAM UpBits = (1L << 30) | (1L << 31);

bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

Window* ChildAt(Window* w, POINT screen) {
    const RECT c = ClientRectInWindow(w);
    const POINT o = ClientOrigin(w);
    const RECT client{o.x, o.y, o.x + (c.right - c.left), o.y + (c.bottom - c.top)};
    if (!Inside(client, screen))
        return w;
    for (Window* child : w->children) {
        if ((child->style & WS_VISIBLE) && !child->destroying && !child->hitTransparent &&
            Inside(ScreenRect(child), screen))
            return ChildAt(child, screen);
    }
    return w;
}

Window* WindowAt(POINT screen) {
    for (Window* w : TopLevels()) {
        if ((w->style & WS_VISIBLE) && !w->destroying && Inside(ScreenRect(w), screen))
            return ChildAt(w, screen);
    }
    return nullptr;
}

LPARAM ClientPoint(Window* w, POINT screen) {
    const POINT o = ClientOrigin(w);
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(screen.x - o.x)),
                      static_cast<WORD>(static_cast<SHORT>(screen.y - o.y)));
}

LPARAM ScreenPoint(POINT screen) {
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(screen.x)),
                      static_cast<WORD>(static_cast<SHORT>(screen.y)));
}

WPARAM ButtonState(bool down) {
    WPARAM state = down ? MK_LBUTTON : 0;
    if (I().keys[VK_SHIFT])
        state |= MK_SHIFT;
    if (I().keys[VK_CONTROL])
        state |= MK_CONTROL;
    return state;
}

// Keys and characters go to the focus, else to the active window; to
// nobody while that window takes no input.
Window* KeyTarget() {
    Window* target = FocusWindow() ? FocusWindow() : ActiveWindow();
    return TakesInput(target) ? target : nullptr;
}

void DeliverKey(MSG& m) {
    const unsigned modifiers = static_cast<unsigned>(m.pt.x);
    m.pt = POINT{0, 0};
    InputState& i = I();
    i.keys[VK_SHIFT] = (modifiers & platform::KeyShift) != 0;
    i.keys[VK_CONTROL] = (modifiers & platform::KeyCtrl) != 0;
    i.keys[VK_MENU] = (modifiers & platform::KeyAlt) != 0;
    const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    i.keys[m.wParam & 0xFF] = down;
    m.hwnd = Handle(KeyTarget());
}

bool TakesDoubleClicks(const Window* w) {
    return w->windowClass && (w->windowClass->info.style & CS_DBLCLKS);
}

// A press in a client area that makes a double click of the one before:
// in the same window, soon, near. It is not the first of another then.
// Soon on the clock the timers keep (the virtual one headless, which only a
// script's waits move), so that a script says how far apart its presses are.
bool IsDoubleClick(HWND window, const MSG& m) {
    LastPress& last = I().lastPress;
    const DWORD now = platform::ClockTime();
    const int half = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
    const bool twice = last.window == window && now - last.time <= GetDoubleClickTime() &&
                       std::abs(m.pt.x - last.point.x) <= half &&
                       std::abs(m.pt.y - last.point.y) <= half;
    last = twice ? LastPress{} : LastPress{window, now, m.pt};
    return twice;
}

void DeliverPress(MSG& m) {
    InputState& i = I();
    const POINT p = m.pt;
    Window* target = CaptureWindow();
    if (!target)
        target = WindowAt(p);
    if (!target || !TakesInput(target)) {
        m.hwnd = nullptr;
        return;
    }
    const HWND h = Handle(target);
    Window* top = TopLevelOf(target);
    if (top != ActiveWindow() && !(top->exStyle & WS_EX_NOACTIVATE)) {
        ActivateWindow(top, WA_CLICKACTIVE);
        if (Live(h) != target) {
            m.hwnd = nullptr;
            return;
        }
    }
    m.hwnd = h;
    const RECT s = ScreenRect(target);
    const RECT bar = ScrollBarRect(target);
    const POINT inWindow{p.x - s.left, p.y - s.top};
    if (!CaptureWindow() && !EmptyRect(bar) && Inside(bar, inWindow)) {
        i.part = PointerPart::ScrollBar;
        m.message = WM_NCLBUTTONDOWN;
        m.wParam = HTVSCROLL;
        m.lParam = ScreenPoint(p);
    } else if (!CaptureWindow() && !Inside(ClientRectInWindow(target), inWindow)) {
        i.part = PointerPart::Frame;
        m.message = WM_NCLBUTTONDOWN;
        m.wParam = HasOwnCaption(target) ? HTCAPTION : HTNOWHERE;
        m.lParam = ScreenPoint(p);
        i.frameHit = m.wParam;
    } else {
        i.part = PointerPart::Client;
        bool twice = false;
        if (TakesDoubleClicks(target)) {
            twice = IsDoubleClick(h, m);
        } else {
            i.lastPress = LastPress{};
        }
        m.message = twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        m.wParam = ButtonState(true);
        m.lParam = ClientPoint(target, p);
    }
    if (i.part != PointerPart::Client) {
        i.lastPress = LastPress{};
    }
    i.pointerOwner = target;
}

// Moves and the release go to the window pressed (or the capture), unless
// it has been disabled since.
void DeliverDrag(MSG& m, bool release) {
    InputState& i = I();
    Window* target = CaptureWindow() ? CaptureWindow() : i.pointerOwner;
    const PointerPart part = CaptureWindow() ? PointerPart::Client : i.part;
    if (release) {
        i.pointerOwner = nullptr;
        i.part = PointerPart::None;
    }
    if (!target || part == PointerPart::None || !TakesInput(target)) {
        m.hwnd = nullptr;
        return;
    }
    m.hwnd = Handle(target);
    if (part == PointerPart::ScrollBar || part == PointerPart::Frame) {
        m.message = release ? WM_NCLBUTTONUP : WM_NCMOUSEMOVE;
        m.wParam = part == PointerPart::ScrollBar ? HTVSCROLL : i.frameHit;
        m.lParam = ScreenPoint(m.pt);
    } else {
        m.message = release ? WM_LBUTTONUP : WM_MOUSEMOVE;
        m.wParam = ButtonState(!release);
        m.lParam = ClientPoint(target, m.pt);
    }
}

// The window w belongs to: its parent, or the owner a window that never
// activates acts for; none for a window of its own.
const Window* BelongsTo(const Window* w) {
    if (w->parent)
        return w->parent;
    return (w->exStyle & WS_EX_NOACTIVATE) ? w->owner : nullptr;
}

} // namespace

bool TakesInput(const Window* w) {
    if (!w || !Admitted(w))
        return false;
    for (; w; w = BelongsTo(w)) {
        if (w->style & WS_DISABLED)
            return false;
    }
    return true;
}

// Input messages are queued with a placeholder message number: the pointer
// ones as WM_LBUTTONDOWN, WM_MOUSEMOVE and WM_LBUTTONUP in screen
// coordinates, keys with their modifiers in pt.x.
void DeliverInput(MSG& m) {
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        DeliverKey(m);
        break;
    case WM_CHAR:
        m.hwnd = Handle(KeyTarget());
        break;
    case WM_LBUTTONDOWN:
        DeliverPress(m);
        break;
    case WM_MOUSEMOVE:
        DeliverDrag(m, false);
        break;
    case WM_LBUTTONUP:
        DeliverDrag(m, true);
        break;
    default:
        m.hwnd = nullptr;
        break;
    }
}

Window* PointerOwner() {
    return I().pointerOwner;
}

void ForgetPointer(Window* w) {
    if (I().pointerOwner == w) {
        I().pointerOwner = nullptr;
        I().part = PointerPart::None;
    }
}

void ResetInput() {
    I() = InputState{};
}

} // namespace user

using namespace user;

SHORT GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    return I().keys[static_cast<std::size_t>(virtualKey)] ? static_cast<SHORT>(0x8000) : 0;
}

namespace platform {

void InputKey(UINT virtualKey, bool down, unsigned modifiers) {
    if (virtualKey == 0 || virtualKey > 255)
        return;
    const bool alt = (modifiers & KeyAlt) != 0 || virtualKey == VK_F10;
    UINT message = down ? WM_KEYDOWN : WM_KEYUP;
    if (alt)
        message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    LPARAM lParam = 1;
    if (modifiers & KeyAlt)
        lParam |= AltBit;
    if (!down)
        lParam |= UpBits;
    if (modifiers & KeyTextSeparate)
        lParam |= TextSeparateBit;
    PostInput(message, virtualKey, lParam, POINT{static_cast<LONG>(modifiers), 0});
}

void InputChar(WCHAR unit) {
    PostInput(WM_CHAR, unit, 1, POINT{0, 0});
}

void InputPointer(int x, int y, bool down) {
    InputState& i = I();
    UINT message = WM_MOUSEMOVE;
    if (down && !i.hostPressed)
        message = WM_LBUTTONDOWN;
    else if (!down && i.hostPressed)
        message = WM_LBUTTONUP;
    else if (!down)
        return; // the stylus does not hover
    i.hostPressed = down;
    PostInput(message, 0, 0, POINT{x, y});
}

void InputTap(int x, int y) {
    InputPointer(x, y, true);
    InputPointer(x, y, false);
}

void InputPointerMove(int x, int y) {
    if (I().hostPressed)
        InputPointer(x, y, true);
}

void RequestClose(HWND window) {
    Window* w = Live(window);
    if (window && !w)
        return; // a window that is gone: nothing else is closed in its place
    if (!w) {
        w = ActiveWindow();
        for (Window* top : TopLevels()) {
            if (w)
                break;
            if ((top->style & WS_VISIBLE) && !top->destroying)
                w = top;
        }
    }
    if (w)
        PostToQueue(Handle(w), WM_CLOSE, 0, 0);
}

} // namespace platform
