// The section tree: layout into rows (wrapping, cutting, indents), painting
// with glyphs, taps, opening and closing, revealing the current article,
// keeping the open state across a new layout, scrolling and fonts.
#include "tests/nav/tree_fixture.h"

#include <algorithm>

namespace tree_test {
namespace {

// The x values in the tests follow from this: a level 1 title ends at 227 - 13 = 214, and its
// 9-pixel glyph, after a gap of 4, fills 218 to 227.
constexpr int Width = 227; // a 240-pixel screen less the scroll bar

TEST_F(TreeTest, TheShippedIndexShowsFourRowsAtIndentThirteen) {
    BYTE* index = LoadSectionIndex();
    ASSERT_NE(index, nullptr);
    FontSpec spec;
    UseTestFace(&spec, 12);
    RECT area = {0, 0, Width, 294};
    tree = CreateSectionTree(dc, &area, &spec, TreeDialogCapacity);
    LayoutSectionTree(tree, index);
    ASSERT_EQ(tree->rowCount, 4);
    EXPECT_EQ(tree->shownCount, 4);
    EXPECT_EQ(tree->greatestTopRow, 0) << "all four fit: nothing to scroll";
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Row(i).id, EntryArticle | (i + 1));
        EXPECT_EQ(Indent(i), TreeIndentStep);
        EXPECT_EQ(Row(i).textLength, 14);
        // A row refers to its title by offset into the list instead of holding a copy. The shipped
        // entries lie 19 bytes apart, 14 of which are the title.
        EXPECT_EQ(Row(i).textOffset, EntryTitleOffset + 19 * i);
        EXPECT_EQ(Row(i).height, 12);
    }
    // One row past the last is always kept with flags 0, so code walking the rows can stop there
    // without the count.
    EXPECT_EQ(Row(4).flags, 0) << "the end row";
}

TEST_F(TreeTest, TitlesWrapAtSpacesAndLongWordsAreCut) {
    struct Case {
        const char* what;
        int width;
        std::string title;
        std::vector<std::string> rows; // in reading order
        std::vector<int> widths;
    };
    // The literal is split because a \x escape takes in every hex digit that follows, and b is
    // one.
    const std::string pointed = "a\x19"
                                "b"; // a hiriq after its letter
    // A letter is 6 pixels wide and a space 4, so "ab cd" is 4 * 6 + 4 = 28. With 20 pixels
    // "abcdefg" gives rows of three letters, since 3 * 6 = 18 fits and 24 does not. The point adds
    // no width. When not even one letter fits, a row still takes one, so the layout always moves
    // on.
    const Case cases[] = {
        {"fits", 30, "ab cd", {"ab cd"}, {28}},
        {"wraps at the space", 20, "ab cd", {"ab", "cd"}, {12, 12}},
        {"wraps at the last space that fits", 40, "ab cd ef", {"ab cd", "ef"}, {28, 12}},
        {"a word wider than the room is cut", 20, "abcdefg", {"abc", "def", "g"}, {18, 18, 6}},
        {"leading spaces are dropped", 40, "  ab", {"ab"}, {12}},
        {"a space inside a row stays", 20, "ab  cd", {"ab ", "cd"}, {16, 12}},
        {"not one letter fits: one a row", 4, "abc", {"a", "b", "c"}, {6, 6, 6}},
        {"a point stays with its letter", 4, pointed, {"a\x19", "b"}, {6, 6}},
        {"a title of spaces has no row", 40, "   ", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Level 0 has no indent, so the whole width is room for text. The entry "z" goes first
        // because a list whose first title is empty is refused, and the case under test must not
        // depend on that; it takes row 0.
        Open(c.width, 200, {{0x4001, 0x81, 0, "z"}, {0x4002, 0x81, 0, c.title}});
        ASSERT_EQ(tree->rowCount, static_cast<int>(1 + c.rows.size()));
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            EXPECT_EQ(Text(row), c.rows[i]);
            EXPECT_EQ(Row(row).width, c.widths[i]);
            const int x = c.width - c.widths[i];
            // A row wider than the tree starts at 0 and not left of it: 4 - 6 = -2 becomes 0.
            EXPECT_EQ(Row(row).x, x < 0 ? 0 : x) << "right-aligned";
            EXPECT_EQ(Row(row).id, 0x4002);
        }
        EXPECT_EQ(tree->shownCount, tree->rowCount);
    }
}

