// SHInitDialog: a dialog made for the handheld's screen, with its OK
// button, its size and the input panel as the flags ask. A dialog sized to
// fill the screen while the task bar is shown leaves its title and OK button
// to the task bar; with the task bar hidden nothing else would show the
// title, so it keeps its own caption.
#include "platform/gdi/gdi.h"
#include "platform/shell/internal.h"
#include "platform/user/user.h"

#include <string>

namespace {

void Trace(HWND dialog, DWORD flags) {
    if (!platform::TraceEnabled()) {
        return;
    }
    WCHAR caption[256] = {};
    const int length = GetWindowTextW(dialog, caption, 256);
    std::string line = "{\"ev\":\"shinitdialog\",\"caption\":";
    platform::AppendJsonString(line, caption, length);
    line += ",\"flags\":" + std::to_string(flags) + "}";
    platform::TraceLine(line.c_str());
}

// Below the task bar (from the top on a desktop, where it is kept hidden),
// across the screen, down to the bottom (less the menu bar's room, and the
// input panel's when asked and it is up).
void SizeDialog(HWND dialog, DWORD flags) {
    const platform::DeviceProfile& device = platform::Device();
    int bottom = device.screenHeight;
    if (!(flags & SHIDIF_FULLSCREENNOMENUBAR)) {
        bottom -= device.menuBarHeight;
    }
    if (!(flags & SHIDIF_SIZEDLGFULLSCREEN) && platform::GetShellState().inputPanelUp) {
        bottom -= shell::InputPanelHeight;
    }
    const int top = platform::WorkAreaTop(device);
    MoveWindow(dialog, 0, top, device.screenWidth, bottom > top ? bottom - top : 0, FALSE);
}

} // namespace

BOOL SHInitDialog(SHINITDLGINFO* info) {
    if (info == nullptr || !IsWindow(info->hDlg)) {
        return FALSE;
    }
    const DWORD flags = (info->dwMask & SHIDIM_FLAGS) ? info->dwFlags : 0;
    Trace(info->hDlg, flags);
    if (flags & SHIDIF_SIPDOWN) {
        SHSipPreference(info->hDlg, SIP_DOWN);
    }
    if (flags & SHIDIF_DONEBUTTON) {
        const LONG exStyle = GetWindowLongW(info->hDlg, GWL_EXSTYLE);
        SetWindowLongW(info->hDlg, GWL_EXSTYLE, static_cast<LONG>(exStyle | WS_EX_CAPTIONOKBTN));
    }
    if (flags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN)) {
        if (platform::GetShellState().taskBarVisible) {
            platform::GiveCaptionToTaskBar(info->hDlg, true);
        }
        SizeDialog(info->hDlg, flags);
    }
    if (HWND taskBar = platform::TaskBar()) {
        InvalidateRect(taskBar, nullptr, FALSE); // its OK button may come or go
    }
    return TRUE;
}
