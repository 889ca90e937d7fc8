// Steady drawing and measuring allocate nothing: once every glyph of a run
// is in the cache, drawing it again makes no allocation. A program of its
// own, because it replaces operator new to count.
#include "platform/gdi/gdi.h"

#include "tests/gdi/canvas.h"
#include "tests/support/count_new.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

using count_new::allocations;

namespace {

// Glyph by glyph into cells, as the reader does: each letter into a cell to
// the left of the one before, its points over the same cell (where the face
// shapes them with it), final kaf's point before the letter.
void PaintOnce(HDC dc, const std::u16string& run) {
    SetBkMode(dc, TRANSPARENT);
    RECT r{0, 0, 240, 20};
    RECT cell{240, 0, 240, 20};
    for (char16_t unit : run) {
        SIZE size{};
        GetTextExtentExPointW(dc, &unit, 1, 0, nullptr, nullptr, &size);
        if (size.cx > 0)
            cell = RECT{cell.left - size.cx, 0, cell.left, 20};
        DrawTextW(dc, &unit, 1, &cell, 0x825);
    }
    const char16_t kafWithSheva[] = {u'\x05B0', u'\x05DA'};
    SIZE kaf{};
    GetTextExtentExPointW(dc, &kafWithSheva[1], 1, 0, nullptr, nullptr, &kaf);
    cell = RECT{cell.left - kaf.cx, 0, cell.left, 20};
    for (char16_t unit : kafWithSheva)
        DrawTextW(dc, &unit, 1, &cell, 0x825);
    int fit = 0;
    GetTextExtentExPointW(dc, run.data(), static_cast<int>(run.size()), 200, &fit, nullptr,
                          nullptr);
    DrawTextW(dc, run.data(), static_cast<int>(run.size()), &r, DT_LEFT | DT_SINGLELINE);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, run.data(), static_cast<UINT>(run.size()),
                nullptr);
    RECT all{0, 0, 240, 320};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Rectangle(dc, 10, 10, 100, 11);
}

// At every scale: the faces drawn at the scaled size keep caches of their
// own, filled once too.
TEST(SteadyDrawing, AllocatesNothingOnceGlyphsAreCached) {
    const std::u16string run =
        u"\x05D1\x05B0\x05BC\x05E8\x05B5\x05D0\x05E9\x05B4\x05C1\x05D9\x05EA \x05D1\x05B8"
        u"\x05E8\x05B8\x05D0 \x05D0\x05B1\x05DC\x05B9\x05D4\x05B4\x05D9\x05DD &x";
    for (int quarters : {4, 8, 6}) {
        platform::Surface* surface = platform::CreateSurface(240, 320, quarters);
        HDC dc = platform::CreateSurfaceDC(surface, 0, 0, nullptr);
        for (const char16_t* face : {u"David CLM", u"DejaVu Sans", LUMAVEL_TEST_FACE}) {
            HFONT font = gdi_test::FontOf(face, 18);
            HGDIOBJ old = SelectObject(dc, font);
            long first = allocations;
            PaintOnce(dc, run);            // fills the cache
            EXPECT_GT(allocations, first); // the counter sees the cache being filled
            long before = allocations;
            for (int i = 0; i < 5; ++i)
                PaintOnce(dc, run);
            EXPECT_EQ(allocations, before) << std::string(face, face + 4) << " at " << quarters;
            SelectObject(dc, old);
            DeleteObject(font);
        }
        DeleteDC(dc);
        platform::DestroySurface(surface);
    }
}

} // namespace
