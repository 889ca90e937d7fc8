// Drawing at a scale: a surface of a logical size holds that size times its
// scale in pixels, every call stays in logical pixels and lands on scaled
// edges, text is drawn from the face at the scaled size with the layout of
// the logical face, and bitmaps are drawn from the art nearest to the scale,
// resampled with filtering, never enlarged by repeating pixels.
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "tests/gdi/canvas.h"
#include "tests/gdi/dib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using gdi_test::Canvas;
using gdi_test::Dib;
using gdi_test::kBlack;
using gdi_test::kWhite;
using gdi_test::Scaled;

// round(v * quarters / 4), halves up, as every edge is scaled.
int Edge(int v, int quarters) {
    return (v * quarters + 2) / 4;
}

TEST(Scale, ASurfaceHoldsItsLogicalSizeTimesTheScale) {
    struct Case {
        int quarters, width, height;
    };
    const Case cases[] = {{4, 240, 320}, {5, 300, 400},  {6, 360, 480},  {7, 420, 560},
                          {8, 480, 640}, {10, 600, 800}, {12, 720, 960}, {16, 960, 1280}};
    for (const Case& c : cases) {
        Canvas canvas(Scaled{c.quarters}, 240, 320);
        EXPECT_EQ(canvas.Width(), c.width) << c.quarters;
        EXPECT_EQ(canvas.Height(), c.height) << c.quarters;
        EXPECT_EQ(platform::SurfaceLogicalWidth(canvas.surface), 240);
        EXPECT_EQ(platform::SurfaceScale(canvas.surface), c.quarters);
    }
    // The far edge of an odd size is rounded on its own: 13 x 3 at 1.5 is
    // 19.5 x 4.5 pixels, so 20 x 5.
    Canvas odd(Scaled{6}, 13, 3);
    EXPECT_EQ(odd.Width(), 20);
    EXPECT_EQ(odd.Height(), 5);
    // Resized, the scale stays; rescaled, the logical size stays.
    platform::ResizeSurface(odd.surface, 10, 10);
    EXPECT_EQ(odd.Width(), 15);
    platform::RescaleSurface(odd.surface, 8);
    EXPECT_EQ(odd.Width(), 20);
    EXPECT_EQ(platform::SurfaceLogicalHeight(odd.surface), 10);
    EXPECT_EQ(platform::CreateSurface(4, 4, 3), nullptr);
    EXPECT_EQ(platform::CreateSurface(4, 4, 17), nullptr);
}

TEST(Scale, RectanglesThatMeetInLogicalPixelsMeetInPixels) {
    for (int q : {5, 6, 7, 8, 9, 10, 13}) {
        Canvas c(Scaled{q}, 24, 4);
        // Columns one logical pixel wide, each its own colour.
        for (int x = 0; x < 24; ++x) {
            HBRUSH brush = CreateSolidBrush(RGB(x * 10, 0, 0));
            RECT r{x, 0, x + 1, 4};
            FillRect(c.dc, &r, brush);
            DeleteObject(brush);
        }
        // Every pixel is painted, by the column whose scaled edges hold it.
        for (int px = 0; px < c.Width(); ++px) {
            const std::uint32_t p = c.At(px, 0);
            const int column = static_cast<int>((p >> 16) & 0xFF) / 10;
            EXPECT_EQ(p & 0xFFFF, 0u) << "pixel " << px << " at " << q;
            EXPECT_LE(Edge(column, q), px) << "pixel " << px << " at " << q;
            EXPECT_LT(px, Edge(column + 1, q)) << "pixel " << px << " at " << q;
        }
        // An outline one logical pixel wide is the scaled pixel's width.
        Canvas frame(Scaled{q}, 10, 10);
        Rectangle(frame.dc, 0, 0, 10, 10);
        EXPECT_EQ(frame.At(Edge(1, q) - 1, frame.Height() / 2), kBlack) << q;
        EXPECT_EQ(frame.At(Edge(1, q), frame.Height() / 2), kWhite) << q;
        EXPECT_EQ(frame.At(Edge(9, q), frame.Height() / 2), kBlack) << q;
        EXPECT_EQ(frame.At(Edge(9, q) - 1, frame.Height() / 2), kWhite) << q;
    }
}

