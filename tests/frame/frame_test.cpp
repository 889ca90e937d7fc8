// The reading window frame's own operations, on a plain window and a view
// drawing in the built-in test face (12 px rows): laying out an article for
// the ring, the scroll bar, tap paging, the text area with its gutter,
// keeping the place across a resize, the text column's measure, the
// desktop's title, and the check marks.
#include "frame/frame.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "state/state.h"
#include "tests/user/user_fixture.h"
#include "text/text.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Width = 240;
constexpr int Height = 240; // twenty rows of 12 px
constexpr int RowsShown = Height / 12;
constexpr BYTE Plain = 0x01;

// A plain-heap article: every text a record of its own.
BYTE* Article(const std::vector<std::string>& texts, BYTE style = Plain) {
    std::vector<BYTE> bytes;
    for (const std::string& text : texts) {
        bytes.push_back(style);
        bytes.push_back(0);
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    bytes.push_back(0);
    auto* block = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// One-line records "ab" (one row each at the view's width).
std::vector<std::string> Rows(int count) {
    return std::vector<std::string>(static_cast<std::size_t>(count), "ab");
}

class FrameTest : public usertest::UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        appState = AppState{};
        appState.instance = GetModuleHandleW(nullptr);
        const WCHAR* face = LUMAVEL_TEST_FACE;
        for (int i = 0; face[i] != 0 && i < 31; ++i) {
            appState.font.faceName[i] = face[i];
        }
        appState.font.size = 12;
        appState.font.asciiBase = UnicodeAsciiBase;
        appState.flags = DefaultFlags;
        window = Create(WS_VISIBLE, 0, 0, Width, Height);
        appState.mainWindow = window;
        dc = GetDC(window);
        OpenView(0);
    }
    void TearDown() override {
        DestroyTextView(appState.view, FreeViewRecord);
        appState.view = nullptr;
        ReleaseDC(window, dc);
        LocalFree(appState.conversion.units);
        appState.conversion = {};
        UserTest::TearDown();
    }
    // The view inset by gutter on every side, as the frame makes it.
    void OpenView(int gutter) {
        DestroyTextView(appState.view, FreeViewRecord);
        appState.gutter = gutter;
        const RECT area = {gutter, gutter, Width - gutter, Height - gutter};
        appState.view = CreateTextView(dc, &area, &appState.font, 100);
        ASSERT_NE(appState.view, nullptr);
    }
    // A laid-out and painted article of count one-row records.
    void ShowRows(int count) {
        ASSERT_TRUE(LayOutArticle(1, Article(Rows(count)), ReplaceText));
        PaintTextView(appState.view, EraseFirst);
    }
    SCROLLINFO ScrollBar() {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_POS;
        EXPECT_TRUE(GetScrollInfo(window, SB_VERT, &info));
        return info;
    }

    HWND window = nullptr;
    HDC dc = nullptr;
};

TEST_F(FrameTest, LayOutArticleMakesTheArticleCurrentOnlyWhenTheViewTakesIt) {
    appState.currentArticle = 2;
    appState.lastPosition = 7;
    // A first record without text is refused; the text is freed, the place stays.
    BYTE* refused = Article({""});
    EXPECT_FALSE(LayOutArticle(3, refused, ReplaceText));
    EXPECT_EQ(appState.currentArticle, 2);
    EXPECT_EQ(appState.lastPosition, 7);
    EXPECT_EQ(appState.view->text, nullptr);

    BYTE* taken = Article({"ab cd"});
    EXPECT_TRUE(LayOutArticle(3, taken, ReplaceText));
    EXPECT_EQ(appState.view->text, taken);
    EXPECT_EQ(appState.currentArticle, 3);
    EXPECT_EQ(appState.lastPosition, 0) << "a new article starts at its top";
}

