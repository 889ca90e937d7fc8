// The message queue: order, filters, sending, the quit message, key
// translation and the message box responder.
#include "tests/user/user_fixture.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace usertest;

namespace {

// Messages go in through PostMessageW, PostQuitMessage or the platform input calls, come out
// through PeekMessageW, GetMessageW or Pump, and are compared with the fixture's log, which Of
// filters by message and window. Input calls only queue their messages, so a test has to run Pump
// before it reads the log, while SendMessageW has its answer on return. The log is cleared where
// earlier messages would spoil a check. Handlers and platform callbacks are lambdas without
// captures, so whatever they share with a test lives in static variables, set anew before use.
class QueueTest : public UserTest {};

TEST_F(QueueTest, PostedMessagesComeInOrderAndPeekCanLeaveThem) {
    HWND w = Create(0, 0, 0, 50, 50);
    ASSERT_TRUE(w);
    PostMessageW(w, WM_USER + 1, 1, 0);
    PostMessageW(w, WM_USER + 2, 2, 0);
    PostMessageW(w, WM_USER - 1, 3, 0);
    MSG m{};
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    // A filter skips to the first message in range.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2u);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER - 1);
    EXPECT_EQ(m.hwnd, w);
    DispatchMessageW(&m);
    EXPECT_EQ(Of(WM_USER - 1, w).size(), 1u);
}

TEST_F(QueueTest, GetMessageReturnsZeroOnQuitAfterThePostedMessages) {
    HWND w = Create(0, 0, 0, 50, 50);
    // The quit is requested before WM_USER is posted, yet WM_USER has to come out first: a quit
    // waits until the posted messages are gone, whatever the order of the calls.
    PostQuitMessage(3);
    PostMessageW(w, WM_USER, 0, 0);
    MSG m{};
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, WM_USER);
    // WM_QUIT is still written to m, with the exit code 3 in wParam, although the return value is
    // zero. The error below returns -1, which also counts as true, so a loop has to test for a
    // result above 0.
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_TRUE(platform::QuitReceived());
    // Nothing left and no input source: an error, not a hang.
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), -1);
}

TEST_F(QueueTest, GetMessageAsksTheInputSourceWhenIdle) {
    HWND w = Create(0, 0, 0, 50, 50);
    static HWND target;
    static int calls;
    target = w;
    calls = 0;
    // The source is asked when GetMessageW finds nothing to return, and true means it should look
    // again. The first call supplies a message and the second the quit, so a count of 2 at the end
    // shows that no call was made while work was waiting.
    platform::SetInputSource([] {
        ++calls;
        EXPECT_TRUE(platform::QueuesIdle());
        if (calls == 1)
            PostMessageW(target, WM_USER + 7, 0, 0);
        else
            PostQuitMessage(0);
        return true;
    });
    // Without this a message left from the creation could be returned in place of WM_USER + 7.
    // Pump itself does not ask the source, or the first call would be used up here.
    Pump(); // the creation's painting
    MSG m{};
    ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, WM_USER + 7);
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(calls, 2);
}

TEST_F(QueueTest, SendMessageCallsTheProcedureAtOnce) {
    HWND w = Create(0, 0, 0, 50, 50);
    // Returning true makes *result the answer of SendMessageW, here 21 * 2 = 42; for other
    // messages the handler returns false and leaves result alone.
    CurrentHandler() = [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if (message != WM_USER)
            return false;
        *result = static_cast<LRESULT>(wParam * 2);
        return true;
    };
    EXPECT_EQ(SendMessageW(w, WM_USER, 21, 0), 42);
    EXPECT_TRUE(platform::QueuesIdle() || !Of(WM_USER).empty());
}