TEST_F(TreeTest, EachLevelIndentsThirteenPixelsUntilTheIndentReachesTheWidth) {
    // The indent is 13 times the level while that is less than 227. Level 17 gives 221 and leaves
    // 6 pixels, so its "ab" takes rows 2 and 3; level 18 would give 234 and starts again from 0.
    Open(Width, 200,
         {{0x4001, 0x81, 1, "ab"},
          {0x4002, 0x81, 2, "ab"},
          {0x4003, 0x81, 17, "ab"},
          {0x4004, 0x81, 18, "ab"}});
    EXPECT_EQ(Indent(0), 13);
    EXPECT_EQ(Indent(1), 26);
    ASSERT_EQ(Row(3).id, 0x4003) << "6 pixels of room: a letter a row";
    EXPECT_EQ(Indent(2), 221);
    EXPECT_EQ(Indent(3), 221);
    EXPECT_EQ(Row(4).id, 0x4004);
    EXPECT_EQ(Indent(4), 0) << "234 pixels would reach the width";
}

TEST_F(TreeTest, AListWithNothingToShowIsRefused) {
    const Bytes endFirst(EndRecordSize, 0);
    const Bytes emptyTitle = EntryList({{0x4001, 0x81, 1, ""}, {0x4002, 0x81, 1, "ab"}});
    for (const Bytes* list : {&endFirst, &emptyTitle}) {
        // A good list is laid out first, so that the refused one has a row to clear away.
        Open(Width, 100, {{0x4001, 0x81, 1, "ab"}});
        ASSERT_EQ(tree->rowCount, 1);
        LayoutSectionTree(tree, HeapList(*list));
        EXPECT_EQ(tree->rowCount, 0);
        EXPECT_EQ(tree->shownCount, 0);
        EXPECT_EQ(Row(0).flags, 0);
        // Black everywhere beforehand means that any white found afterwards was painted by the
        // call under test. The other painting tests use the same trick.
        Smear(Black);
        PaintSectionTree(tree);
        // InkInBox counts the pixels of one colour in a box whose right and bottom edges are left
        // out.
        EXPECT_EQ(InkInBox(0, 0, Width, 100, White), Width * 100) << "only the white area";
        EXPECT_EQ(TapSectionTree(tree, 200, 5), TapBelowLastRow);
    }
    LayoutSectionTree(tree, nullptr);
    EXPECT_EQ(tree->rowCount, 0);
    EXPECT_EQ(tree->entries, nullptr);

    // An empty title further on only has no rows.
    Open(Width, 100, {{0x4001, 0x81, 1, "ab"}, {0x4002, 0x81, 1, ""}, {0x4003, 0x81, 1, "cd"}});
    // Only an empty title at the very start refuses the list; here the layout passes over it and
    // goes on to the next entry.
    ASSERT_EQ(tree->rowCount, 2);
    EXPECT_EQ(Row(1).id, 0x4003);
}

