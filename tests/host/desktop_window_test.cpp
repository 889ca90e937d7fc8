// The desktop window's geometry: the zoom that fits, the device screen of a
// window size, and where the windows go when the screen changes size.
#include "platform/host/desktop_window.h"

#include <gtest/gtest.h>

namespace {

// Zooms are in quarters: 8 is 2x.
TEST(DesktopWindow, TheLargestZoomUpToTheAskedOneThatFits) {
    struct Case {
        int asked, areaWidth, areaHeight, zoom;
    };
    const Case cases[] = {
        {8, 1920, 1080, 8},   // fits as asked
        {16, 1920, 1024, 12}, // 320 x 4 = 1280 rows do not fit 1024: 3.2 would
        {16, 1920, 1280, 16}, // exactly fits
        {16, 800, 800, 10},   // 2.5: 800 rows
        {12, 700, 600, 7},    // 1.75: 560 rows
        {10, 1920, 1080, 10}, // a quarter step asked: kept
        {8, 200, 200, 4},     // nothing fits: 1x all the same
        {4, 4000, 4000, 4},   // never larger than asked
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::FittingZoom(c.asked, 240, 320, c.areaWidth, c.areaHeight), c.zoom)
            << c.asked << " in " << c.areaWidth << "x" << c.areaHeight;
    }
}

TEST(DesktopWindow, TheScreenIsTheWindowDividedByTheZoomNeverBelowTheMinimum) {
    const SIZE minimum{214, 91};
    SIZE s = host::ScreenForWindow(800, 641, 8, minimum);
    EXPECT_EQ(s.cx, 400);
    EXPECT_EQ(s.cy, 320); // the odd pixel is left over
    s = host::ScreenForWindow(100, 100, 4, minimum);
    EXPECT_EQ(s.cx, 214);
    EXPECT_EQ(s.cy, 100);
    s = host::ScreenForWindow(100, 100, 8, minimum);
    EXPECT_EQ(s.cy, 91);
    s = host::ScreenForWindow(1000, 999, 10, minimum); // 2.5x
    EXPECT_EQ(s.cx, 400);
    EXPECT_EQ(s.cy, 399); // 999 / 2.5 = 399.6
    // Back and forth: the window a screen needs gives that screen again.
    for (int zoom = 4; zoom <= 16; ++zoom) {
        for (int length : {64, 240, 241, 320, 333}) {
            const int window = host::WindowLength(length, zoom);
            EXPECT_EQ(host::DevicePixel(window, zoom), length) << length << " at " << zoom;
            EXPECT_LT(host::DevicePixel(window - 1, zoom), length) << length << " at " << zoom;
        }
    }
    EXPECT_EQ(host::DevicePixel(5, 10), 2); // window pixel 5 at 2.5x is device pixel 2
    EXPECT_EQ(host::DevicePixel(-1, 8), -1);
}

TEST(DesktopWindow, TheZoomAWindowHoldsKeepsTheSmallestScreen) {
    const SIZE minimum{214, 91};
    EXPECT_EQ(host::ZoomWindowHolds(16, 480, 640, minimum), 8); // 480 / 214 = 2.24
    EXPECT_EQ(host::ZoomWindowHolds(6, 480, 640, minimum), 6);  // asked less: as asked
    EXPECT_EQ(host::ZoomWindowHolds(16, 2000, 2000, minimum), 16);
    EXPECT_EQ(host::ZoomWindowHolds(16, 100, 100, minimum), 4); // none holds it: 1x
}

// The window at a zoom is the user's size, grown only where that cannot
// hold the frame's smallest screen (214 wide: 482 pixels at 2.25).
TEST(DesktopWindow, AZoomGrowsTheUsersSizeOnlyWhereItMust) {
    const SIZE minimum{214, 260};
    struct Case {
        int width, height, zoom, grownWidth, grownHeight;
    };
    const Case cases[] = {
        {480, 640, 8, 480, 640}, {480, 640, 9, 482, 640},   {480, 640, 10, 535, 650},
        {480, 640, 7, 480, 640}, {300, 900, 16, 856, 1040}, {900, 1200, 16, 900, 1200},
    };
    for (const Case& c : cases) {
        const SIZE grown = host::WindowForZoom(SIZE{c.width, c.height}, minimum, c.zoom);
        EXPECT_EQ(grown.cx, c.grownWidth) << c.width << " at " << c.zoom;
        EXPECT_EQ(grown.cy, c.grownHeight) << c.height << " at " << c.zoom;
    }
}

