// The zoom, end to end and headless: a snap is the window's own pixels at
// every zoom, its text drawn at the scaled size (not an enlarged picture),
// and the trace, in the device's logical pixels, is the same at every zoom.
#include "tests/e2e/reader_run.h"
#include "tests/e2e/snap_pixels.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::ReaderFolder;
using e2e::ReaderRun;

// The text area of the 240 x 320 screen: below the task bar, above the menu
// bar, left of the scroll bar.
constexpr RECT TextArea{0, 26, 227, 294};

struct Snap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// The first page at a zoom, after the moves given.
Snap SnapAt(const std::string& zoom, const std::string& moves = "") {
    ReaderFolder folder;
    const ReaderRun run =
        folder.Run(moves + "snap " + folder.Path("page.png") + "\n", {"--zoom", zoom});
    EXPECT_EQ(run.exitCode, 0) << zoom << ": " << run.errors;
    Snap snap;
    snap.pixels = e2e::ReadPng(folder.Path("page.png"), &snap.width);
    snap.height = snap.width > 0 ? static_cast<int>(snap.pixels.size()) / snap.width : 0;
    return snap;
}

// The text area's pixels at a zoom of quarters / 4.
RECT AreaAt(int quarters) {
    auto edge = [quarters](LONG v) { return static_cast<LONG>((v * quarters + 2) / 4); };
    return RECT{edge(TextArea.left), edge(TextArea.top), edge(TextArea.right),
                edge(TextArea.bottom)};
}

// Rows of the text area with ink, and how many of them repeat the row above
// exactly: a picture enlarged by repeating pixels repeats at least one row
// in every zoom's worth of rows.
struct Rows {
    int inked = 0;
    int repeated = 0;
};
Rows RowsOf(const Snap& s, const RECT& area) {
    Rows rows;
    for (LONG y = area.top + 1; y < area.bottom; ++y) {
        bool ink = false;
        bool same = true;
        for (LONG x = area.left; x < area.right; ++x) {
            ink = ink || s.At(x, y) != 0xFFFFFFu;
            same = same && s.At(x, y) == s.At(x, y - 1);
        }
        rows.inked += ink;
        rows.repeated += ink && same;
    }
    return rows;
}

// Aligned blocks of n x n pixels with ink, and how many are not one colour.
struct Blocks {
    int inked = 0;
    int uneven = 0;
};
Blocks BlocksOf(const Snap& s, const RECT& area, int n) {
    Blocks blocks;
    for (LONG y = area.top; y + n <= area.bottom; y += n)
        for (LONG x = area.left; x + n <= area.right; x += n) {
            const std::uint32_t first = s.At(x, y);
            bool ink = false;
            bool even = true;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const std::uint32_t p = s.At(x + i, y + j);
                    ink = ink || p != 0xFFFFFFu;
                    even = even && p == first;
                }
            blocks.inked += ink;
            blocks.uneven += ink && !even;
        }
    return blocks;
}

TEST(Zoom, ASnapIsTheWindowsPixelsAndItsTextIsDrawnAtTheScaledSize) {
    struct Case {
        const char* zoom;
        int quarters;
        int width, height;
    };
    const Case cases[] = {{"1", 4, 240, 320},      {"1.25", 5, 300, 400}, {"1.5", 6, 360, 480},
                          {"2", 8, 480, 640},      {"2.5", 10, 600, 800}, {"3", 12, 720, 960},
                          {"3.75", 15, 900, 1200}, {"4", 16, 960, 1280}};
    for (const Case& c : cases) {
        const Snap snap = SnapAt(c.zoom);
        ASSERT_EQ(snap.width, c.width) << c.zoom;
        ASSERT_EQ(snap.height, c.height) << c.zoom;
        const RECT area = AreaAt(c.quarters);
        const Rows rows = RowsOf(snap, area);
        // Text fills the page: more inked rows at a larger zoom, and nearly
        // none repeats the row above it.
        EXPECT_GT(rows.inked, (TextArea.bottom - TextArea.top) * c.quarters / 8) << c.zoom;
        EXPECT_LT(rows.repeated * 10, rows.inked) << c.zoom << ": " << rows.repeated << " of "
                                                  << rows.inked << " rows repeat the one above";
        if (c.quarters % 4 == 0 && c.quarters > 4) {
            const int n = c.quarters / 4;
            const Blocks blocks = BlocksOf(snap, area, n);
            EXPECT_GT(blocks.uneven * 2, blocks.inked)
                << c.zoom << ": " << blocks.uneven << " of " << blocks.inked << " blocks of " << n
                << " x " << n << " pixels are not one colour";
        }
    }
}

// The trace without its snap lines (which name their files).
std::string TraceAt(const std::string& zoom, const std::string& script) {
    ReaderFolder folder;
    const ReaderRun run = folder.Run(script, {"--zoom", zoom});
    EXPECT_EQ(run.exitCode, 0) << zoom << ": " << run.errors;
    std::istringstream lines(run.trace);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.find("\"ev\":\"snap\"") == std::string::npos)
            kept += line + "\n";
    return kept;
}

TEST(Zoom, TheTraceIsTheSameAtEveryZoom) {
    // Paging, the next article, a tap on the text, the File menu opened and
    // closed, the Choose Section dialog opened and closed.
    const std::string script = "key NEXT\nkey NEXT\nkey RIGHT\ntap 100 250\nkey UP\n"
                               "tap 15 307\nkey ESCAPE\nkey ctrl+D\nkey ESCAPE\n";
    const std::string unit = TraceAt("1", script);
    ASSERT_NE(unit.find("\"ev\":\"text\""), std::string::npos);
    for (const char* zoom : {"1.25", "1.5", "2", "2.5", "4"})
        EXPECT_EQ(TraceAt(zoom, script), unit) << zoom;
}

} // namespace