TEST_F(TreeTest, TheRowArrayGrowsAndMemoryRunningOutKeepsTheRowsMadeSoFar) {
    std::vector<Item> items;
    for (int i = 0; i < 40; ++i) {
        // At level 1 there are 40 - 13 = 27 pixels of room. The 14 long words take four rows of
        // four letters, and the 26 other titles three rows, because "ab cd" needs 28. That makes
        // 134 rows, far more than the first capacity of 2.
        items.push_back(
            {static_cast<WORD>(0x4001 + i), 0x81, 1, i % 3 ? "ab cd ef" : "abcdefghijklmnop"});
    }
    FontSpec spec;
    UseTestFace(&spec, 12);
    RECT area = {0, 0, 40, 100};
    tree = CreateSectionTree(dc, &area, &spec, 2);
    LayoutSectionTree(tree, HeapList(EntryList(items)));
    const int full = tree->rowCount;
    ASSERT_GT(full, 100);
    // A copy, because the tree that holds these rows is destroyed in the loop below.
    const std::vector<TreeRow> whole(tree->rows, tree->rows + full);

    bool failedSomewhere = false;
    // Each pass makes one later allocation fail, the first, then the second and so on. The loop
    // ends with the first pass in which the layout needs fewer than nth allocations, which is then
    // a complete layout.
    for (unsigned nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        DestroySectionTree(tree);
        tree = CreateSectionTree(dc, &area, &spec, 2);
        BYTE* list = HeapList(EntryList(items));
        // Armed only after the tree and the list exist, so that the count covers the layout alone.
        platform::FailAllocation(nth, false);
        LayoutSectionTree(tree, list);
        const bool failed = platform::AllocationCount() >= nth;
        platform::FailAllocation(0, false);
        ASSERT_LE(tree->rowCount, full);
        // The rows that were made must be the same as the first rows of the full layout: running
        // out of memory may shorten the result but not change it.
        for (int i = 0; i < tree->rowCount; ++i) {
            EXPECT_EQ(Row(i).textOffset, whole[i].textOffset);
            EXPECT_EQ(Row(i).textLength, whole[i].textLength);
            EXPECT_EQ(Row(i).x, whole[i].x);
            EXPECT_EQ(Row(i).id, whole[i].id);
        }
        EXPECT_EQ(Row(tree->rowCount).flags, 0) << "an end row stands after the last";
        EXPECT_EQ(tree->shownCount, tree->rowCount);
        if (!failed) {
            EXPECT_EQ(tree->rowCount, full);
            break;
        }
        // At least one failure has to cut the rows short; otherwise the passes above would have
        // shown nothing about growth.
        failedSomewhere = failedSomewhere || tree->rowCount < full;
    }
    EXPECT_TRUE(failedSomewhere);
}

// The bits of a glyph bitmap as the program carries it: true for black.
bool GlyphBlack(int resource, int column, int row) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(resource), RT_BITMAP);
    const auto* bytes = static_cast<const BYTE*>(LoadResource(nullptr, found));
    constexpr int Header = 40 + 8; // information header and two colours
    // The lines of the bitmap are stored from the bottom up, each filled out to 4 bytes. With 9
    // lines, row 0 is the last one, 8 * 4 = 32 bytes after the header.
    const BYTE* line = bytes + Header + (TreeGlyphSize - 1 - row) * 4;
    // The leftmost pixel is the highest bit of a byte, so column 8 is bit 7 of the second byte. A
    // 0 bit picks the first colour, taken here as black.
    return ((line[column / 8] >> (7 - column % 8)) & 1) == 0;
}

class TreePaintTest : public TreeTest {
  protected:
    // True when the 9 x 9 pixels at (x, y) are exactly the glyph's, in
    // black and white.
    bool GlyphAt(int resource, int x, int y) const {
        for (int r = 0; r < TreeGlyphSize; ++r) {
            for (int c = 0; c < TreeGlyphSize; ++c) {
                const std::uint32_t want = GlyphBlack(resource, c, r) ? Black : White;
                if (Pixel(x + c, y + r) != want) {
                    return false;
                }
            }
        }
        return true;
    }
};

TEST_F(TreePaintTest, RowsAreDrawnWithTheirGlyphInBlackAndWhite) {
    // Flag 0x40 marks a section as open and 0x0C gives the large, bold, blue title. So the rows
    // cover a leaf, a closed section, a hidden article and an open section.
    Open(Width, 100,
         {{0x4001, 0x81, 1, "ab"},
          {0x8002, 0x8D, 1, "cd"},
          {0x4003, 0x01, 2, "ef"},
          {0x8004, 0xC1, 1, "gh"}});
    Smear(Black);
    const COLORREF red = RGB(255, 0, 0);
    SetTextColor(dc, red);
    PaintSectionTree(tree);
    EXPECT_EQ(tree->rowsDrawn, 3);
    EXPECT_EQ(GetTextColor(dc), red) << "the dc's text colour comes back";

    // Glyphs sit 4 pixels right of their titles, centred on the row: 12
    // pixels for style 1, 15 for the large section title.
    const int rowY[] = {0, 12, 0, 27};
    for (int i : {0, 1, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Indent(i), 13);
        const int glyphX = Row(i).x + Row(i).width + TreeGlyphGap;
        const int glyphY = rowY[i] + (Row(i).height - TreeGlyphSize) / 2;
        // 203 is the leaf's picture, 201 the closed section's, 202 the open section's.
        const int resource = i == 0 ? 203 : i == 1 ? 201 : 202;
        EXPECT_TRUE(GlyphAt(resource, glyphX, glyphY)) << "exactly the picture, never blue";
        const std::uint32_t ink = i == 1 ? Blue : Black;
        EXPECT_GT(
            InkInBox(Row(i).x, rowY[i], Row(i).x + Row(i).width, rowY[i] + Row(i).height, ink), 0);
    }
    EXPECT_EQ(Row(1).height, 15);
    EXPECT_EQ(InkInBox(0, 39, Width, 100, White), Width * 61) << "the hidden row is not drawn";

    // Rows stop where the next one would not fit.
    Open(Width, 20, {{0x4001, 0x81, 1, "ab"}, {0x4002, 0x81, 1, "cd"}});
    Smear(Black);
    PaintSectionTree(tree);
    EXPECT_EQ(tree->rowsDrawn, 1);
    EXPECT_EQ(InkInBox(0, 12, Width, 20, White), Width * 8);
}

