// The Choose Section dialog in the reader's own process, over an index of
// the test's: scroll requests and keys, taps that open and close sections
// with the scroll range following, a new size keeping what was opened, the
// results of OK, Cancel and taps, full-screen mode, and a dialog without a
// tree or without its template.
#include "content/content.h"
#include "nav/nav.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"
#include "tests/content/index_entry.h"
#include "tests/user/menu_fixture.h"
#include "tests/user/user_fixture.h"
#include "text/text.h"
#include "tools/bookc/pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// A closed section (number 9) holding articles 1 and 2, then articles 3 to
// 62 at level 1.
Bytes TestIndex() {
    // In an id 0x8000 marks a section and 0x4000 an article. Flag 0x80 means shown, so the two
    // level 2 entries start hidden and row 0 is the section, row 1 article 3. Titles are 6 pixels
    // a letter at size 12: 24 for the section, 12 for an article.
    std::vector<Bytes> entries = {Entry(0x8009, 0x81, 1, "abcd"), Entry(0x4001, 0x01, 2, "aa"),
                                  Entry(0x4002, 0x01, 2, "bb")};
    for (WORD n = 3; n <= 62; ++n) {
        entries.push_back(Entry(EntryArticle | n, 0x81, 1, "cc"));
    }
    return List(entries);
}

// A module of the test's own: dialog 118 as the program carries it, and the
// test's index, or without the dialog.
HMODULE TestModule(bool withDialog) {
    // Static because the registered items point into these bytes after the function returns;
    // adding to the end of a deque leaves the earlier elements where they are, so a later module
    // does not disturb an earlier one's bytes.
    static std::deque<Bytes> kept;
    static std::deque<platform::ResourceItem> items;
    static int modules = 0;
    // A made-up handle, never dereferenced here. The counter gives each call its own, so what one
    // module registers cannot answer for another.
    const HMODULE module =
        reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x5500000 + ++modules));
    const Bytes index = TestIndex();
    // The index is packed and wrapped as a container first, because the reader loads it from the
    // module as stored content, through its usual path.
    kept.push_back(BuildContainer(PackBytes(index.data(), index.size()), index.size(), 1, 255));
    const std::size_t first = items.size();
    items.push_back({10, static_cast<WORD>(IndexContentNumber + ContentResourceBase), 0,
                     kept.back().data(), static_cast<DWORD>(kept.back().size())});
    if (withDialog) {
        // The dialog and the glyphs are looked up in the program (module nullptr) and registered
        // again under the new handle. The items point at the program's own bytes; nothing is
        // copied.
        HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(118), RT_DIALOG);
        items.push_back({5, 118, 0, static_cast<const BYTE*>(LoadResource(nullptr, found)),
                         SizeofResource(nullptr, found)});
    }
    // The tree's glyphs, which it loads from the reader's instance.
    for (WORD id = TreeGlyphFirstBitmap; id < TreeGlyphFirstBitmap + TreeGlyphCount; ++id) {
        HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_BITMAP);
        items.push_back({2, id, 0, static_cast<const BYTE*>(LoadResource(nullptr, found)),
                         SizeofResource(nullptr, found)});
    }
    platform::RegisterResources(module, &items[first], items.size() - first);
    return module;
}

// A press and its release, queued as input for the dialog's loop, unlike the WM_KEYDOWN that some
// steps send straight to the dialog.
void PressKey(UINT key) {
    platform::InputKey(key, true, 0);
    platform::InputKey(key, false, 0);
}

// Installed by SetUp as the message box responder, so that a message box is answered with OK at
// once and does not hold up a scripted test.
int AnswerOk(HWND, LPCWSTR, LPCWSTR, UINT) {
    return IDOK;
}

// "#32770" is the window class Windows gives to dialogs. The steps look the dialog up each time
// because its handle exists only while ChooseSection runs.
HWND FrontDialog() {
    return FindWindowW(u"#32770", nullptr);
}

int ScrollPos(HWND dialog) {
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(dialog, SB_VERT, &info);
    return info.nPos;
}

