// SHFullScreen: the task bar's visibility and what the task bar draws.
#include "platform/gdi/gdi.h"
#include "platform/shell/internal.h"
#include "platform/user/user.h"

BOOL SHFullScreen(HWND window, DWORD state) {
    if (!IsWindow(window)) {
        return FALSE;
    }
    platform::ShellState& shell = shell::State();
    const platform::ShellState before = shell;
    if (state & SHFS_HIDESIPBUTTON) {
        shell.sipButtonVisible = false;
    }
    if (state & SHFS_SHOWSIPBUTTON) {
        shell.sipButtonVisible = true;
    }
    if (state & SHFS_HIDESTARTICON) {
        shell.startIconVisible = false;
    }
    if (state & SHFS_SHOWSTARTICON) {
        shell.startIconVisible = true;
    }
    HWND taskBar = platform::TaskBar();
    if (state & (SHFS_HIDETASKBAR | SHFS_SHOWTASKBAR)) {
        // A desktop keeps the task bar hidden: its title bar shows the title.
        bool show = (state & SHFS_SHOWTASKBAR) != 0 && !platform::Device().desktop;
        if (taskBar != nullptr) {
            ShowWindow(taskBar, show ? SW_SHOWNA : SW_HIDE);
        }
    }
    if (taskBar != nullptr) {
        InvalidateRect(taskBar, nullptr, FALSE);
    }
    shell::NoteInputPanel(before);
    return TRUE;
}

void InitCommonControls() {}
