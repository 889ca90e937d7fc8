// Where a search step starts in the view's article: the top line's highest
// position, or just after the highlighted hit while it is on the top line
// (or the view cannot scroll further).
#include "search/search.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

constexpr BYTE Rtl = 0x30;
constexpr BYTE RtlBlank = Rtl | StyleBlankAfter;

// Two right-to-left paragraphs: the first in three lines (its lines run
// from high offsets to low), followed by a blank row; the second in two.
//   row 0: 30..45   row 1: 15..28   row 2: 2..13   row 3: blank
//   row 4: 64..79   row 5: 49..62
std::vector<LineEntry> TwoParagraphs() {
    return {
        {30, 16, 0, 0, 0, 12, Rtl}, {15, 14, 0, 0, 0, 12, Rtl}, {2, 12, 0, 0, 0, 12, RtlBlank},
        {64, 16, 0, 0, 0, 12, Rtl}, {49, 14, 0, 0, 0, 12, Rtl}, {0, 0, 0, 0, 0, 0, 0},
    };
}

struct StartCase {
    const char* name;
    WORD topRow;
    WORD maxTopRow;
    WORD highlightStart;
    WORD highlightEnd;
    WORD expected;
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

const StartCase startCases[] = {
    {"no hit: the top line's highest position", 0, 3, 0, 0, 45},
    {"no hit, second row", 1, 3, 0, 0, 28},
    {"the top row is the blank row: the next line entry", 3, 3, 0, 0, 79},
    {"the hit on the top line: just below it", 0, 3, 36, 40, 35},
    {"the hit at the top line's highest end", 0, 3, 40, 46, 39},
    {"the hit ends the top line: the next line", 0, 3, 30, 33, 29},
    {"the hit ends the paragraph: the next paragraph", 2, 3, 2, 5, 80},
    {"scrolled away from the hit: the top line", 1, 3, 36, 40, 28},
    {"at the last top row with the hit lower: after the hit", 3, 3, 52, 55, 51},
    {"the hit lower while the view can scroll: the top line", 0, 3, 52, 55, 45},
};

class StartOffsetCases : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartOffsetCases, FollowsTheTopLineAndTheHighlight) {
    const StartCase& c = GetParam();
    std::vector<LineEntry> lines = TwoParagraphs();
    TextView view = {};
    view.lines = lines.data();
    view.lineCount = static_cast<WORD>(lines.size() - 1);
    view.totalRows = 6;
    view.topRow = c.topRow;
    view.maxTopRow = c.maxTopRow;
    view.highlightStart = c.highlightStart;
    view.highlightEnd = c.highlightEnd;
    EXPECT_EQ(SearchStartOffset(&view), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, StartOffsetCases, ::testing::ValuesIn(startCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(SearchStartOffset, AViewWithoutLinesStartsAtTheTop) {
    TextView view = {};
    EXPECT_EQ(SearchStartOffset(&view), 0);
    EXPECT_EQ(SearchStartOffset(nullptr), 0);
}

} // namespace
