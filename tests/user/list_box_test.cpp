// List boxes: sorted and unsorted contents, the prefix search without case,
// the selection set by the program (silently) and by taps, keys and letters
// (with LBN_SELCHANGE under LBS_NOTIFY), the focus notifications, scrolling
// by the scroll bar and into view, whole rows or not, and the highlight.
#include "tests/user/dialog_fixture.h"

#include <string>
#include <vector>

using usertest::Logged;

namespace {

// Goes in as the child's id when Make creates a list, and comes back in the low word of
// WM_COMMAND, where Notifications checks it.
constexpr int ListId = 1001;

class ListBoxTest : public usertest::UserTest {
  protected:
    // The base SetUp runs first because Create and Pump rely on it. The parent must exist before
    // Make, which creates its lists as children of it.
    void SetUp() override {
        UserTest::SetUp();
        parent = Create(WS_VISIBLE, 0, 26, 240, 294);
        Pump();
    }
    // Creates a list, fills it in the order given and empties the log, so that a test sees only
    // the messages its own actions cause. The lists made here share one parent and one id, so
    // Notifications can't tell two of them apart.
    HWND Make(DWORD style, std::vector<std::u16string> texts = {}, int height = 100) {
        HWND list = CreateWindowExW(
            0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 120, height, parent,
            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(ListId)), nullptr, nullptr);
        EXPECT_NE(list, nullptr);
        for (const std::u16string& text : texts)
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        Pump();
        // Must come after Pump, or messages from creating and filling the list would count as
        // notifications in the test.
        usertest::Log().clear();
        return list;
    }
    // Reads the rows back one by one through count, length and text, and checks on the way that
    // the length announced by LB_GETTEXTLEN is the length LB_GETTEXT copies.
    static std::vector<std::u16string> Texts(HWND list) {
        std::vector<std::u16string> out;
        const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
            // One unit more than the length, for the terminator. The fill of question marks makes
            // a missing terminator visible: the last unit is zero only if the list wrote it.
            std::u16string text(static_cast<std::size_t>(length) + 1, u'?');
            EXPECT_EQ(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data())),
                      length);
            EXPECT_EQ(text.back(), u'\0');
            text.pop_back();
            out.push_back(text);
        }
        return out;
    }
    // The notification codes the parent got from the list.
    std::vector<int> Notifications() const {
        // Codes are in order of arrival and reach back to the last time the log was cleared, not
        // to the last call.
        std::vector<int> out;
        for (const Logged& l : usertest::Of(WM_COMMAND, parent)) {
            EXPECT_EQ(LOWORD(l.wParam), ListId);
            out.push_back(HIWORD(l.wParam));
        }
        return out;
    }
    // LB_ERR when no row is selected.
    static int Selected(HWND list) {
        return static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    }
    static int Top(HWND list) { return static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0)); }
    static int RowHeight(HWND list) {
        return static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    }
    // A point of the screen inside the row (shown) of the list.
    static POINT RowPoint(HWND list, int row) {
        // The middle of the row, counted from the first row in view: with rows 12 high and row 0
        // on top, row 2 gives y = 2 * 12 + 6 = 30. The row need not exist, which is how a test
        // taps below the last one.
        POINT p{5, (row - Top(list)) * RowHeight(list) + RowHeight(list) / 2};
        // InputTap takes screen coordinates, while the row was computed in those of the list.
        ClientToScreen(list, &p);
        return p;
    }
    // Queues a press and a release; the list reacts only once the caller pumps.
    static void Key(UINT key) {
        platform::InputKey(key, true, 0);
        platform::InputKey(key, false, 0);
    }
    HWND parent = nullptr;
};

// Gives "Row 0" up to "Row count-1", so a row's number is its index in an unsorted list.
std::vector<std::u16string> Numbers(int count) {
    std::vector<std::u16string> out;
    for (int i = 0; i < count; ++i) {
        std::u16string text = u"Row ";
        for (char c : std::to_string(i))
            text.push_back(static_cast<char16_t>(c));
        out.push_back(text);
    }
    return out;
}

