// Timers: SetTimer and KillTimer, the WM_TIMER the queue makes of a timer
// that is due, and the clock they run on: the steady clock, or a virtual
// clock that stands still until it is moved on (headless runs and tests).
#include "platform/user/internal.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace user {
namespace {

constexpr UINT LongestInterval = 0x7FFFFFFFu;

struct Timer {
    HWND window = nullptr; // none: a timer of the thread
    UINT_PTR id = 0;
    UINT interval = 0;
    std::uint64_t due = 0;
    TIMERPROC procedure = nullptr;
    unsigned long order = 0; // set earlier fires first among timers due together
};

struct TimerState {
    std::vector<Timer> timers;
    bool virtualClock = false;
    std::uint64_t virtualNow = 0;
    UINT_PTR nextThreadId = 1;
    unsigned long nextOrder = 0;
};

TimerState& T() {
    static TimerState t;
    return t;
}

std::uint64_t SteadyNow() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now() - start).count());
}

Timer* Find(HWND window, UINT_PTR id) {
    for (Timer& t : T().timers) {
        if (t.window == window && t.id == id)
            return &t;
    }
    return nullptr;
}

// The timer due first (earliest due time, then earliest set) that passes
// the window filter; none when none is due.
Timer* FirstDue(HWND filter) {
    const std::uint64_t now = ClockNow();
    Timer* first = nullptr;
    for (Timer& t : T().timers) {
        if (t.due > now || (filter && t.window != filter))
            continue;
        if (!first || t.due < first->due || (t.due == first->due && t.order < first->order))
            first = &t;
    }
    return first;
}

UINT_PTR FreeThreadId() {
    TimerState& s = T();
    while (s.nextThreadId == 0 || Find(nullptr, s.nextThreadId))
        ++s.nextThreadId;
    return s.nextThreadId++;
}

} // namespace

std::uint64_t ClockNow() {
    return T().virtualClock ? T().virtualNow : SteadyNow();
}

bool TakeTimer(MSG* out, HWND window, bool remove) {
    Timer* t = FirstDue(window);
    if (!t)
        return false;
    const std::uint64_t now = ClockNow();
    *out = MSG{
        t->window, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->procedure), static_cast<DWORD>(now),
        {0, 0}};
    if (remove)
        t->due = now + t->interval; // turns missed meanwhile are not made up
    return true;
}

bool TimerDue(HWND filter) {
    return FirstDue(filter) != nullptr;
}

bool DispatchTimer(const MSG& message) {
    if (message.message != WM_TIMER || !message.lParam)
        return false;
    // Only a procedure a running timer was given is called: a WM_TIMER
    // posted with some other address in it calls nothing.
    const Timer* t = Find(message.hwnd, message.wParam);
    if (!t || reinterpret_cast<LPARAM>(t->procedure) != message.lParam)
        return true;
    t->procedure(message.hwnd, WM_TIMER, message.wParam, static_cast<DWORD>(ClockNow()));
    return true;
}

void KillTimersOf(HWND window) {
    auto& timers = T().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [window](const Timer& t) { return t.window == window; }),
                 timers.end());
}

void ResetTimers() {
    T().timers.clear();
    T().nextThreadId = 1;
    T().virtualNow = 0;
}

} // namespace user

using namespace user;

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    if (window && !Live(window))
        return 0;
    TimerState& s = T();
    const UINT interval = std::clamp(elapse, USER_TIMER_MINIMUM, LongestInterval);
    Timer* t = Find(window, id);
    if (!window && !t)
        id = FreeThreadId();
    if (!t) {
        s.timers.push_back(Timer{window, id});
        t = &s.timers.back();
    }
    t->interval = interval;
    t->due = ClockNow() + interval;
    t->procedure = procedure;
    t->order = s.nextOrder++;
    return id != 0 ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    auto& timers = T().timers;
    const auto it = std::find_if(timers.begin(), timers.end(),
                                 [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == timers.end())
        return FALSE;
    timers.erase(it);
    return TRUE;
}

namespace platform {

void UseVirtualClock(bool on) {
    TimerState& s = T();
    if (s.virtualClock == on)
        return;
    // The timers keep their places relative to the clock now in use.
    const std::uint64_t before = ClockNow();
    if (on)
        s.virtualNow = 0; // every run starts at the same time
    s.virtualClock = on;
    const std::uint64_t after = ClockNow();
    for (Timer& t : s.timers)
        t.due = t.due - before + after;
}

bool VirtualClock() {
    return T().virtualClock;
}

void AdvanceClock(DWORD milliseconds) {
    if (T().virtualClock)
        T().virtualNow += milliseconds;
}

long NextTimerDelay() {
    const auto& timers = T().timers;
    if (timers.empty())
        return -1;
    std::uint64_t first = std::numeric_limits<std::uint64_t>::max();
    for (const Timer& t : timers)
        first = std::min(first, t.due);
    const std::uint64_t now = ClockNow();
    if (first <= now)
        return 0;
    return static_cast<long>(std::min<std::uint64_t>(first - now, LongestInterval));
}

DWORD ClockTime() {
    return static_cast<DWORD>(ClockNow());
}

} // namespace platform
