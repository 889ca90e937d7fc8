// Text on the built-in test face: metrics, measuring and drawing, pixel by
// pixel.
#include "platform/gdi/gdi.h"
#include "tests/gdi/canvas.h"

#include <gtest/gtest.h>

namespace {

using gdi_test::Canvas;
using gdi_test::kBlack;
using gdi_test::kWhite;
using gdi_test::TestFont;

constexpr UINT kCellFormat = 0x825; // centre, vcentre, single line, no prefix

struct WithFont {
    HDC dc;
    HFONT font;
    HGDIOBJ old;
    WithFont(HDC d, int height, int weight = FW_NORMAL) : dc(d), font(TestFont(height, weight)) {
        old = SelectObject(dc, font);
    }
    ~WithFont() {
        SelectObject(dc, old);
        DeleteObject(font);
    }
};

TEST(TestFace, MetricsFollowTheRequestedHeight) {
    struct Case {
        int lfHeight, weight, height, ascent, descent, ave, max, tmWeight;
    } cases[] = {
        {12, FW_NORMAL, 12, 9, 3, 6, 12, 400},     {0, FW_NORMAL, 12, 9, 3, 6, 12, 400},
        {-12, FW_NORMAL, 14, 10, 4, 7, 14, 400},   {13, FW_BOLD, 13, 9, 4, 6, 13, 700},
        {20, FW_DONTCARE, 20, 15, 5, 10, 20, 400}, {16, 800, 16, 12, 4, 8, 16, 700},
    };
    Canvas c(1, 1);
    for (const Case& k : cases) {
        WithFont f(c.dc, k.lfHeight, k.weight);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
        EXPECT_EQ(tm.tmHeight, k.height) << k.lfHeight;
        EXPECT_EQ(tm.tmAscent, k.ascent) << k.lfHeight;
        EXPECT_EQ(tm.tmDescent, k.descent) << k.lfHeight;
        EXPECT_EQ(tm.tmAveCharWidth, k.ave) << k.lfHeight;
        EXPECT_EQ(tm.tmMaxCharWidth, k.max) << k.lfHeight;
        EXPECT_EQ(tm.tmWeight, k.tmWeight) << k.lfHeight;
        EXPECT_EQ(tm.tmCharSet, HEBREW_CHARSET);
    }
}

TEST(TestFace, AdvancesOfEachKindOfCharacter) {
    struct Case {
        char16_t unit;
        int width;
    } cases[] = {
        {u'a', 6},      {u'M', 12},     {u'W', 12},     {u' ', 4},      {u'.', 6},
        {u'\x05D0', 6}, {u'\x05EA', 6}, {u'\x05B8', 0}, {u'\x05B0', 0}, {u'\x05BC', 0},
        {u'\x05C7', 0}, {u'\x0591', 0}, {u'\x05BE', 6}, {u'\x05C3', 6}, {u'\x0301', 0},
        {u'\t', 0},     {u'\n', 0},     {u'\x1F', 0},
    };
    Canvas c(1, 1);
    for (int weight : {FW_NORMAL, FW_BOLD}) {
        WithFont f(c.dc, 12, weight);
        for (const Case& k : cases) {
            SIZE size{};
            ASSERT_TRUE(GetTextExtentPoint32W(c.dc, &k.unit, 1, &size));
            EXPECT_EQ(size.cx, k.width) << std::hex << static_cast<int>(k.unit);
            EXPECT_EQ(size.cy, 12);
        }
    }
}

// The advance split by the ink: a letter's ink one pixel inside its cell,
// a space without ink, a point's 2 x 2 ink left of its pen.
TEST(TestFace, AdvancesSplitByTheirInk) {
    Canvas c(1, 1);
    WithFont f(c.dc, 12);
    ABC letters[3] = {};
    ASSERT_TRUE(GetCharABCWidthsW(c.dc, u'a', u'c', letters));
    for (const ABC& abc : letters) {
        EXPECT_EQ(abc.abcA, 1);
        EXPECT_EQ(abc.abcB, 4u);
        EXPECT_EQ(abc.abcC, 1);
    }
    ABC space{};
    ASSERT_TRUE(GetCharABCWidthsW(c.dc, u' ', u' ', &space));
    EXPECT_EQ(space.abcA, 4);
    EXPECT_EQ(space.abcB, 0u);
    EXPECT_EQ(space.abcC, 0);
    ABC point{};
    ASSERT_TRUE(GetCharABCWidthsW(c.dc, 0x05B8, 0x05B8, &point));
    EXPECT_EQ(point.abcA, -1);
    EXPECT_EQ(point.abcB, 2u);
    EXPECT_EQ(point.abcC, -1);
    EXPECT_FALSE(GetCharABCWidthsW(c.dc, u'c', u'a', letters));
}

TEST(TestFace, ExtentFitAndPartialExtents) {
    Canvas c(1, 1);
    WithFont f(c.dc, 12);
    const char16_t text[] = u"\x05B8"
                            u"ab\x05B8"
                            u"M c"; // mark, a, b, mark, M, space, c
    int fit = -1, extents[7] = {};
    SIZE size{};
    ASSERT_TRUE(GetTextExtentExPointW(c.dc, text, 7, 12, &fit, extents, &size));
    EXPECT_EQ(size.cx, 0 + 6 + 6 + 0 + 12 + 4 + 6);
    EXPECT_EQ(fit, 4); // the mark after "ab" still fits in 12
    int expected[7] = {0, 6, 12, 12, 24, 28, 34};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(extents[i], expected[i]) << i;
    ASSERT_TRUE(GetTextExtentExPointW(c.dc, text, 7, 0, &fit, nullptr, nullptr));
    EXPECT_EQ(fit, 1); // room 0: only the leading mark
    ASSERT_TRUE(GetTextExtentExPointW(c.dc, text, 0, 10, &fit, nullptr, &size));
    EXPECT_EQ(fit, 0);
    EXPECT_EQ(size.cx, 0);
    EXPECT_FALSE(GetTextExtentExPointW(c.dc, text, -1, 10, &fit, nullptr, &size));
}

TEST(TestFace, GlyphInkIsABoxOnePixelInsideTheCell) {
    Canvas c(20, 12);
    WithFont f(c.dc, 12);
    RECT r{0, 0, 20, 12};
    DrawTextW(c.dc, u"aM", 2, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    std::string letterRow = ".####..##########...";
    std::string expected;
    for (int y = 0; y < 9; ++y)
        expected += letterRow + "\n";
    for (int y = 9; y < 12; ++y)
        expected += "....................\n";
    EXPECT_EQ(c.Rows(0, 12), expected);
}

TEST(TestFace, CentringWithEvenAndOddRemainders) {
    // The cell format of the reader. Remainders are halved rounding down, so
    // an odd one puts the extra pixel on the right and at the bottom.
    struct Case {
        int width, height, inkLeft, inkTop;
    } cases[] = {
        {10, 12, 3, 0}, // remainder 4 and 0
        {11, 13, 3, 0}, // 5 and 1
        {12, 14, 4, 1}, // 6 and 2
        {13, 15, 4, 1}, // 7 and 3
        {6, 12, 1, 0},  // exact fit
        {5, 11, 0, -1}, // -1 and -1: the cell sticks out on the left and top
    };
    for (const Case& k : cases) {
        Canvas c(20, 20);
        WithFont f(c.dc, 12);
        RECT r{2, 3, 2 + k.width, 3 + k.height};
        int result = DrawTextW(c.dc, u"a", 1, &r, kCellFormat);
        RECT ink = c.Ink();
        EXPECT_EQ(ink.left - r.left, k.inkLeft) << k.width;
        EXPECT_EQ(ink.top - r.top, std::max(k.inkTop, 0)) << k.height;
        // Returned: from the rectangle's top to the bottom of the text.
        EXPECT_EQ(result, (k.height - 12 >= 0 ? (k.height - 12) / 2 : -((13 - k.height) / 2)) + 12);
    }
}

TEST(TestFace, DrawTextIsClippedToItsRectangleUnlessNoClip) {
    Canvas c(40, 14);
    WithFont f(c.dc, 12);
    RECT r{2, 1, 12, 11}; // 10 x 10, text "MM" is 24 x 12
    DrawTextW(c.dc, u"MM", 2, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(c.Ink().left, 3);
    EXPECT_EQ(c.Ink().right, 12);
    EXPECT_EQ(c.Ink().top, 1);
    EXPECT_EQ(c.Ink().bottom, 10); // the ascent is 9 rows, inside the 10
    Canvas d(40, 14);
    WithFont g(d.dc, 12);
    DrawTextW(d.dc, u"MM", 2, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    EXPECT_EQ(d.Ink().right, 2 + 23);

    // Centred and clipped: a too-wide text loses both ends.
    Canvas e(40, 14);
    WithFont h(e.dc, 12);
    RECT narrow{10, 0, 16, 12};
    DrawTextW(e.dc, u"MM", 2, &narrow, kCellFormat);
    EXPECT_EQ(e.Ink().left, 10);
    EXPECT_EQ(e.Ink().right, 16);
}

TEST(TestFace, OpaqueFillsTheTextCellTransparentDoesNot) {
    for (int mode : {OPAQUE, TRANSPARENT}) {
        Canvas c(12, 16);
        WithFont f(c.dc, 12);
        SetBkMode(c.dc, mode);
        SetBkColor(c.dc, RGB(255, 255, 0));
        SetTextColor(c.dc, RGB(0, 0, 255));
        RECT r{0, 0, 12, 16};
        DrawTextW(c.dc, u"a", 1, &r, kCellFormat); // cell x 3..8, y 2..13
        EXPECT_EQ(c.At(4, 2), 0x0000FFu);          // ink
        std::uint32_t behind = mode == OPAQUE ? 0xFFFF00u : kWhite;
        EXPECT_EQ(c.At(3, 2), behind);  // the cell's left column, no ink
        EXPECT_EQ(c.At(8, 13), behind); // the cell's bottom-right pixel
        EXPECT_EQ(c.At(2, 2), kWhite);  // outside the cell
        EXPECT_EQ(c.At(4, 1), kWhite);
        EXPECT_EQ(c.At(9, 13), kWhite);
        EXPECT_EQ(c.At(4, 14), kWhite);
    }
}

TEST(TestFace, LoneMarkIsCentredByItsInkAndKeepsItsPlaceInLongerText) {
    Canvas c(30, 12);
    WithFont f(c.dc, 12);
    SetBkMode(c.dc, TRANSPARENT);
    RECT cell{4, 0, 10, 12};
    const char16_t qamats = u'\x05B8';
    DrawTextW(c.dc, &qamats, 1, &cell, kCellFormat);
    EXPECT_EQ(c.Ink().left, 6); // 2 of the cell's 6 columns on each side
    EXPECT_EQ(c.Ink().right, 8);
    EXPECT_EQ(c.Ink().top, 9); // just below the baseline
    EXPECT_EQ(c.Ink().bottom, 11);
    // An odd cell: the extra column on the right.
    Canvas d(30, 12);
    WithFont g(d.dc, 12);
    RECT odd{4, 0, 11, 12};
    DrawTextW(d.dc, &qamats, 1, &odd, kCellFormat);
    EXPECT_EQ(d.Ink().left, 6);
    // In a longer string the mark stays on its pen: after "a", at x 6 - 1.
    Canvas e(30, 12);
    WithFont h(e.dc, 12);
    RECT line{0, 0, 30, 12};
    DrawTextW(e.dc, u"a\x05B8", 2, &line, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(e.Rows(9, 11, 0, 8), ".....##.\n.....##.\n");
}

TEST(TestFace, RightAlignmentCalcRectAndLines) {
    Canvas c(30, 30);
    WithFont f(c.dc, 12);
    RECT r{0, 0, 30, 12};
    DrawTextW(c.dc, u"ab", 2, &r, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(c.Ink().left, 19);
    EXPECT_EQ(c.Ink().right, 29);

    RECT calc{5, 5, 6, 6};
    EXPECT_EQ(DrawTextW(c.dc, u"aMa", -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX), 12);
    EXPECT_EQ(calc.right, 5 + 24);
    EXPECT_EQ(calc.bottom, 5 + 12);
    RECT two{0, 0, 100, 100};
    EXPECT_EQ(DrawTextW(c.dc, u"ab\r\nMMM", -1, &two, DT_CALCRECT | DT_NOPREFIX), 24);
    EXPECT_EQ(two.right, 36);
    // Word breaks: "aa aa" in 16 px makes two lines.
    RECT wrap{0, 0, 16, 100};
    EXPECT_EQ(DrawTextW(c.dc, u"aa aa", -1, &wrap, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX), 24);
    EXPECT_EQ(wrap.right, 12);
}

TEST(TestFace, PrefixUnderlinesTheNextUnitUnlessNoPrefix) {
    Canvas c(30, 12);
    WithFont f(c.dc, 12);
    RECT r{0, 0, 30, 12};
    RECT calc = r;
    DrawTextW(c.dc, u"&ab&&", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.right, 18); // "ab&"
    DrawTextW(c.dc, u"&ab", -1, &r, DT_LEFT | DT_SINGLELINE);
    EXPECT_EQ(c.Rows(10, 11, 0, 12), "######......\n"); // under 'a' only
    calc = r;
    DrawTextW(c.dc, u"&ab", -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(calc.right, 18);
}

TEST(TestFace, ExtTextOutOpaqueAndClipped) {
    Canvas c(20, 14);
    WithFont f(c.dc, 12);
    SetBkMode(c.dc, TRANSPARENT);
    SetBkColor(c.dc, RGB(0, 255, 0));
    RECT r{2, 1, 9, 13};
    ASSERT_TRUE(ExtTextOutW(c.dc, 4, 1, ETO_OPAQUE | ETO_CLIPPED, &r, u"MM", 2, nullptr));
    EXPECT_EQ(c.At(2, 1), 0x00FF00u); // the rectangle is filled
    EXPECT_EQ(c.At(8, 12), 0x00FF00u);
    EXPECT_EQ(c.At(5, 1), kBlack); // ink from x 5
    EXPECT_EQ(c.At(8, 1), kBlack);
    EXPECT_EQ(c.At(9, 1), kWhite); // clipped at the right edge
    EXPECT_EQ(c.At(1, 1), kWhite);
    // Without a clip the text runs on; with dx the advances are given.
    Canvas d(30, 14);
    WithFont g(d.dc, 12);
    const int dx[2] = {8, 8};
    ExtTextOutW(d.dc, 0, 0, 0, nullptr, u"aa", 2, dx);
    EXPECT_EQ(d.Rows(0, 1, 0, 16), ".####....####...\n");
}

TEST(TestFace, CanStandInForTheSystemFontAndEmptyNames) {
    Canvas c(1, 1);
    TEXTMETRICW real{}, test{};
    GetTextMetricsW(c.dc, &real); // a new DC holds the system font
    platform::UseTestFaceByDefault(true);
    GetTextMetricsW(c.dc, &test);
    EXPECT_EQ(test.tmHeight, 12);
    SIZE size{};
    GetTextExtentPoint32W(c.dc, u"M", 1, &size);
    EXPECT_EQ(size.cx, 12);
    LOGFONTW lf{};
    lf.lfHeight = 20;
    HFONT unnamed = CreateFontIndirectW(&lf);
    SelectObject(c.dc, unnamed);
    GetTextExtentPoint32W(c.dc, u"M", 1, &size);
    EXPECT_EQ(size.cx, 20);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(unnamed);
    platform::UseTestFaceByDefault(false);
    TEXTMETRICW again{};
    GetTextMetricsW(c.dc, &again);
    EXPECT_EQ(again.tmHeight, real.tmHeight);
    EXPECT_EQ(again.tmAscent, real.tmAscent);
}

TEST(TestFace, TextColourAndFontSelectionFollowTheDC) {
    Canvas c(12, 12);
    WithFont f(c.dc, 12);
    SetTextColor(c.dc, RGB(255, 0, 0));
    RECT r{0, 0, 12, 12};
    DrawTextW(c.dc, u"a", 1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(c.At(1, 0), 0xFF0000u);
    HFONT big = TestFont(20);
    HGDIOBJ old = SelectObject(c.dc, big);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc, &tm);
    EXPECT_EQ(tm.tmHeight, 20);
    EXPECT_EQ(SelectObject(c.dc, old), static_cast<HGDIOBJ>(big));
    DeleteObject(big);
    LOGFONTW lf{};
    ASSERT_EQ(GetObjectW(f.font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfHeight, 12);
    EXPECT_EQ(std::u16string(lf.lfFaceName), std::u16string(LUMAVEL_TEST_FACE));
}

} // namespace