// The tree owns its glyphs: loaded when it is made, deleted with it.
TEST_F(TreeTest, TheTreeLoadsItsGlyphsAndDeletesThemWithItself) {
    Open(Width, 100, {{0x4001, 0x81, 1, "ab"}});
    HBITMAP glyphs[TreeGlyphCount];
    for (int i = 0; i < TreeGlyphCount; ++i) {
        // The handles are copied out because they are checked after the tree's memory is gone.
        glyphs[i] = tree->glyphs[i];
        BITMAP picture = {};
        ASSERT_EQ(GetObjectW(glyphs[i], sizeof picture, &picture), int{sizeof picture}) << i;
        EXPECT_EQ(picture.bmWidth, TreeGlyphSize);
    }
    DestroySectionTree(tree);
    tree = nullptr;
    for (HBITMAP glyph : glyphs) {
        EXPECT_FALSE(DeleteObject(glyph)) << "already deleted with the tree";
    }
}

TEST_F(TreePaintTest, AMissingGlyphLeavesTheTitle) {
    Open(Width, 100, {{0x4001, 0x81, 1, "ab"}});
    // The bitmap is deleted by hand because the tree loses its only handle to it on the next line.
    DeleteObject(tree->glyphs[LeafGlyph]);
    tree->glyphs[LeafGlyph] = nullptr;
    PaintSectionTree(tree);
    // The title "ab" fills the 12 pixels that end 13 from the right edge; the missing glyph would
    // have filled the last 9.
    EXPECT_GT(InkInBox(Width - 25, 0, Width - 13, 12, Black), 0);
    EXPECT_EQ(InkInBox(Width - 9, 0, Width, 12, Black), 0);
}

// S a section (18 px title), under it article 2 and a section without
// children, then article 4 at level 1.
const std::vector<Item> TapItems = {{0x8005, 0xC1, 1, "sec"},
                                    {0x4002, 0x81, 2, "ab"},
                                    {0x8006, 0xC1, 2, "gh"},
                                    {0x4004, 0x81, 1, "ef"}};

