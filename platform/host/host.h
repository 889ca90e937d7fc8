// The program's entry as the platform's start-up code calls it: main() in
// platform/host parses the device options, sets up the device and calls
// ReaderMain with the program instance, no previous instance, the command
// line (UTF-16) and the initial show state. The program supplies ReaderMain.
#pragma once

#include "platform/types.h"

int ReaderMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showState);