TEST_F(FrameTest, TheScrollBarShowsTheTopRowWithinTheGreatestTopRow) {
    SetVerticalScroll(window, 3, 40);
    EXPECT_EQ(ScrollBar().nMin, 0);
    EXPECT_EQ(ScrollBar().nMax, 40);
    EXPECT_EQ(ScrollBar().nPos, 3);

    ShowRows(50);
    appState.view->topRow = 12;
    UpdateScrollBar(window);
    EXPECT_EQ(ScrollBar().nMax, 50 - RowsShown);
    EXPECT_EQ(ScrollBar().nPos, 12);

    // With the scroll bar switched off in the flags, it is left as it was.
    appState.flags &= ~FlagScrollBarMask;
    appState.view->topRow = 20;
    UpdateScrollBar(window);
    EXPECT_EQ(ScrollBar().nPos, 12);
}

TEST_F(FrameTest, ATapPagesByTheHalfOfTheTextItFallsIn) {
    constexpr DWORD Horizontal = DefaultFlags & ~FlagTapZonesVertical;
    constexpr DWORD HalfPages = (DefaultFlags & ~FlagTapPageMask) | (2u << FlagTapPageShift);
    struct Case {
        const char* name;
        DWORD flags;
        int x;
        int y;
        int handled;
        int topRow; // from 20
    };
    const Case cases[] = {
        {"lower half", DefaultFlags, 100, 200, 1, 20 + RowsShown - 1},
        {"upper half", DefaultFlags, 100, 20, 1, 20 - (RowsShown - 1)},
        {"right half, zones side by side", Horizontal, 200, 20, 1, 20 + RowsShown - 1},
        {"left half, zones side by side", Horizontal, 20, 200, 1, 20 - (RowsShown - 1)},
        {"half a page", HalfPages, 100, 200, 1, 20 + RowsShown / 2},
        {"tap paging off", DefaultFlags & ~FlagTapPaging, 100, 200, 0, 20},
        {"outside the text", DefaultFlags, 100, Height + 5, 0, 20},
    };
    ShowRows(80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        appState.flags = c.flags;
        appState.view->topRow = 20;
        EXPECT_EQ(TapPage(window, appState.view, c.x, c.y, ScrollNoPaint), c.handled);
        EXPECT_EQ(appState.view->topRow, c.topRow);
        if (c.handled) {
            EXPECT_EQ(ScrollBar().nPos, c.topRow) << "the scroll bar follows";
        }
    }
    // At the last page a tap on the lower half moves nothing.
    appState.flags = DefaultFlags;
    appState.view->topRow = appState.view->maxTopRow;
    EXPECT_EQ(TapPage(window, appState.view, 100, 200, ScrollNoPaint), 1);
    EXPECT_EQ(appState.view->topRow, appState.view->maxTopRow);
}

TEST_F(FrameTest, TheTextAreaTakesInItsGutter) {
    OpenView(4);
    const TextView* view = appState.view;
    struct Case {
        int x;
        int y;
        bool inside;
    };
    const Case cases[] = {
        {0, 0, true},     {Width, Height, true},    {-1, 100, false}, {Width + 1, 100, false},
        {100, -1, false}, {100, Height + 1, false}, {4, 4, true},     {Width / 2, Height / 2, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointInTextArea(view, c.x, c.y), c.inside) << c.x << ", " << c.y;
    }
}

// A narrower window wraps the lines; the row at the top is still the one
// that shows the text the reader was at.
TEST_F(FrameTest, AResizeKeepsTheTextAtTheTop) {
    std::vector<std::string> texts;
    for (int i = 0; i < 60; ++i) {
        texts.push_back("ab cd ef gh ij kl");
    }
    ASSERT_TRUE(LayOutArticle(1, Article(texts), ReplaceText));
    TextView* view = appState.view;
    view->topRow = 30;
    const WORD top = view->lines[30].offset;
    ResizeReadingArea(window, MAKELPARAM(60, Height));
    ASSERT_EQ(view->width, 60);
    ASSERT_GT(view->lineCount, 60) << "the records wrap";
    int rows = 0;
    const LineEntry* line = view->lines;
    while (rows < view->topRow) {
        ++rows;
        ++line;
    }
    EXPECT_LE(line->offset, top);
    EXPECT_GT(line->offset + line->count, top);
    EXPECT_EQ(ScrollBar().nPos, view->topRow);
}

