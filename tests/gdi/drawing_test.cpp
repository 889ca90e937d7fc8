// Device contexts, objects, rectangles and bitmaps, pixel by pixel.
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "tests/gdi/canvas.h"
#include "tests/gdi/dib.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

using gdi_test::Canvas;
using gdi_test::Dib;
using gdi_test::kBlack;
using gdi_test::kWhite;

TEST(DeviceScreen, ProfileDefaultsAndScreenSize) {
    const platform::DeviceProfile& d = platform::Device();
    EXPECT_EQ(d.dpi, 96);
    EXPECT_EQ(d.scrollBarWidth, 13);
    platform::SetDeviceScreen(240, 320);
    // The pointer is fetched once and used again after the next size change, so the screen must be
    // resized in place, not replaced by a new surface.
    platform::Surface* screen = platform::ScreenSurface();
    EXPECT_EQ(platform::SurfaceWidth(screen), 240);
    EXPECT_EQ(platform::SurfaceHeight(screen), 320);
    platform::SetDeviceScreen(320, 240);
    EXPECT_EQ(platform::SurfaceWidth(screen), 320);
    EXPECT_EQ(platform::Device().screenHeight, 240);
    HDC dc = platform::CreateSurfaceDC(screen, 0, 0, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 320);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
    DeleteDC(dc);
    // The screen size outlives the test, so it goes back to the portrait size set at the start.
    platform::SetDeviceScreen(240, 320);
}

TEST(Objects, SelectReturnsWhatItDisplacedAndDefaultsAreStock) {
    Canvas c(4, 4);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 255));
    // The first selection of each kind shows the default, since the call returns what was in the
    // DC: a white brush, and below a black pen and the system font.
    EXPECT_EQ(SelectObject(c.dc, red), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(c.dc, GetStockObject(BLACK_BRUSH)), static_cast<HGDIOBJ>(red));
    EXPECT_EQ(SelectObject(c.dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(c.dc, GetStockObject(WHITE_PEN)), static_cast<HGDIOBJ>(pen));
    EXPECT_EQ(SelectObject(c.dc, GetStockObject(SYSTEM_FONT)), GetStockObject(SYSTEM_FONT));
    // Both objects were displaced by stock ones above, so deleting them ends them at once.
    // Deleting one that is still selected behaves differently; the next test covers that.
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(red)); // gone: not a live handle any more
    EXPECT_EQ(SelectObject(c.dc, red), nullptr);
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH))); // harmless
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
    EXPECT_EQ(GetStockObject(99), nullptr);
    EXPECT_EQ(SelectObject(nullptr, GetStockObject(BLACK_BRUSH)), nullptr);
}

TEST(Objects, DeletedWhileSelectedStaysUsableUntilDeselected) {
    Canvas c(4, 1);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    SelectObject(c.dc, green);
    // Deletion succeeds although the brush is still in the DC. The handle is given up here, but
    // the DC must go on painting with it until another brush replaces it.
    EXPECT_TRUE(DeleteObject(green));
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 0, 0, 3, 2); // null pen: fills 2 x 1
    EXPECT_EQ(c.At(0, 0), 0x00FF00u);
    EXPECT_EQ(c.At(1, 0), 0x00FF00u);
    // Without a pen the right edge moves in by one more pixel: the rectangle ends at 3, so columns
    // 0 and 1 are filled and column 2 stays white.
    EXPECT_EQ(c.At(2, 0), kWhite);
    // Let go for the last time: freed, so nothing usable is handed back.
    EXPECT_EQ(SelectObject(c.dc, GetStockObject(WHITE_BRUSH)), nullptr);
}

