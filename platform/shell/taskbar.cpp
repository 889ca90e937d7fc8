// The task bar: a window across the top of the screen showing the Start
// icon, the active window's title and the input panel button. It follows
// activation and title changes through the window system's event hook.
// When the active window has left its caption to the task bar (a dialog
// that fills the screen) and has an OK button, the task bar shows that OK
// at its right end, the input panel button just left of it; letting go on
// it sends the window WM_COMMAND IDOK.
#include "platform/gdi/gdi.h"
#include "platform/shell/internal.h"
#include "platform/user/user.h"

namespace {

constexpr COLORREF BarColour = 0x00800000; // dark blue, as RGB(0, 0, 128)
constexpr COLORREF TitleColour = 0x00FFFFFF;

HWND taskBar;
HFONT titleFont;
platform::ShellState state{true, true, true, false};

// The OK button: held since the stylus went down on it for okTarget, drawn
// pressed while the stylus is on it.
HWND okTarget;
bool okHeld;
bool okPressed;

constexpr int EndMargin = 4; // between the bar's right edge and the end button
constexpr int ButtonGap = 4; // between the buttons and the title
constexpr int SipWidth = 22; // the input panel button's keyboard
constexpr int OkMargin = 3;  // above and below the OK button
constexpr int TitleEnd = 30; // the title stops this far from the right edge

// The window whose OK button the task bar shows: the active window, when it
// left its caption to the task bar and has an OK button.
HWND OkOwner() {
    HWND active = GetForegroundWindow();
    if (active == nullptr || active == taskBar || !platform::CaptionInTaskBar(active) ||
        !(static_cast<DWORD>(GetWindowLongW(active, GWL_EXSTYLE)) & WS_EX_CAPTIONOKBTN)) {
        return nullptr;
    }
    return active;
}

// The OK button, the bar's height less a margin above and below, half as
// wide again as it is high, at the right end (client coordinates).
RECT OkRect(int width, int height) {
    const int buttonHeight = height - 2 * OkMargin;
    const int buttonWidth = buttonHeight + buttonHeight / 2;
    return RECT{width - EndMargin - buttonWidth, OkMargin, width - EndMargin,
                OkMargin + buttonHeight};
}

// Where the right end's buttons start: the input panel button ends here.
int SipRight(int width, int height, bool ok) {
    return ok ? static_cast<int>(OkRect(width, height).left) - ButtonGap : width - EndMargin;
}

int TitleRight(int width, int height, bool ok) {
    if (!ok) {
        return width - TitleEnd;
    }
    const int right = SipRight(width, height, ok);
    return (state.sipButtonVisible ? right - SipWidth : right) - ButtonGap;
}

bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The Start icon: a white square with a square of the bar's blue inside it.
void PaintStartIcon(HDC dc, int height) {
    const int size = height - 8;
    RECT outer{4, 4, 4 + size, 4 + size};
    FillRect(dc, &outer, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT inner{outer.left + 4, outer.top + 4, outer.right - 4, outer.bottom - 4};
    HBRUSH blue = CreateSolidBrush(BarColour);
    FillRect(dc, &inner, blue);
    DeleteObject(blue);
}

// The input panel button: a small keyboard ending at right.
void PaintSipButton(HDC dc, int right, int height) {
    RECT outline{right - SipWidth, height / 2 - 6, right, height / 2 + 6};
    FillRect(dc, &outline, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH bar = CreateSolidBrush(BarColour);
    for (int row = 0; row < 2; ++row) {
        for (int key = 0; key < 5; ++key) {
            RECT k{outline.left + 2 + key * 4, outline.top + 2 + row * 4,
                   outline.left + 4 + key * 4, outline.top + 4 + row * 4};
            FillRect(dc, &k, bar);
        }
    }
    RECT space{outline.left + 6, outline.top + 9, outline.right - 6, outline.top + 10};
    FillRect(dc, &space, bar);
    DeleteObject(bar);
}

HFONT TitleFont(int height) {
    if (titleFont == nullptr) {
        LOGFONTW font{};
        font.lfHeight = -(height / 2);
        font.lfWeight = FW_BOLD;
        titleFont = CreateFontIndirectW(&font);
    }
    return titleFont;
}

void PaintTitle(HDC dc, int right, int height) {
    HWND active = GetForegroundWindow();
    WCHAR title[128];
    if (active == nullptr || active == taskBar || GetWindowTextW(active, title, 128) <= 0) {
        return;
    }
    HGDIOBJ old = SelectObject(dc, TitleFont(height));
    SetTextColor(dc, TitleColour);
    SetBkMode(dc, TRANSPARENT);
    RECT area{state.startIconVisible ? height + 2 : 6, 0, right, height};
    DrawTextW(dc, title, -1, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

// "OK" in a white outline, inverted while pressed.
void PaintOk(HDC dc, RECT ok, int height) {
    FillRect(dc, &ok, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (!okPressed) {
        RECT face{ok.left + 1, ok.top + 1, ok.right - 1, ok.bottom - 1};
        HBRUSH bar = CreateSolidBrush(BarColour);
        FillRect(dc, &face, bar);
        DeleteObject(bar);
    }
    HGDIOBJ old = SelectObject(dc, TitleFont(height));
    SetTextColor(dc, okPressed ? BarColour : TitleColour);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, u"OK", 2, &ok, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

LRESULT OnPaint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH background = CreateSolidBrush(BarColour);
    FillRect(dc, &client, background);
    DeleteObject(background);
    if (state.startIconVisible) {
        PaintStartIcon(dc, client.bottom);
    }
    const bool ok = OkOwner() != nullptr;
    PaintTitle(dc, TitleRight(client.right, client.bottom, ok), client.bottom);
    if (state.sipButtonVisible) {
        PaintSipButton(dc, SipRight(client.right, client.bottom, ok), client.bottom);
    }
    if (ok) {
        PaintOk(dc, OkRect(client.right, client.bottom), client.bottom);
    }
    EndPaint(window, &paint);
    return 0;
}

bool OnOk(HWND window, LPARAM at) {
    RECT client;
    GetClientRect(window, &client);
    return Inside(OkRect(client.right, client.bottom), static_cast<SHORT>(LOWORD(at)),
                  static_cast<SHORT>(HIWORD(at)));
}

void ShowOkPressed(HWND window, bool pressed) {
    if (okPressed != pressed) {
        okPressed = pressed;
        InvalidateRect(window, nullptr, FALSE);
    }
}

void PressOk(HWND window, LPARAM at) {
    okTarget = OkOwner();
    okHeld = okTarget != nullptr && OnOk(window, at);
    ShowOkPressed(window, okHeld);
}

void DragOk(HWND window, LPARAM at) {
    if (okHeld) {
        ShowOkPressed(window, OkOwner() == okTarget && OnOk(window, at));
    }
}

// Let go on the button of the window it was pressed for: that window's OK.
void ReleaseOk(HWND window, LPARAM at) {
    const bool clicked = okHeld && OkOwner() == okTarget && OnOk(window, at);
    okHeld = false;
    ShowOkPressed(window, false);
    if (clicked) {
        PostMessageW(okTarget, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    }
    okTarget = nullptr;
}

LRESULT TaskBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        return OnPaint(window);
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        PressOk(window, lParam);
        return 0;
    case WM_MOUSEMOVE:
        DragOk(window, lParam);
        return 0;
    case WM_LBUTTONUP:
        ReleaseOk(window, lParam);
        return 0;
    case WM_CLOSE:
        return 0; // the task bar stays
    case WM_DESTROY:
        taskBar = nullptr;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Activation or a title change elsewhere changes the title shown.
void OnWindowEvent(HWND window, platform::WindowEvent) {
    if (taskBar != nullptr && window != taskBar) {
        InvalidateRect(taskBar, nullptr, FALSE);
    }
}

// For the dialog's trace: where the OK button of a window is shown, when
// the task bar is up and would show it.
RECT OkOnScreen(HWND window) {
    if (taskBar == nullptr || !IsWindowVisible(taskBar) || !platform::CaptionInTaskBar(window) ||
        !(static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)) & WS_EX_CAPTIONOKBTN)) {
        return RECT{0, 0, 0, 0};
    }
    RECT bar;
    GetWindowRect(taskBar, &bar);
    const RECT ok = OkRect(bar.right - bar.left, bar.bottom - bar.top);
    return RECT{bar.left + ok.left, bar.top + ok.top, bar.left + ok.right, bar.top + ok.bottom};
}

} // namespace

namespace shell {
platform::ShellState& State() {
    return state;
}
} // namespace shell

namespace platform {

HWND CreateTaskBar() {
    if (taskBar != nullptr) {
        return taskBar;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = TaskBarProc;
    windowClass.lpszClassName = TaskBarClassName;
    RegisterClassW(&windowClass); // already registered after a reset: fine
    const DeviceProfile& device = Device();
    // On a desktop the window manager's title bar shows what the task bar
    // would: it is there, hidden, for whoever looks for it.
    const DWORD shown = device.desktop ? 0 : WS_VISIBLE;
    taskBar = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, TaskBarClassName, u"",
                              WS_POPUP | shown, 0, 0, device.screenWidth, device.taskBarHeight,
                              nullptr, nullptr, nullptr, nullptr);
    SetWindowEventHook(OnWindowEvent);
    SetTaskBarOkLocator(OkOnScreen);
    return taskBar;
}

HWND TaskBar() {
    return taskBar;
}

ShellState GetShellState() {
    ShellState current = state;
    current.taskBarVisible = taskBar != nullptr && IsWindowVisible(taskBar);
    return current;
}

void ResetShell() {
    if (taskBar != nullptr && IsWindow(taskBar)) {
        DestroyWindow(taskBar);
    }
    taskBar = nullptr;
    if (titleFont != nullptr) {
        DeleteObject(titleFont);
        titleFont = nullptr;
    }
    state = ShellState{true, true, true, false};
    shell::ForgetDesktopTitle();
    okTarget = nullptr;
    okHeld = false;
    okPressed = false;
    SetWindowEventHook(nullptr);
    SetTaskBarOkLocator(nullptr);
}

} // namespace platform