TEST_F(TreeTest, WhatATapDoesDependsOnWhereItFalls) {
    // Row 1 (article 2): title 189..201, gap, glyph up to 214.
    struct Case {
        const char* what;
        int x;
        int y;
        int result;
        const char* shownAfter;
    };
    // An article gives its number, a section minus its number, and 0 means that nothing was hit.
    // The section's title is at 196 to 214 in row 0. An article answers only from its title to the
    // end of its glyph, while a section also answers to the right of its glyph, as 220 does for
    // section 6. A row takes y up to and including its bottom edge, so 12 is still row 0.
    const Case cases[] = {
        {"an article's title", 190, 18, 2, "SSSS"},
        {"an article's gap", 203, 18, 2, "SSSS"},
        {"an article's glyph", 213, 18, 2, "SSSS"},
        {"left of an article's title", 188, 18, 0, "SSSS"},
        {"right of an article's glyph", 220, 18, 0, "SSSS"},
        {"a section's title", 200, 5, -5, "ShhS"},
        {"a row's bottom edge is the row", 200, 12, -5, "ShhS"},
        {"left of a section's title", 150, 5, 0, "SSSS"},
        {"right of a section's glyph", 220, 30, -6, "SSSS"},
        {"below the last row", 200, 60, TapBelowLastRow, "SSSS"},
        {"outside the tree", 240, 5, 0, "SSSS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case, since a tap on a section changes which rows are shown.
        Open(Width, 100, TapItems);
        EXPECT_EQ(TapSectionTree(tree, c.x, c.y), c.result);
        EXPECT_EQ(ShownRows(), c.shownAfter);
        // shownCount is kept beside the rows' flags, so each change of the flags must bring it
        // along.
        EXPECT_EQ(tree->shownCount, CountShown());
    }
}

TEST_F(TreeTest, ATapOnASectionRepaints) {
    Open(Width, 100, TapItems);
    PaintSectionTree(tree);
    // Smeared after the first painting, so that the white below the two remaining rows, 100 - 24 =
    // 76 lines, can only come from the tap itself.
    Smear(Black);
    EXPECT_EQ(TapSectionTree(tree, 200, 5), -5);
    EXPECT_EQ(tree->rowsDrawn, 2);
    EXPECT_EQ(InkInBox(0, 24, Width, 100, White), Width * 76);
}

TEST_F(TreeTest, ClosingHidesTheSubtreeAndOpeningShowsOneLevel) {
    Open(Width, 100,
         {{0x8001, 0xC1, 1, "aa"},
          {0x8002, 0xC1, 2, "bb"},
          {0x4003, 0x81, 3, "cc"},
          {0x4004, 0x81, 2, "dd"},
          {0x4005, 0x81, 1, "ee"}});
    // The subtree is the run of rows after the section with a greater level; it ends at "ee",
    // which is back at level 1.
    EXPECT_EQ(ToggleSection(tree, 0), -1);
    EXPECT_EQ(ShownRows(), "ShhhS");
    EXPECT_EQ(Row(0).flags & EntryExpanded, 0);
    EXPECT_NE(Row(1).flags & EntryExpanded, 0) << "each row keeps its own expanded bit";
    EXPECT_EQ(tree->shownCount, 2);

    // Row 2 stays hidden although its section, row 1, is still marked open. The next toggle
    // therefore only clears that mark, and it takes one more to show row 2.
    ToggleSection(tree, 0);
    EXPECT_EQ(ShownRows(), "SShSS") << "one level down only";
    ToggleSection(tree, 1); // marked open, children hidden: this closes it
    EXPECT_EQ(ShownRows(), "SShSS");
    ToggleSection(tree, 1);
    EXPECT_EQ(ShownRows(), "SSSSS");
    EXPECT_EQ(tree->shownCount, 5);
}

TEST_F(TreeTest, ASectionWithoutChildRowsOnlyChangesItsGlyph) {
    // The row after the section has the same level, so its subtree is empty. The return value is
    // still minus the id without its 0x8000: 0x8877 gives -0x877.
    Open(Width, 100, {{0x8877, 0xC1, 1, "bm"}, {0x4001, 0x81, 1, "ab"}, {0x4002, 0x81, 1, "cd"}});
    EXPECT_EQ(ToggleSection(tree, 0), -0x877);
    EXPECT_EQ(ShownRows(), "SSS") << "its siblings are not its subtree";
    EXPECT_EQ(Row(0).flags & EntryExpanded, 0);
    ToggleSection(tree, 0);
    EXPECT_NE(Row(0).flags & EntryExpanded, 0);
    EXPECT_EQ(ShownRows(), "SSS");
}

TEST_F(TreePaintTest, ASectionWhoseTitleWrapsKeepsItsRows) {
    Open(40, 100,
         {{0x8001, 0xC1, 0, "ab cd ef"}, {0x4002, 0x81, 1, "gh"}, {0x4003, 0x81, 0, "ij"}});
    // The section's title takes rows 0 and 1, both with its id and flags. A toggle on either one
    // must change the open mark of both and must not take the second row for a child.
    ASSERT_EQ(tree->rowCount, 4);
    EXPECT_EQ(Text(0), "ab cd");
    EXPECT_EQ(Text(1), "ef");
    Smear(Black);
    EXPECT_EQ(ToggleSection(tree, 1), -1) << "a tap on its second row";
    EXPECT_EQ(ShownRows(), "SShS");
    EXPECT_EQ(Row(0).flags & EntryExpanded, 0);
    EXPECT_EQ(Row(1).flags & EntryExpanded, 0);
    // The glyph (closed now) stands beside the first row only; beyond the
    // 40-pixel tree nothing else is drawn over the smear.
    EXPECT_TRUE(GlyphAt(201, Row(0).x + Row(0).width + TreeGlyphGap, 1));
    // This is where a glyph for the second row would stand. Its white pixels would show against
    // the smear, so a count of 0 means none was drawn.
    EXPECT_EQ(InkInBox(Row(1).x + Row(1).width + TreeGlyphGap, 13, 60, 22, White), 0);
    ToggleSection(tree, 0);
    EXPECT_EQ(ShownRows(), "SSSS");
}

TEST_F(TreeTest, RevealingTheCurrentArticleShowsItsPath) {
    // Hidden inside a shown, closed section: the article and the entry after
    // it are shown; the section stays closed and its other child hidden.
    Open(Width, 36,
         {{0x8001, 0x81, 1, "s"},
          {0x4002, 0x01, 2, "a"},
          {0x4003, 0x01, 2, "b"},
          {0x4004, 0x01, 2, "c"},
          {0x4005, 0x81, 1, "x"}});
    RevealArticle(tree, 3);
    EXPECT_EQ(ShownRows(), "ShSSS");
    EXPECT_EQ(Row(0).flags & EntryExpanded, 0);
    EXPECT_EQ(tree->shownCount, 4);
    EXPECT_EQ(tree->greatestTopRow, 1) << "the scroll range follows";
    EXPECT_EQ(tree->topRow, 0);

    // A hidden section on the path is shown, closed (with a plus).
    Open(Width, 100,
         {{0x8001, 0x81, 1, "t"},
          {0x8002, 0x41, 2, "u"},
          {0x4003, 0x01, 3, "a"},
          {0x4004, 0x01, 3, "b"},
          {0x4006, 0x01, 2, "v"}});
    // The section had its open mark set while hidden. Revealing clears the mark but shows article
    // 3 and the entry after it, and leaves "v", outside that section, hidden.
    RevealArticle(tree, 3);
    EXPECT_EQ(ShownRows(), "SSSSh");
    EXPECT_EQ(Row(1).flags & EntryExpanded, 0);

    // A section with the article's number is not the article.
    Open(Width, 100, {{0x8003, 0x01, 1, "q"}, {0x4003, 0x01, 1, "r"}, {0x4009, 0x01, 1, "z"}});
    RevealArticle(tree, 3);
    EXPECT_EQ(ShownRows(), "hSS");

    // Nothing to do.
    Open(Width, 100, {{0x4003, 0x81, 1, "r"}, {0x4004, 0x01, 1, "z"}});
    // 0 is no article, 3 is already shown and 7 is not in the list. For 3 the entry after it stays
    // hidden too, since only a hidden article sets off the reveal.
    for (WORD article : {0, 3, 7}) {
        RevealArticle(tree, article);
        EXPECT_EQ(ShownRows(), "Sh") << article;
    }
}

TEST_F(TreeTest, ANewLayoutKeepsWhatWasOpened) {
    Open(Width, 100,
         {{0x8001, 0x81, 1, "aa"},
          {0x4002, 0x01, 2, "bb"},
          {0x8003, 0xC1, 1, "cc"},
          {0x4004, 0x81, 2, "dd"}});
    ToggleSection(tree, 0); // the user opens the first section
    ToggleSection(tree, 2); // and closes the second
    ASSERT_EQ(ShownRows(), "SSSh");
    WORD* saved = SaveExpansion(tree);
    ASSERT_NE(saved, nullptr);
    // Pairs of id and open mark (0x40 or 0) for the rows shown, closed by 0 and SavedExpansionEnd.
    // The hidden article 4 is not saved.
    const WORD expected[] = {0x8001, 0x40, 0x4002, 0, 0x8003, 0, 0, SavedExpansionEnd};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), saved));

    ResizeSectionTree(tree, 200, 100);
    EXPECT_EQ(ShownRows(), "ShSS") << "a new layout starts from the stored flags";
    // Restoring only opens. Section 1 was saved open, so its child appears; section 3 was saved
    // closed but stays open, as the list has it.
    RestoreExpansion(tree, saved);
    // The saved array belongs to the caller, who frees it with LocalFree; RestoreExpansion only
    // reads it.
    LocalFree(saved);
    EXPECT_EQ(ShownRows(), "SSSS") << "stored open comes back open";
    EXPECT_NE(Row(0).flags & EntryExpanded, 0);
    EXPECT_NE(Row(2).flags & EntryExpanded, 0);
    EXPECT_EQ(tree->shownCount, 4);
    EXPECT_EQ(Indent(0), 13);
    EXPECT_EQ(Row(0).x, 200 - 13 - 12);

    // Nothing shown: nothing saved; nothing to restore changes nothing.
    Open(Width, 100, {{0x4001, 0x01, 1, "a"}});
    // With no shown row there is no array at all, so callers must expect null, and
    // RestoreExpansion accepts it.
    EXPECT_EQ(SaveExpansion(tree), nullptr);
    RestoreExpansion(tree, nullptr);
    EXPECT_EQ(ShownRows(), "h");
}

