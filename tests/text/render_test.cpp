// Drawing a laid-out view: where painting starts, whole lines, rules,
// hanging words, glyph-by-glyph runs with their points, the highlight and
// the heading banner, checked on the pixels of a memory surface.
#include "tests/text/view_fixture.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

constexpr std::uint32_t YellowPixel = 0xFFFF00;
constexpr std::uint32_t BluePixel = 0x0000FF;
constexpr std::uint32_t RedPixel = 0xFF0000;

std::string Stored(std::string reading) {
    std::reverse(reading.begin(), reading.end());
    return reading;
}

const BYTE* Codes(const char* s) {
    return reinterpret_cast<const BYTE*>(s);
}

using RenderTest = ViewTest;

TEST_F(RenderTest, MissingPartsAreRefused) {
    EXPECT_EQ(PaintTextView(nullptr, 1), -1);
    EXPECT_EQ(PaintTextView(view, 1), -1);
    EXPECT_EQ(PaintHighlight(view), -1);
    DrawHeadingBanner(nullptr);
    DrawHeadingBanner(view);
}

TEST_F(RenderTest, TopRowOnABlankRowStartsOneRowLower) {
    ASSERT_EQ(Layout({{0x81, 0, "aa"}, {0x01, 0, "bb"}, {0x01, 0, "cc"}}), LayoutDone);
    view->topRow = 1;
    EXPECT_EQ(PaintTextView(view, 1), 0);
    EXPECT_EQ(InkInBox(0, 0, 240, 12), 0);
    EXPECT_EQ(Pixel(2, 12), BlackPixel); // 'b' of the second paragraph
    EXPECT_EQ(Pixel(2, 24), BlackPixel);
    EXPECT_EQ(view->rowsDrawn, 2);

    view->topRow = 2;
    EXPECT_EQ(PaintTextView(view, 1), 0);
    EXPECT_EQ(Pixel(2, 0), BlackPixel);
    EXPECT_EQ(InkInBox(0, 24, 240, 40), 0);
}

TEST_F(RenderTest, OnlyWholeLinesAreDrawn) {
    Reopen(240, 30);
    ASSERT_EQ(Layout({{0x01, 0, "aa"}, {0x01, 0, "bb"}, {0x01, 0, "cc"}}), LayoutDone);
    EXPECT_EQ(PaintTextView(view, 1), 0);
    EXPECT_EQ(view->rowsDrawn, 2);
    EXPECT_EQ(Pixel(2, 12), BlackPixel);
    EXPECT_EQ(InkInBox(0, 24, 240, 30), 0);

    // A blank row counts even where it does not fit.
    Reopen(240, 18);
    ASSERT_EQ(Layout({{0x81, 0, "aa"}, {0x01, 0, "bb"}}), LayoutDone);
    EXPECT_EQ(PaintTextView(view, 1), 0);
    EXPECT_EQ(view->rowsDrawn, 2);
}

TEST_F(RenderTest, TopRowPastTheEndIsClampedToMaxTopRow) {
    Reopen(240, 30);
    std::vector<Record> many(10, Record{0x01, 0, "aa"});
    ASSERT_EQ(Layout(many), LayoutDone);
    ASSERT_EQ(view->maxTopRow, 8);
    view->topRow = 10; // the end of the article: shown as it is
    EXPECT_EQ(PaintTextView(view, 1), 0);
    EXPECT_EQ(view->topRow, 10);
    EXPECT_EQ(view->rowsDrawn, 0);
    view->topRow = 11;
    EXPECT_EQ(PaintTextView(view, 1), 0);
    EXPECT_EQ(view->topRow, 8);
    EXPECT_EQ(view->rowsDrawn, 2);
}

TEST_F(RenderTest, RuleIsAOnePixelLineAcrossTheMiddleOfItsRow) {
    Reopen(240, 200, 14, 0, 40);
    ASSERT_EQ(Layout({{0x07, 100, ""}, {0x01, 0, "aa"}}), LayoutDone);
    ASSERT_EQ(Line(0).height, 14);
    EXPECT_EQ(PaintTextView(view, 1), 0);
    EXPECT_EQ(InkInRow(47, 0, 240), 100);
    EXPECT_EQ(Pixel(0, 47), BlackPixel);
    EXPECT_EQ(Pixel(99, 47), BlackPixel);
    EXPECT_EQ(InkInRow(46, 0, 240), 0);
    EXPECT_EQ(InkInRow(48, 0, 240), 0);
    EXPECT_EQ(view->rowsDrawn, 2);
}

