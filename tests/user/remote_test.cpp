// Windows of another copy of the program, through the host's hooks: found,
// sent to (only commands and the close message), foreground and parent
// answered, and their handles refused everywhere else; what another copy
// may deliver to a window of ours, and when.
#include "tests/user/user_fixture.h"

using namespace usertest;

namespace {

// A pretend other copy: one main window (id 7) with an owned dialog (id 9)
// in front.
struct Peer {
    std::vector<std::pair<UINT, WPARAM>> sent;
    std::vector<std::pair<UINT, WPARAM>> posted;
    std::uint64_t foreground = 9;
    std::uint64_t broughtForward = 0;
};
Peer peer;

const platform::RemoteWindowHooks Hooks = {
    [](LPCWSTR className, LPCWSTR title) -> std::uint64_t {
        const bool match = className && std::u16string(className) == u"Lumavel" && title &&
                           std::u16string(title) == u"Lumavel";
        return match ? 7 : 0;
    },
    [](std::uint64_t window, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if (window != 7)
            return false;
        peer.sent.emplace_back(message, wParam);
        *result = 55;
        return true;
    },
    [] { return peer.foreground; },
    [](std::uint64_t window) -> std::uint64_t { return window == 9 ? 7 : 0; },
    [](std::uint64_t window) {
        peer.broughtForward = window;
        return true;
    },
    // The other copy takes what is posted to its main window, at once.
    [](std::uint64_t window, UINT message, WPARAM wParam, LPARAM) {
        if (window != 7)
            return false;
        peer.posted.emplace_back(message, wParam);
        return true;
    },
};

class RemoteTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        peer = Peer{};
        platform::SetRemoteWindowHooks(Hooks);
    }
    void TearDown() override {
        platform::ClearRemoteWindowHooks();
        UserTest::TearDown();
    }
};

TEST_F(RemoteTest, TheSingleCopyHandOverReachesTheOtherCopy) {
    HWND running = FindWindowW(u"Lumavel", u"Lumavel");
    ASSERT_TRUE(running);
    EXPECT_TRUE(IsWindow(running));
    EXPECT_EQ(FindWindowW(u"Lumavel", u"Other"), nullptr);
    // The foreground window is the other copy's dialog, owned by its main
    // window: the same handles every time.
    HWND foreground = GetForegroundWindow();
    ASSERT_TRUE(foreground);
    EXPECT_NE(foreground, running);
    EXPECT_EQ(GetParent(foreground), running);
    EXPECT_EQ(GetParent(running), nullptr);
    EXPECT_TRUE(SetForegroundWindow(running));
    EXPECT_EQ(peer.broughtForward, 7u);

    EXPECT_EQ(SendMessageW(running, WM_COMMAND, 119, 0), 55);
    EXPECT_EQ(SendMessageW(running, WM_USER - 1, 0, 0), 55);
    // Anything else stays here: nothing with a pointer leaves the program.
    EXPECT_EQ(SendMessageW(running, WM_COMMAND, 119, 1234), 0);
    EXPECT_EQ(SendMessageW(running, WM_SETTEXT, 0, 0), 0);
    const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_COMMAND, 119}, {WM_USER - 1, 0}};
    EXPECT_EQ(peer.sent, expected);
    // Posted, a command goes without waiting for it to be handled; what
    // the other copy does not take, or what carries data, is not posted.
    EXPECT_EQ(PostMessageW(running, WM_COMMAND, 119, 0), TRUE);
    EXPECT_EQ(PostMessageW(running, WM_COMMAND, 119, 1234), FALSE);
    COPYDATASTRUCT data{1, 0, nullptr};
    EXPECT_EQ(PostMessageW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), FALSE);
    EXPECT_EQ(PostMessageW(foreground, WM_COMMAND, 119, 0), FALSE) << "not taken there";
    EXPECT_EQ(peer.posted, (std::vector<std::pair<UINT, WPARAM>>{{WM_COMMAND, 119}}));
    EXPECT_EQ(peer.sent, expected) << "a post is no send";
    RECT r;
    EXPECT_FALSE(GetWindowRect(running, &r));
    EXPECT_FALSE(DestroyWindow(running));
}