TEST(Colours, SettersReturnThePreviousValue) {
    Canvas c(1, 1);
    EXPECT_EQ(GetTextColor(c.dc), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(c.dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(GetTextColor(c.dc), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(c.dc, RGB(4, 5, 6)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(c.dc), RGB(4, 5, 6));
    EXPECT_EQ(SetBkMode(c.dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(GetBkMode(c.dc), TRANSPARENT);
    // 7 is not a background mode: the call returns 0 and must leave the earlier mode in place,
    // which the next line checks.
    EXPECT_EQ(SetBkMode(c.dc, 7), 0);
    EXPECT_EQ(GetBkMode(c.dc), TRANSPARENT);
}

TEST(Rectangles, OutlineWithPenInsideWithBrushRightAndBottomExcluded) {
    Canvas c(7, 6);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(c.dc, red);
    // Right 6 and bottom 5 are excluded, so the frame covers columns 1 to 5 and rows 1 to 4. The
    // one-pixel pen leaves 3 x 2 pixels for the brush.
    Rectangle(c.dc, 1, 1, 6, 5);
    EXPECT_EQ(c.Rows(0, 6), ".......\n"
                            ".#####.\n"
                            ".#ooo#.\n"
                            ".#ooo#.\n"
                            ".#####.\n"
                            ".......\n");
    EXPECT_EQ(c.At(2, 2), 0xFF0000u);
    // The red brush has to leave the DC first; deleted while selected, it would stay in use until
    // the DC let go of it.
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST(Rectangles, OnePixelHighRectangleIsALine) {
    // A rule of a row of height 14 at y = 40: Rectangle(x, 47, x + w, 48).
    Canvas c(10, 60);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    // With a height of one the top and bottom edges fall on the same row. Columns 2 to 7 are
    // drawn, six pixels, and neither neighbouring row may be touched.
    Rectangle(c.dc, 2, 47, 8, 48);
    EXPECT_EQ(c.Ink().top, 47);
    EXPECT_EQ(c.Ink().bottom, 48);
    EXPECT_EQ(c.Rows(46, 49), "..........\n..######..\n..........\n");
}

TEST(Rectangles, NestedFramesShrinkOnePixelEach) {
    Canvas c(8, 8);
    HPEN red = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(c.dc, red);
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    // The null brush keeps the second call from painting over the middle. The two rings take
    // indexes 0 and 1 from each side, which leaves columns and rows 2 to 5 white.
    Rectangle(c.dc, 0, 0, 8, 8);
    Rectangle(c.dc, 1, 1, 7, 7);
    SelectObject(c.dc, old);
    DeleteObject(red);
    EXPECT_EQ(c.Rows(0, 8), "oooooooo\n"
                            "oooooooo\n"
                            "oo....oo\n"
                            "oo....oo\n"
                            "oo....oo\n"
                            "oo....oo\n"
                            "oooooooo\n"
                            "oooooooo\n");
}

TEST(Rectangles, FillRectAndTheSurfaceDCsOriginAndClip) {
    RECT clip{2, 1, 6, 4}; // surface coordinates
    Canvas c(8, 5, 1, 1, &clip);
    RECT r{0, 0, 10, 10}; // logical: from (1, 1) of the surface on
    // The origin moves the rectangle to 1..11 on the surface, and the clip cuts it to columns 2 to
    // 5 and rows 1 to 3. The origin does not shift the clip; otherwise the block would start at
    // column 3.
    FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.Rows(0, 5), "........\n"
                            "..####..\n"
                            "..####..\n"
                            "..####..\n"
                            "........\n");
    // Moved to another origin and clip, with its objects kept.
    RECT wide{0, 0, 8, 5};
    // The pixel painted next, (7, 4), lay outside the old clip, so it turns black only if the new
    // clip has replaced the old one. With the origin at zero, logical and surface coordinates
    // agree here.
    ASSERT_TRUE(platform::PlaceSurfaceDC(c.dc, c.surface, 0, 0, &wide));
    RECT one{7, 4, 8, 5};
    FillRect(c.dc, &one, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.At(7, 4), kBlack);
}

// An ellipse stays inside its rectangle and the DC's clip at every scale;
// the pen draws its ring, the brush its inside, and a null one leaves what
// was there.
TEST(Ellipses, RingWithThePenInsideWithTheBrushWithinRectangleAndClip) {
    // Quarters of 4, 6 and 8 are scales of 1, 1.5 and 2, so the 20 x 20 canvas has 20, 30 or 40
    // pixels a side. The middle one makes edges fall between whole pixels.
    for (int quarters : {4, 6, 8}) {
        // This clip is in logical units and scales with the canvas: at 8 quarters it ends at pixel
        // 18, so the centre at pixel 16, checked below, can still be painted.
        RECT clip{0, 0, 9, 20}; // the right part of the ellipse is cut
        Canvas c(gdi_test::Scaled{quarters}, 20, 20, 0, 0, &clip);
        RECT all{0, 0, 20, 20};
        HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(c.dc, &all, green);
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        SelectObject(c.dc, GetStockObject(NULL_BRUSH));
        ASSERT_TRUE(Ellipse(c.dc, 2, 2, 14, 14));
        const int scale = quarters; // pixels of a logical pixel times 4
        // Takes quarters of a logical pixel, so that a probe can aim inside a one-pixel ring. For
        // x4 = 10, which is 2.5 logical pixels, the column is 2, 3 or 5 at 4, 6 and 8 quarters;
        // the division rounds down.
        auto at = [&](int x4, int y4) { return c.At(x4 * scale / 16, y4 * scale / 16); };
        EXPECT_EQ(at(8 * 4 / 2, 8 * 4), 0x00FF00u) << "inside, a null brush: " << quarters;
        const std::uint32_t ring = at(2 * 4 + 2, 8 * 4); // its edges are soft
        // Each channel may reach 23 rather than exactly 0, because a soft edge can mix a little of
        // the green behind it into the ring.
        EXPECT_TRUE((ring >> 16) < 24 && (ring >> 8 & 0xFF) < 24 && (ring & 0xFF) < 24)
            << "the ring's left: " << quarters << " " << std::hex << ring;
        EXPECT_EQ(at(1 * 4, 8 * 4), 0x00FF00u) << "outside the rectangle: " << quarters;
        EXPECT_EQ(at(1 * 4, 1 * 4), 0x00FF00u) << "the rectangle's corner: " << quarters;
        // Logical x = 13.25 lies right of the clip's edge at 9. It is white rather than green
        // because the clip also held back the fill, so the canvas still shows its first colour
        // there.
        EXPECT_EQ(at(13 * 4 + 1, 8 * 4), kWhite) << "the ring beyond the clip: " << quarters;
        // Painting green again removes the first ring, so the probes below see just the second
        // ellipse.
        FillRect(c.dc, &all, green);
        SelectObject(c.dc, GetStockObject(NULL_PEN));
        SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
        ASSERT_TRUE(Ellipse(c.dc, 4, 4, 12, 12));
        EXPECT_EQ(at(8 * 4, 8 * 4), kBlack) << "a null pen, the brush: " << quarters;
        // The first pixel of the rectangle's corner at (4, 4) must stay green: the brush fills the
        // ellipse, not its bounding box.
        EXPECT_EQ(at(4 * 4 + 1, 4 * 4 + 1), 0x00FF00u) << "its corner: " << quarters;
        SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(green);
    }
    EXPECT_FALSE(Ellipse(nullptr, 0, 0, 4, 4));
}

// Fixture that registers four DIBs as resources 901 to 904 once for the suite: 1, 4 and 24 bits,
// and one with its pixels cut short. The byte vectors are static because the resource table points
// into them; changing or resizing one after registration would leave the table with a stale
// pointer or size.
class Bitmaps : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // A 3 x 2 picture: black diagonal on white (palette white, black:
        // index 1 is black, so the bits must follow the colours).
        mono = Dib(3, 2, 1, {0xFFFFFF, 0x000000}, [](int x, int y) { return x == y ? 1u : 0u; });
        // The index is (x + y) % 4, so the top row reads black, red, green and the bottom row red,
        // green, blue. All four palette entries are used, and swapped rows would show.
        four = Dib(3, 2, 4, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF},
                   [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 4); });
        // The left column differs between the rows, to catch a picture loaded upside down, and the
        // bytes within each colour differ, to catch swapped channels.
        colour = Dib(2, 2, 24, {}, [](int x, int y) {
            return x == 0 ? (y == 0 ? 0x112233u : 0x445566u) : 0xABCDEFu;
        });
        broken = Dib(2, 2, 24, {}, [](int, int) { return 0u; });
        // The whole DIB is 40 bytes of header plus two rows of 8, 56 in all. Cutting 4 leaves the
        // last stored row, which is the top one, half present.
        broken.resize(broken.size() - 4); // pixel data cut short
        static const platform::ResourceItem items[] = {
            {2, 901, 1033, mono.data(), static_cast<DWORD>(mono.size())},
            {2, 902, 1033, four.data(), static_cast<DWORD>(four.size())},
            {2, 903, 1033, colour.data(), static_cast<DWORD>(colour.size())},
            {2, 904, 1033, broken.data(), static_cast<DWORD>(broken.size())},
        };
        // The count must match the entries in the table above; a new picture needs both changed.
        platform::RegisterResources(nullptr, items, 4);
    }
    static HBITMAP Load(unsigned id) {
        return LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
    }
    static inline std::vector<BYTE> mono, four, colour, broken;
};

TEST_F(Bitmaps, LoadsOneFourAndTwentyFourBitResources) {
    HBITMAP m = Load(901), f = Load(902), c = Load(903);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(c, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(m, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(info.bmBitsPixel, 1);
    GetObjectW(c, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 24);
    // With no buffer the call reports the size it would need instead of filling anything in.
    EXPECT_EQ(GetObjectW(c, 0, nullptr), static_cast<int>(sizeof info));

    Canvas canvas(4, 2);
    HDC memory = CreateCompatibleDC(canvas.dc);
    // The memory DC makes the bitmap a source for BitBlt. Selecting the next bitmap further down
    // displaces this one, and deleting the DC releases the last, so all are free when they are
    // deleted.
    SelectObject(memory, f);
    BitBlt(canvas.dc, 0, 0, 3, 2, memory, 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.At(0, 0), 0x000000u);
    EXPECT_EQ(canvas.At(1, 0), 0xFF0000u);
    EXPECT_EQ(canvas.At(2, 0), 0x00FF00u);
    // Pixel (2, 1) has index (2 + 1) % 4 = 3, the blue entry of the palette.
    EXPECT_EQ(canvas.At(2, 1), 0x0000FFu);
    SelectObject(memory, c);
    BitBlt(canvas.dc, 0, 0, 2, 2, memory, 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.At(0, 0), 0x112233u);
    EXPECT_EQ(canvas.At(0, 1), 0x445566u);
    EXPECT_EQ(canvas.At(1, 1), 0xABCDEFu);
    DeleteDC(memory);
    DeleteObject(m);
    DeleteObject(f);
    DeleteObject(c);
}

TEST_F(Bitmaps, BrokenOrMissingResourceGivesNone) {
    // 904 is registered but lacks pixel data, while 905 is not in the fixture's table. Both must
    // give the same null result.
    EXPECT_EQ(Load(904), nullptr);
    EXPECT_EQ(Load(905), nullptr);
}

TEST(BrokenBitmaps, EveryKindOfDamageGivesNoneAndNothingIsReadOutside) {
    // An intact DIB of 60 bytes: 40 of header, two palette entries of 4, and three rows of 4.
    // Several cases below depend on these sizes.
    auto good = [] {
        return Dib(4, 3, 4, {0, 0xFFFFFF},
                   [](int x, int) { return static_cast<std::uint32_t>(x & 1); });
    };
    // Overwrites four bytes in place, lowest byte first as in the header. It does not grow the
    // vector, so at + 3 must lie inside it.
    auto set32 = [](std::vector<BYTE>& d, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    // Each case damages a new copy in one way. The offsets are those of the header: 0 its size, 4
    // width, 8 height, 14 bits per pixel, 16 compression, 32 palette count. For example, 17
    // colours exceed the 16 that 4 bits can index, 16 colours would need 40 + 64 bytes where there
    // are 60, and a height of 4 needs 16 bytes of pixels where there are 12.
    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> damage;
    } cases[] = {
        {"empty", [](std::vector<BYTE>& d) { d.clear(); }},
        {"header cut", [](std::vector<BYTE>& d) { d.resize(20); }},
        {"header size unknown", [&](std::vector<BYTE>& d) { set32(d, 0, 64); }},
        {"header larger than the data", [&](std::vector<BYTE>& d) { set32(d, 0, 4000); }},
        {"2 bits per pixel", [](std::vector<BYTE>& d) { d[14] = 2; }},
        {"32 bits per pixel", [](std::vector<BYTE>& d) { d[14] = 32; }},
        {"compressed", [&](std::vector<BYTE>& d) { set32(d, 16, 2); }},
        {"zero width", [&](std::vector<BYTE>& d) { set32(d, 4, 0); }},
        {"negative width", [&](std::vector<BYTE>& d) { set32(d, 4, 0xFFFFFFF0u); }},
        {"zero height", [&](std::vector<BYTE>& d) { set32(d, 8, 0); }},
        {"huge", [&](std::vector<BYTE>& d) { set32(d, 4, 1u << 30); }},
        {"palette too large", [&](std::vector<BYTE>& d) { set32(d, 32, 17); }},
        {"palette beyond the data", [&](std::vector<BYTE>& d) { set32(d, 32, 16); }},
        {"pixels cut", [](std::vector<BYTE>& d) { d.pop_back(); }},
        {"taller than the pixels", [&](std::vector<BYTE>& d) { set32(d, 8, 4); }},
    };
    // The platform keeps the tables it is given: they live as long as the program.
    static std::vector<BYTE> kept = good();
    // A deque, because push_back leaves existing elements where they are and the platform holds
    // pointers to them. A vector could move them as it grows.
    static std::deque<platform::ResourceItem> items;
    static std::vector<std::unique_ptr<BYTE[]>> exact;
    // The undamaged DIB is loaded first as a control: it shows that the failures below come from
    // the damage and not from the way the resources are registered.
    items.push_back({2, 950, 1033, kept.data(), static_cast<DWORD>(kept.size())});
    platform::RegisterResources(nullptr, &items.back(), 1);
    HBITMAP fine = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(950));
    EXPECT_NE(fine, nullptr); // the undamaged one loads
    DeleteObject(fine);
    WORD id = 951;
    // Each case gets its own id, 951 to 965, so a lookup cannot find the resource of an earlier
    // case.
    for (const Case& k : cases) {
        std::vector<BYTE> d = good();
        k.damage(d);
        // A block of exactly the damaged size, so that reading past it is
        // caught by the address sanitizer.
        exact.emplace_back(new BYTE[d.size()]);
        std::copy(d.begin(), d.end(), exact.back().get());
        items.push_back({2, id, 1033, exact.back().get(), static_cast<DWORD>(d.size())});
        platform::RegisterResources(nullptr, &items.back(), 1);
        EXPECT_EQ(LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id)), nullptr) << k.what;
        ++id;
    }
}

