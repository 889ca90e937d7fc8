// The tests' own connection to the X display ($DISPLAY), to see what a
// person sees: the top-level windows shown, their pixels, the clipboard's
// owner, and a window of another program laid over one and taken away.
// Xlib stays out of this header (its macros clash with gtest's names).
#pragma once

#include <cstddef>
#include <vector>

struct _XDisplay;

namespace xscreen {

using WindowId = unsigned long; // an X window

class Screen {
  public:
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    bool Open() const { return display_ != nullptr; }

    bool ClipboardOwned() const;
    // The top-level windows that are shown, once there are at least
    // atLeast of them (or a few seconds have passed).
    std::vector<WindowId> ShownWindows(std::size_t atLeast = 0) const;
    // The pixels of a window as they are on the screen.
    std::vector<unsigned long> Pixels(WindowId window) const;
    // Covers a window with a black one of another program and takes it
    // away again: the window must draw itself anew.
    void CoverAndUncover(WindowId window);

  private:
    std::vector<WindowId> Shown() const;
    _XDisplay* display_;
};

} // namespace xscreen
