// The task bar and full-screen mode: the window the reader looks for, what
// SHFullScreen hides and shows, and what the task bar draws.
#include "platform/gdi/gdi.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Drives the task bar and SHFullScreen through ordinary window calls, then reads the outcome back
// from the shell state flags, from pixels of the composed screen and from the text in a trace
// file. The fixture supplies a white window to stand below the bar and a pump that carries out
// pending painting. Pixel and trace checks need that pump between a change and the reading, while
// the state flags are read straight after the call. The bar and the windows belong to global shell
// and window state, which is reset after each test.
constexpr std::uint32_t TaskBarBlue = 0x000080;

class Shell : public ::testing::Test {
  protected:
    // GoogleTest runs this after a failed ASSERT as well, so a test that stops early still leaves
    // no bar or window behind for the next one.
    void TearDown() override {
        platform::ResetShell();
        platform::ResetWindowSystem();
    }
    // A second call in the same test finds the class already registered; the result of
    // RegisterClassW is ignored because CreateWindowExW needs just the name. The white brush is
    // what the pixel check below the bar sees.
    HWND MakeWindow(LPCWSTR title) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = u"ShellTest";
        RegisterClassW(&windowClass);
        return CreateWindowExW(0, u"ShellTest", title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    }
    // Composes first so that the pixel reflects the windows as they are now. Rows lie one after
    // another: on a screen 240 wide, (6, 6) is element 6 * 240 + 6 = 1446. The mask drops the top
    // byte, leaving a 24-bit colour to compare. Both coordinates must lie on the screen.
    static std::uint32_t ScreenPixel(int x, int y) {
        platform::ComposeScreen();
        const platform::Surface* screen = platform::ScreenSurface();
        return platform::SurfacePixels(screen)[y * platform::SurfaceWidth(screen) + x] & 0xFFFFFF;
    }
    // Paints everything pending, as a message loop would.
    static void Pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        // UpdateWindow paints a window that still has an invalid area at once, so nothing depends
        // on a paint message having come out of the queue above.
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
            UpdateWindow(w);
        }
    }
};

TEST_F(Shell, TheTaskBarIsFoundAsTheReaderLooksForIt) {
    HWND bar = platform::CreateTaskBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(platform::CreateTaskBar(), bar); // only one
    EXPECT_EQ(FindWindowW(u"HHTaskBar", u""), bar);
    EXPECT_EQ(FindWindowW(u"HHTaskBar", u"Start"), nullptr); // its title is empty
    EXPECT_TRUE(IsWindowVisible(bar));
    RECT r;
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, platform::Device().screenWidth);
    EXPECT_EQ(r.bottom, platform::Device().taskBarHeight);
    // It never takes activation from the program's windows.
    HWND window = MakeWindow(u"Reader");
    SetForegroundWindow(window);
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_NE(GetForegroundWindow(), bar);
    // A close request leaves it in place.
    SendMessageW(bar, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(bar));
}

TEST_F(Shell, FullScreenHidesAndShowsWhatItIsAsked) {
    HWND bar = platform::CreateTaskBar();
    HWND window = MakeWindow(u"Reader");
    platform::ShellState start = platform::GetShellState();
    // The baseline matters: the checks for hidden parts below prove something only because all
    // three start out visible.
    EXPECT_TRUE(start.taskBarVisible && start.sipButtonVisible && start.startIconVisible);

    EXPECT_TRUE(SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON));
    platform::ShellState hidden = platform::GetShellState();
    EXPECT_FALSE(hidden.taskBarVisible);
    EXPECT_FALSE(hidden.sipButtonVisible);
    EXPECT_FALSE(hidden.startIconVisible);
    // The window itself must be hidden too, not just the flag in the shell state.
    EXPECT_FALSE(IsWindowVisible(bar));

    EXPECT_TRUE(SHFullScreen(window, SHFS_SHOWSIPBUTTON));
    platform::ShellState sip = platform::GetShellState();
    EXPECT_TRUE(sip.sipButtonVisible);
    EXPECT_FALSE(sip.taskBarVisible); // the rest as it was
    EXPECT_FALSE(sip.startIconVisible);

    EXPECT_TRUE(SHFullScreen(window, SHFS_SHOWTASKBAR | SHFS_SHOWSTARTICON));
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_TRUE(platform::GetShellState().startIconVisible);

    // The reader gives the task bar back with ShowWindow at exit.
    SHFullScreen(window, SHFS_HIDETASKBAR);
    ShowWindow(bar, SW_SHOW);
    // No SHFullScreen call came between, so the reported state has to follow the visibility of the
    // bar's window.
    EXPECT_TRUE(platform::GetShellState().taskBarVisible);
    // SW_SHOW normally activates the window it shows; the bar must come back without taking the
    // foreground.
    EXPECT_EQ(GetForegroundWindow(), window);

    // A window that does not exist changes nothing.
    DestroyWindow(window);
    // Both parts are visible at this point, so a call that took effect in spite of the dead window
    // would turn one of the checks below false.
    EXPECT_FALSE(SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESTARTICON));
    EXPECT_TRUE(platform::GetShellState().taskBarVisible);
    EXPECT_TRUE(platform::GetShellState().startIconVisible);
}