TEST_F(ListBoxTest, SortedListsKeepOrderWithoutCaseOthersTheOrderOfAdding) {
    const std::vector<std::u16string> added = {u"beta", u"Gamma", u"alpha", u"Alpha", u"b"};
    HWND sorted = Make(LBS_SORT, added);
    // "alpha" and "Alpha" are equal without case, and the one added later is expected first. "b"
    // comes before "beta" because it is a prefix of it.
    EXPECT_EQ(Texts(sorted),
              (std::vector<std::u16string>{u"Alpha", u"alpha", u"b", u"beta", u"Gamma"}));
    // The answer is the index where the text landed: after Alpha, alpha, b and beta (0 to 3),
    // before Gamma.
    EXPECT_EQ(SendMessageW(sorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Delta")), 4);
    HWND plain = Make(0, added);
    EXPECT_EQ(Texts(plain), added);
    // Without LBS_SORT the text is appended: five rows hold 0 to 4, so the new one is 5.
    EXPECT_EQ(SendMessageW(plain, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Delta")), 5);
    // Rows that are not there.
    WCHAR buffer[8];
    // There are six rows by now, so 6 is the first index past the end.
    EXPECT_EQ(SendMessageW(plain, LB_GETTEXT, 6, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
    EXPECT_EQ(SendMessageW(plain, LB_GETTEXTLEN, static_cast<WPARAM>(-1), 0), LB_ERR);
    // A null text is refused and adds no row.
    EXPECT_EQ(SendMessageW(plain, LB_ADDSTRING, 0, 0), LB_ERR);
    // Emptied: no rows and no selection.
    SendMessageW(plain, LB_SETCURSEL, 2, 0);
    // Row 2 was selected just before, so that the reset has a selection to drop.
    EXPECT_EQ(SendMessageW(plain, LB_RESETCONTENT, 0, 0), LB_OKAY);
    EXPECT_EQ(SendMessageW(plain, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Selected(plain), LB_ERR);
    EXPECT_TRUE(Notifications().empty()) << "nothing the user did";
}

TEST_F(ListBoxTest, SelectStringFindsAPrefixWithoutCaseGoingRound) {
    HWND list = Make(0, {u"5", u"10", u"12", u"52", u"72", u"David CLM", u"DejaVu Sans"});
    // The search begins at the row behind "after" and goes round; -1 begins at row 0.
    struct Case {
        WPARAM after;
        const char16_t* prefix;
        LRESULT found;
    };
    // Row 3 with "5" shows the wrap: rows 4, 5 and 6 don't match, then row 0 does. The last case
    // fails because the text sought is longer than the row it resembles.
    const Case cases[] = {
        {static_cast<WPARAM>(-1), u"5", 0}, // "5" itself, not "52"
        {0, u"5", 3},                       // after row 0: "52"
        {3, u"5", 0},                       // round to the top again
        {static_cast<WPARAM>(-1), u"7", 4},
        {static_cast<WPARAM>(-1), u"david", 5},
        {static_cast<WPARAM>(-1), u"DEJAVU S", 6},
        {static_cast<WPARAM>(-1), u"1", 1},
        {static_cast<WPARAM>(-1), u"", 0}, // every text begins with nothing
        {static_cast<WPARAM>(-1), u"30", LB_ERR},
        {static_cast<WPARAM>(-1), u"David CLM Bold", LB_ERR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.prefix, c.prefix + std::char_traits<char16_t>::length(c.prefix)));
        // Back to row 2 before each case. No case finds row 2, so a search that wrongly selected
        // its result would show.
        SendMessageW(list, LB_SETCURSEL, 2, 0);
        EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, c.after, reinterpret_cast<LPARAM>(c.prefix)),
                  c.found);
        EXPECT_EQ(Selected(list), 2) << "finding does not select";
        EXPECT_EQ(SendMessageW(list, LB_SELECTSTRING, c.after, reinterpret_cast<LPARAM>(c.prefix)),
                  c.found);
        EXPECT_EQ(Selected(list), c.found == LB_ERR ? 2 : c.found) << "a miss keeps the selection";
    }
    // The exact search ignores case too, but the whole text must match: "David" alone, below,
    // finds nothing.
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(u"david clm")),
              5);
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(u"David")),
              LB_ERR);
    EXPECT_TRUE(Notifications().empty());
}

TEST_F(ListBoxTest, TheProgramsSelectionIsSilentAndShownInView) {
    HWND list = Make(LBS_NOTIFY, Numbers(30));
    // The number of whole rows that fit: with rows 12 high, 100 / 12 = 8.
    const int rows = 100 / RowHeight(list);
    EXPECT_EQ(Selected(list), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 20, 0), 20);
    EXPECT_EQ(Selected(list), 20);
    // With 8 rows the top becomes 20 - 8 + 1 = 13, so rows 13 to 20 show: no more scrolling than
    // needed.
    EXPECT_EQ(Top(list), 20 - rows + 1) << "scrolled so that the row shows at the bottom";
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 3, 0), 3);
    // Row 3 lies above the view, so it becomes the top row.
    EXPECT_EQ(Top(list), 3);
    // Valid indexes end at 29. An index out of range doesn't keep the old selection but clears it.
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 30, 0), LB_ERR);
    EXPECT_EQ(Selected(list), LB_ERR);
    // -1 is the regular way to clear the selection, and LB_ERR is its normal answer.
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_TRUE(Notifications().empty());
}