TEST_F(QueueTest, DestroyedHandlesAreRefused) {
    HWND w = Create(0, 0, 0, 50, 50);
    PostMessageW(w, WM_USER, 0, 0);
    ASSERT_TRUE(DestroyWindow(w));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
    // Drops what the destruction itself logged, so that the empty log below speaks for the send
    // and the dispatch alone.
    Log().clear();
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 0);
    // Stands for a message that a loop had already taken out when its window was destroyed:
    // dispatching it must reach no procedure.
    MSG stale{w, WM_USER, 0, 0, 0, {0, 0}};
    DispatchMessageW(&stale);
    EXPECT_TRUE(Log().empty());
    MSG m{};
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "the queued message went with it";
    EXPECT_FALSE(DestroyWindow(w));
}

// One key, pressed and released with the same modifiers, and the single WM_CHAR it should give.
struct KeyCase {
    UINT vk;
    unsigned modifiers;
    WCHAR expected; // 0: no character
};

TEST_F(QueueTest, TranslateMessageTypesTheKeysThatCarryText) {
    // Ctrl with a letter gives the letter's control code: 'D' is 0x44, and its low five bits are
    // 0x04. The last row repeats the plain 'A' of the first with KeyTextSeparate, which keeps the
    // key from typing.
    const KeyCase cases[] = {
        {'A', 0, u'a'},
        {'A', platform::KeyShift, u'A'},
        {'7', 0, u'7'},
        {VK_RETURN, 0, 0x0D},
        {VK_ESCAPE, 0, 0x1B},
        {'D', platform::KeyCtrl, 0x04},
        {VK_F3, 0, 0},
        {VK_DOWN, 0, 0},
        {'A', platform::KeyTextSeparate, 0},
    };
    HWND w = Create(WS_VISIBLE, 0, 30, 100, 100);
    // Key input goes to the focus window, so the cases mean nothing unless the new window has
    // taken the focus.
    ASSERT_EQ(GetFocus(), w);
    for (const KeyCase& c : cases) {
        Log().clear();
        platform::InputKey(c.vk, true, c.modifiers);
        platform::InputKey(c.vk, false, c.modifiers);
        // Press and release are both queued before anything is handled. The character therefore
        // has to get in ahead of the waiting key up; if it were added at the end, the order would
        // be down, up, character and the check of order[1] would fail.
        Pump();
        const auto chars = Of(WM_CHAR, w);
        if (c.expected) {
            ASSERT_EQ(chars.size(), 1u) << "key " << c.vk;
            EXPECT_EQ(chars[0].wParam, c.expected);
            // The character comes right after its key down.
            const auto order = Messages(w, {WM_PAINT, WM_ERASEBKGND});
            // Key down, character and key up; painting is left out because it may fall anywhere
            // among them.
            ASSERT_GE(order.size(), 3u);
            EXPECT_EQ(order[0], static_cast<UINT>(WM_KEYDOWN));
            EXPECT_EQ(order[1], static_cast<UINT>(WM_CHAR));
        } else {
            EXPECT_TRUE(chars.empty()) << "key " << c.vk;
        }
    }
    // Alt makes system keys.
    Log().clear();
    platform::InputKey(VK_F3, true, platform::KeyAlt);
    Pump();
    EXPECT_EQ(Of(WM_SYSKEYDOWN, w).size(), 1u);
    EXPECT_TRUE(Of(WM_KEYDOWN, w).empty());
}

TEST_F(QueueTest, F1AsksForHelpAndSettingChangesReachEveryWindow) {
    HWND a = Create(WS_VISIBLE, 0, 30, 100, 100);
    // The window created last has the focus, so the help request is expected at b and names b as
    // its item.
    HWND b = Create(WS_VISIBLE, 0, 30, 100, 100);
    platform::InputKey(VK_F1, true, 0);
    Pump();
    const auto help = Of(WM_HELP, b);
    ASSERT_EQ(help.size(), 1u);
    const auto* info = reinterpret_cast<const HELPINFO*>(help[0].lParam);
    EXPECT_EQ(info->cbSize, sizeof(HELPINFO));
    EXPECT_EQ(info->hItemHandle, b);
    // No Pump follows: the setting change is sent straight to the windows and is in the log when
    // the call returns.
    platform::SendSettingChange(0xE0, nullptr);
    EXPECT_EQ(Of(WM_SETTINGCHANGE, a).size(), 1u);
    EXPECT_EQ(Of(WM_SETTINGCHANGE, b).size(), 1u);
    EXPECT_EQ(Of(WM_SETTINGCHANGE, b)[0].wParam, 0xE0u);
}

