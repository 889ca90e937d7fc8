// Shared state of the shell's files.
#pragma once

#include "platform/shell/shell.h"

namespace shell {

// The parts of the task bar shown; the task bar's own visibility is its
// window's.
platform::ShellState& State();

} // namespace shell