TEST_F(TreeTest, ScrollingMovesByRowsWithinTheRange) {
    std::vector<Item> items;
    for (int i = 0; i < 30; ++i) {
        items.push_back({static_cast<WORD>(0x4001 + i), 0x81, 1, "ab"});
    }
    Open(Width, 100, items);
    EXPECT_EQ(tree->greatestTopRow, 22) << "eight 12-pixel rows fit in 100";
    ScrollSectionTree(tree, 5);
    EXPECT_EQ(tree->topRow, 5);
    EXPECT_EQ(TapSectionTree(tree, 210, 5), 6) << "taps count from the top row";
    ScrollSectionTree(tree, -100);
    EXPECT_EQ(tree->topRow, 0);
    ScrollSectionTree(tree, 100);
    EXPECT_EQ(tree->topRow, 22);

    // From 22 this leads to 10. rowsDrawn is what the last painting managed, 8 here, and serves as
    // the page: 10 - 8 = 2, and 2 - 8 is held at 0.
    ScrollSectionTree(tree, -12);
    EXPECT_EQ(tree->rowsDrawn, 8);
    ScrollSectionTree(tree, -tree->rowsDrawn);
    EXPECT_EQ(tree->topRow, 2) << "one page up";
    ScrollSectionTree(tree, -tree->rowsDrawn);
    EXPECT_EQ(tree->topRow, 0) << "not below 0";

    Smear(Black);
    ScrollSectionTree(tree, -1);
    EXPECT_EQ(Pixel(5, 5), Black) << "a scroll that does not move does not paint";
    ScrollSectionTree(tree, 1);
    EXPECT_EQ(Pixel(5, 5), White);

    // Written past the range directly, as ScrollSectionTree would not allow it; painting has to
    // bring it back within the range.
    tree->topRow = 40;
    PaintSectionTree(tree);
    EXPECT_EQ(tree->topRow, 22) << "a top row past the shown rows";

    // Only shown rows count.
    for (int i = 10; i < 30; ++i) {
        tree->rows[i].flags &= static_cast<BYTE>(~EntryShown);
    }
    // The flags were changed behind the tree's back, so the count is set by hand before the range
    // is worked out again: 10 - 8 = 2.
    tree->shownCount = 10;
    UpdateGreatestTop(tree);
    EXPECT_EQ(tree->greatestTopRow, 2);
    for (int i = 0; i < 10; ++i) {
        tree->rows[i].flags &= static_cast<BYTE>(~EntryShown);
    }
    tree->shownCount = 0;
    UpdateGreatestTop(tree);
    // Without a lower limit this would come to 0 - 8 = -8.
    EXPECT_EQ(tree->greatestTopRow, 0) << "nothing shown, nothing to scroll to";
}

