// The one message queue: posted and input messages in order, then the quit
// message, then painting; sending, dispatching, translating keys to
// characters, and nested modal loops on the same queue.
#include "platform/user/internal.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace user {
namespace {

struct Queued {
    MSG message{};
    bool input = false; // target found when it reaches the front (input.cpp)
};

// The waiting messages. Taking the first one only moves the list's start,
// and one put back in front takes the place before it, so that a long run
// of input (a typed text of megabytes) goes through in linear time; the
// storage is kept for the next ones.
class MessageList {
  public:
    std::size_t size() const { return items_.size() - head_; }
    bool empty() const { return size() == 0; }
    Queued& operator[](std::size_t i) { return items_[head_ + i]; }
    void push_back(const Queued& item) { items_.push_back(item); }
    void insert(std::size_t i, const Queued& item) {
        if (i == 0 && head_ > 0) {
            items_[--head_] = item;
            return;
        }
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(head_ + i), item);
    }
    void erase(std::size_t i) {
        if (i > 0) {
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(head_ + i));
            return;
        }
        ++head_;
        // The places taken are given back once they are most of the list.
        if (head_ == items_.size() || (head_ >= MinReclaimed && 2 * head_ >= items_.size())) {
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }
    template <typename Drop> void EraseIf(Drop drop) {
        items_.erase(
            std::remove_if(items_.begin() + static_cast<std::ptrdiff_t>(head_), items_.end(), drop),
            items_.end());
    }
    void clear() {
        items_.clear();
        head_ = 0;
    }

  private:
    static constexpr std::size_t MinReclaimed = 64;
    std::vector<Queued> items_;
    std::size_t head_ = 0; // items_[0, head_) are taken
};

struct QueueState {
    MessageList messages; // a few at a time; kept allocated
    bool quitPending = false;
    int quitCode = 0;
    bool quitReceived = false;
    int modalDepth = 0;
    DWORD lastTime = 0;
    Window* sole = nullptr; // a program-modal box
    platform::WaitForInput wait = nullptr;
};

QueueState& Q() {
    static QueueState q;
    return q;
}

DWORD Now() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

bool InRange(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool WindowMatches(HWND target, HWND filter) {
    return !filter || target == filter;
}

// A message waits while a program-modal box is up unless it is for the box
// (or for no window, or a window that is gone: it then runs nothing).
bool MessageAdmitted(HWND target) {
    Window* w = target ? Live(target) : nullptr;
    return !w || Admitted(w);
}

// Whether a queued message may be taken now: every one, unless a
// program-modal box is up. Input waiting for its target counts: it is
// given one (or dropped) when it is taken.
bool HasAdmittedMessage() {
    auto& messages = Q().messages;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (messages[i].input || MessageAdmitted(messages[i].message.hwnd))
            return true;
    }
    return false;
}

// Timers of the box only, while one is up.
HWND TimerFilter(HWND window) {
    return window ? window : Handle(Q().sole);
}

// The first queued message that passes the filter; input messages are given
// their target on the way.
// Gives the input message at index its target. It leaves the queue while
// that happens: finding the target may activate a window, whose procedure
// may post messages or even run a loop of its own.
void Resolve(std::size_t index) {
    auto& messages = Q().messages;
    MSG message = messages[index].message;
    messages.erase(index);
    DeliverInput(message);
    if (!message.hwnd)
        return; // nobody takes it (a disabled window, say)
    const std::size_t at = std::min(index, messages.size());
    messages.insert(at, Queued{message, false});
}

bool TakePosted(MSG* out, HWND window, UINT first, UINT last, bool remove) {
    auto& messages = Q().messages;
    std::size_t i = 0;
    while (i < messages.size()) {
        if (messages[i].input) {
            Resolve(i);
            continue; // look at whatever stands at i now
        }
        const MSG& m = messages[i].message;
        if (!InRange(m.message, first, last) || !WindowMatches(m.hwnd, window) ||
            !MessageAdmitted(m.hwnd)) {
            ++i;
            continue;
        }
        *out = m;
        if (remove)
            messages.erase(i);
        return true;
    }
    return false;
}

// The quit message is taken whatever the filters say.
bool TakeQuit(MSG* out, bool remove) {
    if (!Q().quitPending)
        return false;
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(Q().quitCode), 0, Now(), {0, 0}};
    if (remove)
        Q().quitPending = false;
    return true;
}

bool TakePaint(MSG* out, HWND window, UINT first, UINT last) {
    if (!InRange(WM_PAINT, first, last))
        return false;
    Window* w = NextWindowToPaint();
    if (!w || !WindowMatches(Handle(w), window))
        return false;
    *out = MSG{Handle(w), WM_PAINT, 0, 0, Now(), {0, 0}};
    return true;
}

// Timers come last, when nothing else is waiting.
bool TakeDueTimer(MSG* out, HWND window, UINT first, UINT last, bool remove) {
    return InRange(WM_TIMER, first, last) && TakeTimer(out, TimerFilter(window), remove);
}

bool Take(MSG* out, HWND window, UINT first, UINT last, bool remove) {
    if (TakePosted(out, window, first, last, remove) || TakeQuit(out, remove) ||
        TakePaint(out, window, first, last) || TakeDueTimer(out, window, first, last, remove)) {
        Q().lastTime = out->time;
        return true;
    }
    return false;
}