// A right-to-left record is stored in display order: a line's first code
// read is its last stored one. Narrower, the top row is the line holding
// the first word the reader had at the top, not one a line further on.
TEST_F(FrameTest, ANarrowerResizeKeepsTheFirstWordOfARightToLeftTopLine) {
    std::string paragraph;
    for (int i = 0; i < 40; ++i) {
        paragraph += "ab cd ef ";
    }
    const std::vector<std::string> paragraphs(6, paragraph);
    ASSERT_TRUE(LayOutArticle(1, Article(paragraphs, Plain | StyleRtl), ReplaceText));
    TextView* view = appState.view;
    view->topRow = 3;
    const LineEntry before = view->lines[3];
    const WORD firstRead = static_cast<WORD>(before.offset + before.count - 1);
    ResizeReadingArea(window, MAKELPARAM(Width - 70, Height));
    ASSERT_LT(view->width, Width);
    const LineEntry& top = view->lines[view->topRow];
    EXPECT_LE(top.offset, firstRead);
    EXPECT_GT(top.offset + top.count, firstRead) << "the top line lost the first word";
}

// The first code of the row at the top of a left-to-right view.
WORD TopRowOffset(const TextView* view) {
    int rows = 0;
    for (const LineEntry* line = view->lines; line->style != 0; ++line) {
        rows += (line->style & StyleBlankAfter) ? 2 : 1;
        if (rows > view->topRow) {
            return line->offset;
        }
    }
    return 0;
}

// Paragraphs of words of uneven lengths, so that every width wraps them
// differently.
std::vector<std::string> UnevenParagraphs() {
    const char* const words[] = {"a", "bcd", "ef", "ghijk", "ab", "cdefgh", "i", "jk"};
    std::vector<std::string> paragraphs;
    for (int p = 0; p < 40; ++p) {
        std::string text;
        for (int w = 0; w < 12 + p % 5; ++w) {
            text += words[(p + w * 3) % 8];
            text += ' ';
        }
        paragraphs.push_back(text);
    }
    return paragraphs;
}

// The window's size changing as WM_SIZE tells it, and the new layout
// painted as WM_PAINT does.
void ResizeAndPaint(HWND window, int width, int height) {
    ResizeReadingArea(window, MAKELPARAM(width, height));
    ASSERT_NE(appState.view, nullptr);
    PaintTextView(appState.view, EraseFirst);
}

