// The pointer over the text: the place of the character under a point, the
// characters between two places, the word around one, and the selection
// drawn over the lines. Test face at 12: letters 6 px, space 4 px, points
// 0 px, rows 12 px; letters' ink in rows 0..8 of a row.
#include "tests/text/view_fixture.h"

#include <algorithm>

namespace {

constexpr std::uint32_t NavyPixel = 0x000080;

std::string Stored(std::string reading) {
    std::reverse(reading.begin(), reading.end());
    return reading;
}

using SelectionTest = ViewTest;

// "ab cd" right to left is drawn d c _ b a from x 0 (d 0..5, c 6..11, the
// space 12..15, b 16..21, a 22..27); read a b _ c d at places 2..6. "ef"
// left to right below it: e 0..5, f 6..11 at places 10 and 11.
const std::vector<Record> TwoLines = {{0x11, 0, Stored("ab cd")}, {0x01, 0, "ef"}};

TEST_F(SelectionTest, ThePlaceUnderAPointIsItsCharactersInReadingOrder) {
    ASSERT_EQ(Layout(TwoLines), LayoutDone);
    struct Case {
        const char* what;
        int x, y;
        int place;
    };
    const Case cases[] = {
        {"the first letter read, drawn rightmost", 25, 5, 2},
        {"the last, leftmost", 1, 5, 6},
        {"the space", 13, 5, 4},
        {"right of the line: its nearest character", 200, 5, 2},
        {"the second line, left to right", 2, 15, 10},
        {"the second line's end", 9, 15, 11},
        {"below the last line", 7, 300, 11},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadingPlaceAt(view, c.x, c.y), c.place) << c.what;
    }
    view->topRow = 1; // the second line at the top
    EXPECT_EQ(ReadingPlaceAt(view, 2, 5), 10) << "lines as shown";
    EXPECT_EQ(ReadingPlaceAt(nullptr, 0, 0), -1);
}

// A letter with its points is one character: the place is the letter's,
// and a range takes its points; a hanging word of a right-to-left first
// line (drawn in the hanging area at the right) is read first.
TEST_F(SelectionTest, PointsGoWithTheirLetterAndTheHangingWordIsReadFirst) {
    // Read: b, sheva, space, c: stored (display order) "c", space, sheva, "b".
    ASSERT_EQ(Layout({{0x11, 0, Stored("b\x15 c")}}), LayoutDone);
    const int b = ReadingPlaceAt(view, 11, 5); // b's cell is 10..15
    EXPECT_EQ(b, 2);
    const ReadingRange range = CharactersBetween(view->text, b, b);
    EXPECT_EQ(range.start, 2);
    EXPECT_EQ(range.end, 4) << "b and its sheva";
    EXPECT_EQ(CharactersBetween(view->text, 3, 3).start, 2) << "from a point back to its letter";

    // "a bbb cc", hang class 1: "a" hangs in 12 px right of the body.
    ASSERT_EQ(Layout({{0x11, 1 << 6, Stored("a bbb cc")}}), LayoutDone);
    const int wordRight = Line(0).x + Line(0).width + Line(0).hangWidth;
    EXPECT_EQ(ReadingPlaceAt(view, wordRight - 2, 5), 2) << "the hanging word";
    EXPECT_EQ(ReadingPlaceAt(view, Line(0).x + 1, 5), 2 + 7) << "the body's last code read";
}

TEST_F(SelectionTest, RangesTakeWholeCharactersAndWordsStopAtSpacesAndPunctuation) {
    // Read a b , space c qamats d at places 2..8 (the end 9); the rule at 12.
    ASSERT_EQ(Layout({{0x11, 0,
                       Stored("ab, c\x1d"
                              "d")},
                      {0x07, 20, ""}}),
              LayoutDone);
    struct Case {
        const char* what;
        ReadingRange got;
        int start, end;
    };
    const Case cases[] = {
        {"one character", CharactersBetween(view->text, 3, 3), 3, 4},
        {"either way round", CharactersBetween(view->text, 8, 2), 2, 9},
        {"a letter's point comes along", CharactersBetween(view->text, 2, 6), 2, 8},
        {"across into the rule", CharactersBetween(view->text, 8, 12), 8, 13},
        {"a word", WordAround(view->text, 2), 2, 4},
        {"a word with its point", WordAround(view->text, 8), 6, 9},
        {"the comma alone", WordAround(view->text, 4), 4, 5},
        {"the space alone", WordAround(view->text, 5), 5, 6},
        {"the rule", WordAround(view->text, 12), 12, 13},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.start, c.start) << c.what;
        EXPECT_EQ(c.got.end, c.end) << c.what;
    }
}

