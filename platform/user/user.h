// Windows and messages: window classes, windows, the message queue and loop,
// painting, scroll bars, accelerators, menus, dialogs, controls, message
// boxes and system metrics.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/types.h"

// ---------------------------------------------------------------------------
// Message boxes.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

// Modal: returns the button chosen. caption none: no caption.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---------------------------------------------------------------------------
// The message queue.
void PostQuitMessage(int exitCode);

// ---------------------------------------------------------------------------
// Set-up by the host and by tests; not calls the reader makes.
namespace platform {

// Tests: every message box is answered at once by the responder (its result
// is the button chosen) instead of running a modal loop. None restores the
// modal message box.
using MessageBoxResponder = int (*)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
void SetMessageBoxResponder(MessageBoxResponder responder);

} // namespace platform

// ---------------------------------------------------------------------------
// Hooks the host registers at start (platform/host); not calls the reader makes.
namespace platform {

// The host's turn on an empty queue. GetMessageW calls it each time the
// thread's queue has nothing to return (posted, input, paint and timer
// messages all absent), in every message loop, modal ones included, with the
// milliseconds until the next timer is due (-1: no timer). The host then runs
// its next script line, feeds input, serves other processes, or waits for an
// event of its display for at most that long, and returns; GetMessageW looks
// at the queue again. Without a hook, GetMessageW on an empty queue waits
// only for timers.
using HostIdle = void (*)(int timeoutMs);
void SetHostIdle(HostIdle idle);

// Windows of other running copies of the program (same user), reached by
// the host over its socket. A remote window is named by a nonzero id that the
// other copy gives out; the window system wraps it in a handle of its own.
// FindWindowW asks find when no window of this process matches;
// GetForegroundWindow asks foreground when this process has no active
// window; GetParent, SendMessageW and SetForegroundWindow on a remote handle
// go to parent, send and setForeground. Only WM_COMMAND (lParam 0) and
// message 1023 are sent; send returns 0 when the other copy does not answer
// in time.
struct RemoteWindowHooks {
    std::uint64_t (*find)(LPCWSTR className, LPCWSTR title); // 0: none
    std::uint64_t (*foreground)();                           // 0: none
    std::uint64_t (*parent)(std::uint64_t window);           // 0: none
    LRESULT (*send)(std::uint64_t window, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL (*setForeground)(std::uint64_t window);
};
void SetRemoteWindowHooks(const RemoteWindowHooks* hooks); // none: no other copies

} // namespace platform