// Any run of resizes and zoom steps (a zoom step changes the device screen
// as a resize does) that ends at the size it began at shows the same top
// row again: each step lays out from the place taken before the first
// step, not from the row the step before put on top, which starts at or
// before it and would creep back toward the article's start. Paged past
// the last full page, the reader is there again too.
TEST_F(FrameTest, ResizesAndZoomStepsThereAndBackKeepTheTopRow) {
    constexpr int PastTheLastPage = -3; // rows before the last row
    struct Case {
        const char* name;
        int scrolled;                           // rows down from the top, or PastTheLastPage
        std::vector<std::pair<int, int>> sizes; // the last is the starting size
    };
    std::vector<std::pair<int, int>> drag;
    for (int w = Width - 3; w >= 150; w -= 3) {
        drag.push_back({w, Height});
    }
    for (int w = 153; w <= Width; w += 3) {
        drag.push_back({w, Height});
    }
    // At a fixed window of 480 x 480 pixels, zoom 2 -> 2.5 -> 3 -> 2.5 -> 2
    // -> 2.25 -> 2 (the device screen is the window over the zoom).
    const std::vector<std::pair<int, int>> zoom = {{192, 192}, {160, 160}, {192, 192},
                                                   {240, 240}, {213, 213}, {Width, Height}};
    const std::vector<std::pair<int, int>> roundTrip = {
        {330, Height}, {Width, Height}, {200, Height}, {Width, 150}, {Width, Height}};
    const Case cases[] = {
        {"a window edge dragged in and out", 37, drag},
        {"wider, narrower, shorter, back", 37, roundTrip},
        {"tiny and back", 37, {{40, 40}, {Width, Height}}},
        {"zoom steps", 37, zoom},
        {"paged past the last full page, round trip", PastTheLastPage, roundTrip},
        {"paged past the last full page, zoom steps", PastTheLastPage, zoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResizeAndPaint(window, Width, Height);
        ASSERT_TRUE(LayOutArticle(1, Article(UnevenParagraphs()), ReplaceText));
        TextView* view = appState.view;
        view->topRow = 0;
        PaintTextView(view, EraseFirst);
        const int scroll = c.scrolled == PastTheLastPage ? view->totalRows - 3 : c.scrolled;
        ScrollTextView(view, scroll, ScrollNoPaint, ScrollGuardEnd);
        if (c.scrolled == PastTheLastPage) {
            ASSERT_GT(view->topRow, view->maxTopRow);
        }
        const WORD row = view->topRow;
        const WORD offset = TopRowOffset(view);
        ASSERT_GT(offset, 0);
        for (const auto& [w, h] : c.sizes) {
            ResizeAndPaint(window, w, h);
        }
        EXPECT_EQ(view->topRow, row);
        EXPECT_EQ(TopRowOffset(view), offset);
    }
}

// A scroll or a page after a resize is the reader's new place: a page
// turns from the row shown, and the next resizes keep the row paged to.
TEST_F(FrameTest, AfterAResizeAPageTurnsFromTheRowShownAndIsKept) {
    ASSERT_TRUE(LayOutArticle(1, Article(UnevenParagraphs()), ReplaceText));
    TextView* view = appState.view;
    PaintTextView(view, EraseFirst);
    ScrollTextView(view, 30, ScrollNoPaint, ScrollGuardEnd);
    ResizeAndPaint(window, 170, Height);
    const WORD shown = view->topRow;
    ASSERT_EQ(TapPage(window, view, 85, 200, ScrollNoPaint), 1);
    ASSERT_EQ(view->topRow, shown + RowsShown - 1);
    const WORD paged = TopRowOffset(view);
    const WORD pagedRow = view->topRow;
    ResizeAndPaint(window, Width, Height);
    // The wide line holding the first code paged to is on top.
    const LineEntry* top = &view->lines[0];
    for (int rows = 0; rows < view->topRow; ++rows) {
        ++top;
    }
    EXPECT_LE(top->offset, paged);
    EXPECT_GE(top->offset + top->count, paged) << "the page turned to is not on top";
    ResizeAndPaint(window, 170, Height);
    EXPECT_EQ(view->topRow, pagedRow);
    // Scrolled from there, a resize takes its place from the row now shown.
    ScrollTextView(view, -4, ScrollNoPaint, ScrollGuardEnd);
    const WORD scrolled = TopRowOffset(view);
    const WORD scrolledRow = view->topRow;
    ResizeAndPaint(window, Width, Height);
    ResizeAndPaint(window, 170, Height);
    EXPECT_EQ(view->topRow, scrolledRow);
    EXPECT_EQ(TopRowOffset(view), scrolled);
}

// The column is the text area up to the measure (70 mean advances of the
// body face's letters, as the platform measures them), centred.
TEST_F(FrameTest, TheColumnKeepsAMeasureCentredOnAWideArea) {
    const HFONT displaced = SelectStyleFont(appState.view, DefaultStyle); // the body face
    int total = 0;
    for (WCHAR letter = 0x05D0; letter <= 0x05EA; ++letter) { // alef to tav, finals among them
        SIZE size{};
        GetTextExtentExPointW(dc, &letter, 1, 0, nullptr, nullptr, &size);
        total += size.cx;
    }
    SelectObject(dc, displaced);
    const LONG measure = ReadingMeasure(appState.view);
    EXPECT_EQ(measure, total * MeasureLetters / 27);
    ASSERT_GT(measure, 0);
    struct Case {
        LONG width;
        LONG left, right; // of the column
    };
    const Case cases[] = {
        {100, 10, 110},
        {measure, 10, 10 + measure},
        {measure + 1, 10, 10 + measure},
        {measure + 2, 11, 11 + measure},
        {3 * measure, 10 + measure, 10 + 2 * measure},
    };
    for (const Case& c : cases) {
        const RECT column = ReadingColumn(appState.view, RECT{10, 5, 10 + c.width, 200});
        EXPECT_EQ(column.left, c.left) << c.width;
        EXPECT_EQ(column.right, c.right) << c.width;
        EXPECT_EQ(column.top, 5);
        EXPECT_EQ(column.bottom, 200);
    }
}

// The desktop's title: the main window's text, " — " and the article's
// title in reading order (its numbers left to right); the text alone
// without a title.
TEST_F(FrameTest, TheDesktopTitleNamesTheArticle) {
    SetWindowTextW(window, u"Lumavel");
    // Stored in display order: "12 " then bet, alef; read: alef, bet, "12".
    const std::string title = {'1', '2', ' ', 98, 97};
    BYTE* text = Article({title, "ab"});
    text[0] = TitleStyle;
    ASSERT_TRUE(LayOutArticle(1, text, ReplaceText));
    EXPECT_EQ(std::u16string(platform::DesktopTitle()), u"Lumavel \u2014 \u05D0\u05D1 12");
    ASSERT_TRUE(LayOutArticle(2, Article({"ab"}), ReplaceText));
    EXPECT_EQ(std::u16string(platform::DesktopTitle()), u"Lumavel");
    SetDesktopTitle(nullptr);
}

TEST_F(FrameTest, CheckMarksAreSetOrToggled) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MFT_STRING, CmdReverse, u"Reverse");
    auto checked = [&] {
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_STATE;
        GetMenuItemInfoW(menu, CmdReverse, FALSE, &item);
        return (item.fState & MFS_CHECKED) != 0;
    };
    EXPECT_EQ(SetMenuCheck(menu, CheckModeSet, CmdReverse, 1), 1);
    EXPECT_TRUE(checked());
    EXPECT_EQ(SetMenuCheck(menu, CheckModeToggle, CmdReverse, 0), 0);
    EXPECT_FALSE(checked());
    EXPECT_EQ(SetMenuCheck(menu, CheckModeToggle, CmdReverse, 0), 1);
    EXPECT_TRUE(checked());
    DestroyMenu(menu);
}

