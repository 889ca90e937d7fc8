// Moving the reading position: scrolling by rows and pages, the guarded end,
// jumping to the line of a text offset, and releasing the view.
#include "tests/text/view_fixture.h"

namespace {

constexpr LONG NotPainted = 77;

class PositionTest : public ViewTest {
  protected:
    // lines one-line paragraphs of 12 px in a view rows x 12 px high.
    void Article(int lines, int rows) {
        Reopen(240, rows * 12);
        ASSERT_EQ(Layout(std::vector<Record>(lines, Record{0x01, 0, "aa"})), LayoutDone);
        view->rowsDrawn = NotPainted;
    }
    int Scroll(int delta, int redraw = 1, int guardEnd = 1) {
        view->rowsDrawn = NotPainted;
        return ScrollTextView(view, delta, redraw, guardEnd);
    }
};

TEST_F(PositionTest, NoView) {
    EXPECT_EQ(ScrollTextView(nullptr, 1, 1, 1), -1);
}

TEST_F(PositionTest, RowsUpAndDownAtTheEnds) {
    Article(10, 2);
    ASSERT_EQ(view->maxTopRow, 8);
    EXPECT_EQ(Scroll(-1), 1);
    EXPECT_EQ(view->rowsDrawn, NotPainted);
    EXPECT_EQ(Scroll(+1), 0);
    EXPECT_EQ(view->topRow, 1);
    EXPECT_EQ(view->rowsDrawn, 2);
    view->topRow = 8;
    EXPECT_EQ(Scroll(+1), 1);
    EXPECT_EQ(view->rowsDrawn, NotPainted);
    EXPECT_EQ(view->topRow, 8);
    EXPECT_EQ(Scroll(-1), 0);
    EXPECT_EQ(view->topRow, 7);
}

TEST_F(PositionTest, APageMayGoPastMaxTopRowOnce) {
    Article(30, 10);
    ASSERT_EQ(view->maxTopRow, 20);
    view->topRow = 18;
    EXPECT_EQ(Scroll(+10), 0);
    EXPECT_EQ(view->topRow, 28);
    EXPECT_EQ(Scroll(+10), 1);
    EXPECT_EQ(view->topRow, 28);
    EXPECT_EQ(view->rowsDrawn, NotPainted);
    // Up from past the end moves.
    EXPECT_EQ(Scroll(-10), 0);
    EXPECT_EQ(view->topRow, 18);
}

TEST_F(PositionTest, BeyondTheArticleLandsOnMaxTopRow) {
    Article(30, 10);
    EXPECT_EQ(Scroll(+100, 1, 0), 0);
    EXPECT_EQ(view->topRow, 20);
    // Without the guard a move up to totalRows is taken as it is.
    view->topRow = 0;
    EXPECT_EQ(Scroll(+30, 1, 0), 0);
    EXPECT_EQ(view->topRow, 30);
    EXPECT_EQ(Scroll(-100), 0);
    EXPECT_EQ(view->topRow, 0);
}

TEST_F(PositionTest, RedrawModes) {
    Article(30, 10);
    EXPECT_EQ(Scroll(+3, 0, 1), 3);
    EXPECT_EQ(view->topRow, 3);
    EXPECT_EQ(view->rowsDrawn, NotPainted);
    view->topRow = 0;
    EXPECT_EQ(Scroll(-1, 0, 1), 1);
    // Any redraw other than 1 paints even when nothing moved.
    EXPECT_EQ(Scroll(-1, 2, 1), 0);
    EXPECT_EQ(view->rowsDrawn, 10);
}

TEST_F(PositionTest, ShortArticleRefusesEveryMoveDown) {
    Article(3, 10);
    ASSERT_EQ(view->maxTopRow, 0);
    for (int delta : {1, 5, 9}) {
        EXPECT_EQ(Scroll(delta), 1);
        EXPECT_EQ(view->topRow, 0);
    }
}

TEST_F(PositionTest, ShowTextOffsetCountsBlankRows) {
    // Twelve one-line paragraphs of five bytes each; the 3rd and 6th have a
    // blank row after them. The tenth line starts at offset 45.
    std::vector<Record> records(12, Record{0x01, 0, "aa"});
    records[2].style = 0x81;
    records[5].style = 0x81;
    struct Case {
        int rows;
        int offset;
        int found;
        int topRow;
    };
    const Case cases[] = {
        {2, 47, 1, 11}, {2, 49, 1, 11}, {5, 47, 1, 9}, {2, 2, 1, 0}, {2, 60, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        Reopen(240, c.rows * 12);
        ASSERT_EQ(Layout(records), LayoutDone);
        view->topRow = 4;
        EXPECT_EQ(ShowTextOffset(view, static_cast<WORD>(c.offset)), c.found);
        EXPECT_EQ(view->topRow, c.topRow);
    }
}

TEST_F(PositionTest, ShowTextOffsetFindsARule) {
    Reopen(240, 12);
    ASSERT_EQ(Layout({{0x01, 0, "aa"}, {0x81, 0, "bb"}, {0x07, 50, ""}, {0x01, 0, "cc"}}),
              LayoutDone);
    EXPECT_EQ(ShowTextOffset(view, 12), 1);
    EXPECT_EQ(view->topRow, 3);
}

TEST_F(PositionTest, DestroyReleasesWhatTheViewOwns) {
    ASSERT_EQ(Layout({{0x01, 0, "aa"}}), LayoutDone);
    DestroyTextView(view, 0);
    EXPECT_EQ(view->text, nullptr);
    EXPECT_EQ(view->lines, nullptr);
    for (FontEntry* e = view->fonts; e != nullptr; e = e->next) {
        EXPECT_EQ(e->font, nullptr);
    }
    EXPECT_EQ(PaintTextView(view, 1), -1);
    // The view can lay out again: a new line table is made.
    EXPECT_EQ(Layout({{0x01, 0, "bb"}}), LayoutDone);
    EXPECT_EQ(view->lineCount, 1);
    DestroyTextView(nullptr, 1);
}

} // namespace
