// The task bar: a window across the top of the screen showing the Start
// icon, the active window's title and the input panel button. It follows
// activation and title changes through the window system's event hook.
#include "platform/gdi/gdi.h"
#include "platform/shell/internal.h"
#include "platform/user/user.h"

namespace {

constexpr COLORREF BarColour = 0x00800000; // dark blue, as RGB(0, 0, 128)
constexpr COLORREF TitleColour = 0x00FFFFFF;

HWND taskBar;
HFONT titleFont;
platform::ShellState state{true, true, true, false};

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

// The input panel button: a small keyboard at the right end.
void PaintSipButton(HDC dc, int width, int height) {
    RECT outline{width - 26, height / 2 - 6, width - 4, height / 2 + 6};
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

void PaintTitle(HDC dc, int width, int height) {
    HWND active = GetForegroundWindow();
    WCHAR title[128];
    if (active == nullptr || active == taskBar || GetWindowTextW(active, title, 128) <= 0) {
        return;
    }
    if (titleFont == nullptr) {
        LOGFONTW font{};
        font.lfHeight = -(height / 2);
        font.lfWeight = FW_BOLD;
        titleFont = CreateFontIndirectW(&font);
    }
    HGDIOBJ old = SelectObject(dc, titleFont);
    SetTextColor(dc, TitleColour);
    SetBkMode(dc, TRANSPARENT);
    RECT area{state.startIconVisible ? height + 2 : 6, 0, width - 30, height};
    DrawTextW(dc, title, -1, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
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
    PaintTitle(dc, client.right, client.bottom);
    if (state.sipButtonVisible) {
        PaintSipButton(dc, client.right, client.bottom);
    }
    EndPaint(window, &paint);
    return 0;
}

LRESULT TaskBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        return OnPaint(window);
    case WM_ERASEBKGND:
        return 1;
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
    taskBar = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, TaskBarClassName, u"",
                              WS_POPUP | WS_VISIBLE, 0, 0, device.screenWidth, device.taskBarHeight,
                              nullptr, nullptr, nullptr, nullptr);
    SetWindowEventHook(OnWindowEvent);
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
    SetWindowEventHook(nullptr);
}

} // namespace platform
