// Timers on the virtual clock: the order they fire in, KillTimer, setting a
// timer again, timers of the thread with their procedure, timers going with
// their window, WM_TIMER after posted messages and painting, how long a
// host may sleep, and a modal loop that keeps them running.
#include "tests/user/user_fixture.h"

#include <vector>

using namespace usertest;

namespace {

// Time here is the platform's virtual clock: SetTimer starts a turn, AdvanceClock moves the time,
// and the WM_TIMER messages are delivered when Pump or a modal loop next runs. No test waits for
// real time, so the expected moments are exact. TimerIds reads the ids from the fixture's log in
// the order they arrived. Timers with a procedure bypass that log and are recorded in
// procedureCalls instead, and idleTurns limits the clock-moving input source of the modal loop;
// both are globals that a test resets before use.
std::vector<WPARAM> TimerIds(HWND window) {
    std::vector<WPARAM> out;
    for (const Logged& l : Of(WM_TIMER, window))
        out.push_back(l.wParam);
    return out;
}

class TimerTest : public UserTest {
  protected:
    // The painting of the new window is done and its messages dropped here, so the logs of the
    // tests begin with their own.
    void SetUp() override {
        UserTest::SetUp();
        w = Create(WS_VISIBLE, 0, 26, 240, 294);
        Pump();
        Log().clear();
    }
    HWND w = nullptr;
};

TEST_F(TimerTest, TimersFireInTheOrderTheyFallDueOncePerTurn) {
    EXPECT_EQ(SetTimer(w, 1, 30, nullptr), 1u);
    EXPECT_EQ(SetTimer(w, 2, 10, nullptr), 2u);
    EXPECT_EQ(SetTimer(w, 3, 20, nullptr), 3u);
    Pump();
    EXPECT_TRUE(TimerIds(w).empty()) << "nothing before its time";
    platform::AdvanceClock(30);
    Pump();
    // At 30 ms the timers have been due since 10, 20 and 30, which gives the order 2, 3, 1. Timer
    // 2 has also passed its turns at 20 and 30, but fires once.
    EXPECT_EQ(TimerIds(w), (std::vector<WPARAM>{2, 3, 1})) << "the turns missed are not made up";
    Log().clear();
    // All three fired at 30, so timer 2 is next due at 40, timer 3 at 50 and timer 1 at 60. Only
    // the first of these has come.
    platform::AdvanceClock(10);
    Pump();
    EXPECT_EQ(TimerIds(w), (std::vector<WPARAM>{2})) << "each timer's next turn starts as it fires";
    const auto timers = Of(WM_TIMER, w);
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].lParam, 0) << "no procedure";
}

TEST_F(TimerTest, KillTimerStopsItAndSettingItAgainStartsItsTurnAgain) {
    SetTimer(w, 5, 100, nullptr);
    platform::AdvanceClock(60);
    SetTimer(w, 5, 100, nullptr); // again: due 100 from now
    // The clock is at 120, past the first due time of 100, but setting the timer again at 60 moved
    // it to 160. The 40 ms below reach that exactly.
    platform::AdvanceClock(60);
    Pump();
    EXPECT_TRUE(TimerIds(w).empty());
    platform::AdvanceClock(40);
    Pump();
    EXPECT_EQ(TimerIds(w), (std::vector<WPARAM>{5}));
    EXPECT_TRUE(KillTimer(w, 5));
    EXPECT_FALSE(KillTimer(w, 5));
    EXPECT_FALSE(KillTimer(w, 6));
    Log().clear();
    platform::AdvanceClock(1000);
    Pump();
    EXPECT_TRUE(TimerIds(w).empty());
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x12345), 1, 10, nullptr), 0u) << "no such window";
}

TEST_F(TimerTest, AnIntervalBelowTheLeastIsTheLeast) {
    SetTimer(w, 1, 0, nullptr);
    EXPECT_EQ(platform::NextTimerDelay(), static_cast<long>(USER_TIMER_MINIMUM));
}

std::vector<std::pair<UINT_PTR, UINT>> procedureCalls;
// Records each call for the tests. A timer procedure is a plain function with no place for
// context, hence the global list.
void OnTimer(HWND, UINT message, UINT_PTR id, DWORD) {
    procedureCalls.emplace_back(id, message);
}