// The window reports sizes late and one after another: the host's own asks
// (also when the next zoom step overtook them) never become the user's
// size; a size the user made does, and the asks before it are forgotten.
TEST(DesktopWindow, OnlyASizeTheUserMadeBecomesTheirs) {
    using host::ReportedSize;
    host::WindowSizing sizing;
    sizing.chosen = sizing.current = SIZE{480, 640};
    host::AskWindowSize(&sizing, SIZE{482, 640}); // Ctrl+plus: 2.25
    host::AskWindowSize(&sizing, SIZE{535, 650}); // and again, 2.5, before the first is seen
    EXPECT_EQ(host::NoteWindowSize(&sizing, SIZE{482, 640}), ReportedSize::Stale);
    EXPECT_EQ(host::NoteWindowSize(&sizing, SIZE{535, 650}), ReportedSize::Shown);
    EXPECT_EQ(host::NoteWindowSize(&sizing, SIZE{535, 650}), ReportedSize::Same);
    EXPECT_EQ(sizing.chosen.cx, 480);
    EXPECT_EQ(sizing.chosen.cy, 640);
    host::AskWindowSize(&sizing, SIZE{480, 640}); // back down: the user's size
    EXPECT_EQ(host::NoteWindowSize(&sizing, SIZE{480, 640}), ReportedSize::Shown);
    EXPECT_EQ(sizing.chosen.cx, 480);
    // A drag: the user's, and what was asked before it is forgotten.
    host::AskWindowSize(&sizing, SIZE{482, 640});
    EXPECT_EQ(host::NoteWindowSize(&sizing, SIZE{600, 700}), ReportedSize::User);
    EXPECT_EQ(sizing.chosen.cx, 600);
    EXPECT_EQ(sizing.chosen.cy, 700);
    EXPECT_EQ(host::NoteWindowSize(&sizing, SIZE{482, 640}), ReportedSize::User)
        << "an ask forgotten after the drag is no longer the host's";
    // More asks than the record keeps: the oldest is let go, the rest known.
    for (int width = 700; width < 706; ++width) {
        host::AskWindowSize(&sizing, SIZE{width, 700});
    }
    EXPECT_EQ(sizing.askedCount, 4);
    EXPECT_EQ(host::NoteWindowSize(&sizing, SIZE{702, 700}), ReportedSize::Stale);
    EXPECT_EQ(host::NoteWindowSize(&sizing, SIZE{705, 700}), ReportedSize::Shown);
    EXPECT_EQ(sizing.chosen.cx, 482);
}

TEST(DesktopWindow, TheDefaultZoomFollowsTheDisplaysDpi) {
    struct Case {
        double dpi;
        int zoom;
    };
    const Case cases[] = {
        {96, 8},  {100, 8}, {120, 10}, {144, 12}, {192, 16}, {288, 16}, // at most 4x
        {48, 4},  {30, 4},                                              // at least 1x
        {108, 9}, {84, 7},  {0, 8},    {-5, 8},                         // unknown: 2x
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::ZoomForDpi(c.dpi), c.zoom) << c.dpi;
}

TEST(DesktopWindow, XftDpiIsReadFromTheResourceDatabase) {
    struct Case {
        const char* resources;
        double dpi;
    };
    const Case cases[] = {
        {"Xft.dpi:\t144\n", 144},
        {"Xcursor.size:\t24\nXft.dpi:\t120.5\nXft.hinting:\t1\n", 120.5},
        {"Xft.dpi: 96", 96},
        {"Xft.hinting:\t1\n", 0},
        {"Xft.dpi:\tlarge\n", 0},
        {"Xft.dpi:\t-3\n", 0},
        {"Xft.dpi:\t96x\n", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::XftDpi(c.resources), c.dpi) << (c.resources ? c.resources : "none");
}

TEST(DesktopWindow, ZoomsAreWrittenAsTheOptionTakesThem) {
    char buffer[8];
    EXPECT_STREQ(host::ZoomText(4, buffer), "1");
    EXPECT_STREQ(host::ZoomText(9, buffer), "2.25");
    EXPECT_STREQ(host::ZoomText(10, buffer), "2.5");
    EXPECT_STREQ(host::ZoomText(15, buffer), "3.75");
    EXPECT_STREQ(host::ZoomText(16, buffer), "4");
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