// The selection is drawn white on navy over what it takes, line by line,
// and nowhere else; the search's yellow stays the search's.
TEST_F(SelectionTest, TheSelectionIsDrawnInTheHighlightColours) {
    ASSERT_EQ(Layout(TwoLines), LayoutDone);
    view->selection = {3, 11}; // b, the space, c, d, the paragraph's end, e
    EXPECT_EQ(PaintTextView(view, EraseFirst), 0);
    const int belowInk = 10;
    EXPECT_EQ(Pixel(24, belowInk), WhitePixel) << "a is not taken";
    EXPECT_EQ(Pixel(18, belowInk), NavyPixel) << "b";
    EXPECT_EQ(Pixel(13, belowInk), NavyPixel) << "the space";
    EXPECT_EQ(Pixel(2, belowInk), NavyPixel) << "d";
    EXPECT_EQ(Pixel(30, belowInk), WhitePixel) << "beyond the line";
    EXPECT_EQ(Pixel(2, 12 + belowInk), NavyPixel) << "e";
    EXPECT_EQ(Pixel(8, 12 + belowInk), WhitePixel) << "f is not taken";
    int white = 0;
    for (int x = 16; x < 22; ++x) {
        for (int y = 0; y < 9; ++y) {
            white += Pixel(x, y) == WhitePixel ? 1 : 0;
        }
    }
    EXPECT_GT(white, 0) << "b's ink is white on the navy";
    EXPECT_EQ(InkInBox(22, 0, 28, 12), InkInBox(22, 0, 28, 9)) << "a as always";

    view->selection = {};
    EXPECT_EQ(PaintTextView(view, EraseFirst), 0);
    EXPECT_EQ(Pixel(18, belowInk), WhitePixel) << "gone with the selection";
    EXPECT_EQ(PaintSelection(nullptr), -1);
}

// By night the selection takes the night's own colours: light text on a
// ground apart from the page, the search hit's and the banner's.
TEST_F(SelectionTest, ByNightTheSelectionIsDrawnInTheNightsColours) {
    const ReadingColours& night = NightColours;
    for (COLORREF other :
         {night.ground, night.highlightGround, night.bannerGround, DayColours.selectionGround})
        EXPECT_NE(night.selectionGround, other);
    ASSERT_EQ(Layout({{0x11, 0, Stored("ab cd")}, {0x07, 20, ""}}), LayoutDone);
    view->colours = &NightColours;
    view->selection = {3, 20}; // b to the end, the rule too
    EXPECT_EQ(PaintTextView(view, EraseFirst), 0);
    const std::uint32_t ground = (night.selectionGround & 0xFF) << 16 |
                                 (night.selectionGround & 0xFF00) |
                                 (night.selectionGround >> 16 & 0xFF);
    EXPECT_EQ(Pixel(18, 10), ground) << "b";
    EXPECT_EQ(Pixel(24, 10), 0x000000u) << "a is not taken: the night's page";
    EXPECT_EQ(Pixel(Line(1).x + 10, 12 + 2), ground) << "the rule's row";
    EXPECT_EQ(Pixel(Line(1).x + 10, 12 + 6), WhitePixel) << "the rule, in the selection's text";
    int light = 0;
    for (int x = 16; x < 22; ++x)
        for (int y = 0; y < 9; ++y)
            light += Pixel(x, y) == WhitePixel ? 1 : 0;
    EXPECT_GT(light, 0) << "b's ink is light on the ground";
    // Its brushes are made once and kept from paint to paint; by day the
    // day's are made in their place.
    const HBRUSH made = view->selectionBrushes.ground;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(PaintTextView(view, EraseFirst), 0);
    EXPECT_EQ(view->selectionBrushes.ground, made);
    view->colours = nullptr;
    EXPECT_EQ(PaintTextView(view, EraseFirst), 0);
    EXPECT_EQ(view->selectionBrushes.colours, &DayColours);
    EXPECT_EQ(Pixel(18, 10), 0x000080u) << "b, by day";
}

TEST_F(SelectionTest, ARuleAndAHangingWordAreDrawnSelectedToo) {
    ASSERT_EQ(Layout({{0x11, 1 << 6, Stored("a bbb cc")}, {0x07, 30, ""}}), LayoutDone);
    view->selection = {2, 20}; // all of it
    EXPECT_EQ(PaintTextView(view, EraseFirst), 0);
    const int wordRight = Line(0).x + Line(0).width + Line(0).hangWidth;
    EXPECT_EQ(Pixel(wordRight - 3, 10), NavyPixel) << "the hanging word";
    EXPECT_EQ(Pixel(Line(0).x + 2, 10), NavyPixel) << "the body";
    EXPECT_EQ(Pixel(Line(1).x + 10, 12 + 2), NavyPixel) << "the rule's row";
    EXPECT_EQ(Pixel(Line(1).x + 10, 12 + 6), WhitePixel) << "the rule, white on it";
}

TEST_F(SelectionTest, SteadyPaintingOfASelectionAllocatesNothing) {
    for (int asciiBase : {UnicodeAsciiBase, CodePageAsciiBase}) {
        view->font.asciiBase = asciiBase;
        ASSERT_EQ(Layout({{0x01, 1 << 6, "aa bbb"}, {0x11, 0, "cc\x15 d"}, {0x07, 50, ""}}),
                  LayoutDone);
        view->selection = {3, 16};
        EXPECT_EQ(PaintTextView(view, 1), 0);
        platform::FailAllocation(0, false);
        EXPECT_EQ(PaintTextView(view, 1), 0);
        EXPECT_EQ(platform::AllocationCount(), 0u) << asciiBase;
    }
}

} // namespace