int ScrollMax(HWND dialog) {
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(dialog, SB_VERT, &info);
    return info.nMax;
}

// WM_VSCROLL carries the request in the low word and the position in the high word; the position
// matters only for the two thumb requests.
void Scroll(HWND dialog, int request, int position = 0) {
    SendMessageW(dialog, WM_VSCROLL, MAKEWPARAM(request, position), 0);
}

// Gives each test a fresh reader state, a module with the dialog and index, and a visible owner
// window. A test hands Run a list of steps, which act on the dialog as a user would, and checks
// what ChooseSection returns.
class ChooseSectionTest : public usertest::UserTest {
  protected:
    static constexpr int RowHeight = 12; // the test face at size 12

    void SetUp() override {
        UserTest::SetUp();
        appState = AppState{};
        appState.instance = TestModule(true);
        appState.font.asciiBase = UnicodeAsciiBase;
        const WCHAR* face = LUMAVEL_TEST_FACE;
        // The loop copies at most 31 units and not the closing 0; that comes from the fresh
        // AppState above.
        for (int i = 0; face[i] != 0 && i < 31; ++i) {
            appState.font.faceName[i] = face[i];
        }
        appState.font.size = RowHeight;
        platform::SetMessageBoxResponder(AnswerOk);
        owner = Create(WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, 0, u"Lumavel");
        appState.mainWindow = owner;
        Pump();
    }
    void TearDown() override {
        // Allocation failures are switched off first, so that a test that stopped early does not
        // spoil the cleanup. FullScreen and taskBarWindow are globals and would otherwise carry
        // over into the next test.
        platform::FailAllocation(0, false);
        FullScreen = FALSE;
        taskBarWindow = nullptr;
        LocalFree(appState.bookmarks);
        appState.bookmarks = nullptr;
        LocalFree(appState.conversion.units);
        appState.conversion = {};
        UserTest::TearDown();
    }

    void SetBookmarks(std::vector<WORD> numbers) {
        // The array ends with a 0 that the count leaves out: {3} becomes the words 3, 0 with a
        // count of 1. TearDown frees it, so call this at most once in a test.
        numbers.push_back(0);
        appState.bookmarks = static_cast<WORD*>(LocalAlloc(0, numbers.size() * sizeof(WORD)));
        std::memcpy(appState.bookmarks, numbers.data(), numbers.size() * sizeof(WORD));
        appState.bookmarkCount = static_cast<WORD>(numbers.size() - 1);
    }

    // Opens the dialog over the owner; each step runs when its loop is idle.
    WORD Run(WORD current, std::vector<std::function<void()>> steps) {
        // The steps must be queued before the call, because ChooseSection returns only when the
        // dialog has closed. For the same reason the last step has to close it, by a key or by a
        // tap on an article.
        menutest::ScriptInput(std::move(steps));
        return ChooseSection(appState.instance, owner, current, &appState.font);
    }

    // A tap on row r of the dialog (counting the rows in view), on a title
    // of width titleWidth at the given level.
    static void TapRow(int r, int level, int titleWidth) {
        HWND dialog = FrontDialog();
        RECT client{};
        GetClientRect(dialog, &client);
        // Titles are right-aligned, so x is measured from the right edge: past the indent and half
        // the title. For a level 1 title of 24 pixels that is 13 + 12 = 25 from the edge. y is the
        // middle of the 12-pixel row.
        POINT p{client.right - level * TreeIndentStep - titleWidth / 2, r * RowHeight + 6};
        ClientToScreen(dialog, &p);
        platform::InputTap(p.x, p.y);
    }

    HWND owner = nullptr;
};