TEST_F(RemoteTest, OwnWindowsComeFirstAndHaveIdsForTheHost) {
    HWND own = Create(WS_VISIBLE, 0, 26, 10, 10, nullptr, 0, u"Lumavel");
    WNDCLASSW c{};
    c.lpfnWndProc = TestProc;
    c.lpszClassName = u"Lumavel";
    RegisterClassW(&c);
    HWND reader = CreateWindowExW(0, u"Lumavel", u"Lumavel", WS_VISIBLE, 0, 26, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    EXPECT_EQ(FindWindowW(u"Lumavel", u"Lumavel"), reader);
    EXPECT_EQ(platform::FindLocalWindow(u"Lumavel", u"Lumavel"), reader);
    EXPECT_EQ(GetForegroundWindow(), reader) << "this program is in front";
    EXPECT_EQ(platform::LocalForegroundWindow(), reader);
    const std::uint64_t id = platform::LocalWindowId(reader);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(platform::LocalWindowFromId(id), reader);
    DestroyWindow(reader);
    EXPECT_EQ(platform::LocalWindowFromId(id), nullptr);
    EXPECT_EQ(platform::LocalWindowFromId(12345), nullptr);
    EXPECT_NE(platform::LocalWindowId(own), 0u);
}

// A command from outside does not reach a window under a modal window (it
// is disabled then), as a person could not give it one either; the close
// message always does.
TEST_F(RemoteTest, ACommandFromAnotherCopyIsRefusedWhileAModalWindowIsUp) {
    HWND reader = Create(WS_VISIBLE, 0, 26, 240, 294, nullptr, 0, u"Lumavel");
    constexpr UINT Close = WM_USER - 1;
    struct Case {
        const char* name;
        bool disabled;
        UINT message;
        bool taken;
    };
    const Case cases[] = {
        {"a command", false, WM_COMMAND, true},
        {"the close message", false, Close, true},
        {"a command under a modal window", true, WM_COMMAND, false},
        {"the close message under a modal window", true, Close, true},
        {"anything else", false, WM_CLOSE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        EnableWindow(reader, c.disabled ? FALSE : TRUE);
        EXPECT_EQ(platform::AcceptsFromOtherCopy(reader, c.message), c.taken);
        LRESULT result = -1;
        EXPECT_EQ(platform::SendFromOtherCopy(reader, c.message, 116, &result), c.taken);
        EXPECT_EQ(Of(c.message, reader).size(), c.taken ? 1u : 0u);
        EXPECT_EQ(result, 0);
    }
    EnableWindow(reader, TRUE);

    // The same while a message box is up over it.
    static HWND target;
    static bool commandTaken, closeTaken;
    target = reader;
    Log().clear();
    platform::SetInputSource([] {
        LRESULT result = 0;
        commandTaken = platform::SendFromOtherCopy(target, WM_COMMAND, 116, &result);
        closeTaken = platform::AcceptsFromOtherCopy(target, WM_USER - 1);
        platform::InputKey(VK_RETURN, true, 0);
        return true;
    });
    EXPECT_EQ(MessageBoxW(reader, u"Not Found!", u"Lumavel", MB_OK), IDOK);
    platform::SetInputSource(nullptr);
    EXPECT_FALSE(commandTaken);
    EXPECT_TRUE(closeTaken);
    EXPECT_TRUE(Of(WM_COMMAND, reader).empty());
    EXPECT_TRUE(platform::AcceptsFromOtherCopy(reader, WM_COMMAND)) << "the box is gone";

    DestroyWindow(reader);
    EXPECT_FALSE(platform::AcceptsFromOtherCopy(reader, Close)) << "a window that is gone";
}

TEST_F(RemoteTest, WithoutHooksOnlyThisProgramsWindowsExist) {
    platform::ClearRemoteWindowHooks();
    EXPECT_EQ(FindWindowW(u"Lumavel", u"Lumavel"), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

} // namespace