TEST_F(TimerTest, AProcedureIsCalledInsteadOfTheWindowProcedure) {
    procedureCalls.clear();
    // Without a window the id passed in is not used for a new timer: the system chooses one, and
    // the caller has to keep the returned value to set or kill the timer later.
    const UINT_PTR a = SetTimer(nullptr, 0, 50, OnTimer);
    const UINT_PTR b = SetTimer(nullptr, 0, 50, OnTimer);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b) << "each thread timer has an id of its own";
    // This also starts a new turn of 70 ms, which is why the timer is missing from the calls seen
    // at 50 ms. The other two fall due together and fire in the order they were set.
    EXPECT_EQ(SetTimer(nullptr, a, 70, OnTimer), a) << "an id names a timer to set again";
    SetTimer(w, 9, 50, OnTimer);
    platform::AdvanceClock(50);
    Pump();
    EXPECT_EQ(procedureCalls,
              (std::vector<std::pair<UINT_PTR, UINT>>{{b, WM_TIMER}, {9, WM_TIMER}}));
    EXPECT_TRUE(TimerIds(w).empty()) << "the window procedure sees none";
    // A WM_TIMER posted with some address calls nothing.
    procedureCalls.clear();
    // The first message names the live timer 9, but with an address that is not its procedure. The
    // second has the real procedure, but an id that w never set. An address in a posted message
    // must not be enough to get it called.
    PostMessageW(w, WM_TIMER, 9, 0x1234);
    PostMessageW(w, WM_TIMER, 77, reinterpret_cast<LPARAM>(OnTimer));
    Pump();
    EXPECT_TRUE(procedureCalls.empty());
    EXPECT_TRUE(KillTimer(nullptr, a));
    EXPECT_TRUE(KillTimer(nullptr, b));
}

TEST_F(TimerTest, ATimerGoesWithItsWindow) {
    HWND other = Create(WS_VISIBLE, 0, 26, 100, 100);
    SetTimer(other, 1, 10, nullptr);
    EXPECT_EQ(platform::NextTimerDelay(), 10);
    DestroyWindow(other);
    // -1 means that no timer is left, unlike 0, which means that one is already due.
    EXPECT_EQ(platform::NextTimerDelay(), -1);
}

TEST_F(TimerTest, TimersComeAfterPostedMessagesAndPainting) {
    // The three kinds of work are made ready in the reverse of the order in which they must be
    // delivered, so the result cannot come from the order of the calls.
    SetTimer(w, 1, 10, nullptr);
    platform::AdvanceClock(10);
    InvalidateRect(w, nullptr, FALSE);
    PostMessageW(w, WM_USER + 1, 0, 0);
    EXPECT_FALSE(platform::QueuesIdle());
    Pump();
    EXPECT_EQ(Messages(w, {WM_ERASEBKGND}), (std::vector<UINT>{WM_USER + 1, WM_PAINT, WM_TIMER}));
    EXPECT_TRUE(platform::QueuesIdle());
    platform::AdvanceClock(10);
    EXPECT_FALSE(platform::QueuesIdle()) << "a timer due is work to do";
    MSG m;
    // Peeking with PM_NOREMOVE does not use up the timer's turn, so the second peek finds it
    // again.
    EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE)) << "still there";
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER, WM_USER + 5, PM_REMOVE)) << "out of range";
    EXPECT_FALSE(PeekMessageW(&m, reinterpret_cast<HWND>(0x999), 0, 0, PM_REMOVE));
}

TEST_F(TimerTest, TheDelayTellsAHostHowLongItMaySleep) {
    EXPECT_EQ(platform::NextTimerDelay(), -1);
    SetTimer(w, 1, 100, nullptr);
    SetTimer(w, 2, 300, nullptr);
    EXPECT_EQ(platform::NextTimerDelay(), 100);
    platform::AdvanceClock(40);
    EXPECT_EQ(platform::NextTimerDelay(), 60);
    // The clock is now at 110 and timer 1 was due at 100. The delay for an overdue timer is 0, not
    // -10, which a host could take for no timer at all.
    platform::AdvanceClock(70);
    EXPECT_EQ(platform::NextTimerDelay(), 0);
    EXPECT_EQ(platform::ClockTime(), 110u);
}

// The input source of a loop moves the clock on when the loop is idle, as
// the headless host's wait lines do.
int idleTurns;
// Returning false after ten idle turns ends the wait, so a timer that fails to fire makes the test
// fail and not hang.
bool MoveTheClock() {
    if (++idleTurns > 10)
        return false;
    const long delay = platform::NextTimerDelay();
    // Jumps straight to the next due time, so timers fire at exact multiples of their interval.
    // With a delay of 0 or -1 the clock still moves by 1, so that every turn makes progress.
    platform::AdvanceClock(delay > 0 ? static_cast<DWORD>(delay) : 1);
    return true;
}

TEST_F(TimerTest, AModalLoopKeepsTimersRunning) {
    static bool done;
    static int fired;
    done = false;
    fired = 0;
    idleTurns = 0;
    CurrentHandler() = [](HWND window, UINT message, WPARAM, LPARAM, LRESULT*) {
        // The third message kills the timer and sets the flag that RunModalLoop watches, so the
        // loop ends with no fourth turn.
        if (message == WM_TIMER && ++fired == 3) {
            KillTimer(window, 1);
            done = true;
        }
        return false;
    };
    SetTimer(w, 1, 25, nullptr);
    platform::SetInputSource(MoveTheClock);
    EXPECT_TRUE(platform::RunModalLoop(&done));
    EXPECT_EQ(fired, 3);
    // Three turns of 25 ms, at 25, 50 and 75: the loop went idle between them and nothing moved
    // the clock further.
    EXPECT_EQ(platform::ClockTime(), 75u);
}

} // namespace
