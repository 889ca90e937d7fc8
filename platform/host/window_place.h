// The desktop window's size, place and zoom kept across runs, in the
// desktop host's own key of the registry file
// (HKEY_CURRENT_USER\Software\LumavelHost\Window), never among the
// program's own values. Read once at start; written when the program ends,
// so that it goes with the program's last save in one write.
#pragma once

namespace host {

struct WindowPlace {
    bool sized = false; // width and height were kept
    int width = 0;      // the window's client area, window pixels
    int height = 0;
    bool placed = false; // x and y were kept
    int x = 0;           // the client area's top left on the desktop
    int y = 0;
    int zoom = 0; // quarters; 0: none kept
};

// What the key holds; a value missing, of the wrong type or out of range
// is left out (said on standard error), the others kept.
WindowPlace LoadWindowPlace();
// Writes what differs from the key's values; nothing when the registry
// cannot be written.
void KeepWindowPlace(const WindowPlace& place);

} // namespace host