TEST_F(RenderTest, HangingWordRightOfARightToLeftBodyLeftOfAnyOther) {
    // Reading "a bbb": the body "bbb" sits at 12..30 after a 12 px hang.
    ASSERT_EQ(Layout({{0x11, 1 << 6, Stored("a bbb")}}), LayoutDone);
    ASSERT_EQ(Line(0).x, 12);
    ASSERT_EQ(Line(0).width, 18);
    EXPECT_EQ(PaintTextView(view, 1), 0);
    EXPECT_EQ(InkInRow(4, 12, 30), 12);
    EXPECT_EQ(InkInRow(4, 36, 42), 4); // the word, right-aligned in the hanging area
    EXPECT_EQ(InkInRow(4, 0, 12), 0);
    EXPECT_EQ(InkInRow(4, 30, 36), 0);

    ASSERT_EQ(Layout({{0x01, 1 << 6, "a bbb"}}), LayoutDone);
    EXPECT_EQ(PaintTextView(view, 1), 0);
    EXPECT_EQ(InkInRow(4, 0, 6), 4); // left-aligned in the hanging area
    EXPECT_EQ(InkInRow(4, 6, 12), 0);
    EXPECT_EQ(InkInRow(4, 12, 30), 12);
    EXPECT_EQ(InkInRow(4, 30, 60), 0);
}

TEST_F(RenderTest, PointsLandInTheirLettersCell) {
    SelectStyleFont(view, 1);
    const RECT box = {0, 0, 60, 12};
    // Stored order: the point before (left of) its letter.
    DrawRunPointed(view,
                   Codes("\x15"
                         "a"),
                   2, &box);
    EXPECT_EQ(InkInRow(4, 54, 60), 4); // the letter's cell is the rightmost
    EXPECT_EQ(InkInRow(9, 0, 60), 2);
    EXPECT_EQ(Pixel(56, 9), BlackPixel);
    EXPECT_EQ(Pixel(57, 10), BlackPixel);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
}

// Outside any view a run is drawn as a view in the font draws it, at the
// right of its box: the same pixels as the view's glyph-by-glyph drawing in
// the box its width takes there; in the 8-bit coding, in one piece.
TEST_F(RenderTest, ARunDrawnAloneIsDrawnAsAViewDrawsIt) {
    SelectStyleFont(view, 1);
    const RECT box = {0, 0, 60, 12};
    const BYTE* run = Codes("\x1f"
                            "a\x15"
                            "bc");
    DrawRunPointed(view, run, 4, &box);
    const std::vector<std::uint32_t> byTheView = Pixels();
    FillViewRect(dc, 0, 0, 100, 20, WHITE_BRUSH);
    EXPECT_EQ(DrawRunAlone(dc, run, 4, &box, UnicodeAsciiBase), 12) << "two letters of 6";
    EXPECT_EQ(Pixels(), byTheView);
    FillViewRect(dc, 0, 0, 100, 20, WHITE_BRUSH);
    EXPECT_EQ(DrawRunAlone(dc, run, 4, &box, CodePageAsciiBase), 12) << "the points dropped";
    EXPECT_EQ(InkInRow(4, 48, 60), 8);
    EXPECT_EQ(InkInRow(4, 0, 48), 0);
    EXPECT_EQ(InkInRow(9, 0, 60), 0) << "no point in the 8-bit coding";
}

// Whether a font has every unit the book's codes draw in Unicode mode.
TEST(FontDrawsEveryCode, TheBooksFacesDoFacesWithoutHebrewDoNot) {
    platform::Surface* surface = platform::CreateSurface(10, 10);
    HDC dc = platform::CreateSurfaceDC(surface, 0, 0, nullptr);
    const std::pair<const char16_t*, bool> cases[] = {{LUMAVEL_TEST_FACE, true},
                                                      {u"Frank Ruehl CLM", true},
                                                      {u"David CLM", true},
                                                      {u"Nimbus Sans", false}};
    for (const auto& [face, draws] : cases) {
        LOGFONTW lf{};
        lf.lfHeight = 16;
        std::u16string(face).copy(lf.lfFaceName, LF_FACESIZE - 1);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc, font);
        EXPECT_EQ(FontDrawsEveryCode(dc), draws) << std::string(face, face + 4);
        SelectObject(dc, old);
        DeleteObject(font);
    }
    DeleteDC(dc);
    platform::DestroySurface(surface);
}

