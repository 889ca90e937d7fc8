// The X display's dpi, on a short connection of its own, read once at
// start.
#include "platform/host/x11_display.h"

#include "platform/host/desktop_window.h"

#include <X11/Xlib.h>

namespace host {

double X11DisplayDpi() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 0;
    }
    double dpi = XftDpi(XResourceManagerString(display));
    if (dpi <= 0) {
        const int screen = DefaultScreen(display);
        const int millimetres = DisplayWidthMM(display, screen);
        if (millimetres > 0) {
            constexpr double MillimetresPerInch = 25.4;
            dpi = DisplayWidth(display, screen) * MillimetresPerInch / millimetres;
        }
    }
    XCloseDisplay(display);
    return dpi;
}

} // namespace host
