// The desktop window's geometry, as pure functions of sizes so that every
// case can be tested without a display: the zoom that fits the desktop, the
// device screen a window size gives, and where the handheld's windows go
// when its screen changes size.
#pragma once

#include "platform/types.h"

namespace host {

// Zooms are quarters: window pixels per device pixel times 4, from 4 (1x)
// to 16 (4x).

// The largest zoom from 1x to asked, in steps of a quarter, at which a
// screen of width x height device pixels fits an area of areaWidth x
// areaHeight window pixels; 1x when none does.
int FittingZoom(int asked, int width, int height, int areaWidth, int areaHeight);

// The device screen for a window's client area at a zoom: the window's
// pixels divided by it (rounded down), never below the minimum.
SIZE ScreenForWindow(int windowWidth, int windowHeight, int zoom, SIZE minimum);

// The device pixel under a window pixel at a zoom.
int DevicePixel(int windowPixel, int zoom);
// The window pixels that hold a length of device pixels at a zoom (rounded
// up, so that the window divided by the zoom gives the length back).
int WindowLength(int devicePixels, int zoom);
// The largest zoom, up to asked, at which a window of windowWidth x
// windowHeight pixels still holds a device screen of the minimum size; 1x
// when none does.
int ZoomWindowHolds(int asked, int windowWidth, int windowHeight, SIZE minimum);

// The window's size as the user made it, apart from what the host makes of
// it for a while: at a zoom where the user's size cannot hold the smallest
// screen the frame needs, the window grows just enough, and gets the user's
// size back when the zoom comes down. Only a size the user made is kept.
struct WindowSizing {
    SIZE chosen{};   // the client area the user made (or the start's), window pixels
    SIZE current{};  // the client area as last shown
    SIZE asked[4]{}; // sizes the host asked for itself, oldest first, not seen yet
    int askedCount = 0;
};
// The window's size at a zoom: the chosen size, grown where it cannot hold
// a device screen of the minimum size.
SIZE WindowForZoom(SIZE chosen, SIZE minimum, int zoom);
// The host asks the window for a size of its own (the oldest ask is
// forgotten when four are waiting).
void AskWindowSize(WindowSizing* sizing, SIZE size);
// What a size the window reports means, and notes it: one the host asked
// for (Shown: the last of its asks; Stale: an earlier one, overtaken), the
// size already shown (Same), or a size the user made, now chosen (User).
enum class ReportedSize { Shown, Stale, Same, User };
ReportedSize NoteWindowSize(WindowSizing* sizing, SIZE size);

// The default zoom for a display of dpi dots per inch: 2x at 96, in
// proportion elsewhere, rounded to the nearest quarter within 1x to 4x; 2x
// when the dpi is unknown (0 or less).
int ZoomForDpi(double dpi);

// Xft.dpi from the text of the X resource database (the RESOURCE_MANAGER
// property: "name:\tvalue" lines); 0 when it is not there or not a number.
double XftDpi(const char* resources);

// A zoom as a person writes it: "2", "1.5", "2.25".
const char* ZoomText(int zoom, char (&buffer)[8]);

// Where a top-level window goes when the screen changes from oldSize to
// newSize (workTop: the top of the area below the task bar). A window that
// starts at the left edge and reaches past the middle keeps its distance to
// the right edge (it widens or narrows with the screen), one that starts
// at the top or the work area's top and reaches past the middle keeps its
// distance to the bottom; one that touches the right or bottom edge
// otherwise (a bar docked there) moves with that edge. Any other window
// keeps its place; each is moved back inside a screen that got smaller.
RECT ReanchoredWindow(RECT window, SIZE oldSize, SIZE newSize, int workTop);

} // namespace host