TEST_F(ChooseSectionTest, ScrollRequestsAndKeysMoveTheTopRow) {
    int rowsInView = 0;
    std::vector<int> positions;
    // Each note adds the current top row, so the list has one value for the start and one for each
    // request, in order.
    auto note = [&] { positions.push_back(ScrollPos(FrontDialog())); };
    const WORD result = Run(5, {[&] {
                                    HWND d = FrontDialog();
                                    RECT client{};
                                    GetClientRect(d, &client);
                                    rowsInView = (client.bottom - client.top) / RowHeight;
                                    note();
                                    Scroll(d, SB_LINEDOWN);
                                    note();
                                    Scroll(d, SB_PAGEDOWN);
                                    note();
                                    Scroll(d, SB_PAGEUP);
                                    note();
                                    Scroll(d, SB_THUMBTRACK, 5);
                                    note();
                                    Scroll(d, SB_THUMBPOSITION, 7);
                                    note();
                                    Scroll(d, SB_TOP);
                                    note();
                                    Scroll(d, SB_BOTTOM);
                                    note();
                                    Scroll(d, SB_ENDSCROLL);
                                    note();
                                    Scroll(d, SB_LINEUP);
                                    note();
                                    Scroll(d, SB_LINEUP);
                                    note();
                                    SendMessageW(d, WM_KEYDOWN, VK_NEXT, 0);
                                    note();
                                    SendMessageW(d, WM_KEYDOWN, VK_DOWN, 0);
                                    note();
                                    SendMessageW(d, WM_KEYDOWN, VK_END, 0);
                                    note();
                                    SendMessageW(d, WM_KEYDOWN, VK_PRIOR, 0);
                                    note();
                                    SendMessageW(d, WM_KEYDOWN, VK_UP, 0);
                                    note();
                                },
                                [] { PressKey(VK_ESCAPE); }});
    EXPECT_EQ(result, 0);
    const int page = rowsInView;
    // More than 10 rows to a page keeps 1 + page distinct from the other positions expected.
    ASSERT_GT(page, 10);
    // From SB_TOP on: 0, then SB_BOTTOM gives 1, SB_ENDSCROLL leaves 1, and two SB_LINEUP give 0
    // and 0, stopping at the top. Of the keys, VK_NEXT and VK_DOWN move one row each, to 1 and 2,
    // VK_END leaves 2, and VK_PRIOR and VK_UP go back one row each.
    const std::vector<int> expected = {0, 1, 1 + page, 1, 5, 7, 0, 1, 1, 0, 0, 1, 2, 2, 1, 0};
    EXPECT_EQ(positions, expected);
}

TEST_F(ChooseSectionTest, OpeningASectionWidensTheScrollRangeAndTapsChoose) {
    std::vector<int> ranges;
    // The last two steps open the section again and tap row 2: row 0 is the section, row 1 article
    // 1, row 2 article 2 at level 2. The range must grow by exactly the two children and shrink
    // back when they are hidden.
    const WORD result = Run(5, {[&] { ranges.push_back(ScrollMax(FrontDialog())); },
                                [] { TapRow(0, 1, 24); }, // opens section 9
                                [&] { ranges.push_back(ScrollMax(FrontDialog())); },
                                [] { TapRow(0, 1, 24); }, // closes it
                                [&] { ranges.push_back(ScrollMax(FrontDialog())); },
                                [] { TapRow(0, 1, 24); }, [] { TapRow(2, 2, 12); }});
    EXPECT_EQ(result, 2) << "the second child, shown by opening the section";
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[1], ranges[0] + 2);
    EXPECT_EQ(ranges[2], ranges[0]);
}

TEST_F(ChooseSectionTest, ANewSizeKeepsWhatWasOpenedAndWhatTheIndexOpens) {
    SetBookmarks({3});
    auto resize = [] {
        HWND d = FrontDialog();
        RECT r{};
        GetWindowRect(d, &r);
        // Only the size changes, by 30 across and 40 down. The new width makes the tree lay out
        // its rows again.
        MoveWindow(d, r.left, r.top, r.right - r.left - 30, r.bottom - r.top - 40, TRUE);
    };
    // Rows: the Bookmarks header, its child (article 3), section 9, ...
    // The user closes Bookmarks and opens section 9; after the new size
    // section 9 is still open and Bookmarks, stored open, is open again.
    const WORD result = Run(5, {[] { TapRow(0, 1, 24); },           // Bookmarks closes
                                [] { TapRow(1, 1, 24); },           // section 9 opens
                                resize, [] { TapRow(3, 2, 12); }}); // article 1
    // Only one state has article 1 on row 3: Bookmarks, article 3, section 9, article 1. With
    // Bookmarks still closed row 3 would be article 2, and with section 9 closed it would be
    // article 3.
    EXPECT_EQ(result, 1);
}

