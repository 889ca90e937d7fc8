// The task bar and full-screen mode: the window the reader looks for, what
// SHFullScreen hides and shows, and what the task bar draws.
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// These tests drive the shell layer through the Win32-style calls a program would make, then check
// the result from outside: window visibility, composed screen pixels, the text written to a trace
// file, or the buffer a call filled in. The fixture makes plain white windows, runs pending
// messages and paints, and reads back single pixels. A drawing check has to pump before it looks,
// because a state change shows on the screen or in the trace only once the paint has run. Window
// and shell state is reset after each test, while HOME and the file chooser are put back by the
// tests that change them.
constexpr std::uint32_t TaskBarBlue = 0x000080;

class Shell : public ::testing::Test {
  protected:
    void TearDown() override {
        platform::ResetShell();
        platform::ResetWindowSystem();
    }
    // The result of RegisterClassW is ignored, so a test can call this twice and still get its
    // second window from the class registered the first time. The white class brush gives the
    // windows a background that a pixel check can tell from the bar's blue.
    HWND MakeWindow(LPCWSTR title) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = u"ShellTest";
        RegisterClassW(&windowClass);
        return CreateWindowExW(0, u"ShellTest", title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    }
    // Composes the screen anew on each call, so the pixel reflects what the windows hold now.
    // Pixels lie row after row, so (1, 1) is read at index width + 1. The mask drops the top byte
    // and leaves a 24-bit colour to compare.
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
        // Walks the top-level windows, which are the desktop's children, and has each one paint
        // whatever the message loop left undone.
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
    // The bar lies along the top edge over the full screen width, and the pixel checks further
    // down rely on that.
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
    // All three parts must start out visible, or the checks for hidden parts below would prove
    // nothing.
    EXPECT_TRUE(start.taskBarVisible && start.sipButtonVisible && start.startIconVisible);

    EXPECT_TRUE(SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON));
    platform::ShellState hidden = platform::GetShellState();
    EXPECT_FALSE(hidden.taskBarVisible);
    EXPECT_FALSE(hidden.sipButtonVisible);
    EXPECT_FALSE(hidden.startIconVisible);
    // The bar's own window must be hidden too, not just the flag in the shell state.
    EXPECT_FALSE(IsWindowVisible(bar));

    // Naming one part must leave the others alone: of the three hidden parts only the button comes
    // back.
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
    // This goes past SHFullScreen, so the reported state has to follow the bar window's real
    // visibility and not just the last flags given.
    ShowWindow(bar, SW_SHOW);
    EXPECT_TRUE(platform::GetShellState().taskBarVisible);
    // Showing the bar must not make it the foreground window, although SW_SHOW normally activates
    // the window it shows.
    EXPECT_EQ(GetForegroundWindow(), window);

    // A window that does not exist changes nothing.
    DestroyWindow(window);
    EXPECT_FALSE(SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESTARTICON));
    EXPECT_TRUE(platform::GetShellState().taskBarVisible);
    EXPECT_TRUE(platform::GetShellState().startIconVisible);
}