TEST_F(TreeTest, EachStyleHasItsFontSizeWeightAndColour) {
    struct Case {
        LONG size;
        BYTE flags;
        LONG height;
        LONG weight;
        COLORREF colour;
    };
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF blue = RGB(0, 0, 255);
    // Style bit 0x04 gives five quarters of the size and 0x02 three quarters, rounded down: 13
    // becomes 16 and 9. With both, 0x04 wins. Bit 0x08 makes the weight 700, and only together
    // with 0x04 is the colour blue. Size 0 has heights of its own: 12, 20 and 14.
    const Case cases[] = {
        {13, 0x81, 13, 400, black}, {13, 0x04, 16, 400, black}, {13, 0x02, 9, 400, black},
        {13, 0x06, 16, 400, black}, {13, 0x08, 13, 700, black}, {13, 0x0C, 16, 700, blue},
        {13, 0x1D, 16, 700, blue},  {0, 0x01, 12, 400, black},  {0, 0x04, 20, 400, black},
        {0, 0x02, 14, 400, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << int{c.flags});
        Open(Width, 100, {{0x4001, 0x81, 1, "a"}}, c.size);
        // A colour that no style uses, so that the check below sees a colour that was really set.
        SetTextColor(dc, RGB(9, 9, 9));
        HFONT before = SelectTreeFont(tree, c.flags, TreeColour::Set);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        EXPECT_EQ(metrics.tmHeight, c.height);
        EXPECT_EQ(metrics.tmWeight, c.weight);
        EXPECT_EQ(GetTextColor(dc), c.colour);
        SelectTreeFont(tree, c.flags, TreeColour::Keep);
        // The dc gets its earlier font back, so that none of the tree's fonts is still selected
        // when the tree goes.
        SelectObject(dc, before);
    }

    // One font per style, made once; styles differing in 0x01 or 0x10 only
    // have fonts of their own.
    Open(Width, 100, {{0x4001, 0x81, 1, "a"}});
    SetTextColor(dc, RGB(9, 9, 9));
    HFONT before = SelectTreeFont(tree, 0x01, TreeColour::Keep);
    EXPECT_EQ(GetTextColor(dc), RGB(9, 9, 9)) << "no colour asked for";
    // SelectTreeFont returns the font that was selected before, so each result belongs to the
    // style of the call above it: first is the font of 0x01, second that of 0x11, third that of
    // 0x81.
    HFONT first = SelectTreeFont(tree, 0x11, TreeColour::Keep);
    HFONT second = SelectTreeFont(tree, 0x81, TreeColour::Keep);
    HFONT third = SelectTreeFont(tree, 0x01, TreeColour::Keep);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, third) << "0x81 and 0x01 share style 1";
    SelectObject(dc, before);
}

