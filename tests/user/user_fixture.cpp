/*
 * Records each message that reaches a window of the test class and lets a test step in before the
 * default procedure. SetUp resets the platform and registers the class with TestProc, Create makes
 * windows of it, and Pump dispatches what is queued. TestProc writes to the one log that Messages
 * and Of filter. The log and the handler are static and outlive a test, so SetUp clears both
 * before a window can exist.
 */
#include "tests/user/user_fixture.h"

#include <algorithm>

namespace usertest {

std::vector<Logged>& Log() {
    static std::vector<Logged> log;
    return log;
}

Handler& CurrentHandler() {
    static Handler handler;
    return handler;
}

LRESULT TestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logged before the handler runs, so a message the handler swallows is still seen, ahead of
    // any nested ones it causes.
    Log().push_back({window, message, wParam, lParam});
    LRESULT result = 0;
    if (CurrentHandler() && CurrentHandler()(window, message, wParam, lParam, &result))
        return result;
    return DefWindowProcW(window, message, wParam, lParam);
}

std::vector<UINT> Messages(HWND window, std::vector<UINT> skip) {
    std::vector<UINT> out;
    for (const Logged& l : Log()) {
        if (window && l.window != window)
            continue;
        if (std::find(skip.begin(), skip.end(), l.message) != skip.end())
            continue;
        out.push_back(l.message);
    }
    return out;
}

std::vector<Logged> Of(UINT message, HWND window) {
    std::vector<Logged> out;
    for (const Logged& l : Log()) {
        if (l.message == message && (!window || l.window == window))
            out.push_back(l);
    }
    return out;
}

void UserTest::SetUp() {
    platform::ResetWindowSystem();
    platform::UseVirtualClock(true); // timers fire only when a test moves the clock
    platform::SetInputSource(nullptr);
    platform::SetMessageBoxResponder(nullptr);
    platform::UseTestFaceByDefault(true);
    Log().clear();
    CurrentHandler() = nullptr;
    WNDCLASSW c{};
    c.lpfnWndProc = TestProc;
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    c.lpszClassName = TestClass;
    ASSERT_NE(RegisterClassW(&c), 0);
}

void UserTest::TearDown() {
    // Cleared before the reset, so that no message sent during it can run the finished test's
    // handler.
    CurrentHandler() = nullptr;
    platform::SetInputSource(nullptr);
    platform::SetMessageBoxResponder(nullptr);
    platform::ResetWindowSystem();
}

HWND UserTest::Create(DWORD style, int x, int y, int w, int h, HWND parent, DWORD ex,
                      LPCWSTR title) {
    return CreateWindowExW(ex, TestClass, title, style, x, y, w, h, parent, nullptr, nullptr,
                           nullptr);
}

int UserTest::Pump() {
    int count = 0;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // PeekMessageW has already removed the quit, so it is posted again for a later loop to
            // find; it is not counted.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
        ++count;
    }
    platform::ComposeScreen();
    return count;
}

std::uint32_t PixelAt(int x, int y) {
    const platform::Surface* s = platform::ScreenSurface();
    // Rows follow without padding: (3, 2) on a 240-wide screen is entry 2 * 240 + 3 = 483. The
    // point must lie on the screen.
    return platform::SurfacePixels(s)[y * platform::SurfaceWidth(s) + x];
}

} // namespace usertest
