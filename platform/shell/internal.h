// Shared state of the shell's files.
#pragma once

#include "platform/shell/shell.h"

namespace shell {

// The parts of the task bar shown; the task bar's own visibility is its
// window's.
platform::ShellState& State();

// Traces the input panel's state when it differs from before.
void NoteInputPanel(const platform::ShellState& before);

// Forgets the desktop title (ResetShell).
void ForgetDesktopTitle();

// Height of the input panel when it is up.
constexpr int InputPanelHeight = 80;

} // namespace shell
