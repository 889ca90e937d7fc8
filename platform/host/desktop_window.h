// The desktop window's geometry, as pure functions of sizes so that every
// case can be tested without a display: the zoom that fits the desktop, the
// device screen a window size gives, and where the handheld's windows go
// when its screen changes size.
#pragma once

#include "platform/types.h"

namespace host {

// The largest zoom from 1 to asked at which a screen of width x height
// device pixels fits an area of areaWidth x areaHeight; 1 when none does.
int FittingZoom(int asked, int width, int height, int areaWidth, int areaHeight);

// The device screen for a window's client area at a zoom: the pixels the
// zoom divides out, never below the minimum.
SIZE ScreenForWindow(int windowWidth, int windowHeight, int zoom, SIZE minimum);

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
