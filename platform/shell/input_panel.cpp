// The input panel: its state as windows ask for it, and the trace of each
// change of the panel or of its button on the task bar.
#include "platform/gdi/gdi.h"
#include "platform/shell/internal.h"
#include "platform/user/user.h"

#include <string>

namespace shell {

void NoteInputPanel(const platform::ShellState& before) {
    const platform::ShellState& now = State();
    if (now.sipButtonVisible == before.sipButtonVisible &&
        now.inputPanelUp == before.inputPanelUp) {
        return;
    }
    if (!platform::TraceEnabled()) {
        return;
    }
    std::string line = "{\"ev\":\"input-panel\",\"button\":";
    line += now.sipButtonVisible ? "true" : "false";
    line += ",\"up\":";
    line += now.inputPanelUp ? "true" : "false";
    line += "}";
    platform::TraceLine(line.c_str());
}

} // namespace shell

namespace {

void SetPanel(bool up) {
    platform::ShellState& state = shell::State();
    const platform::ShellState before = state;
    state.inputPanelUp = up;
    shell::NoteInputPanel(before);
}

} // namespace

BOOL SHSipPreference(HWND window, SIPSTATE state) {
    if (!IsWindow(window)) {
        return FALSE;
    }
    switch (state) {
    case SIP_UP:
        SetPanel(true);
        break;
    case SIP_DOWN:
    case SIP_FORCEDOWN:
        SetPanel(false);
        break;
    default:
        break;
    }
    return TRUE;
}

BOOL SipShowIM(DWORD flags) {
    SetPanel((flags & SIPF_ON) != 0);
    return TRUE;
}
