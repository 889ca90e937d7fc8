// The display host is a module of its own (lumavel-display.so: the SDL
// host and the desktop's clipboard, display_module.cpp loads it) that the
// program loads only when it opens a display, so that a run without one
// (headless, --help, --version, --send, --command) never loads SDL, Xlib or
// the libraries they bring. The module calls back into the program's
// platform, which the program exports for it; it is loaded only from the
// program's own build or install folder, and only when it comes from the
// same build as the program.
#pragma once

#include <string>

namespace host {

// What the command line asks of the window: a zoom in quarters (0: none,
// the display's or the kept one), and whether --screen gave the device
// screen (else a kept window size gives it).
struct WindowAsked {
    int zoom = 0;
    bool screenGiven = false;
};

// What the module does for the program.
struct DisplayHost {
    bool (*start)(const WindowAsked& asked, std::string* error); // false: no display (says why)
    void (*watchPeersAndScript)();                               // once the peer socket is open
    void (*keepWindowForNextRun)(); // the window's size, place and zoom, before the last save
    void (*stop)();
    bool (*pushDrop)(const std::string& path); // a file dropped on the window
};

// The module's one entry, found by this name: its hooks when `build` is
// the build it was made in, else none.
#define LUMAVEL_DISPLAY_ENTRY "LumavelDisplayHost"
using DisplayEntry = const DisplayHost* (*)(const char* build);

} // namespace host