TEST_F(QueueTest, InputCharReachesTheFocusWindow) {
    HWND w = Create(WS_VISIBLE, 0, 30, 100, 100);
    // A character can come without any key: the code unit arrives in wParam unchanged, with no key
    // down to translate.
    platform::InputChar(u'\u05D0');
    Pump();
    const auto chars = Of(WM_CHAR, w);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, 0x05D0u);
}

// A long typed text (2 million units, as a script's "type" line of
// megabytes makes) reaches the focus window whole and in order; the queue
// takes each from its front without moving the others.
TEST_F(QueueTest, TwoMillionTypedUnitsAllArriveInOrder) {
    static std::size_t arrived;
    static std::size_t outOfOrder;
    arrived = 0;
    outOfOrder = 0;
    WNDCLASSW typing{};
    // This procedure counts in place of logging, so two million messages leave no record behind.
    // Everything except WM_CHAR goes to DefWindowProcW, which the window needs in order to be
    // created and painted.
    typing.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_CHAR) {
            return DefWindowProcW(window, message, wParam, lParam);
        }
        // The comparison adds 0 or 1. The number of units so far gives the letter due, so unit 27
        // (counted from 0) must be 'b'; the count may go up only afterwards. One lost unit would
        // put those after it out of step too.
        outOfOrder += wParam != static_cast<WPARAM>(u'a' + arrived % 26);
        ++arrived;
        return 0;
    };
    typing.lpszClassName = u"Typing";
    ASSERT_TRUE(RegisterClassW(&typing));
    HWND w = CreateWindowExW(0, u"Typing", u"", WS_VISIBLE, 0, 30, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_TRUE(w);
    constexpr std::size_t Units = 2'000'000;
    // All units wait in the queue at once. A queue that moved the rest at each removal would make
    // about 2,000,000² / 2, or 2 million million, moves in the Pump below.
    for (std::size_t i = 0; i < Units; ++i) {
        platform::InputChar(static_cast<WCHAR>(u'a' + i % 26));
    }
    Pump();
    EXPECT_EQ(arrived, Units);
    EXPECT_EQ(outOfOrder, 0u);
}

TEST_F(QueueTest, MessageBoxResponderAnswersAndTheTraceShowsBoth) {
    const std::string path = ::testing::TempDir() + "user_queue_trace.jsonl";
    ASSERT_TRUE(platform::OpenTrace(path.c_str()));
    // The responder answers in place of a person, so MessageBoxW returns its IDNO without waiting
    // for input. It gets the caption as passed, a null pointer included.
    platform::SetMessageBoxResponder([](HWND, LPCWSTR, LPCWSTR caption, UINT type) {
        EXPECT_EQ(type, MB_YESNOCANCEL);
        EXPECT_EQ(caption, nullptr);
        return IDNO;
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"Remove \"it\"?", nullptr, MB_YESNOCANCEL), IDNO);
    // The trace is closed before it is read, so that both lines are in the file. The second
    // repeats the first and adds the answer; a null caption is written as null, not as an empty
    // string, and the quotes in the text are escaped.
    platform::CloseTrace();
    std::ifstream in(path);
    std::string shown, answered;
    std::getline(in, shown);
    std::getline(in, answered);
    EXPECT_EQ(shown, "{\"ev\":\"messagebox\",\"caption\":null,\"text\":\"Remove \\\"it\\\"?\","
                     "\"buttons\":\"yesnocancel\",\"icon\":\"none\"}");
    EXPECT_EQ(answered, "{\"ev\":\"messagebox\",\"caption\":null,\"text\":\"Remove \\\"it\\\"?\","
                        "\"buttons\":\"yesnocancel\",\"icon\":\"none\",\"answer\":\"no\"}");
    std::remove(path.c_str());
}

} // namespace