TEST_F(RenderTest, HolamAtTheLeftEdgeOfItsLetter) {
    SelectStyleFont(view, 1);
    const RECT box = {0, 0, 60, 12};
    // Code 31 before 'a' (cell 48..54): a three pixel cell at 48.
    DrawRunPointed(view,
                   Codes("\x1f"
                         "ab"),
                   3, &box);
    EXPECT_EQ(InkInRow(4, 48, 60), 8);
    EXPECT_EQ(InkInRow(9, 0, 60), 2);
    EXPECT_EQ(Pixel(48, 9), BlackPixel);
    EXPECT_EQ(Pixel(49, 9), BlackPixel);
}

TEST_F(RenderTest, TwoUnitCodesShareOneCell) {
    SelectStyleFont(view, 1);
    const RECT box = {0, 0, 60, 12};
    // Code 16: qamats and final kaf centred in one 6 px cell.
    DrawRunPointed(view, Codes("\x10"), 1, &box);
    EXPECT_EQ(InkInRow(4, 54, 60), 4);
    EXPECT_EQ(Pixel(56, 9), BlackPixel);
    EXPECT_EQ(Pixel(57, 9), BlackPixel);
    // Code 89: shin, with U+05B9 drawn from two pixels left of the cell.
    FillViewRect(dc, 0, 0, 60, 12, WHITE_BRUSH);
    DrawRunPointed(view, Codes("a\x59"), 2, &box);
    EXPECT_EQ(InkInRow(4, 54, 60), 4);
    EXPECT_EQ(InkInRow(4, 48, 54), 4); // 'a' in the next cell
    EXPECT_EQ(InkInRow(9, 0, 60), 2);
    EXPECT_EQ(Pixel(52, 9), BlackPixel);
    EXPECT_EQ(Pixel(53, 9), BlackPixel);
}

TEST_F(RenderTest, HighlightAcrossALineBreak) {
    Reopen(60, 100);
    // "aaaa bbbb" (offset 2) and "cccc" (offset 12); highlight "bbbb cc".
    ASSERT_EQ(Layout({{0x01, 0, "aaaa bbbb cccc"}}), LayoutDone);
    ASSERT_EQ(view->lineCount, 2);
    view->highlightStart = 7;
    view->highlightEnd = 14;
    EXPECT_EQ(PaintTextView(view, 1), 0);
    EXPECT_EQ(Pixel(27, 4), WhitePixel); // the space before the hit
    EXPECT_EQ(Pixel(28, 10), YellowPixel);
    EXPECT_EQ(Pixel(29, 4), BluePixel);
    EXPECT_EQ(Pixel(51, 10), YellowPixel);
    EXPECT_EQ(Pixel(52, 10), WhitePixel);
    EXPECT_EQ(Pixel(1, 16), BluePixel); // second line, from its own start
    EXPECT_EQ(Pixel(11, 23), YellowPixel);
    EXPECT_EQ(Pixel(13, 16), BlackPixel);
    EXPECT_EQ(Pixel(12, 23), WhitePixel);
    EXPECT_EQ(Pixel(2, 4), BlackPixel);
}

TEST_F(RenderTest, HighlightShowsTheWholeRightToLeftHangingWord) {
    ASSERT_EQ(Layout({{0x11, 1 << 6, Stored("a bbb cc")}}), LayoutDone);
    // Stored "cc bbb a": highlight the first 'b' of the body in reading order.
    view->highlightStart = 2 + 5;
    view->highlightEnd = 2 + 6;
    EXPECT_EQ(PaintTextView(view, 1), 0);
    const int wordLeft = Line(0).x + Line(0).width + 12 - 6;
    EXPECT_EQ(Pixel(wordLeft + 2, 4), BluePixel);
    EXPECT_EQ(Pixel(Line(0).x + Line(0).width - 4, 4), BluePixel);
    EXPECT_EQ(Pixel(Line(0).x + 2, 4), BlackPixel);
}