TEST(Scale, OriginAndClipAreLogical) {
    const RECT clip{2, 1, 6, 3};
    Canvas c(Scaled{8}, 8, 4, 1, 1, &clip);
    const RECT all{-5, -5, 50, 50};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x)
            EXPECT_EQ(c.At(x, y), x >= 4 && x < 12 && y >= 2 && y < 6 ? kBlack : kWhite)
                << x << "," << y;
    // Logical (0, 0) of the DC is the surface's (1, 1): pixel (2, 2).
    Canvas open(Scaled{8}, 8, 4, 1, 1);
    const RECT one{0, 0, 1, 1};
    FillRect(open.dc, &one, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(open.Ink().left, 2);
    EXPECT_EQ(open.Ink().top, 2);
    EXPECT_EQ(open.Ink().right, 4);
    EXPECT_EQ(open.Ink().bottom, 4);
    // What the DC reports stays logical.
    EXPECT_EQ(GetDeviceCaps(open.dc, LOGPIXELSX), 96);
}

TEST(Scale, TheTestFacesBoxesHaveScaledEdges) {
    HFONT font = gdi_test::TestFont(12);
    for (int q : {4, 6, 8, 10}) {
        Canvas c(Scaled{q}, 40, 20);
        SelectObject(c.dc, font);
        SetBkMode(c.dc, TRANSPARENT);
        RECT r{4, 2, 40, 20};
        DrawTextW(c.dc, u"A", 1, &r, DT_LEFT | DT_SINGLELINE);
        // The letter's box is logical [5, 9) x [2, 11): one pixel inside
        // its 6-pixel cell, from the cell's top to the baseline.
        const RECT ink = c.Ink();
        EXPECT_EQ(ink.left, Edge(5, q)) << q;
        EXPECT_EQ(ink.right, Edge(9, q)) << q;
        EXPECT_EQ(ink.top, Edge(2, q)) << q;
        EXPECT_EQ(ink.bottom, Edge(11, q)) << q;
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    }
    DeleteObject(font);
}

// Measuring and metrics are the logical face's at every scale: the layout
// never changes with the zoom.
TEST(Scale, MeasuringIsTheSameAtEveryScale) {
    const std::u16string word = u"\x05E9\x05C1\x05B8\x05DC\x05D5\x05B9\x05DD \x05E2\x05D5\x05B9"
                                u"\x05DC\x05B8\x05DD Ab";
    for (const char16_t* name : {LUMAVEL_TEST_FACE, u"David CLM"}) {
        HFONT font = gdi_test::FontOf(name, 18);
        std::vector<std::vector<int>> extents;
        std::vector<LONG> heights;
        for (int q : {4, 5, 8, 10, 16}) {
            Canvas c(Scaled{q}, 10, 10);
            SelectObject(c.dc, font);
            std::vector<int> each(word.size());
            SIZE size{};
            int fit = 0;
            ASSERT_TRUE(GetTextExtentExPointW(c.dc, word.data(), static_cast<int>(word.size()), 60,
                                              &fit, each.data(), &size));
            each.push_back(fit);
            extents.push_back(each);
            TEXTMETRICW tm{};
            GetTextMetricsW(c.dc, &tm);
            heights.push_back(tm.tmHeight * 1000 + tm.tmAscent);
            // Drawing at the scale first changes nothing either.
            RECT r{0, 0, 10, 10};
            DrawTextW(c.dc, word.data(), static_cast<int>(word.size()), &r, DT_SINGLELINE);
            SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        }
        for (std::size_t i = 1; i < extents.size(); ++i) {
            EXPECT_EQ(extents[i], extents[0]);
            EXPECT_EQ(heights[i], heights[0]);
        }
        DeleteObject(font);
    }
}