// What a key down types, or 0 for a key without text.
WCHAR KeyText(const MSG& m) {
    if (m.lParam & (1L << 26)) // marked: the text comes separately
        return 0;
    const WPARAM vk = m.wParam;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (vk) {
    case VK_BACK:
        return 0x08;
    case VK_TAB:
        return 0x09;
    case VK_RETURN:
        return 0x0D;
    case VK_ESCAPE:
        return 0x1B;
    case VK_SPACE:
        return u' ';
    default:
        break;
    }
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl)
            return static_cast<WCHAR>(vk - 'A' + 1);
        return static_cast<WCHAR>(shift ? vk : vk - 'A' + 'a');
    }
    if (vk >= '0' && vk <= '9' && !ctrl)
        return static_cast<WCHAR>(vk);
    return 0;
}

} // namespace

void PostToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Q().messages.push_back({MSG{window, message, wParam, lParam, Now(), {0, 0}}, false});
}

void PostInput(UINT message, WPARAM wParam, LPARAM lParam, POINT pt) {
    Q().messages.push_back({MSG{nullptr, message, wParam, lParam, Now(), pt}, true});
}

void DropMessagesFor(HWND window) {
    Q().messages.EraseIf(
        [window](const Queued& queued) { return !queued.input && queued.message.hwnd == window; });
}

LRESULT Send(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!w)
        return 0;
    WNDPROC procedure = w->procedure ? w->procedure : DefWindowProcW;
    return procedure(Handle(w), message, wParam, lParam);
}

Window* SoleWindow() {
    return Q().sole;
}

void SetSoleWindow(Window* w) {
    Q().sole = w;
}

bool Admitted(const Window* w) {
    return !Q().sole || (w && TopLevelOf(const_cast<Window*>(w)) == Q().sole);
}

void ResetQueue() {
    QueueState& q = Q();
    q.sole = nullptr;
    q.messages.clear();
    q.quitPending = false;
    q.quitCode = 0;
    q.quitReceived = false;
    q.modalDepth = 0;
}

} // namespace user

using namespace user;

BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last) {
    if (!message)
        return -1;
    for (;;) {
        if (Take(message, window, first, last, true)) {
            if (message->message != WM_QUIT)
                return TRUE;
            if (Q().modalDepth == 0)
                Q().quitReceived = true;
            return FALSE;
        }
        // Before waiting, the screen shows what the messages so far drew.
        ComposeIfChanged();
        if (!Q().wait || !Q().wait())
            return -1;
    }
}

BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
    if (!message)
        return FALSE;
    if (Take(message, window, first, last, (remove & PM_REMOVE) != 0))
        return TRUE;
    ComposeIfChanged();
    return FALSE;
}

BOOL TranslateMessage(const MSG* message) {
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
        return FALSE;
    if (message->message == WM_KEYDOWN && message->wParam == VK_F1 && Live(message->hwnd)) {
        // One record at a time: a window reads it while handling WM_HELP.
        static HELPINFO help;
        help = HELPINFO{
            sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(message->hwnd), message->hwnd, 0,
            message->pt};
        PostToQueue(message->hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
        return TRUE;
    }
    const WCHAR text = KeyText(*message);
    if (!text)
        return FALSE;
    const UINT charMessage = message->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Ahead of anything queued later, as the character belongs to this key.
    Q().messages.insert(
        0, {MSG{message->hwnd, charMessage, text, message->lParam, message->time, message->pt},
            false});
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* message) {
    if (!message)
        return 0;
    if (DispatchTimer(*message)) {
        ScreenMayHaveChanged();
        return 0;
    }
    Window* w = Live(message->hwnd);
    if (!w)
        return 0;
    const LRESULT result = Send(w, message->message, message->wParam, message->lParam);
    ScreenMayHaveChanged();
    return result;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT remote = 0;
    if (SendToRemote(window, message, wParam, lParam, &remote))
        return remote;
    return Send(Live(window), message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    BOOL posted = FALSE;
    if (PostToRemote(window, message, wParam, lParam, &posted))
        return posted;
    if (window && !Live(window))
        return FALSE;
    PostToQueue(window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    Q().quitPending = true;
    Q().quitCode = exitCode;
}

DWORD GetMessageTime() {
    return Q().lastTime;
}

namespace user {

bool RunModalLoopWith(const bool* done, ModalFilter filter, void* data) {
    if (!done)
        return false;
    QueueState& q = Q();
    ++q.modalDepth;
    bool ended = true;
    MSG message{};
    while (!*done) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            ended = false;
            break;
        }
        if (got < 0) {
            ended = false;
            break;
        }
        if (filter && filter(message, data))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    --q.modalDepth;
    return ended;
}

} // namespace user

namespace platform {

bool RunModalLoop(const bool* done) {
    return RunModalLoopWith(done, nullptr, nullptr);
}

void SetInputSource(WaitForInput wait) {
    Q().wait = wait;
}

void SendSettingChange(WPARAM flag, LPCWSTR section) {
    // By handle: a window may be gone by the time its turn comes.
    std::vector<HWND> windows;
    for (const Window* w : TopLevels())
        windows.push_back(Handle(w));
    for (HWND h : windows) {
        if (Window* w = Live(h))
            Send(w, WM_SETTINGCHANGE, flag, reinterpret_cast<LPARAM>(section));
    }
}

bool QueuesIdle() {
    return !HasAdmittedMessage() && !Q().quitPending && !NextWindowToPaint() &&
           !TimerDue(TimerFilter(nullptr));
}

bool ProgramModalBoxUp() {
    return Q().sole != nullptr;
}

int ModalDepth() {
    return Q().modalDepth;
}

bool QuitReceived() {
    return Q().quitReceived;
}

} // namespace platform
