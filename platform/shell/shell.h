// The handheld's shell: the task bar across the top of the screen, the
// full-screen calls that hide it, the input panel button and the Start
// icon, and the common controls' initialisation.
#pragma once

#include "platform/types.h"

// ---------------------------------------------------------------------------
// Full-screen mode.
#define SHFS_SHOWTASKBAR 0x0001u
#define SHFS_HIDETASKBAR 0x0002u
#define SHFS_SHOWSIPBUTTON 0x0004u
#define SHFS_HIDESIPBUTTON 0x0008u
#define SHFS_SHOWSTARTICON 0x0010u
#define SHFS_HIDESTARTICON 0x0020u

// Shows or hides the task bar, the input panel button and the Start icon as
// the flags ask (a hide and a show of the same thing: the show wins).
// FALSE for a window that does not exist; nothing changes then.
BOOL SHFullScreen(HWND window, DWORD state);

// ---------------------------------------------------------------------------
// Common controls: built into the window system; nothing to load.
void InitCommonControls();

// ---------------------------------------------------------------------------
// Set-up by the host and by tests; not calls the reader makes.
namespace platform {

// The class of the task bar window; its title is empty.
constexpr const WCHAR* TaskBarClassName = u"HHTaskBar";

// Creates the task bar (once; later calls return the same window): a window
// of class "HHTaskBar" with an empty title, across the top of the screen,
// the task bar height of the device profile, above every other window and
// never active. It shows the Start icon, the active window's title, and the
// input panel button at its right end.
HWND CreateTaskBar();
HWND TaskBar(); // none before CreateTaskBar or after the task bar was destroyed

struct ShellState {
    bool taskBarVisible;
    bool sipButtonVisible;
    bool startIconVisible;
};
ShellState GetShellState();

// Tests: forgets the task bar and shows everything again.
void ResetShell();

} // namespace platform