TEST_F(Shell, TheTaskBarDrawsItsStateAndTheActiveTitle) {
    // mkstemp writes the final name over the X's, so this must be a writable array. The descriptor
    // is closed at once because the trace is opened by name.
    char name[] = "/tmp/lumavel-shell-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    // The trace has to be open before the first paint, since the title is checked by its text in
    // the trace and not by its pixels.
    ASSERT_TRUE(platform::OpenTrace(name));
    platform::CreateTaskBar();
    HWND window = MakeWindow(u"Reader Title");
    SetForegroundWindow(window);
    Pump();
    const int height = platform::Device().taskBarHeight;
    const int width = platform::Device().screenWidth;
    EXPECT_EQ(ScreenPixel(1, 1), TaskBarBlue);
    EXPECT_NE(ScreenPixel(6, 6), TaskBarBlue);                       // the Start icon
    // Measured from the right edge and the bar's middle, so the point follows the device's screen
    // size.
    EXPECT_NE(ScreenPixel(width - 25, height / 2 - 5), TaskBarBlue); // the input panel button
    EXPECT_EQ(ScreenPixel(width / 2, height + 5), 0xFFFFFFu);        // the window below it

    SHFullScreen(window, SHFS_HIDESTARTICON | SHFS_HIDESIPBUTTON);
    Pump();
    // The same two points as before must now show plain bar colour, which proves the parts were
    // erased and not merely marked hidden.
    EXPECT_EQ(ScreenPixel(6, 6), TaskBarBlue);
    EXPECT_EQ(ScreenPixel(width - 25, height / 2 - 5), TaskBarBlue);

    SHFullScreen(window, SHFS_HIDETASKBAR);
    Pump();
    EXPECT_NE(ScreenPixel(1, 1), TaskBarBlue);

    // Closed before reading, so that the file holds everything written so far.
    platform::CloseTrace();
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
    // Opened only after the first title has been painted, so the file records just the drawing
    // caused by the switch and the rename.
    ASSERT_TRUE(platform::OpenTrace(name));
    SetForegroundWindow(second);
    Pump();
    // The active window stays the same here, so the new title alone must make the bar draw again.
    SetWindowTextW(second, u"Renamed");
    Pump();
    platform::CloseTrace();
    std::ifstream trace(name);
    std::string text((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
    std::remove(name);
    std::size_t second_at = text.find("\"s\":\"Second\"");
    std::size_t renamed_at = text.find("\"s\":\"Renamed\"");
    // Both finds are checked on their own because npos is the largest size_t: with the renamed
    // title absent, the order check below would still pass.
    EXPECT_NE(second_at, std::string::npos) << text;
    EXPECT_NE(renamed_at, std::string::npos) << text;
    EXPECT_LT(second_at, renamed_at);
    InitCommonControls(); // nothing to load, and harmless
}

// A drop reaches the window that accepts files, once, with every path;
// none while a modal window is up over it, nor after it stops accepting.
TEST_F(Shell, DroppedFilesReachTheWindowThatAcceptsThem) {
    HWND window = MakeWindow(u"Drop");
    const char* paths[] = {"/books/one.txt", "/books/\xD7\x90.txt"};
    EXPECT_FALSE(platform::DropFiles(paths, 2)); // nobody accepts files yet
    DragAcceptFiles(window, TRUE);
    ASSERT_TRUE(platform::DropFiles(paths, 2));
    MSG message{};
    // The filter takes nothing but WM_DROPFILES. The drop waits in the queue as a posted message
    // with its handle in wParam.
    ASSERT_TRUE(PeekMessageW(&message, window, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
    auto drop = reinterpret_cast<HDROP>(message.wParam);
    // The index 0xFFFFFFFF asks for the number of files instead of a path.
    EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    // With no buffer the call gives the length in UTF-16 units, without the ending zero: 7 for the
    // folder, 1 for the Hebrew letter and 4 for the extension make 12, though the UTF-8 path has
    // 13 bytes.
    EXPECT_EQ(DragQueryFileW(drop, 1, nullptr, 0), 12u);
    WCHAR path[64];
    EXPECT_EQ(DragQueryFileW(drop, 1, path, 64), 12u);
    EXPECT_EQ(std::u16string(path), u"/books/\u05D0.txt");
    EXPECT_EQ(DragQueryFileW(drop, 0, path, 8), 7u); // cut to fit, ended
    EXPECT_EQ(std::u16string(path), u"/books/");
    // Two files have indexes 0 and 1, so 2 is just past the end.
    EXPECT_EQ(DragQueryFileW(drop, 2, path, 64), 0u);
    // Releases the drop, so the handle must not be queried after this.
    DragFinish(drop);

    // A disabled window stands in for one with a modal window over it. It is enabled again before
    // acceptance is withdrawn, so that each refusal has a single cause.
    EnableWindow(window, FALSE);
    EXPECT_FALSE(platform::DropFiles(paths, 1));
    EnableWindow(window, TRUE);
    DragAcceptFiles(window, FALSE);
    EXPECT_FALSE(platform::DropFiles(paths, 1));
}

std::string chooserTitle;
std::string chooserPatterns;
int chooserAnswer = 1;

// A plain function that passes what it was given to the test through the globals above. It fills
// in the path whatever it answers, so the cancel and failure cases show that the answer decides,
// not the path.
int FakeChooser(const char* title, const char* patterns, std::string* path) {
    chooserTitle = title;
    chooserPatterns = patterns;
    *path = "/home/reader/\xD7\x90.lumavel";
    return chooserAnswer;
}

// Without a chooser GetOpenFileNameW says so (the caller asks in its own
// dialog); with one, its answer: a path, or a cancel.
TEST_F(Shell, TheFileChooserAnswersOrIsMissing) {
    WCHAR path[64] = u"x";
    OPENFILENAMEW asked{};
    asked.lStructSize = sizeof asked;
    // Pairs of label and pattern, each ended by a zero. The literal's own terminator adds the
    // second zero that closes the list.
    asked.lpstrFilter = u"Books\0*.lumavel;*.txt\0All\0*\0";
    asked.lpstrFile = path;
    asked.nMaxFile = 64;
    asked.lpstrTitle = u"Open Book";
    platform::SetFileChooser(nullptr);
    EXPECT_FALSE(GetOpenFileNameW(&asked));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_DIALOGFAILURE);

    platform::SetFileChooser(FakeChooser);
    chooserAnswer = 1;
    ASSERT_TRUE(GetOpenFileNameW(&asked));
    EXPECT_EQ(std::u16string(path), u"/home/reader/\u05D0.lumavel");
    EXPECT_EQ(chooserTitle, "Open Book");
    // The labels are dropped and the patterns of both pairs are joined with semicolons.
    EXPECT_EQ(chooserPatterns, "*.lumavel;*.txt;*");

    chooserAnswer = 0;
    EXPECT_FALSE(GetOpenFileNameW(&asked));
    // A cancel also returns FALSE, so only the zero error code tells it from a chooser that
    // failed.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    chooserAnswer = -1;
    EXPECT_FALSE(GetOpenFileNameW(&asked));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_DIALOGFAILURE);
    // A path longer than the room given is no answer.
    chooserAnswer = 1;
    // The path has 22 characters and needs 23 with its ending zero, so 10 cannot hold it.
    asked.nMaxFile = 10;
    EXPECT_FALSE(GetOpenFileNameW(&asked));
    platform::SetFileChooser(nullptr);
}

// The user's own documents are the home folder when HOME names an absolute
// one that fits; every other case is FALSE with an empty path.
TEST_F(Shell, ThePersonalFolderIsTheHomeFolder) {
    const char* saved = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer from getenv. Later on the pointer serves
    // only to tell whether HOME was set at all.
    const std::string kept = saved != nullptr ? saved : "";
    struct Case {
        const char* name;
        const char* home; // none: unset
        int folder;
        BOOL found;
        std::u16string path;
    };
    // The buffer holds MAX_PATH characters including the ending zero, so MAX_PATH - 1 is the
    // longest path that fits. Below, the first letter gives way to a slash, which keeps both
    // lengths.
    const std::string longest(MAX_PATH - 1, 'h');
    const std::string tooLong(MAX_PATH, 'h');
    const Case cases[] = {
        {"a home folder", "/home/reader", CSIDL_PERSONAL, TRUE, u"/home/reader"},
        {"Hebrew letters in it", "/home/\xD7\x90", CSIDL_PERSONAL, TRUE, u"/home/\u05D0"},
        {"unset", nullptr, CSIDL_PERSONAL, FALSE, u""},
        {"empty", "", CSIDL_PERSONAL, FALSE, u""},
        {"relative", "home/reader", CSIDL_PERSONAL, FALSE, u""},
        {"not UTF-8", "/home/\xFF", CSIDL_PERSONAL, FALSE, u""},
        {"another folder", "/home/reader", 0x0026, FALSE, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.home != nullptr) {
            setenv("HOME", c.home, 1);
        } else {
            unsetenv("HOME");
        }
        // Starts out non-empty, so an empty path after a refusal must have been written by the
        // call.
        WCHAR path[MAX_PATH] = {u'x'};
        EXPECT_EQ(SHGetSpecialFolderPathW(nullptr, path, c.folder, FALSE), c.found);
        EXPECT_EQ(std::u16string(path), c.path);
    }
    WCHAR path[MAX_PATH] = {};
    setenv("HOME", ("/" + longest.substr(1)).c_str(), 1);
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_PERSONAL, FALSE));
    EXPECT_EQ(std::u16string(path).size(), static_cast<std::size_t>(MAX_PATH - 1));
    setenv("HOME", ("/" + tooLong.substr(1)).c_str(), 1);
    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_PERSONAL, FALSE)) << "too long";
    // The buffer still held the longest path from the call before, so this shows that a refusal
    // clears it.
    EXPECT_EQ(path[0], 0);
    if (saved != nullptr) {
        setenv("HOME", kept.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

} // namespace