TEST_F(ListBoxTest, TapsKeysAndLettersSelectAndTellTheParent) {
    HWND list = Make(LBS_NOTIFY, Numbers(30));
    const int rows = 100 / RowHeight(list);
    // Page keys move one row less than the view holds, so that one row stays visible as an
    // overlap: 7 with 8 rows in view.
    const int page = rows - 1;
    const POINT third = RowPoint(list, 2);
    platform::InputTap(third.x, third.y);
    Pump();
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(Selected(list), 2);
    // The tap gives the list the focus before it selects, and the order of the codes shows it.
    EXPECT_EQ(Notifications(), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));
    struct Step {
        UINT key;
        int selected;
    };
    // Each step starts where the one before ended. With a page of 7 the path is 3, 2, 1, 8, 29,
    // 29, 0, 0, 0, 7; the repeated values are keys stopped at an end of the list.
    const Step steps[] = {
        {VK_DOWN, 3},  {VK_UP, 2},   {VK_UP, 1}, {VK_NEXT, 1 + page}, {VK_END, 29},
        {VK_NEXT, 29}, {VK_HOME, 0}, {VK_UP, 0}, {VK_PRIOR, 0},       {VK_NEXT, page},
    };
    // The row the tap selected.
    int before = 2;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        usertest::Log().clear();
        Key(s.key);
        Pump();
        EXPECT_EQ(Selected(list), s.selected);
        EXPECT_GE(s.selected, Top(list));
        EXPECT_LT(s.selected, Top(list) + rows) << "the selection is in view";
        // The list already has the focus from the tap, so no focus code can mix in here.
        const bool told = !usertest::Of(WM_COMMAND, parent).empty();
        EXPECT_EQ(told, s.selected != before) << "only a change is told";
        before = s.selected;
    }
    // A letter selects the next text that begins with it.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // The list still has the focus, so the letters below go to it. The reset left no selection, so
    // the first search starts at row 0.
    for (const char16_t* text : {u"Apple", u"banana", u"Avocado", u"blueberry"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    platform::InputChar(u'b');
    Pump();
    EXPECT_EQ(Selected(list), 1);
    // Searches on from row 1 and ignores case, so it reaches "blueberry" instead of staying on
    // "banana".
    platform::InputChar(u'B');
    Pump();
    EXPECT_EQ(Selected(list), 3);
    // From row 3 the search goes round to "Apple" in row 0, before "Avocado" in row 2.
    platform::InputChar(u'a');
    Pump();
    EXPECT_EQ(Selected(list), 0);
    // A tap below the last row changes nothing.
    usertest::Log().clear();
    // Four rows end at index 3; the place of row 6 is still inside the list's 100 pixels, so the
    // tap does hit the list.
    const POINT below = RowPoint(list, 6);
    platform::InputTap(below.x, below.y);
    Pump();
    EXPECT_EQ(Selected(list), 0);
    EXPECT_TRUE(Notifications().empty());
}

TEST_F(ListBoxTest, WithoutNotifyOnlyTheFocusIsTold) {
    HWND list = Make(0, Numbers(5));
    const POINT first = RowPoint(list, 0);
    platform::InputTap(first.x, first.y);
    Pump();
    Key(VK_DOWN);
    Pump();
    EXPECT_EQ(Selected(list), 1);
    // The tap selected row 0 and the key row 1, yet neither change was told.
    EXPECT_EQ(Notifications(), (std::vector<int>{LBN_SETFOCUS}));
    // Needs no Pump: the focus messages are sent at once. The log was not cleared, so both codes
    // are there.
    SetFocus(parent);
    EXPECT_EQ(Notifications(), (std::vector<int>{LBN_SETFOCUS, LBN_KILLFOCUS}));
}

TEST_F(ListBoxTest, TheScrollBarScrollsWithinTheRows) {
    HWND list = Make(WS_VSCROLL | LBS_NOTIFY, Numbers(30));
    const int rows = 100 / RowHeight(list);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 29);
    EXPECT_EQ(info.nPage, UINT(rows));
    // The position counts only for the thumb codes; top is the first row in view afterwards.
    struct Request {
        WORD code;
        SHORT position;
        int top;
    };
    // The requests build on each other. With 8 rows in view the tops are 1, 9, 8, 22, 22, 4, 22,
    // 14, 0, 0. The last top is 30 - 8 = 22, to which 99 is cut down. Unlike the page keys, the
    // bar moves by a full view.
    const Request requests[] = {
        {SB_LINEDOWN, 0, 1},
        {SB_PAGEDOWN, 0, 1 + rows},
        {SB_LINEUP, 0, rows},
        {SB_BOTTOM, 0, 30 - rows},
        {SB_LINEDOWN, 0, 30 - rows},
        {SB_THUMBTRACK, 4, 4},
        {SB_THUMBPOSITION, 99, 30 - rows},
        {SB_PAGEUP, 0, 30 - 2 * rows},
        {SB_TOP, 0, 0},
        {SB_LINEUP, 0, 0},
    };
    for (const Request& r : requests) {
        SCOPED_TRACE(r.code);
        SendMessageW(list, WM_VSCROLL, MAKEWPARAM(r.code, static_cast<WORD>(r.position)), 0);
        EXPECT_EQ(Top(list), r.top);
        // The list and its bar must agree after each request.
        EXPECT_EQ(GetScrollPos(list, SB_VERT), r.top);
    }
    EXPECT_EQ(Selected(list), LB_ERR) << "scrolling selects nothing";
    EXPECT_TRUE(Notifications().empty());
    // A press on the bar's lower arrow scrolls a row.
    RECT frame{};
    GetWindowRect(list, &frame);
    // Screen coordinates just inside the lower right corner. The requests ended at row 0, so one
    // line down gives row 1.
    platform::InputTap(frame.right - 3, frame.bottom - 3);
    Pump();
    EXPECT_EQ(Top(list), 1);
}

