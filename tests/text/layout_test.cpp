// Laying out articles into lines: refusals, rules, word breaks in both
// directions, alignment, hanging words, continuation records, blank rows,
// the highest top row, and views too narrow for a glyph.
#include "tests/text/view_fixture.h"
#include "text/internal.h"

#include <algorithm>
#include <random>

namespace {

constexpr BYTE Plain = 0x01;
constexpr BYTE Rtl = 0x11;

// Right-to-left text is stored in display order: the reverse of reading order.
std::string Stored(std::string reading) {
    std::reverse(reading.begin(), reading.end());
    return reading;
}

using LayoutTest = ViewTest;

TEST_F(LayoutTest, RefusesMalformedTextsAndAcceptsALeadingRule) {
    EXPECT_EQ(LayoutArticle(nullptr, nullptr, 0), -1);
    EXPECT_EQ(LayoutArticle(view, nullptr, 0), LayoutNoText);
    EXPECT_EQ(Layout({}), LayoutMalformed);
    EXPECT_EQ(Layout({{Plain, 0, ""}, {Plain, 0, "ab"}}), LayoutMalformed);
    EXPECT_EQ(view->text, nullptr);
    EXPECT_EQ(Layout({{0x07, 40, ""}, {Plain, 0, "ab"}}), LayoutDone);
    EXPECT_EQ(view->lineCount, 2);
    // A refused text leaves the adopted one and its lines alone.
    BYTE* adopted = view->text;
    EXPECT_EQ(Layout({{Plain, 0, ""}}), LayoutMalformed);
    EXPECT_EQ(view->text, adopted);
    EXPECT_EQ(view->lineCount, 2);
}

TEST_F(LayoutTest, RuleLengthsAndPlaces) {
    struct Case {
        BYTE style;
        BYTE widthByte;
        int lines;
        int length;
        int x;
    };
    const Case cases[] = {
        {0x07, 0, 0, 0, 0},       {0x07, 100, 1, 100, 0},  {0x07, 160, 1, 160, 0},
        {0x07, 161, 1, 4, 0},     {0x07, 200, 1, 192, 0},  {0x07, 255, 1, 240, 0},
        {0x27, 100, 1, 100, 140}, {0x47, 100, 1, 100, 70}, {0x67, 100, 1, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "width byte " << int(c.widthByte) << " style " << int(c.style));
        ASSERT_EQ(Layout({{c.style, c.widthByte, ""}, {Plain, 0, "ab"}}), LayoutDone);
        ASSERT_EQ(view->lineCount, c.lines + 1);
        if (c.lines == 1) {
            EXPECT_EQ(Line(0).count, 0);
            EXPECT_EQ(Line(0).width, c.length);
            EXPECT_EQ(Line(0).x, c.x);
            EXPECT_EQ(Line(0).height, 12);
            EXPECT_EQ(Line(0).style, c.style);
            EXPECT_EQ(Line(0).offset, 2);
        }
    }
}

struct BreakCase {
    std::string name;
    BYTE style;
    int width;
    std::string reading;
    std::vector<std::string> lines; // reading order
};

void PrintTo(const BreakCase& c, std::ostream* os) {
    *os << c.name;
}

class LayoutBreakTest : public ViewTest, public testing::WithParamInterface<BreakCase> {};

TEST_P(LayoutBreakTest, BreaksLinesInReadingOrder) {
    const BreakCase& c = GetParam();
    Reopen(c.width, 320);
    const bool rtl = (c.style & StyleRtl) != 0;
    ASSERT_EQ(Layout({{c.style, 0, rtl ? Stored(c.reading) : c.reading}}), LayoutDone);
    std::vector<std::string> got;
    for (int i = 0; i < view->lineCount; ++i) {
        got.push_back(rtl ? Stored(Body(i)) : Body(i));
        EXPECT_GE(Line(i).count, 1);
    }
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(view->totalRows, view->lineCount);
}

std::vector<BreakCase> BreakCases() {
    std::vector<BreakCase> cases = {
        // 'aaaa bbbb' is 52 px; the space before 'cccc' goes to neither line.
        {"SpaceBreak", Plain, 60, "aaaa bbbb cccc", {"aaaa bbbb", "cccc"}},
        // The hyphen stays at the end of its line; 'bbbb cc' fills 40 exactly.
        {"HyphenBreak", Plain, 40, "aaaa-bbbb cc", {"aaaa-", "bbbb cc"}},
        // A hyphen at the body's first position is not a break point.
        {"LeadingHyphen", Plain, 30, "-aaaaaaa", {"-aaaa", "aaa"}},
        {"LongWord", Plain, 40, "aaaaaaaaaa", {"aaaaaa", "aaaa"}},
        {"Spaces", Plain, 240, "   aa   bb  ", {"aa   bb  "}},
        // A letter's points (codes 21..31 after it in reading order) stay with it.
        {"PointsAtTheEdge",
         Plain,
         12,
         "a\x15\x16"
         "b\x15"
         "c",
         {"a\x15\x16"
          "b\x15",
          "c"}},
    };
    const size_t plain = cases.size();
    for (size_t k = 0; k < plain; ++k) {
        BreakCase rtl = cases[k];
        rtl.name += "Rtl";
        rtl.style = Rtl;
        cases.push_back(rtl);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutBreakTest, testing::ValuesIn(BreakCases()),
                         [](const testing::TestParamInfo<BreakCase>& info) {
                             return info.param.name;
                         });

// On random paragraphs of letters, points, spaces and hyphens, every line's
// width is the width of exactly the codes it shows, measured on their own,
// however the line was cut.
TEST_F(LayoutTest, ALinesWidthIsTheWidthOfItsCodes) {
    std::mt19937 random(11);
    const char alphabet[] = {'a', 'b', 'c', ' ', '-', '\x15', '\x1c'};
    for (int round = 0; round < 400; ++round) {
        const BYTE style = round % 2 == 0 ? Rtl : Plain;
        const int width = 13 + static_cast<int>(random() % 228);
        std::string text = "a";
        for (unsigned i = 0, n = 1 + random() % 120; i < n; ++i) {
            text.push_back(alphabet[random() % sizeof alphabet]);
        }
        SCOPED_TRACE(testing::Message()
                     << "style " << int(style) << " width " << width << " text \"" << text << "\"");
        Reopen(width, 320);
        ASSERT_EQ(Layout({{style, 0, text}}), LayoutDone);
        const HFONT displaced = SelectStyleFont(view, style); // the font laid out in
        for (int i = 0; i < view->lineCount; ++i) {
            const LineEntry& line = Line(i);
            int measured = 0x7FFF;
            int count = line.count;
            if (style == Rtl) {
                MeasureByWidths(view->widths, view->text + line.offset, &measured, &count);
            } else {
                MeasureRun(view->dc, view->text + line.offset, &measured, &count,
                           ViewDisplayMode(view));
            }
            ASSERT_EQ(count, line.count) << "line " << i;
            ASSERT_EQ(line.width, measured) << "line " << i;
        }
        SelectObject(view->dc, displaced);
    }
}

TEST_F(LayoutTest, RtlBodyIsAStretchOfTheStoredText) {
    // Stored "cccc bbbb aaaa"; the first line reads "aaaa bbbb".
    Reopen(60, 320);
    ASSERT_EQ(Layout({{Rtl, 0, "cccc bbbb aaaa"}}), LayoutDone);
    ASSERT_EQ(view->lineCount, 2);
    EXPECT_EQ(Line(0).offset, 2 + 5);
    EXPECT_EQ(Line(0).count, 9);
    EXPECT_EQ(Line(0).width, 52);
    EXPECT_EQ(Line(1).offset, 2);
    EXPECT_EQ(Line(1).count, 4);
}

TEST_F(LayoutTest, AlignmentPlacesTheLine) {
    // Eight letters, a space and eight letters: 100 px.
    const std::string text = "aaaaaaaa aaaaaaaa";
    struct Case {
        BYTE style;
        int x;
    };
    for (const Case& c :
         {Case{0x21, 130}, Case{0x41, 75}, Case{0x01, 10}, Case{0x61, 10}, Case{0x31, 130}}) {
        SCOPED_TRACE(int(c.style));
        ASSERT_EQ(Layout({{c.style, 10, text}}), LayoutDone);
        EXPECT_EQ(Line(0).width, 100);
        EXPECT_EQ(Line(0).x, c.x);
    }
}

TEST_F(LayoutTest, HangingWordAreaFollowsTheClass) {
    Reopen(100, 320);
    for (int h = 1; h <= 3; ++h) {
        const int hang = (h + 1) * 12 / 2;
        SCOPED_TRACE(h);
        ASSERT_EQ(Layout({{Plain, BYTE(h << 6 | 5), "aa bbbb cccc dddd eeee ffff"}}), LayoutDone);
        ASSERT_GE(view->lineCount, 2);
        EXPECT_EQ(Line(0).hangWidth, hang);
        EXPECT_EQ(Line(0).x, 5 + hang);
        // The offset of a left-to-right first line is the hanging word's.
        EXPECT_EQ(Line(0).offset, 2);
        EXPECT_EQ(Body(0).substr(0, 2), "aa");
        EXPECT_EQ(Line(1).hangWidth, 0);
        EXPECT_EQ(Line(1).x, 5 + hang);
        EXPECT_LE(Line(0).width, 100 - 5 - hang);
    }
}

TEST_F(LayoutTest, RtlHangingWordLiesAfterTheBody) {
    ASSERT_EQ(Layout({{Rtl, 1 << 6, Stored("aa bbbb cccc")}}), LayoutDone);
    ASSERT_EQ(view->lineCount, 1);
    EXPECT_EQ(Line(0).hangWidth, 12);
    EXPECT_EQ(Stored(Body(0)), "bbbb cccc");
    EXPECT_EQ(Line(0).offset, 2);
    // Right-to-left with the default (left) alignment: body after the hang.
    EXPECT_EQ(Line(0).x, 12);
    EXPECT_EQ(Line(0).style, Rtl);
}

TEST_F(LayoutTest, ContinuationRecordsKeepTheParagraphIndent) {
    ASSERT_EQ(Layout({{Plain, 1 << 6 | 8, "aa bbbb"},
                      {Plain, 1 << 6 | 8, " cccc"},
                      {Plain, 1 << 6 | 12, " dddd"},
                      {Plain, 1 << 6 | 8, "ee ffff"}}),
              LayoutDone);
    ASSERT_EQ(view->lineCount, 4);
    EXPECT_EQ(Line(0).x, 8 + 12);
    EXPECT_EQ(Line(1).x, 8 + 12);
    EXPECT_EQ(Line(1).hangWidth, 0);
    EXPECT_EQ(Body(1), "cccc");
    EXPECT_EQ(Line(2).x, 8 + 12 + 12 - 8);
    EXPECT_EQ(Line(3).hangWidth, 12);
    EXPECT_EQ(Line(3).x, 8 + 12);
}

TEST_F(LayoutTest, FirstRecordStartingWithASpaceStillHangs) {
    ASSERT_EQ(Layout({{Plain, 1 << 6, " aa bbbb"}}), LayoutDone);
    EXPECT_EQ(Line(0).hangWidth, 12);
    EXPECT_EQ(Line(0).offset, 3);
}

TEST_F(LayoutTest, BlankRowsInTheMiddleAndAtTheEnd) {
    ASSERT_EQ(Layout({{0x81, 0, "aa"}, {Plain, 0, "bb"}}), LayoutDone);
    EXPECT_EQ(view->lineCount, 2);
    EXPECT_EQ(view->totalRows, 3);
    EXPECT_EQ(Line(0).style, 0x81);

    ASSERT_EQ(Layout({{Plain, 0, "aa"}, {0x81, 0, "bb"}}), LayoutDone);
    EXPECT_EQ(view->totalRows, 2);
    EXPECT_EQ(Line(1).style, 0x01);

    // Only the paragraph's last line carries the blank row.
    Reopen(30, 320);
    ASSERT_EQ(Layout({{0x81, 0, "aaaa bbbb"}, {Plain, 0, "cc"}}), LayoutDone);
    ASSERT_EQ(view->lineCount, 3);
    EXPECT_EQ(Line(0).style, 0x01);
    EXPECT_EQ(Line(1).style, 0x81);
    EXPECT_EQ(view->totalRows, 4);

    // A rule with a blank row counts it too.
    ASSERT_EQ(Layout({{0x87, 50, ""}, {Plain, 0, "cc"}}), LayoutDone);
    EXPECT_EQ(view->totalRows, 3);
}

TEST_F(LayoutTest, IndentNotSmallerThanTheViewCountsAsZero) {
    Reopen(40, 320);
    ASSERT_EQ(Layout({{Plain, 40, "aa"}, {Plain, 50, "bb"}, {Plain, 30, "cc"}}), LayoutDone);
    EXPECT_EQ(Line(0).x, 0);
    EXPECT_EQ(Line(1).x, 0);
    EXPECT_EQ(Line(2).x, 30);
}

TEST_F(LayoutTest, EveryLineTakesACodeInViewsTooNarrow) {
    const std::string reading = "ab\x15 c d-e";
    for (int width : {1, 3}) {
        for (BYTE style : {Plain, Rtl}) {
            SCOPED_TRACE(testing::Message() << width << " " << int(style));
            Reopen(width, 320);
            const bool rtl = style == Rtl;
            ASSERT_EQ(Layout({{style, 0, rtl ? Stored(reading) : reading}}), LayoutDone);
            std::vector<std::string> got;
            for (int i = 0; i < view->lineCount; ++i) {
                got.push_back(rtl ? Stored(Body(i)) : Body(i));
            }
            const std::vector<std::string> expected = {"a", "b\x15", "c", "d", "-", "e"};
            EXPECT_EQ(got, expected);
            EXPECT_EQ(Line(0).width, 6);
        }
    }
}

TEST_F(LayoutTest, IndentAndHangWiderThanTheViewStillEnd) {
    Reopen(20, 320);
    // Indent 10 and a 24 px hanging area leave no room at all.
    for (BYTE style : {Plain, Rtl}) {
        ASSERT_EQ(Layout({{style, 3 << 6 | 10, "aa bbb cc"}, {style, 0, "dd"}}), LayoutDone);
        int codes = 0;
        for (int i = 0; i < view->lineCount; ++i) {
            if (i > 0) {
                EXPECT_GE(Line(i).count, 1);
            }
            codes += Line(i).count;
        }
        // The first line holds only the hanging word; every other code has a line.
        EXPECT_EQ(Line(0).count, 0);
        EXPECT_EQ(Line(0).hangWidth, 24);
        EXPECT_EQ(codes, 5 + 2);
        EXPECT_EQ(view->lineCount, 1 + 5 + 1);
    }
}

// An indent and hanging area that reach the view's width leave a line wider
// than its room: it is kept at the view's edge (drawn clipped there), not
// placed left of the view, where its 16-bit x wraps.
TEST_F(LayoutTest, ALineWiderThanItsRoomStaysInsideTheView) {
    Reopen(40, 320);
    for (BYTE align : {BYTE{0}, AlignRight, AlignCenter}) {
        for (BYTE direction : {Plain, Rtl}) {
            const BYTE style = static_cast<BYTE>(direction | align);
            SCOPED_TRACE(testing::Message() << "style " << int(style));
            // Indent 28 and a 12 px hanging area: 40 px, the view's width.
            ASSERT_EQ(Layout({{style, 1 << 6 | 28, "ab cd ef"}}), LayoutDone);
            ASSERT_GT(view->lineCount, 2);
            for (int i = 0; i < view->lineCount; ++i) {
                EXPECT_GE(Line(i).x, view->left) << "line " << i;
                EXPECT_LE(Line(i).x + Line(i).width, view->left + view->width) << "line " << i;
            }
            ASSERT_EQ(PaintTextView(view, EraseFirst), 0);
            EXPECT_GT(InkInBox(0, Line(0).height, 40, 2 * Line(0).height), 0)
                << "the second line is not drawn";
        }
    }
}

TEST_F(LayoutTest, ComputeMaxTopRow) {
    EXPECT_EQ(ComputeMaxTopRow(view), -1);
    ASSERT_EQ(Layout({{Plain, 0, "aa"}, {Plain, 0, "bb"}}), LayoutDone);
    EXPECT_EQ(view->maxTopRow, 0);

    std::vector<Record> many(30, Record{Plain, 0, "aa"});
    Reopen(240, 100);
    ASSERT_EQ(Layout(many), LayoutDone);
    // Eight 12 px rows fit in 100 px.
    EXPECT_EQ(view->maxTopRow, 30 - 8);
    EXPECT_EQ(ComputeMaxTopRow(view), 22);

    // A blank row that does not fit takes back the row it was counted as.
    Reopen(240, 30);
    ASSERT_EQ(Layout({{0x81, 0, "aa"}, {0x81, 0, "bb"}, {Plain, 0, "cc"}}), LayoutDone);
    EXPECT_EQ(view->totalRows, 5);
    EXPECT_EQ(view->maxTopRow, 3);
}

TEST_F(LayoutTest, TableGrowsPastItsCapacity) {
    std::vector<Record> many(300, Record{Rtl, 0, "ab"});
    ASSERT_EQ(Layout(many), LayoutDone);
    EXPECT_EQ(view->lineCount, 300);
    EXPECT_GE(view->lineCapacity, 300);
    EXPECT_EQ(Line(299).offset, 299 * 5 + 2);
    EXPECT_EQ(Line(300).style, 0);
}

// An unbroken word of 24,000 letters, every other one pointed (36,000
// codes, a point after its letter in reading order): the layout breaks it
// where it stops fitting, and its work (codes
// the measuring steps through, allocations for the line table) grows with
// the word's length, not with its square.
TEST_F(LayoutTest, AnUnbrokenWordIsBrokenWhereItStopsFittingInLinearWork) {
    constexpr int Letters = 24000;
    std::string word;
    for (int i = 0; i < Letters; ++i) {
        word.push_back(static_cast<char>('a' + i % 20));
        if (i % 2 == 1) {
            word.push_back(static_cast<char>(28)); // a point: no width of its own
        }
    }
    const int codes = static_cast<int>(word.size());
    struct Case {
        BYTE style;
        int width;
        int lettersPerLine; // 6 px letters
    };
    for (const Case& c : {Case{Plain, 1, 1}, Case{Plain, 10, 1}, Case{Plain, 240, 40},
                          Case{Rtl, 1, 1}, Case{Rtl, 10, 1}, Case{Rtl, 240, 40}}) {
        SCOPED_TRACE(testing::Message() << "style " << int(c.style) << " width " << c.width);
        Reopen(c.width, 320);
        const unsigned long long stepsBefore = measuredCodes;
        platform::FailAllocation(0, false);
        ASSERT_EQ(Layout({{c.style, 0, c.style == Rtl ? Stored(word) : word}}), LayoutDone);
        const unsigned long long steps = measuredCodes - stepsBefore;
        const unsigned long allocations = platform::AllocationCount();
        EXPECT_EQ(view->lineCount, (Letters + c.lettersPerLine - 1) / c.lettersPerLine);
        // The lines take the word in reading order, a letter and its point
        // together, and none is wider than the view but a one-letter line.
        int covered = 0;
        for (int i = 0; i < view->lineCount; ++i) {
            const LineEntry& line = Line(i);
            const int readingStart =
                c.style == Rtl ? codes - (line.offset - 2) - line.count : line.offset - 2;
            ASSERT_EQ(readingStart, covered) << "line " << i;
            covered += line.count;
            ASSERT_TRUE(line.width <= c.width || line.width == 6) << "line " << i;
        }
        EXPECT_EQ(covered, codes);
        EXPECT_LE(steps, 16ull * static_cast<unsigned>(codes)) << "codes stepped through";
        EXPECT_LE(allocations, 40u) << "the line table grows by more as it grows";
    }
}

TEST_F(LayoutTest, ResizeLaysOutAgainAndKeepsTopRow) {
    EXPECT_EQ(ResizeTextView(nullptr, 10, 10), -1);
    EXPECT_EQ(ResizeTextView(view, 0, 10), -5);
    EXPECT_EQ(ResizeTextView(view, 10, -1), -5);
    EXPECT_EQ(ResizeTextView(view, 240, 320), LayoutNoText);
    ASSERT_EQ(Layout({{Plain, 0, "aaaa bbbb cccc"}}), LayoutDone);
    EXPECT_EQ(view->lineCount, 1);
    view->topRow = 7;
    EXPECT_EQ(ResizeTextView(view, 60, 100), LayoutDone);
    EXPECT_EQ(view->lineCount, 2);
    EXPECT_EQ(view->topRow, 7);
    EXPECT_EQ(PaintTextView(view, 1), 0);
    EXPECT_EQ(view->topRow, view->maxTopRow);
}

TEST_F(LayoutTest, ApplyViewFontRemakesTheFontsAndLaysOut) {
    EXPECT_EQ(ApplyViewFont(nullptr, nullptr), -1);
    ASSERT_EQ(Layout({{Plain, 0, "aa"}, {0x15, 0, "bb"}}), LayoutDone);
    EXPECT_EQ(Line(0).height, 12);
    EXPECT_EQ(Line(1).height, 20);
    FontSpec spec;
    UseTestFace(&spec, 16);
    EXPECT_EQ(ApplyViewFont(view, &spec), 0);
    EXPECT_EQ(Line(0).height, 16);
    EXPECT_EQ(Line(1).height, 20); // 16 x 5 / 4
    for (FontEntry* e = view->fonts; e != nullptr; e = e->next) {
        EXPECT_EQ(e->widths[97 - 16], e->key == 0x15 ? 10 : 8) << int(e->key);
    }
    EXPECT_EQ(ApplyViewFont(view, nullptr), 0);
    for (FontEntry* e = view->fonts; e != nullptr; e = e->next) {
        EXPECT_EQ(e->font, nullptr);
    }
}

// A new size keeps the row number the reader was at; the paint that follows
// clamps it when the article became shorter than that, and draws the lines
// in the new height.
TEST_F(LayoutTest, ApplyViewFontKeepsTheRowAndPaintsTheNewSize) {
    // Two lines a record at size 60 (letters of 30 px, spaces of 20), one at
    // 20 and 12.
    std::vector<Record> records(30, {Plain, 0, "ab cd ef gh"});
    ASSERT_EQ(Layout(records), LayoutDone);
    FontSpec spec;
    UseTestFace(&spec, 60);
    ASSERT_EQ(ApplyViewFont(view, &spec), 0);
    EXPECT_EQ(view->totalRows, 60);
    view->topRow = 25;
    UseTestFace(&spec, 20);
    EXPECT_EQ(ApplyViewFont(view, &spec), 0);
    EXPECT_EQ(view->totalRows, 30);
    EXPECT_EQ(view->topRow, 25);
    EXPECT_EQ(Line(0).height, 20);
    EXPECT_EQ(view->rowsDrawn, 5) << "rows 25 to 29";
    view->topRow = 40;
    UseTestFace(&spec, 12);
    EXPECT_EQ(ApplyViewFont(view, &spec), 0);
    EXPECT_EQ(view->topRow, 30 - 320 / 12) << "clamped by the paint";
    EXPECT_EQ(view->rowsDrawn, 320 / 12);
    // Without a text the fonts are made anew, and nothing is laid out or painted.
    LayoutArticle(view, nullptr, ReplaceText);
    EXPECT_EQ(ApplyViewFont(view, &spec), 1);
}

} // namespace
