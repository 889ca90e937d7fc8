#include "platform/host/desktop_window.h"

#include <algorithm>

namespace host {
namespace {

// One direction of ReanchoredWindow: [low, high) on a screen side that
// changes from oldLength to newLength, with the edges a window may start at.
void Reanchor(LONG& low, LONG& high, int oldLength, int newLength, int startEdge) {
    const LONG change = newLength - oldLength;
    if (low <= startEdge && high > oldLength / 2) {
        high += change;
    } else if (high >= oldLength) {
        low += change;
        high += change;
    }
    // Back inside the screen, the size kept where it fits.
    const LONG length = std::clamp<LONG>(high - low, 0, newLength);
    low = std::clamp<LONG>(low, 0, newLength - length);
    high = low + length;
}

} // namespace

int FittingZoom(int asked, int width, int height, int areaWidth, int areaHeight) {
    for (int zoom = asked; zoom > 1; --zoom) {
        if (width * zoom <= areaWidth && height * zoom <= areaHeight) {
            return zoom;
        }
    }
    return 1;
}

SIZE ScreenForWindow(int windowWidth, int windowHeight, int zoom, SIZE minimum) {
    const int z = std::max(zoom, 1);
    return SIZE{std::max<LONG>(windowWidth / z, minimum.cx),
                std::max<LONG>(windowHeight / z, minimum.cy)};
}

RECT ReanchoredWindow(RECT window, SIZE oldSize, SIZE newSize, int workTop) {
    Reanchor(window.left, window.right, static_cast<int>(oldSize.cx), static_cast<int>(newSize.cx),
             0);
    Reanchor(window.top, window.bottom, static_cast<int>(oldSize.cy), static_cast<int>(newSize.cy),
             workTop);
    return window;
}

} // namespace host