TEST_F(ListBoxTest, TheSelectedRowIsHighlightedAndWholeRowsAreKept) {
    // A height of two rows and a half.
    const int height = 12 * 5 / 2;
    // 30 pixels hold two rows of 12 and half a third. Without LBS_NOINTEGRALHEIGHT the list shows
    // the two whole rows only.
    HWND whole = Make(0, Numbers(5), height);
    // The pixel positions below are built on this height, so the test stops if it differs.
    ASSERT_EQ(RowHeight(whole), 12) << "the test face's cell";
    // The same height with the half row allowed, placed to the right of the first list so that
    // neither covers the other.
    HWND part = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT,
                                140, 10, 80, height, parent, nullptr, nullptr, nullptr);
    for (const char16_t* text : {u"Row 0", u"Row 1", u"Row 2"})
        SendMessageW(part, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(whole, LB_SETCURSEL, 1, 0);
    Pump();
    platform::ComposeScreen();
    // Reads the composed screen, so ComposeScreen must have run after the last change.
    auto pixel = [](HWND list, int x, int y) {
        POINT p{x, y};
        ClientToScreen(list, &p);
        return usertest::PixelAt(p.x, p.y);
    };
    // Row 1's background is the highlight, row 0's white.
    EXPECT_EQ(pixel(whole, 100, 12 + 1), 0x000080u);
    EXPECT_EQ(pixel(whole, 100, 1), 0xFFFFFFu);
    // The third row's ink (the test face boxes its letters) only where it
    // may show in part.
    int wholeInk = 0, partInk = 0;
    // y = 27 is three pixels into the third row, which starts at 24: past the two whole rows, but
    // within the 30 pixels of the other list.
    for (int x = 0; x < 40; ++x) {
        wholeInk += pixel(whole, x, 24 + 3) != 0xFFFFFFu ? 1 : 0;
        partInk += pixel(part, x, 24 + 3) != 0xFFFFFFu ? 1 : 0;
    }
    EXPECT_EQ(wholeInk, 0);
    EXPECT_GT(partInk, 0);
    EXPECT_EQ(SendMessageW(whole, LB_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ListBoxTest, AFontSetsTheRowHeight) {
    HWND list = Make(0, Numbers(3));
    LOGFONTW description{};
    // A positive lfHeight asks for the height of the cell, which is why the row height below is
    // exactly 30.
    description.lfHeight = 30;
    // copy writes no terminator; the zeroed record supplies it, as at most LF_FACESIZE - 1 units
    // are filled.
    std::u16string(LUMAVEL_TEST_FACE).copy(description.lfFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&description);
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(RowHeight(list), 30);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)), font);
    RECT row{};
    EXPECT_EQ(SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row)), LB_OKAY);
    // Row 2 starts below two rows of 30, with row 0 still on top.
    EXPECT_EQ(row.top, 60);
    EXPECT_EQ(row.bottom, 90);
    // The window goes before the font, since the list still uses the font and WM_SETFONT doesn't
    // hand over its ownership.
    DestroyWindow(list);
    DeleteObject(font);
}

} // namespace
