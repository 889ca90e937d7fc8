// What the X display says of itself, for the desktop window: its dots per
// inch. Nothing outside platform/host includes this.
#pragma once

namespace host {

// The display's dpi: the Xft.dpi resource where the desktop set one, else
// what the X server reports of its first screen; 0 without an X display.
double X11DisplayDpi();

} // namespace host
