// The tests' view of the X display.
#include "tests/support/x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace xscreen {

// Looks at the X display through a connection of its own: it lists viewable top-level windows,
// reads their pixels off the root window and lays a cover over one for a moment. The connection is
// null when no display could be opened, so Open() must be true before the other methods are used.
Screen::Screen() : display_(XOpenDisplay(nullptr)) {}

Screen::~Screen() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

bool Screen::ClipboardOwned() const {
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    return XGetSelectionOwner(display_, clipboard) != 0;
}

std::vector<WindowId> Screen::ShownWindows(std::size_t atLeast) const {
    // Up to 300 rounds of 10 ms, about three seconds; after that the list may still be shorter
    // than atLeast. With 0 there is no wait.
    for (int i = 0; i < 300 && Shown().size() < atLeast; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Shown();
}

std::vector<unsigned long> Screen::Pixels(WindowId window) const {
    XWindowAttributes a{};
    XGetWindowAttributes(display_, window, &a);
    // Reading from the root window includes whatever covers the window. a.x and a.y count from the
    // parent, so they fit the root only for top-level windows.
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), a.x, a.y, static_cast<unsigned>(a.width),
                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    std::vector<unsigned long> pixels;
    if (image == nullptr) {
        return pixels;
    }
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return pixels;
}

void Screen::CoverAndUncover(WindowId window) {
    XWindowAttributes a{};
    XGetWindowAttributes(display_, window, &a);
    XSetWindowAttributes cover{};
    // A window manager leaves such a window where it is put, so it covers the target exactly.
    cover.override_redirect = True;
    cover.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    const Window over = XCreateWindow(
        display_, DefaultRootWindow(display_), a.x, a.y, static_cast<unsigned>(a.width),
        static_cast<unsigned>(a.height), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel, &cover);
    XMapRaised(display_, over);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XDestroyWindow(display_, over);
    XSync(display_, False);
}

std::vector<WindowId> Screen::Shown() const {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<WindowId> shown;
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
    // XQueryTree lists the children from the bottom of the stack up, so the topmost window comes
    // last.
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
            shown.push_back(children[i]);
        }
    }
    XFree(children);
    return shown;
}

} // namespace xscreen