std::vector<std::string> TraceOf(int quarters) {
    const std::string path = ::testing::TempDir() + "lumavel_scale_" + std::to_string(getpid()) +
                             "_" + std::to_string(quarters);
    EXPECT_TRUE(platform::OpenTrace(path.c_str()));
    platform::Surface* surface = platform::CreateSurface(120, 40, quarters);
    platform::PlaceSurfaceOnScreen(surface, 10, 26, true);
    HDC dc = platform::CreateSurfaceDC(surface, 3, 2, nullptr);
    HFONT font = gdi_test::FontOf(u"David CLM", 16);
    SelectObject(dc, font);
    RECT r{0, 0, 100, 20};
    DrawTextW(dc, u"\x05D0\x05B8\x05D1", 3, &r, DT_CENTER | DT_SINGLELINE);
    for (int i = 0; i < 3; ++i) {
        const char16_t unit = u"\x05E9\x05B8\x05DC"[i];
        RECT cell{40, 20, 48, 38};
        DrawTextW(dc, &unit, 1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    ExtTextOutW(dc, 5, 21, ETO_OPAQUE, nullptr, u"ab", 2, nullptr);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    DeleteDC(dc);
    platform::DestroySurface(surface);
    platform::CloseTrace();
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::remove(path.c_str());
    return lines;
}

TEST(Scale, TheTraceIsInLogicalPixelsAtEveryScale) {
    const std::vector<std::string> unit = TraceOf(4);
    ASSERT_EQ(unit.size(), 5u);
    EXPECT_NE(unit[0].find("\"x\":13,\"y\":28,\"w\":100,\"h\":20"), std::string::npos) << unit[0];
    for (int q : {5, 8, 10, 16})
        EXPECT_EQ(TraceOf(q), unit) << q;
}

// Pixels of the canvas that are neither the background nor alike in each
// aligned 2 x 2 block: a picture enlarged by repeating pixels has none.
struct Blocks {
    int inked = 0;  // blocks with any ink
    int uneven = 0; // ... whose four pixels are not one colour
};
Blocks BlocksOf(const Canvas& c) {
    Blocks b;
    for (int y = 0; y + 1 < c.Height(); y += 2)
        for (int x = 0; x + 1 < c.Width(); x += 2) {
            const std::uint32_t p[4] = {c.At(x, y), c.At(x + 1, y), c.At(x, y + 1),
                                        c.At(x + 1, y + 1)};
            if (p[0] == kWhite && p[1] == kWhite && p[2] == kWhite && p[3] == kWhite)
                continue;
            ++b.inked;
            b.uneven += !(p[0] == p[1] && p[0] == p[2] && p[0] == p[3]);
        }
    return b;
}

TEST(Scale, TextAtTwiceTheScaleIsDrawnAtTwiceTheSizeNotEnlarged) {
    const std::u16string word = u"\x05D1\x05B0\x05BC\x05E8\x05B5\x05D0\x05E9\x05B4\x05C1\x05D9"
                                u"\x05EA";
    HFONT font = gdi_test::FontOf(u"David CLM", 20);
    auto draw = [&](Canvas& c) {
        SelectObject(c.dc, font);
        SetBkMode(c.dc, TRANSPARENT);
        // Glyph by glyph into cells, right to left, as the reader draws.
        int right = 110;
        RECT cell{};
        for (char16_t unit : word) {
            SIZE size{};
            GetTextExtentPoint32W(c.dc, &unit, 1, &size);
            if (size.cx > 0) {
                cell = RECT{right - size.cx, 4, right, 36};
                right -= size.cx;
            }
            DrawTextW(c.dc, &unit, 1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        Rectangle(c.dc, -2, -2, -1, -1); // whatever is held back is drawn
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    };
    Canvas one(120, 40);
    Canvas two(Scaled{8}, 120, 40);
    draw(one);
    draw(two);
    const Blocks blocks = BlocksOf(two);
    ASSERT_GT(blocks.inked, 100);
    EXPECT_GT(blocks.uneven * 2, blocks.inked) << blocks.uneven << " of " << blocks.inked;
    // Four times the ink, where the glyphs are at the same places.
    const double ratio =
        static_cast<double>(two.InkAmount()) / static_cast<double>(one.InkAmount());
    EXPECT_NEAR(ratio, 4.0, 0.5);
    const RECT small = one.Ink(), large = two.Ink();
    EXPECT_NEAR(large.left, 2 * small.left, 2);
    EXPECT_NEAR(large.right, 2 * small.right, 2);
    EXPECT_NEAR(large.top, 2 * small.top, 2);
    EXPECT_NEAR(large.bottom, 2 * small.bottom, 2);
    DeleteObject(font);
}

// Bitmap resources of one colour each, so that the art drawn is told by its
// colour: 1x red, 2x green, 3x blue.
class ScaledBitmaps : public ::testing::Test {
  protected:
    static constexpr WORD kArt = 960;      // 1x, 2x and 3x
    static constexpr WORD kPlain = 961;    // 1x only: a black and white checkerboard
    static constexpr WORD kStrip = 962;    // 1x only: red then blue, 2 x 2 each
    static constexpr WORD kWrongArt = 963; // 1x red, and 2x art of the wrong size
    static constexpr WORD kPattern = 964;  // 1x and a 2x art of distinct pixels
    static constexpr WORD kBitmap2x = 0x7F02;
    static constexpr WORD kBitmap3x = 0x7F03;
    static void SetUpTestSuite() {
        auto solid = [](int side, std::uint32_t colour) {
            return Dib(side, side, 24, {}, [colour](int, int) { return colour; });
        };
        data = {solid(2, 0xFF0000),
                solid(4, 0x00FF00),
                solid(6, 0x0000FF),
                Dib(4, 4, 24, {}, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; }),
                Dib(4, 2, 24, {}, [](int x, int) { return x < 2 ? 0xFF0000u : 0x0000FFu; }),
                solid(3, 0x00FF00),
                Dib(4, 4, 24, {}, [](int x, int y) {
                    return static_cast<std::uint32_t>(0x102030 * (x + 4 * y));
                })};
        static const platform::ResourceItem items[] = {
            {2, kArt, 1033, data[0].data(), static_cast<DWORD>(data[0].size())},
            {kBitmap2x, kArt, 1033, data[1].data(), static_cast<DWORD>(data[1].size())},
            {kBitmap3x, kArt, 1033, data[2].data(), static_cast<DWORD>(data[2].size())},
            {2, kPlain, 1033, data[3].data(), static_cast<DWORD>(data[3].size())},
            {2, kStrip, 1033, data[4].data(), static_cast<DWORD>(data[4].size())},
            {2, kWrongArt, 1033, data[0].data(), static_cast<DWORD>(data[0].size())},
            {kBitmap2x, kWrongArt, 1033, data[5].data(), static_cast<DWORD>(data[5].size())},
            {2, kPattern, 1033, data[0].data(), static_cast<DWORD>(data[0].size())},
            {kBitmap2x, kPattern, 1033, data[6].data(), static_cast<DWORD>(data[6].size())},
        };
        platform::RegisterResources(nullptr, items, sizeof items / sizeof items[0]);
    }
    static HBITMAP Load(WORD id) {
        return LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
    }
    // The bitmap drawn at (1, 1) of a canvas at the scale, the part
    // (x, y, width, height) of it.
    static void Draw(Canvas& c, HBITMAP bitmap, int x, int y, int width, int height) {
        HDC memory = CreateCompatibleDC(c.dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        EXPECT_TRUE(BitBlt(c.dc, 1, 1, width, height, memory, x, y, SRCCOPY));
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    static inline std::vector<std::vector<BYTE>> data;
};

TEST_F(ScaledBitmaps, TheArtNearestToTheScaleIsDrawnTheLargerOfTwoAsNear) {
    struct Case {
        int quarters;
        std::uint32_t colour;
    };
    const Case cases[] = {{4, 0xFF0000}, {5, 0xFF0000},  {6, 0x00FF00},  {8, 0x00FF00},
                          {9, 0x00FF00}, {10, 0x0000FF}, {12, 0x0000FF}, {16, 0x0000FF}};
    HBITMAP bitmap = Load(kArt);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 2); // the bitmap's size is its logical one
    for (const Case& c : cases) {
        Canvas canvas(Scaled{c.quarters}, 4, 4);
        Draw(canvas, bitmap, 0, 0, 2, 2);
        // Logical [1, 3) is covered, all of it in the art's colour.
        for (int y = Edge(1, c.quarters); y < Edge(3, c.quarters); ++y)
            for (int x = Edge(1, c.quarters); x < Edge(3, c.quarters); ++x)
                ASSERT_EQ(canvas.At(x, y), c.colour) << x << "," << y << " at " << c.quarters;
        EXPECT_EQ(canvas.At(0, 0), kWhite);
        EXPECT_EQ(canvas.At(Edge(3, c.quarters), Edge(3, c.quarters)), kWhite);
    }
    DeleteObject(bitmap);
}

TEST_F(ScaledBitmaps, ArtOfTheScaleIsCopiedPixelForPixel) {
    HBITMAP bitmap = Load(kPattern);
    Canvas canvas(Scaled{8}, 4, 4);
    Draw(canvas, bitmap, 0, 0, 2, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(canvas.At(2 + x, 2 + y), static_cast<std::uint32_t>(0x102030 * (x + 4 * y)))
                << x << "," << y;
    DeleteObject(bitmap);
}

TEST_F(ScaledBitmaps, WithoutArtThePictureIsResampledNotRepeated) {
    HBITMAP bitmap = Load(kPlain);
    for (int q : {6, 8, 10, 16}) {
        Canvas canvas(Scaled{q}, 6, 6);
        Draw(canvas, bitmap, 0, 0, 4, 4);
        int greys = 0;
        for (int y = Edge(1, q); y < Edge(5, q); ++y)
            for (int x = Edge(1, q); x < Edge(5, q); ++x) {
                const std::uint32_t p = canvas.At(x, y);
                const std::uint32_t red = p >> 16;
                EXPECT_TRUE(p == ((red << 16) | (red << 8) | red)) << "not a grey at " << q;
                greys += red != 0 && red != 255;
            }
        EXPECT_GT(greys, 0) << q;
        EXPECT_EQ(canvas.At(0, 0), kWhite) << q; // nothing outside the copy
    }
    DeleteObject(bitmap);
}

TEST_F(ScaledBitmaps, APictureOfAStripTakesNothingFromItsNeighbour) {
    HBITMAP strip = Load(kStrip);
    for (int q : {5, 6, 8, 10, 16}) {
        Canvas canvas(Scaled{q}, 4, 4);
        Draw(canvas, strip, 0, 0, 2, 2); // the red one
        for (int y = 0; y < canvas.Height(); ++y)
            for (int x = 0; x < canvas.Width(); ++x) {
                const std::uint32_t p = canvas.At(x, y);
                EXPECT_TRUE(p == kWhite || p == 0xFF0000u) << x << "," << y << " at " << q;
            }
        Canvas right(Scaled{q}, 4, 4);
        Draw(right, strip, 2, 0, 2, 2); // the blue one
        EXPECT_EQ(right.At(Edge(2, q), Edge(2, q)), 0x0000FFu) << q;
    }
    DeleteObject(strip);
}

TEST_F(ScaledBitmaps, ArtOfTheWrongSizeIsLeftOutAndThePictureDrawn) {
    HBITMAP bitmap = Load(kWrongArt);
    ASSERT_NE(bitmap, nullptr);
    Canvas canvas(Scaled{8}, 4, 4);
    Draw(canvas, bitmap, 0, 0, 2, 2);
    EXPECT_EQ(canvas.At(3, 3), 0xFF0000u); // the 1x red, not the 3 x 3 green
    DeleteObject(bitmap);
}

TEST_F(ScaledBitmaps, ALoadedBitmapDrawnIntoIsDrawnFromItsOwnPixels) {
    HBITMAP bitmap = Load(kArt);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const RECT corner{0, 0, 1, 1};
    FillRect(memory, &corner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(memory, old);
    DeleteDC(memory);
    Canvas canvas(Scaled{8}, 4, 4);
    Draw(canvas, bitmap, 0, 0, 2, 2);
    EXPECT_EQ(canvas.At(2, 2), kBlack);    // what was drawn into it shows
    EXPECT_EQ(canvas.At(5, 5), 0xFF0000u); // and the rest is the picture, not the 2x art
    DeleteObject(bitmap);
}

TEST_F(ScaledBitmaps, CompatibleBitmapsTakeTheScaleOfTheirDC) {
    Canvas canvas(Scaled{6}, 10, 10);
    HBITMAP bitmap = CreateCompatibleBitmap(canvas.dc, 5, 4);
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 5);
    EXPECT_EQ(info.bmHeight, 4);
    HDC memory = CreateCompatibleDC(canvas.dc);
    SelectObject(memory, bitmap);
    EXPECT_EQ(platform::SurfaceScale(platform::DCSurface(memory)), 6);
    const RECT all{0, 0, 5, 4};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const RECT one{1, 1, 2, 2};
    FillRect(memory, &one, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    BitBlt(canvas.dc, 2, 2, 5, 4, memory, 0, 0, SRCCOPY);
    // Logical (3, 3) of the canvas, one scaled pixel, pixel for pixel.
    const RECT ink = canvas.Ink();
    EXPECT_EQ(ink.left, Edge(3, 6));
    EXPECT_EQ(ink.right, Edge(4, 6));
    EXPECT_EQ(ink.top, Edge(3, 6));
    EXPECT_EQ(ink.bottom, Edge(4, 6));
    DeleteDC(memory);
    DeleteObject(bitmap);
}

TEST(ScaledImages, PixelsAreFilteredWithTheirAlpha) {
    // Left half opaque red, right half clear.
    std::vector<std::uint32_t> image(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image[static_cast<std::size_t>(y * 4 + x)] = x < 2 ? 0xFFFF0000u : 0u;
    for (int q : {4, 8, 16}) {
        Canvas c(Scaled{q}, 4, 4);
        const RECT all{0, 0, 4, 4};
        FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        ASSERT_TRUE(platform::DrawImagePixels(c.dc, 0, 0, 2, 2, image.data(), 4, 4));
        EXPECT_EQ(c.At(0, 0), 0xFF0000u) << q;                   // opaque: its colour
        EXPECT_EQ(c.At(Edge(2, q) - 1, 0), 0x808080u) << q;      // clear: left alone
        EXPECT_EQ(c.At(Edge(3, q), Edge(3, q)), 0x808080u) << q; // outside the rectangle
    }
    // Half covered: halfway between the colour and what was there.
    std::vector<std::uint32_t> half(1, 0x80FFFFFFu);
    Canvas c(1, 1);
    const RECT all{0, 0, 1, 1};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    platform::DrawImagePixels(c.dc, 0, 0, 1, 1, half.data(), 1, 1);
    EXPECT_EQ(c.At(0, 0), 0x808080u);
    EXPECT_FALSE(platform::DrawImagePixels(c.dc, 0, 0, 1, 1, nullptr, 1, 1));
}

} // namespace