TEST_F(ChooseSectionTest, TheResultsOfOkCancelAndTaps) {
    SetBookmarks({3});
    struct Case {
        const char* what;
        std::vector<std::function<void()>> steps;
        WORD result;
    };
    // The rows at the start are Bookmarks, article 3 as its child, the closed section 9, and
    // article 3 again at level 1. Hence the section is row 2, and article 3 can be tapped on row 1
    // at level 2 or row 3 at level 1. OK without a tap gives back the current article, 5.
    const std::vector<Case> cases = {
        {"OK", {[] { PressKey(VK_RETURN); }}, 5},
        {"Cancel after opening and closing",
         {[] { TapRow(2, 1, 24); }, [] { TapRow(2, 1, 24); }, [] { PressKey(VK_ESCAPE); }},
         0},
        {"a bookmark under Bookmarks", {[] { TapRow(1, 2, 12); }}, 3},
        {"the same article in its own place", {[] { TapRow(3, 1, 12); }}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(5, c.steps), c.result);
    }
}

TEST_F(ChooseSectionTest, InFullScreenTheDialogReachesTheTopAndHidesTheTaskBar) {
    FullScreen = TRUE;
    taskBarWindow = Create(WS_VISIBLE, 0, 0, 240, 26, nullptr, 0, u"");
    RECT placed{};
    bool hiddenWhenOpened = false;
    bool hiddenAgain = false;
    Run(5, {[&] {
                HWND d = FrontDialog();
                GetWindowRect(d, &placed);
                hiddenWhenOpened = !IsWindowVisible(taskBarWindow);
                // The bar is shown again by hand so that the WM_ACTIVATE that follows has
                // something to hide.
                ShowWindow(taskBarWindow, SW_SHOW);
                SendMessageW(d, WM_ACTIVATE, WA_ACTIVE, 0);
                hiddenAgain = !IsWindowVisible(taskBarWindow);
            },
            [] { PressKey(VK_ESCAPE); }});
    EXPECT_EQ(placed.top, 0);
    // This also proves that the step ran: placed starts as zeros, so its check alone would pass
    // without a dialog.
    EXPECT_TRUE(hiddenWhenOpened);
    EXPECT_TRUE(hiddenAgain);
}

TEST_F(ChooseSectionTest, WithoutItsTemplateOrItsTreeTheDialogChangesNothing) {
    appState.instance = TestModule(false);
    bool ran = false;
    EXPECT_EQ(Run(4, {[&] { ran = true; }}), 4) << "no template: the current article";
    EXPECT_FALSE(ran) << "no dialog ran";
    // The template is back, so from here the dialog does open and only its tree is absent.
    appState.instance = TestModule(true);

    // No memory for anything of the reader's: no index, no tree; OK and
    // Cancel still close the dialog.
    for (auto [key, result] : {std::pair{VK_RETURN, 4}, std::pair{VK_ESCAPE, 0}}) {
        // The failure stays in force for the whole run, so the tap, the scroll and the key reach a
        // dialog without a tree and must do nothing. OK then returns the current article, 4, and
        // Cancel 0.
        platform::FailAllocation(1, true);
        const WORD got = Run(4, {[] { TapRow(0, 1, 24); },
                                 [] {
                                     Scroll(FrontDialog(), SB_LINEDOWN);
                                     SendMessageW(FrontDialog(), WM_KEYDOWN, VK_DOWN, 0);
                                 },
                                 [key = key] { PressKey(key); }});
        platform::FailAllocation(0, false);
        EXPECT_EQ(got, result);
    }
}

} // namespace