TEST_F(TreeTest, AFontThatCannotBeHadIsNotSelected) {
    Open(Width, 100, {{0x4001, 0x81, 1, "a"}}, 12);
    HFONT before = SelectTreeFont(tree, 0x04, TreeColour::Keep); // height 15
    // Style 0x02 has not been used in this tree, so its font must be made now, and that fails.
    // Null means failure here and not an earlier font, so the result must be checked before it is
    // selected back.
    platform::FailAllocation(1, false);
    EXPECT_EQ(SelectTreeFont(tree, 0x02, TreeColour::Keep), nullptr);
    platform::FailAllocation(0, false);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    EXPECT_EQ(metrics.tmHeight, 15) << "the font selected stays";
    EXPECT_NE(SelectTreeFont(tree, 0x02, TreeColour::Keep), nullptr) << "made on the next try";
    GetTextMetricsW(dc, &metrics);
    EXPECT_EQ(metrics.tmHeight, 9);
    SelectObject(dc, before);
}

TEST_F(TreeTest, WithoutATreeOrADcNothingHappens) {
    EXPECT_EQ(CreateSectionTree(nullptr, nullptr, nullptr, 100), nullptr);
    EXPECT_EQ(TapSectionTree(nullptr, 1, 1), 0);
    EXPECT_EQ(ToggleSection(nullptr, 0), 0);
    EXPECT_EQ(SaveExpansion(nullptr), nullptr);
    EXPECT_EQ(SelectTreeFont(nullptr, 1, TreeColour::Set), nullptr);
    LayoutSectionTree(nullptr, nullptr);
    ResizeSectionTree(nullptr, 1, 1);
    PaintSectionTree(nullptr);
    ScrollSectionTree(nullptr, 1);
    RevealArticle(nullptr, 1);
    RestoreExpansion(nullptr, nullptr);
    UpdateGreatestTop(nullptr);
    DestroySectionTree(nullptr);

    // No area and no row array at first: the first layout makes the rows.
    tree = CreateSectionTree(dc, nullptr, nullptr, 0);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->rows, nullptr);
    EXPECT_EQ(tree->width, 0);
    // The size has to be known before the layout, which wraps the titles to the width; without an
    // area that width is 0.
    ResizeSectionTree(tree, Width, 100);
    LayoutSectionTree(tree, HeapList(EntryList({{0x4001, 0x81, 1, "ab"}})));
    ASSERT_NE(tree->rows, nullptr);
    // A tree made with capacity 0 gets room for 128 rows at its first layout.
    EXPECT_EQ(tree->capacity, 128);
    EXPECT_EQ(tree->rowCount, 1);
}

} // namespace
} // namespace tree_test
