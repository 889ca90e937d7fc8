// The desktop window's geometry: the zoom that fits, the device screen of a
// window size, and where the windows go when the screen changes size.
#include "platform/host/desktop_window.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopWindow, TheLargestZoomUpToTheAskedOneThatFits) {
    struct Case {
        int asked, areaWidth, areaHeight, zoom;
    };
    const Case cases[] = {
        {2, 1920, 1080, 2},                   // fits as asked
        {4, 1920, 1024, 3},                   // 320 x 4 = 1280 rows do not fit 1024: 3 do
        {4, 1920, 1280, 4},                   // exactly fits
        {4, 800, 800, 2},   {3, 700, 600, 1}, // even 2 does not fit
        {2, 200, 200, 1},                     // nothing fits: 1 all the same
        {1, 4000, 4000, 1},                   // never larger than asked
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::FittingZoom(c.asked, 240, 320, c.areaWidth, c.areaHeight), c.zoom)
            << c.asked << " in " << c.areaWidth << "x" << c.areaHeight;
    }
}

TEST(DesktopWindow, TheScreenIsTheWindowDividedByTheZoomNeverBelowTheMinimum) {
    const SIZE minimum{214, 91};
    SIZE s = host::ScreenForWindow(800, 641, 2, minimum);
    EXPECT_EQ(s.cx, 400);
    EXPECT_EQ(s.cy, 320); // the odd pixel is left over
    s = host::ScreenForWindow(100, 100, 1, minimum);
    EXPECT_EQ(s.cx, 214);
    EXPECT_EQ(s.cy, 100);
    s = host::ScreenForWindow(100, 100, 2, minimum);
    EXPECT_EQ(s.cy, 91);
}

TEST(DesktopWindow, WindowsAcrossOrDockedAtAnEdgeFollowIt) {
    const SIZE from{240, 320};
    const SIZE to{400, 300};
    constexpr int WorkTop = 26;
    struct Case {
        const char* what;
        RECT before, after;
    };
    const Case cases[] = {
        {"task bar", {0, 0, 240, 26}, {0, 0, 400, 26}},
        {"main window", {0, 26, 240, 320}, {0, 26, 400, 300}},
        {"full screen", {0, 0, 240, 320}, {0, 0, 400, 300}},
        // The menu bar stops short of the scroll bar: it keeps that gap.
        {"menu bar", {0, 294, 227, 320}, {0, 274, 387, 300}},
        {"message box", {20, 100, 220, 200}, {20, 100, 220, 200}},
        {"docked right", {200, 100, 240, 150}, {360, 100, 400, 150}},
    };
    for (const Case& c : cases) {
        const RECT r = host::ReanchoredWindow(c.before, from, to, WorkTop);
        EXPECT_EQ(r.left, c.after.left) << c.what;
        EXPECT_EQ(r.top, c.after.top) << c.what;
        EXPECT_EQ(r.right, c.after.right) << c.what;
        EXPECT_EQ(r.bottom, c.after.bottom) << c.what;
    }
    // A screen that gets smaller takes every window back inside it.
    const RECT box = host::ReanchoredWindow({100, 200, 230, 300}, from, SIZE{150, 200}, WorkTop);
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.right, 150);
    EXPECT_EQ(box.top, 100);
    EXPECT_EQ(box.bottom, 200);
    // And back again: the main window spans it as before.
    const RECT main = host::ReanchoredWindow({0, 26, 150, 200}, SIZE{150, 200}, from, WorkTop);
    EXPECT_EQ(main.right, 240);
    EXPECT_EQ(main.bottom, 320);
}

} // namespace