TEST(BrokenBitmaps, RandomDamageToHeaderAndPaletteNeverReadsOutside) {
    // Bytes of the header and colour table changed at random, and the data
    // cut at random lengths; each copy is a block of exactly its size, so
    // the address sanitizer sees any read past it. Whatever loads must have
    // a sane size.
    static std::deque<platform::ResourceItem> items;
    static std::vector<std::unique_ptr<BYTE[]>> blocks;
    // The header and the two palette entries take 48 bytes and the three rows 12 more, 60 in all.
    // The 48 is the range of the random damage below, so a change of palette here needs a change
    // there.
    const std::vector<BYTE> good =
        Dib(5, 3, 1, {0, 0xFFFFFF}, [](int x, int y) { return (x + y) & 1u; });
    // A fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::uint32_t seed = 12345;
    // A linear congruential generator; the unsigned product wraps as intended. The upper 16 bits
    // are returned because the low bits of such a generator repeat after short periods.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    WORD id = 2000;
    int loaded = 0;
    for (int round = 0; round < 400; ++round, ++id) {
        std::vector<BYTE> d = good;
        // One to four bytes are changed, and the same one may be hit twice. This must come before
        // the cut, since an index up to 47 needs the full data.
        for (int k = 0, n = 1 + static_cast<int>(next() % 4); k < n; ++k)
            d[next() % 48] = static_cast<BYTE>(next());
        // About one round in three is cut to a length from 0 to 60; the + 1 lets the full length
        // occur too.
        if (next() % 3 == 0)
            d.resize(next() % (d.size() + 1));
        blocks.emplace_back(new BYTE[d.size()]);
        std::copy(d.begin(), d.end(), blocks.back().get());
        items.push_back({2, id, 1033, blocks.back().get(), static_cast<DWORD>(d.size())});
        platform::RegisterResources(nullptr, &items.back(), 1);
        HBITMAP b = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
        // Refusing damaged data is a correct result; the checks below apply just to what was
        // accepted.
        if (!b)
            continue;
        ++loaded;
        BITMAP info{};
        ASSERT_EQ(GetObjectW(b, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_GT(info.bmWidth, 0);
        EXPECT_GT(info.bmHeight, 0);
        // A loose upper bound: at 1 bit per pixel one byte of data holds 8 pixels, and the formula
        // counts each as a whole byte. The undamaged picture gives 5 x 3 x 1 = 15 against 60 x 8 =
        // 480. A size taken from a damaged header without enough data behind it would exceed the
        // bound.
        EXPECT_LE(static_cast<long>(info.bmWidth) * info.bmHeight * ((info.bmBitsPixel + 7) / 8),
                  static_cast<long>(d.size()) * 8);
        DeleteObject(b);
    }
    // Without this the test would also pass if the loader refused everything, and the size checks
    // would never run.
    EXPECT_GT(loaded, 0); // some damage is harmless (the resolution fields, say)
}

TEST_F(Bitmaps, MonochromeSourceTakesTextColourForBlackAndBackgroundForWhite) {
    HBITMAP m = Load(901);
    Canvas canvas(3, 2);
    HDC memory = CreateCompatibleDC(canvas.dc);
    HGDIOBJ old = SelectObject(memory, m);
    EXPECT_NE(old, nullptr); // the 1 x 1 bitmap a memory DC starts with
    // Default colours copy it unchanged.
    BitBlt(canvas.dc, 0, 0, 3, 2, memory, 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.Rows(0, 2), "#..\n.#.\n");
    // The colours are set on the destination DC, not on the memory DC that holds the bitmap: the
    // destination decides how the two bit values are shown.
    SetTextColor(canvas.dc, RGB(255, 0, 0));
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    BitBlt(canvas.dc, 0, 0, 3, 2, memory, 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.At(0, 0), 0xFF0000u); // black bit: text colour
    EXPECT_EQ(canvas.At(1, 0), 0x0000FFu); // white bit: background colour
    EXPECT_EQ(canvas.At(1, 1), 0xFF0000u);
    // Putting the first bitmap back releases the loaded one, so that it can be deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(m);
}

TEST_F(Bitmaps, CopiesAreClippedAndOffset) {
    HBITMAP c = Load(903);
    Canvas canvas(3, 3, 1, 1);
    HDC memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, c);
    // Source from (1, 0): one column; the destination's origin adds (1, 1).
    BitBlt(canvas.dc, 0, 0, 5, 5, memory, 1, 0, SRCCOPY);
    EXPECT_EQ(canvas.At(1, 1), 0xABCDEFu);
    EXPECT_EQ(canvas.At(1, 2), 0xABCDEFu);
    EXPECT_EQ(canvas.At(2, 1), kWhite);
    EXPECT_EQ(canvas.At(0, 0), kWhite);
    DeleteDC(memory);
    DeleteObject(c);
}

TEST(BitBltWithin, OverlappingCopiesInOneSurfaceMoveTheWholePicture) {
    // A vertical ramp of colours, copied one row down and one column right
    // within itself, then one row up: nothing is smeared.
    Canvas c(6, 6);
    // Pixels are written directly, so that each has a value of its own: (x, y) holds y * 6 + x +
    // 1. A wrongly copied pixel can then be traced to its source.
    std::uint32_t* p = platform::SurfacePixels(c.surface);
    for (int i = 0; i < 36; ++i)
        p[i] = static_cast<std::uint32_t>(i + 1);
    // Source and destination overlap. A plain copy from the top down would read rows it had
    // already overwritten and repeat the first one; the upward copy below is the opposite case,
    // where starting at the bottom would do that.
    BitBlt(c.dc, 1, 1, 5, 5, c.dc, 0, 0, SRCCOPY);
    for (int y = 1; y < 6; ++y)
        for (int x = 1; x < 6; ++x)
            EXPECT_EQ(c.At(x, y), static_cast<std::uint32_t>((y - 1) * 6 + (x - 1) + 1))
                << x << "," << y;
    // Column 0 is left of the destination, so it keeps its first value, 3 * 6 + 0 + 1 = 19.
    EXPECT_EQ(c.At(0, 3), 19u); // outside the destination: untouched
    BitBlt(c.dc, 0, 0, 6, 5, c.dc, 0, 1, SRCCOPY);
    EXPECT_EQ(c.At(1, 0), 1u);
    // The value has moved twice: it began at (4, 3) as 3 * 6 + 4 + 1 = 23, went to (5, 4) with the
    // first copy and up to (5, 3) with the second.
    EXPECT_EQ(c.At(5, 3), 23u);
}

TEST(BitBltWithin, ColourIntoMonochromeKeepsTheSourceBackgroundAsWhite) {
    Canvas c(3, 1);
    std::uint32_t* p = platform::SurfacePixels(c.surface);
    p[0] = 0x0000FF; // the source DC's background colour below
    p[1] = 0x123456;
    p[2] = 0xFFFFFF;
    // Set on the source DC, because its background colour decides which pixels become white in the
    // monochrome copy.
    SetBkColor(c.dc, RGB(0, 0, 255));
    HDC memory = CreateCompatibleDC(c.dc);
    HBITMAP mono = CreateCompatibleBitmap(memory, 3, 1);
    HGDIOBJ old = SelectObject(memory, mono);
    // Pixels are compared with the background colour, not judged by brightness: blue matches and
    // becomes white, while the other two become black, even the one that was white. Hence the
    // expected row \".##\".
    BitBlt(memory, 0, 0, 3, 1, c.dc, 0, 0, SRCCOPY);
    // Back into a fresh canvas with black text on white: 1 bits are white.
    Canvas d(3, 1);
    BitBlt(d.dc, 0, 0, 3, 1, memory, 0, 0, SRCCOPY);
    EXPECT_EQ(d.Rows(0, 1), ".##\n");
    SelectObject(memory, old);
    DeleteObject(mono);
    DeleteDC(memory);
}

TEST_F(Bitmaps, CompatibleBitmapsFollowTheirDC) {
    Canvas canvas(2, 2);
    // Made from the canvas DC, so it takes that DC's 24 bits. The monochrome one has to be created
    // before this bitmap is selected into the memory DC, or it would follow this one instead.
    HBITMAP colour = CreateCompatibleBitmap(canvas.dc, 5, 4);
    HDC memory = CreateCompatibleDC(canvas.dc);
    HBITMAP mono =
        CreateCompatibleBitmap(memory, 5, 4); // a new memory DC holds a monochrome bitmap
    BITMAP info{};
    GetObjectW(colour, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 24);
    EXPECT_EQ(info.bmWidth, 5);
    GetObjectW(mono, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 1);
    // Drawn into through a memory DC and copied out.
    SelectObject(memory, colour);
    RECT all{0, 0, 5, 4};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(memory, &all, green);
    // Just the top left 2 x 2 of the 5 x 4 bitmap is copied, enough to cover the canvas.
    BitBlt(canvas.dc, 0, 0, 2, 2, memory, 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.At(1, 1), 0x00FF00u);
    // A bitmap is in one DC at a time.
    HDC other = CreateCompatibleDC(nullptr);
    // The bitmap is still selected into the first memory DC, so the second must refuse it with
    // null.
    EXPECT_EQ(SelectObject(other, colour), nullptr);
    DeleteDC(other);
    // Deleting the DC releases the colour bitmap, so this comes before the bitmap itself is
    // deleted.
    DeleteDC(memory);
    DeleteObject(green);
    DeleteObject(colour);
    DeleteObject(mono);
}

} // namespace
