// The shell set-up shared by the reader's full-screen dialogs.
#include "frame/frame.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "state/state.h"

void InitHandheldDialog(HWND dialog, DWORD flags) {
    SHINITDLGINFO info{};
    info.dwMask = SHIDIM_FLAGS;
    info.hDlg = dialog;
    info.dwFlags = FullScreen ? flags : flags | SHIDIF_DONEBUTTON;
    SHInitDialog(&info);
    if (FullScreen) {
        // Up to the top of the screen, over the hidden task bar; the other
        // edges stay.
        RECT r{};
        GetWindowRect(dialog, &r);
        MoveWindow(dialog, r.left, 0, r.right, r.bottom, FALSE);
    }
}
