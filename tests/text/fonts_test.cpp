// Per-style fonts, their colours and width tables, and the two run measures.
#include "tests/text/view_fixture.h"

namespace {

using FontsTest = ViewTest;

// Walks the linked list from its head. Entries whose font was released still count, which the
// release test below relies on.
int EntryCount(const TextView* view) {
    int n = 0;
    for (const FontEntry* e = view->fonts; e != nullptr; e = e->next) {
        ++n;
    }
    return n;
}

// SelectStyleFont returns the font it pushed out of the DC, so selecting that one again restores
// the DC. The view is not restored: its font list may have gained an entry, and view->widths stays
// on this style's table.
TEXTMETRICW MetricsOf(TextView* view, WORD style) {
    HFONT displaced = SelectStyleFont(view, style);
    TEXTMETRICW tm = {};
    GetTextMetricsW(view->dc, &tm);
    SelectObject(view->dc, displaced);
    return tm;
}

TEST_F(FontsTest, HeightsAndWeightsFollowTheStyle) {
    struct Case {
        LONG size;
        WORD style;
        LONG height;
        LONG weight;
    };
    // A size too small to scale down still asks for its pixel, never the
    // platform's default (the last four).
    const Case cases[] = {
        {0, 0x01, 12, 400},  {0, 0x02, 14, 400},  {0, 0x04, 20, 400},  {0, 0x06, 20, 400},
        {0, 0x08, 12, 700},  {0, 0x0C, 20, 700},  {13, 0x04, 16, 400}, {13, 0x02, 9, 400},
        {13, 0x01, 13, 400}, {13, 0x06, 16, 400}, {1, 0x02, 1, 400},   {1, 0x04, 1, 400},
        {2, 0x02, 1, 400},   {-1, 0x02, 3, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.style);
        Reopen(240, 320, c.size);
        const TEXTMETRICW tm = MetricsOf(view, c.style);
        EXPECT_EQ(tm.tmHeight, c.height);
        EXPECT_EQ(tm.tmWeight, c.weight);
    }
}

// The stored values the text engine can draw with, at the edges of each
// range: sizes up to a heading row that fits the handheld's page, codings
// whose 27 letters are characters of one unit.
TEST(UsableFontValuesTest, EdgesOfTheRanges) {
    struct Case {
        LONG value;
        bool size;
        bool base;
    };
    const Case cases[] = {
        {0, true, false},
        {1, true, false},
        {-1, false, false},
        {0x20, true, false},
        {0x21, true, true},
        {97, true, true},
        {200, true, true},
        {201, false, true},
        {224, false, true},
        {1488, false, true},
        {0xD7E5, false, true},
        {0xD7E6, false, false},
        {0xDFFF, false, false},
        {0xE000, false, true},
        {0xFFE3, false, true},
        {0xFFE4, false, false},
        {0x10000, false, false},
        {0x7FFFFFFF, false, false},
        {LONG(0x80000000), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IsUsableFontSize(c.value), c.size);
        EXPECT_EQ(IsUsableAsciiBase(c.value), c.base);
    }
}

TEST_F(FontsTest, EveryFontKeyHasItsOwnEntry) {
    // SelectObject returns the previous font, so swapping a stock font in and straight back out
    // reads the DC's current font without changing it.
    const HFONT kept = static_cast<HFONT>(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
    SelectObject(dc, kept);
    EXPECT_EQ(SelectStyleFont(view, 0x02), kept);
    SelectStyleFont(view, 0x03);
    SelectStyleFont(view, 0x12);
    SelectStyleFont(view, 0x82); // bits above the key share the entry of 0x02
    // Four selections leave three entries, because 0x82 finds the one made for 0x02.
    EXPECT_EQ(EntryCount(view), 3);
    // New entries go to the head of the list, and finding an existing one does not move it there:
    // 0x12 stays first although 0x02's entry was used after it.
    EXPECT_EQ(view->fonts->key, 0x12);
    EXPECT_NE(view->fonts->font, view->fonts->next->font);
    EXPECT_EQ(MetricsOf(view, 0x03).tmHeight, MetricsOf(view, 0x12).tmHeight);
}

TEST_F(FontsTest, BlueForLargeAndBoldWhenColourIsAsked) {
    struct Case {
        WORD style;
        COLORREF colour;
    };
    // A COLORREF is 0x00BBGGRR, so 0x00FF0000 is blue. Either bit of 0x300 asks for colour; then
    // 0x04 and 0x08 together give blue, and one of them alone, or neither, gives black.
    const Case cases[] = {{0x10C, 0x00FF0000}, {0x10D, 0x00FF0000}, {0x21C, 0x00FF0000},
                          {0x11E, 0x00FF0000}, {0x108, 0},          {0x104, 0},
                          {0x3DC, 0x00FF0000}, {0x302, 0}};
    for (const Case& c : cases) {
        // Neither blue nor black, so a call that leaves the colour alone shows up as a mismatch.
        SetTextColor(dc, 0x00123456);
        SelectStyleFont(view, c.style);
        EXPECT_EQ(GetTextColor(dc), c.colour) << c.style;
    }
    // With no bit of 0x300 set, the colour already in the DC must survive.
    SetTextColor(dc, 0x00123456);
    SelectStyleFont(view, 0x0C);
    EXPECT_EQ(GetTextColor(dc), 0x00123456u);
}

TEST_F(FontsTest, WidthTableIsMeasuredOncePerFont) {
    SelectStyleFont(view, 1);
    ASSERT_NE(view->widths, nullptr);
    const WORD* w = view->widths;
    // The table starts at code 16, hence the subtraction in each index.
    EXPECT_EQ(w[97 - 16], 6);  // alef
    EXPECT_EQ(w[32 - 16], 4);  // space
    EXPECT_EQ(w[16 - 16], 6);  // qamats with final kaf: the letter's width
    EXPECT_EQ(w[125 - 16], 6); // '}' measured as itself
    // Points are drawn over their letter and add no width of their own.
    for (int c = 21; c <= 31; ++c) {
        EXPECT_EQ(w[c - 16], 0) << c;
    }
    // A table that is measured stays as it is when its font is selected again.
    view->fonts->widths[97 - 16] = 99;
    SelectStyleFont(view, 1);
    EXPECT_EQ(view->widths[97 - 16], 99);
    SelectStyleFont(view, 0x04);
    EXPECT_EQ(view->widths[97 - 16], 10);

    // Released fonts are made and measured again, in a new entry.
    ReleaseViewFonts(view);
    // Releasing keeps both entries in the list; only their fonts go. The next selection therefore
    // adds a third entry instead of refilling an old one.
    EXPECT_EQ(EntryCount(view), 2);
    SelectStyleFont(view, 1);
    EXPECT_EQ(EntryCount(view), 3);
    EXPECT_NE(view->fonts->font, nullptr);
    EXPECT_EQ(view->widths, view->fonts->widths);
    // Back to 6, not the 99 planted above: the new entry has a freshly measured table.
    EXPECT_EQ(view->widths[97 - 16], 6);
}

TEST_F(FontsTest, CreateStyleFontMarksTheTableUnmeasured) {
    FontEntry entry = {};
    CreateStyleFont(view, &entry, 0x0C);
    ASSERT_NE(entry.font, nullptr);
    // Until the table is measured, its first two slots hold these marks instead of widths.
    EXPECT_EQ(entry.widths[0], 0xFFFF);
    EXPECT_EQ(entry.widths[1], 0xBAAD);
    // The entry is a local of this test, so the test deletes the font itself.
    DeleteObject(entry.font);
}

struct WidthsCase {
    const char* name;
    std::string text;
    int room;
    int limit;
    int count;
    int width;
};

TEST_F(FontsTest, MeasureByWidths) {
    SelectStyleFont(view, 1);
    // Most limits exceed the text, so the string's closing 0 ends the run. In the case with
    // points, a and b fill 12 px, the points add 0, and c would need 18, so five codes are taken.
    const WidthsCase cases[] = {
        {"room 0 takes only leading points",
         "\x15\x16"
         "ab",
         0, 10, 2, 0},
        {"stops at a 0 code", std::string("ab\0cd", 5), 100, 10, 2, 12},
        {"exact fill is taken", "abc", 12, 10, 2, 12},
        {"points after the last letter stay",
         "a\x15"
         "b\x15\x16"
         "c",
         12, 10, 5, 12},
        {"limit", "abcdef", 100, 3, 3, 18},
        {"codes outside the table take no room",
         "\x01\x80\xff"
         "a",
         6, 10, 4, 6},
        {"space", "a b", 100, 10, 3, 16},
        {"negative room is unsigned", "abc", -1, 10, 3, 18},
    };
    for (const WidthsCase& c : cases) {
        // Both arguments work in two directions: width goes in as the room and comes back as the
        // pixels used, count goes in as the limit and comes back as the codes taken.
        int width = c.room;
        int count = c.limit;
        MeasureByWidths(view->widths, reinterpret_cast<const BYTE*>(c.text.data()), &width, &count);
        EXPECT_EQ(count, c.count) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
    }
    int width = 50;
    int count = 7;
    // Without a table the width is set to 0, but the count keeps the value passed in.
    MeasureByWidths(nullptr, reinterpret_cast<const BYTE*>("abc"), &width, &count);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(count, 7);
}

struct RunCase {
    const char* name;
    int asciiBase;
    bool reverse;
    std::string text;
    int room;
    int count;
    int width;
};

TEST_F(FontsTest, MeasureRunCountsCodesNotUnits) {
    SelectStyleFont(view, 1);
    // The count is in stored codes even where one code becomes two units: three 0x10 codes in 12
    // px give 2, since each pair of units is one 6 px letter.
    const RunCase cases[] = {
        {"one unit a code", UnicodeAsciiBase, false, "abc", 12, 2, 12},
        {"a point after the last letter stays", UnicodeAsciiBase, false,
         "ab\x15"
         "c",
         12, 3, 12},
        // Qamats with final kaf is two units and one 6 px letter.
        {"two-unit codes", UnicodeAsciiBase, false, "\x10\x10\x10", 12, 2, 12},
        {"two-unit codes all fit", UnicodeAsciiBase, false, "\x10\x10\x10", 100, 3, 18},
        {"holam with shin", UnicodeAsciiBase, false,
         "\x59"
         "a",
         6, 1, 6},
        // 8-bit mode drops the points: they are taken with their letter.
        {"dropped points", CodePageAsciiBase, false,
         "a\x15"
         "b\x15"
         "c",
         12, 4, 12},
        // Reversed, the first codes are the last units; the width is still
        // that of the first codes: two spaces.
        {"reversed", UnicodeAsciiBase, true, "  ab", 8, 2, 8},
        {"not reversed with base 97", NoReverseAsciiBase, true, "  ab", 8, 2, 8},
        {"room 0", UnicodeAsciiBase, false, "ab", 0, 0, 0},
        {"stops at a 0 code", UnicodeAsciiBase, false, std::string("ab\0c", 4), 100, 2, 12},
    };
    for (const RunCase& c : cases) {
        // The width table does not matter here, only the platform's widths.
        int width = c.room;
        // Longer than every text here, so the 0 code or the room ends each run.
        int count = 10;
        MeasureRun(dc, reinterpret_cast<const BYTE*>(c.text.data()), &width, &count,
                   DisplayMode{c.asciiBase, c.reverse});
        EXPECT_EQ(count, c.count) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
    }
}

TEST_F(FontsTest, MeasureRunOnLongRuns) {
    SelectStyleFont(view, 1);
    // One leading point and 300 pairs of letter and point make 601 codes, 300 x 6 = 1800 px wide.
    std::string pairs = "\x15";
    for (int k = 0; k < 300; ++k) {
        pairs += "a\x15";
    }
    // Room 762 holds 127 letters: 1 + 127 x 2 = 255 codes. Room 768 holds one letter more, so 257,
    // and reversing the run must not change that.
    struct Case {
        bool reverse;
        int room;
        int count;
        int width;
    };
    // 128 letters fill 768 px; the point after the 128th letter (code 256,
    // the first of the second piece) stays with it.
    for (const Case& c : {Case{false, 768, 257, 768}, Case{false, 762, 255, 762},
                          Case{true, 768, 257, 768}, Case{false, 10000, 601, 1800}}) {
        int width = c.room;
        int count = 1000;
        MeasureRun(dc, reinterpret_cast<const BYTE*>(pairs.data()), &width, &count,
                   DisplayMode{UnicodeAsciiBase, c.reverse});
        EXPECT_EQ(count, c.count) << c.room;
        EXPECT_EQ(width, c.width) << c.room;
    }
}

TEST_F(FontsTest, MeasureRunWithAnEmptyRun) {
    int width = 10;
    // A limit of 0 takes nothing although there is room for a letter, and the width must come back
    // as 0 rather than keep the room passed in.
    int count = 0;
    MeasureRun(dc, reinterpret_cast<const BYTE*>("abc"), &width, &count,
               DisplayMode{UnicodeAsciiBase, false});
    EXPECT_EQ(count, 0);
    EXPECT_EQ(width, 0);
}

} // namespace