TEST_F(Shell, TheTaskBarDrawsItsStateAndTheActiveTitle) {
    // A writable array, because mkstemp puts the real name in place of the X's. The descriptor is
    // closed at once, as the trace is opened by name.
    char name[] = "/tmp/lumavel-shell-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(platform::OpenTrace(name));
    platform::CreateTaskBar();
    HWND window = MakeWindow(u"Reader Title");
    SetForegroundWindow(window);
    Pump();
    const int height = platform::Device().taskBarHeight;
    const int width = platform::Device().screenWidth;
    EXPECT_EQ(ScreenPixel(1, 1), TaskBarBlue);
    EXPECT_NE(ScreenPixel(6, 6), TaskBarBlue);                       // the Start icon
    // This point and the one for the icon are read again after the hiding, so they must lie on
    // drawn parts and not on bare background. With a bar 240 by 26 it would be (215, 8).
    EXPECT_NE(ScreenPixel(width - 25, height / 2 - 5), TaskBarBlue); // the input panel button
    EXPECT_EQ(ScreenPixel(width / 2, height + 5), 0xFFFFFFu);        // the window below it

    // The bar itself stays, so the two points must turn to its background colour, which shows that
    // it was painted again.
    SHFullScreen(window, SHFS_HIDESTARTICON | SHFS_HIDESIPBUTTON);
    Pump();
    EXPECT_EQ(ScreenPixel(6, 6), TaskBarBlue);
    EXPECT_EQ(ScreenPixel(width - 25, height / 2 - 5), TaskBarBlue);

    SHFullScreen(window, SHFS_HIDETASKBAR);
    Pump();
    EXPECT_NE(ScreenPixel(1, 1), TaskBarBlue);

    platform::CloseTrace();
    // Read after the trace is closed, so that the file is complete.
    std::ifstream trace(name);
    std::string text((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
    std::remove(name);
    EXPECT_NE(text.find("\"s\":\"Reader Title\""), std::string::npos) << text;
}

TEST_F(Shell, TheTitleFollowsActivation) {
    char name[] = "/tmp/lumavel-shell-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    platform::CreateTaskBar();
    HWND first = MakeWindow(u"First");
    HWND second = MakeWindow(u"Second");
    SetForegroundWindow(first);
    Pump();
    // Opened after the first title has been painted, so the trace holds the drawing caused by the
    // two changes that follow.
    ASSERT_TRUE(platform::OpenTrace(name));
    SetForegroundWindow(second);
    Pump();
    SetWindowTextW(second, u"Renamed");
    Pump();
    platform::CloseTrace();
    std::ifstream trace(name);
    std::string text((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
    std::remove(name);
    std::size_t second_at = text.find("\"s\":\"Second\"");
    std::size_t renamed_at = text.find("\"s\":\"Renamed\"");
    EXPECT_NE(second_at, std::string::npos) << text;
    EXPECT_NE(renamed_at, std::string::npos) << text;
    // npos is the largest size_t, so a missing second title would pass this comparison; the checks
    // above rule that out.
    EXPECT_LT(second_at, renamed_at);
    InitCommonControls(); // nothing to load, and harmless
}

} // namespace
