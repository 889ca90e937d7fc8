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