// With the points hidden every letter is drawn where it was, and no point:
// the test face's letters have their ink above the baseline (rows 0..8 of
// a 12-pixel row), its points a 2 x 2 block just below it. Glyph by glyph
// (points, holam, the two-unit codes, a letter with dagesh), the hanging
// word of a left-to-right paragraph drawn in one piece, and the highlight.
TEST_F(RenderTest, HiddenPointsLeaveEveryLetterWhereItWas) {
    constexpr int Baseline = 9;
    const std::vector<Record> article = {
        {0x11, 1 << 6,
         Stored("a\x15 \x10\x1f"
                "b\x45 \x59"
                "c")},
        {0x01, 1 << 6,
         "a\x15"
         "b cc\x17"
         "d"},
    };
    ASSERT_EQ(Layout(article), LayoutDone);
    for (bool highlight : {false, true}) {
        SCOPED_TRACE(highlight);
        view->highlightStart = highlight ? 2 : 0;
        view->highlightEnd = highlight ? 40 : 0;
        view->hidePoints = false;
        ASSERT_EQ(PaintTextView(view, 1), 0);
        std::vector<std::uint32_t> pointed = Pixels();
        view->hidePoints = true;
        ASSERT_EQ(PaintTextView(view, 1), 0);
        const std::vector<std::uint32_t> hidden = Pixels();
        const int width = platform::SurfaceWidth(surface);
        int pointInk = 0;
        // The points' rows of the pointed page, each pixel of ink given
        // the ground of the cell's last row below it.
        for (int row = 0; row < view->lineCount; ++row) {
            const int ground = 12 * row + 11;
            for (int y = 12 * row + Baseline; y < ground; ++y) {
                for (int x = 0; x < width; ++x) {
                    std::uint32_t& p = pointed[static_cast<std::size_t>(y * width + x)];
                    if (p == BlackPixel || p == BluePixel) {
                        ++pointInk;
                        p = pointed[static_cast<std::size_t>(ground * width + x)];
                    }
                }
            }
        }
        EXPECT_GE(pointInk, 5 * 4) << "the points were drawn";
        const auto differ = std::mismatch(hidden.begin(), hidden.end(), pointed.begin());
        EXPECT_TRUE(differ.first == hidden.end()) << "the letters alone, where they were; not at "
                                                  << (differ.first - hidden.begin()) % width << ", "
                                                  << (differ.first - hidden.begin()) / width;
    }
}

TEST_F(RenderTest, PaintKeepsTheDeviceContextsFontAndColour) {
    ASSERT_EQ(Layout({{0x1C, 0, "aa"}, {0x01, 0, "bb"}}), LayoutDone);
    SetTextColor(dc, 0x00123456);
    HGDIOBJ before = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SelectObject(dc, before);
    EXPECT_EQ(PaintTextView(view, 1), 0);
    EXPECT_EQ(GetTextColor(dc), 0x00123456u);
    EXPECT_EQ(SelectObject(dc, before), before);
    EXPECT_EQ(Pixel(13, 4), BluePixel); // large bold: blue, 10 px letters
    EXPECT_EQ(Pixel(2, 22), BlackPixel);
}

TEST_F(RenderTest, SteadyPaintingAllocatesNothing) {
    for (int asciiBase : {UnicodeAsciiBase, CodePageAsciiBase, -UnicodeAsciiBase}) {
        // Unicode letters without their points, by night
        view->hidePoints = asciiBase < 0;
        view->colours = asciiBase < 0 ? &NightColours : nullptr;
        asciiBase = asciiBase < 0 ? -asciiBase : asciiBase;
        ASSERT_EQ(Layout({{0x01, 1 << 6, "aa bbb"}, {0x11, 0, "cc\x15 d"}, {0x07, 50, ""}}),
                  LayoutDone);
        view->font.asciiBase = asciiBase;
        view->highlightStart = 3;
        view->highlightEnd = 12;
        EXPECT_EQ(PaintTextView(view, 1), 0);
        platform::FailAllocation(0, false);
        EXPECT_EQ(PaintTextView(view, 1), 0);
        EXPECT_EQ(platform::AllocationCount(), 0u) << asciiBase;
        EXPECT_GT(InkInBox(0, 0, 240, 36), 0);
    }
}

TEST_F(RenderTest, EightBitModeDrawsTheConvertedRun) {
    view->font.asciiBase = CodePageAsciiBase;
    ASSERT_EQ(Layout({{0x11, 0, "ab"}}), LayoutDone);
    EXPECT_EQ(PaintTextView(view, 1), 0);
    EXPECT_EQ(InkInRow(4, 0, 12), 8);
}

