// How a glyph's coverage is kept: the whole ink box for glyphs of real
// size, each row's covered stretch for a box past the cap, nothing for ink
// past it; both kept forms draw the same pixels.
#include "platform/gdi/freetype.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using gdi::Glyph;
using gdi::GlyphRaster;

constexpr std::size_t kCap = GlyphRaster::kBoxCap;
constexpr std::uint32_t kInk = 0x102030;
constexpr std::uint32_t kPaper = 0xF0E8D0;

// A grey bitmap of the rasteriser's kind, with ink set patch by patch.
struct Bitmap {
    int width, rows;
    std::vector<unsigned char> levels;
    Bitmap(int w, int h) : width(w), rows(h), levels(static_cast<std::size_t>(w) * h, 0) {}
    // A patch of graded levels (never 0), its top left at (x, y).
    void Patch(int x, int y, int w, int h) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                levels[static_cast<std::size_t>(y + r) * width + x + c] =
                    static_cast<unsigned char>(1 + (r * 37 + c * 91) % 255);
    }
    FT_Bitmap Ft() {
        FT_Bitmap b{};
        b.rows = static_cast<unsigned>(rows);
        b.width = static_cast<unsigned>(width);
        b.pitch = width;
        b.buffer = levels.data();
        b.num_grays = 256;
        b.pixel_mode = FT_PIXEL_MODE_GRAY;
        return b;
    }
};

// A glyph kept by one raster, with the memory it keeps.
struct Kept {
    Glyph glyph;
    std::size_t bytes = 0;
    std::vector<std::uint64_t> memory;
};

Kept Keep(Bitmap& bitmap, std::size_t cap) {
    GlyphRaster raster(cap);
    const FT_Bitmap ft = bitmap.Ft();
    raster.Take(ft, 0, 0);
    Kept k;
    k.bytes = raster.Bytes();
    if (k.bytes != 0) {
        k.memory.resize(k.bytes / 8 + 1);
        raster.Store(k.glyph, reinterpret_cast<std::uint8_t*>(k.memory.data()), 0);
    }
    return k;
}

// Pictures a kept glyph is drawn into.
struct Scene {
    const char* name;
    int penX, cellTop; // where the bitmap's top left lands
    RECT clip;
    bool monochrome;
    bool pattern; // every seventh pixel not the background
};

gdi::Surface Draw(const Kept& k, const Scene& scene, int width, int height) {
    gdi::Surface s;
    s.width = s.logicalWidth = width;
    s.height = s.logicalHeight = height;
    s.monochrome = scene.monochrome;
    const std::uint32_t paper = scene.monochrome ? 0xFFFFFF : kPaper;
    const std::uint32_t ink = scene.monochrome ? 0 : kInk;
    s.pixels.assign(static_cast<std::size_t>(width) * height, paper);
    if (scene.pattern)
        for (std::size_t i = 0; i < s.pixels.size(); i += 7)
            s.pixels[i] = 0x4080C0;
    const gdi::ShapedGlyph shaped{&k.glyph, 0, 0};
    gdi::DrawGlyphs(s, &shaped, 1, scene.penX, scene.cellTop, scene.clip, scene.clip, ink, paper);
    return s;
}

// The far corners of a box past the cap, and a sparse row between: little
// ink in a huge box, as a broken face might give.
Bitmap FarCorners(int w, int h) {
    Bitmap b(w, h);
    b.Patch(0, 0, 9, 6);
    b.Patch(w - 11, h - 5, 11, 5);
    b.Patch(w / 2, h / 2, 3, 1);
    b.Patch(5, h / 3, 1, 4);
    return b;
}

TEST(GlyphBox, FormFollowsTheBoxAreaAndTheInkNotTheBitmap) {
    struct Case {
        const char* name;
        int width, height;
        int rowInk; // columns of every row covered from the left, besides the corners
        enum { Box, Stretches, None } form;
    } cases[] = {
        {"box at the cap", 512, 512, 0, Case::Box},
        {"one column past the cap", 513, 512, 0, Case::Stretches},
        {"rasteriser's largest box, little ink", 4096, 4096, 0, Case::Stretches},
        {"long rows, their ink within the cap", 600, 600, 300, Case::Stretches},
        {"every row covered, past the cap", 1000, 1000, 1000, Case::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b = FarCorners(c.width, c.height);
        if (c.rowInk > 0)
            b.Patch(0, 0, c.rowInk, c.height);
        const Kept k = Keep(b, kCap);
        const std::size_t area = static_cast<std::size_t>((c.width + 3) & ~3) * c.height;
        switch (c.form) {
        case Case::Box:
            EXPECT_FALSE(gdi::KeptByStretches(k.glyph));
            EXPECT_GE(k.bytes, area * 5);
            EXPECT_EQ(k.glyph.pitch, (c.width + 3) & ~3);
            break;
        case Case::Stretches:
            ASSERT_TRUE(gdi::KeptByStretches(k.glyph));
            EXPECT_EQ(k.glyph.pitch, 0);
            EXPECT_EQ(k.glyph.colours, nullptr);
            EXPECT_LE(k.bytes, kCap + c.height * sizeof(gdi::GlyphStretch));
            break;
        case Case::None:
            EXPECT_EQ(k.bytes, 0u);
            EXPECT_EQ(k.glyph.width, 0);
            break;
        }
        if (c.form != Case::None) {
            EXPECT_EQ(k.glyph.width, c.width);
            EXPECT_EQ(k.glyph.height, c.height);
        }
    }
}

TEST(GlyphBox, StretchesDrawTheSamePixelsAsTheWholeBox) {
    constexpr int kW = 1203, kH = 900; // 1,083,600 pixels, past the cap
    Bitmap b = FarCorners(kW, kH);
    const Kept box = Keep(b, kW * kH * 2);
    const Kept rows = Keep(b, kCap);
    ASSERT_FALSE(gdi::KeptByStretches(box.glyph));
    ASSERT_TRUE(gdi::KeptByStretches(rows.glyph));
    EXPECT_EQ(box.glyph.width, rows.glyph.width);
    EXPECT_EQ(box.glyph.left, rows.glyph.left);
    EXPECT_EQ(box.glyph.top, rows.glyph.top);

    constexpr int kSurfaceW = kW + 40, kSurfaceH = kH + 20;
    const RECT all{0, 0, kSurfaceW, kSurfaceH};
    const Scene scenes[] = {
        {"on the background, whole box inside", 8, 10, all, false, false},
        {"over other pixels", 8, 10, all, false, true},
        {"clip through both corners", 8, 10, RECT{12, 13, kW - 2, kH + 7}, false, true},
        {"partly left of and above the surface", -4, -3, all, false, false},
        {"monochrome", 8, 10, all, true, false},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        const gdi::Surface blank = Draw(Kept{}, scene, kSurfaceW, kSurfaceH);
        const gdi::Surface fromBox = Draw(box, scene, kSurfaceW, kSurfaceH);
        const gdi::Surface fromRows = Draw(rows, scene, kSurfaceW, kSurfaceH);
        EXPECT_NE(fromBox.pixels, blank.pixels); // the glyph drew something
        EXPECT_TRUE(fromRows.pixels == fromBox.pixels);
    }
}

} // namespace