// The Reverse option lives in the flags; the view and the reader's display
// mode follow it.
TEST_F(FrameTest, TheReverseOptionReachesTheViewAndTheDisplayMode) {
    appState.flags |= FlagReverse;
    UpdateReverseCheck(window, CheckModeSet);
    EXPECT_TRUE(appState.view->reverse);
    EXPECT_TRUE(ReaderDisplayMode().reverse);
    EXPECT_EQ(ReaderDisplayMode().asciiBase, UnicodeAsciiBase);
    appState.flags &= ~FlagReverse;
    UpdateReverseCheck(window, CheckModeSet);
    EXPECT_FALSE(appState.view->reverse);
    EXPECT_EQ(appState.flags & FlagReverse, 0u);
    EXPECT_FALSE(ReaderDisplayMode().reverse);
}

} // namespace

namespace {

LPARAM At(int x, int y) {
    return MAKELPARAM(x, y);
}

// Rows of "ab": record r's "a" at place 5r + 2, drawn at 0..5 of its row,
// "b" at 5r + 3, drawn at 6..11.
int PlaceOfA(int row) {
    return 5 * row + 2;
}

// A press, a drag and a release choose from the character under the press
// to the one under the pointer; short moves are still a click, which pages.
TEST_F(FrameTest, ADragChoosesAndAClickPages) {
    ShowRows(80);
    EXPECT_EQ(PressOnText(window, At(2, 6)), SelectionEvent::None);
    EXPECT_EQ(DragOnText(window, At(4, 8)), SelectionEvent::None) << "within the drag distance";
    EXPECT_EQ(DragOnText(window, At(8, 30)), SelectionEvent::Changed);
    EXPECT_EQ(ReleaseOnText(window, At(8, 30)), SelectionEvent::Chosen);
    EXPECT_EQ(appState.view->selection.start, PlaceOfA(0));
    EXPECT_EQ(appState.view->selection.end, PlaceOfA(2) + 2) << "through row 2's b";
    EXPECT_EQ(appState.view->topRow, 0);

    // A click clears it, and turns no page.
    EXPECT_EQ(PressOnText(window, At(100, 200)), SelectionEvent::Cleared);
    EXPECT_EQ(ReleaseOnText(window, At(100, 200)), SelectionEvent::None);
    EXPECT_TRUE(IsEmptyRange(appState.view->selection));
    EXPECT_EQ(appState.view->topRow, 0);
    // The next click pages, on the lower half.
    PressOnText(window, At(100, 200));
    DragOnText(window, At(103, 203));
    ReleaseOnText(window, At(103, 203));
    EXPECT_EQ(appState.view->topRow, RowsShown - 1);
}

// A double click chooses the word under it, back on the page its first
// click left.
TEST_F(FrameTest, ADoubleClickChoosesTheWordItsFirstClickPagedAway) {
    ASSERT_TRUE(LayOutArticle(1, Article(std::vector<std::string>(60, "ab cd")), ReplaceText));
    PaintTextView(appState.view, EraseFirst);
    PressOnText(window, At(20, 200)); // row 16's "cd", "d" at 22..27
    ReleaseOnText(window, At(20, 200));
    EXPECT_EQ(appState.view->topRow, RowsShown - 1);
    EXPECT_EQ(DoubleClickOnText(window, At(20, 200)), SelectionEvent::Chosen);
    EXPECT_EQ(ReleaseOnText(window, At(20, 200)), SelectionEvent::None);
    EXPECT_EQ(appState.view->topRow, 0);
    const int row = 200 / 12;
    EXPECT_EQ(appState.view->selection.start, 8 * row + 5) << "the row's \"cd\"";
    EXPECT_EQ(appState.view->selection.end, 8 * row + 7);
}

// Dragged below the text the view scrolls a row at once and a row more at
// each tick, the selection following; a new article ends it.
TEST_F(FrameTest, ADragBelowTheTextScrollsAndANewArticleEndsTheSelection) {
    ShowRows(80);
    PressOnText(window, At(2, 6));
    EXPECT_EQ(DragOnText(window, At(8, Height + 5)), SelectionEvent::Changed);
    EXPECT_EQ(appState.view->topRow, 1);
    const WORD end = appState.view->selection.end;
    EXPECT_EQ(end, PlaceOfA(RowsShown) + 2) << "to the last row shown";
    ScrollWhileSelecting(window);
    EXPECT_EQ(appState.view->topRow, 2);
    EXPECT_EQ(appState.view->selection.end, end + 5);
    EXPECT_EQ(ReleaseOnText(window, At(8, Height + 5)), SelectionEvent::Chosen);
    ScrollWhileSelecting(window);
    EXPECT_EQ(appState.view->topRow, 2) << "no more after the release";

    ASSERT_TRUE(LayOutArticle(2, Article(Rows(10)), ReplaceText));
    EXPECT_TRUE(IsEmptyRange(appState.view->selection));
}

} // namespace