// The view draws in its own mode: what the program-wide record says about
// the letter coding and Reverse reaches the view only through its font and
// its reverse field.
TEST_F(RenderTest, TheViewDrawsInItsOwnModeNotTheProgramsRecord) {
    ASSERT_EQ(Layout({{0x11, 0, "ab"}, {0x01, 0, "ab c"}}), LayoutDone);
    ASSERT_EQ(PaintTextView(view, 1), 0);
    const std::vector<std::uint32_t> unicode = Pixels();
    appState.font.asciiBase = CodePageAsciiBase;
    appState.flags = FlagReverse;
    ASSERT_EQ(PaintTextView(view, 1), 0);
    EXPECT_EQ(Pixels(), unicode);

    appState.font = {};
    appState.flags = 0;
    view->font.asciiBase = CodePageAsciiBase;
    ASSERT_EQ(PaintTextView(view, 1), 0);
    EXPECT_EQ(InkInRow(4, 0, 12), 8);
    const std::vector<std::uint32_t> plain = Pixels();
    view->reverse = true;
    ASSERT_EQ(PaintTextView(view, 1), 0);
    EXPECT_NE(Pixels(), plain) << "the left-to-right line \"ab c\" is drawn reversed";
}

TEST_F(RenderTest, FindArticleHeadings) {
    struct Case {
        std::vector<Record> records;
        const char* title;
        const char* subtitle;
    };
    const Case cases[] = {
        {{{0xDC, 0, "abc"}, {0xD1, 0, "de"}, {0x01, 0, "x"}}, "abc", "de"},
        {{{0xD1, 0, "de"}, {0x01, 0, "x"}}, nullptr, "de"},
        {{{0xDC, 0, "abc"}, {0x01, 0, "x"}}, "abc", nullptr},
        {{{0x01, 0, "x"}, {0xD1, 0, "de"}}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        BYTE* t = MakeArticle(c.records);
        Heading title = {Codes("?"), 9, 9};
        Heading subtitle = {Codes("?"), 9, 9};
        FindArticleHeadings(t, &title, &subtitle);
        for (auto [heading, expected] : {std::pair{&title, c.title}, {&subtitle, c.subtitle}}) {
            if (expected == nullptr) {
                EXPECT_EQ(heading->text, nullptr);
                EXPECT_EQ(heading->length, 0);
            } else {
                ASSERT_NE(heading->text, nullptr);
                EXPECT_EQ(
                    std::string(reinterpret_cast<const char*>(heading->text), heading->length),
                    expected);
            }
        }
        HeapFree(GetProcessHeap(), 0, t);
    }
}

TEST_F(RenderTest, BannerHasARowPerHeading) {
    // Small font at size 0: th 14, letters 7 px; "aaaa" is 28 px, the box 64.
    ASSERT_EQ(Layout({{0xDC, 0, "aaaa"}, {0xD1, 0, "bb"}, {0x01, 0, "x"}}), LayoutDone);
    EXPECT_EQ(PaintTextView(view, 1), 0);
    DrawHeadingBanner(view);
    const int top = 320 - 2 * 14 - 12;
    EXPECT_EQ(Pixel(120, top - 1), WhitePixel);
    EXPECT_EQ(Pixel(120, top), RedPixel);
    EXPECT_EQ(Pixel(120, top + 1), RedPixel);
    EXPECT_EQ(Pixel(120, top + 2), WhitePixel);
    EXPECT_EQ(Pixel(120, top + 3), BluePixel);
    EXPECT_EQ(Pixel(120, top + 4), BluePixel);
    EXPECT_EQ(Pixel(120, 317), RedPixel); // bottom outline, bottom edge 318 excluded
    EXPECT_EQ(Pixel(88, 300), RedPixel);
    EXPECT_EQ(Pixel(87, 300), WhitePixel);
    EXPECT_EQ(Pixel(151, 300), RedPixel);
    EXPECT_EQ(Pixel(152, 300), WhitePixel);
    // The title centred in the inner box, red on yellow; the subtitle below.
    EXPECT_EQ(Pixel(94, top + 6), YellowPixel);
    EXPECT_EQ(Pixel(108, top + 7), RedPixel);
    EXPECT_EQ(Pixel(115, top + 5 + 14 + 2), RedPixel);

    ASSERT_EQ(Layout({{0xD1, 0, "bb"}, {0x01, 0, "x"}}), LayoutDone);
    EXPECT_EQ(PaintTextView(view, 1), 0);
    DrawHeadingBanner(view);
    const int oneRowTop = 320 - 14 - 12;
    EXPECT_EQ(Pixel(120, oneRowTop - 1), WhitePixel);
    EXPECT_EQ(Pixel(120, oneRowTop), RedPixel);

    // No headings: no banner.
    ASSERT_EQ(Layout({{0x01, 0, "x"}}), LayoutDone);
    EXPECT_EQ(PaintTextView(view, 1), 0);
    DrawHeadingBanner(view);
    EXPECT_EQ(InkInBox(0, 200, 240, 320), 0);
}

// Each role drawn in its colour of the palette the view is given, by day
// (the Parts' colours) and by night (light on dark), at the same places;
// by night the banner, the highlight and the page are three grounds.
TEST_F(RenderTest, EveryRoleIsDrawnInTheColourOfTheViewsPalette) {
    ASSERT_NE(NightColours.highlightGround, NightColours.bannerGround);
    ASSERT_NE(NightColours.highlightGround, NightColours.ground);
    ASSERT_NE(NightColours.bannerGround, NightColours.ground);
    struct Case {
        const char* label;
        const ReadingColours* colours;
        std::uint32_t page, text, heading, rule, lit, litGround, banner, bannerGround, frame;
    };
    const Case cases[] = {
        {"no palette: day", nullptr, WhitePixel, BlackPixel, BluePixel, BlackPixel, BluePixel,
         YellowPixel, RedPixel, YellowPixel, RedPixel},
        {"day", &DayColours, WhitePixel, BlackPixel, BluePixel, BlackPixel, BluePixel, YellowPixel,
         RedPixel, YellowPixel, RedPixel},
        {"night", &NightColours, 0x000000, 0xE0E0E0, 0x80B0FF, 0xC0C0C0, 0xFFE678, 0x5C4A00,
         0xFFA0A0, 0x242450, 0xFF7878},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        view->colours = c.colours;
        // Large bold (10 px letters) "aa", a rule, then "bb cc" with "cc" lit.
        ASSERT_EQ(Layout({{0x1C, 0, "aa"}, {0x07, 100, ""}, {0x01, 0, "bb cc"}}), LayoutDone);
        view->highlightStart = 2 + 3 + 2 + 2 + 3;
        view->highlightEnd = view->highlightStart + 2;
        ASSERT_EQ(PaintTextView(view, 1), 0);
        EXPECT_EQ(Pixel(200, 100), c.page);
        EXPECT_EQ(Pixel(13, 4), c.heading);
        const int ruleY = Line(0).height + Line(1).height / 2;
        EXPECT_EQ(Pixel(50, ruleY), c.rule);
        const int lineY = Line(0).height + Line(1).height;
        EXPECT_EQ(Pixel(2, lineY + 4), c.text) << "bb";
        EXPECT_EQ(Pixel(19, lineY + 4), c.lit) << "cc";
        EXPECT_EQ(Pixel(16, lineY + 10), c.litGround);
        // The banner: a title and a subtitle.
        ASSERT_EQ(Layout({{0xDC, 0, "aaaa"}, {0xD1, 0, "bb"}, {0x01, 0, "x"}}), LayoutDone);
        ASSERT_EQ(PaintTextView(view, 1), 0);
        DrawHeadingBanner(view);
        const int top = 320 - 2 * 14 - 12;
        EXPECT_EQ(Pixel(120, top), c.frame);
        EXPECT_EQ(Pixel(94, top + 6), c.bannerGround);
        EXPECT_EQ(Pixel(108, top + 7), c.banner);
    }
}

TEST_F(RenderTest, NestedFrameShrinksTheRectangle) {
    RECT r = {10, 10, 30, 30};
    DrawNestedFrame(dc, &r, 0x000000FF, 3);
    EXPECT_EQ(r.left, 13);
    EXPECT_EQ(r.bottom, 27);
    EXPECT_EQ(Pixel(10, 20), RedPixel);
    EXPECT_EQ(Pixel(12, 20), RedPixel);
    EXPECT_EQ(Pixel(29, 20), RedPixel);
    FillViewRect(dc, 0, 0, 5, 5, BLACK_BRUSH);
    EXPECT_EQ(InkInBox(0, 0, 6, 6), 25);
}

} // namespace
