// The window's own scroll bar: range and position, the requests from taps
// on the arrows and the track, an arrow and the track held down repeating,
// thumb drags, a bar that cannot scroll, and the thumb drawn where the
// position says.
#include "tests/user/user_fixture.h"

using namespace usertest;

namespace {

// A full-screen-width window below the task bar: the bar is x 227..239,
// y 26..319; arrows of 13 pixels at either end, the track between.
constexpr int BarX = 233;

using RequestList = std::vector<std::pair<int, int>>;

// Each test drives the bar of w_ with stylus input at fixed screen points, runs Pump, and reads
// the resulting WM_VSCROLL messages back through Requests. The bar asks but does not move itself:
// the position changes when the test or its handler sets it. Held buttons repeat on the virtual
// clock, so AdvanceClock has to come before the Pump that should show a repeat. With a range of 0
// to 100 the 13 pixel thumb has 255 pixels of room in a track from y 39 to 306, and the expected
// positions follow from that.
class ScrollBarTest : public UserTest {
  protected:
    HWND w_ = nullptr;
    // The range is set and the first painting done before the log is cleared, so a test starts at
    // position 0 with no messages of the setup in its log.
    void SetUp() override {
        UserTest::SetUp();
        w_ = Create(WS_VISIBLE | WS_VSCROLL, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0);
        SetRange(0, 100, 0);
        Pump();
        Log().clear();
    }
    void SetRange(int min, int max, int pos) {
        // The mask leaves out SIF_PAGE, so the page size 0 in the structure is not applied. With
        // no page set, the position can go up to max itself.
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, min, max, 0, pos, 0};
        SetScrollInfo(w_, SB_VERT, &info, TRUE);
    }
    // The requests and positions of the WM_VSCROLL messages so far.
    RequestList Requests() {
        RequestList out;
        for (const Logged& l : Of(WM_VSCROLL, w_)) {
            EXPECT_EQ(l.lParam, 0) << "the window's own bar";
            // The low word is the request and the high word the position, read as signed so that a
            // negative one would show as such.
            out.emplace_back(LOWORD(l.wParam), static_cast<SHORT>(HIWORD(l.wParam)));
        }
        return out;
    }
};

TEST_F(ScrollBarTest, TapsOnTheArrowsAndTheTrackSendTheirRequests) {
    struct Case {
        int y;
        int pos;
        RequestList expected;
    };
    // At position 50 the thumb starts about 127 pixels down the track, near y 166, so y 60 is
    // above it and y 290 below. At position 0 it covers y 39 to 51, and y 200 is already below it.
    // The arrows lie at y 26 to 38 and 307 to 319. Requests other than those of the thumb carry
    // position 0, and the release adds SB_ENDSCROLL.
    const Case cases[] = {
        {30, 50, {{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}}},
        {315, 50, {{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}},
        {60, 50, {{SB_PAGEUP, 0}, {SB_ENDSCROLL, 0}}},
        {290, 50, {{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}},
        {200, 0, {{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}},
    };
    for (const Case& c : cases) {
        // No handler answers the requests here, so each case puts the thumb where it needs it.
        SetRange(0, 100, c.pos);
        Log().clear();
        platform::InputTap(BarX, c.y);
        Pump();
        EXPECT_EQ(Requests(), c.expected) << "tap at y " << c.y;
        EXPECT_TRUE(Of(WM_LBUTTONDOWN, w_).empty()) << "the bar is not the client area";
    }
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksThenSetsThePosition) {
    static int trackSeen;
    trackSeen = -1;
    CurrentHandler() = [](HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == WM_VSCROLL && LOWORD(wParam) == SB_THUMBTRACK) {
            // During a drag the place under the stylus is read from nTrackPos, while nPos keeps
            // the last position set. This handler sets none, so nPos stays 0 to the end.
            SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
            GetScrollInfo(window, SB_VERT, &info);
            trackSeen = info.nTrackPos;
            EXPECT_EQ(info.nPos, 0) << "the position moves only when the window sets it";
        }
        return false;
    };
    // The thumb (13 pixels) sits at the top of the track, y 39..51.
    platform::InputPointer(BarX, 45, true);
    Pump();
    EXPECT_TRUE(Requests().empty()) << "pressing the thumb alone requests nothing";
    // The thumb moves as far as the stylus does: 134 of 255 pixels is 52.5 of 100, reported as 53.
    platform::InputPointer(BarX, 45 + 134, true); // halfway down the room of 255
    Pump();
    // The stylus is below the bar's end, but the drag goes on and the position stops at the
    // maximum of 100.
    platform::InputPointer(BarX, 400, true); // past the end
    Pump();
    platform::InputPointer(BarX, 400, false);
    Pump();
    // The release sends the last tracked position once more as SB_THUMBPOSITION, then
    // SB_ENDSCROLL. A window that ignores the tracking can scroll on the former alone.
    const RequestList expected = {
        {SB_THUMBTRACK, 53}, {SB_THUMBTRACK, 100}, {SB_THUMBPOSITION, 100}, {SB_ENDSCROLL, 0}};
    EXPECT_EQ(Requests(), expected);
    EXPECT_EQ(trackSeen, 100);
}

TEST_F(ScrollBarTest, AnArrowHeldDownRepeatsItsRequest) {
    platform::InputPointer(BarX, 315, true); // the down arrow
    Pump();
    EXPECT_EQ(Requests().size(), 1u) << "once on the press";
    // The first repeat comes 400 ms after the press: 399 ms must give nothing, and one more must
    // give the second request.
    platform::AdvanceClock(399);
    Pump();
    EXPECT_EQ(Requests().size(), 1u) << "nothing before the first repeat is due";
    platform::AdvanceClock(1);
    Pump();
    EXPECT_EQ(Requests().size(), 2u);
    for (int i = 0; i < 3; ++i) {
        platform::AdvanceClock(100);
        Pump();
    }
    EXPECT_EQ(Requests().size(), 5u) << "then every 100 ms";
    // Off the arrow it pauses; back on it, it goes on.
    platform::InputPointer(BarX, 200, true);
    // A repeat falls due while the stylus is over the track and sends nothing. The hold itself is
    // not lost, so the next one after the return to the arrow counts again.
    platform::AdvanceClock(100);
    Pump();
    EXPECT_EQ(Requests().size(), 5u);
    platform::InputPointer(BarX, 315, true);
    platform::AdvanceClock(100);
    Pump();
    EXPECT_EQ(Requests().size(), 6u);
    platform::InputPointer(BarX, 315, false);
    Pump();
    // Time enough for ten more repeats. The total must stay at seven: six SB_LINEDOWN and the
    // SB_ENDSCROLL of the release.
    platform::AdvanceClock(1000);
    Pump();
    const RequestList requests = Requests();
    ASSERT_EQ(requests.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(requests[i].first, SB_LINEDOWN);
    EXPECT_EQ(requests[6].first, SB_ENDSCROLL);
    EXPECT_EQ(platform::NextTimerDelay(), -1) << "the repeat ends with the release";
}

TEST_F(ScrollBarTest, TheTrackHeldDownPagesUntilTheThumbReachesTheStylus) {
    static int pos;
    pos = 0;
    CurrentHandler() = [](HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        // pos is a plain counter that the range does not hold back. If paging went on for all 40
        // steps below, it would end far above the limit of 50.
        if (message == WM_VSCROLL && LOWORD(wParam) == SB_PAGEDOWN)
            SetScrollPos(window, SB_VERT, pos += 10, TRUE);
        return false;
    };
    platform::InputPointer(BarX, 100, true);
    for (int i = 0; i < 40; ++i) {
        platform::AdvanceClock(100);
        Pump();
    }
    platform::InputPointer(BarX, 100, false);
    Pump();
    // The thumb (13 of 255 pixels) passes y 100 at position 28 or so.
    EXPECT_GT(pos, 10);
    EXPECT_LT(pos, 50);
}

TEST_F(ScrollBarTest, ABarThatCannotScrollSendsNothing) {
    // With least and greatest equal there is nowhere to go, so neither the arrow nor the track
    // sends a request, not even SB_ENDSCROLL.
    SetRange(0, 0, 0);
    platform::InputTap(BarX, 30);
    platform::InputTap(BarX, 200);
    Pump();
    EXPECT_TRUE(Requests().empty());
}

TEST_F(ScrollBarTest, AWindowWithoutTheBarGetsItOnceThereIsSomethingToScroll) {
    HWND plain = Create(WS_VISIBLE, 0, 26, 240, 294);
    Pump();
    Log().clear();
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 0, 0, 0, 0};
    SetScrollInfo(plain, SB_VERT, &info, TRUE);
    EXPECT_FALSE(GetWindowLongW(plain, GWL_STYLE) & WS_VSCROLL) << "nothing to scroll yet";
    info.nMax = 20;
    SetScrollInfo(plain, SB_VERT, &info, TRUE);
    EXPECT_TRUE(GetWindowLongW(plain, GWL_STYLE) & WS_VSCROLL);
    RECT client{};
    GetClientRect(plain, &client);
    EXPECT_EQ(client.right, 240 - 13);
    // Adding the bar takes 13 pixels from the client width, and the window is told by one WM_SIZE.
    // No Pump has run since, so that message is sent, not queued.
    const auto sizes = Of(WM_SIZE, plain);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(LOWORD(sizes[0].lParam), 240 - 13);
    info.nMax = 0;
    SetScrollInfo(plain, SB_VERT, &info, TRUE);
    EXPECT_TRUE(GetWindowLongW(plain, GWL_STYLE) & WS_VSCROLL) << "it stays";
    Pump();
    EXPECT_EQ(PixelAt(233, 30), 0xC0C0C0u) << "the up arrow's face is drawn";
}

TEST_F(ScrollBarTest, PositionIsKeptWithinTheRangeLessThePage) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 10, 5, 20, 0};
    // The last position is the one that shows the final page: 10 - (5 - 1) = 6. The 20 asked for
    // is cut to that, and the call returns the position in force.
    EXPECT_EQ(SetScrollInfo(w_, SB_VERT, &info, TRUE), 6);
    SCROLLINFO back{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(w_, SB_VERT, &back));
    EXPECT_EQ(back.nMax, 10);
    EXPECT_EQ(back.nPage, 5u);
    EXPECT_EQ(back.nPos, 6);
    // With SIF_POS alone the range and page set before stay as they are, and -3 is raised to the
    // least position, 0.
    info.fMask = SIF_POS;
    info.nPos = -3;
    EXPECT_EQ(SetScrollInfo(w_, SB_VERT, &info, TRUE), 0);
    // 12 is not the size of the structure, so nothing in it is used; had it been, the position
    // read below would be 3.
    SCROLLINFO wrong{12, SIF_POS, 0, 0, 0, 3, 0};
    EXPECT_EQ(SetScrollInfo(w_, SB_VERT, &wrong, TRUE), 0) << "a bad size is refused";
    EXPECT_EQ(GetScrollPos(w_, SB_VERT), 0);
}

TEST_F(ScrollBarTest, TheThumbIsDrawnAtThePosition) {
    constexpr std::uint32_t face = 0xC0C0C0u;
    constexpr std::uint32_t track = 0xE0E0E0u;
    platform::ComposeScreen();
    EXPECT_EQ(PixelAt(BarX, 45), face);
    EXPECT_EQ(PixelAt(BarX, 300), track);
    // At the end of the range the thumb is 255 pixels further down, at y 294 to 306. The two
    // sample points, y 45 and y 300, therefore change colours.
    SetRange(0, 100, 100);
    platform::ComposeScreen();
    EXPECT_EQ(PixelAt(BarX, 45), track);
    EXPECT_EQ(PixelAt(BarX, 300), face);
}

// The bar's pixels on the screen, x 227..239, y 26..319.
std::vector<std::uint32_t> BarPixels() {
    std::vector<std::uint32_t> out;
    for (int y = 26; y < 320; ++y)
        for (int x = 227; x < 240; ++x)
            out.push_back(PixelAt(x, y));
    return out;
}

// A frame drawn again only where the thumb moved shows what the whole
// frame drawn again shows: the thumb moved by its position, up and down, to
// the ends, and by a drag.
TEST_F(ScrollBarTest, AMovedThumbLeavesTheBarAsTheWholeFrameDrawsIt) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 0, 0};
    SetScrollInfo(w_, SB_VERT, &info, TRUE);
    platform::ComposeScreen();
    WCHAR title[64] = {};
    GetWindowTextW(w_, title, 64);
    auto drawnWhole = [&] {
        SetWindowTextW(w_, u"another title"); // the frame is drawn again whole
        platform::ComposeScreen();
        SetWindowTextW(w_, title);
        platform::ComposeScreen();
        return BarPixels();
    };
    for (int pos : {20, 40, 35, 80, 0, 79, 3}) {
        SetScrollPos(w_, SB_VERT, pos, TRUE);
        platform::ComposeScreen();
        const std::vector<std::uint32_t> moved = BarPixels();
        EXPECT_EQ(moved, drawnWhole()) << "thumb moved to " << pos;
    }
    platform::InputPointer(BarX, 60, true); // on the thumb (y 47..99), dragged down and up
    Pump();
    for (int y : {120, 200, 90}) {
        platform::InputPointer(BarX, y, true);
        Pump();
        platform::ComposeScreen();
        const std::vector<std::uint32_t> dragged = BarPixels();
        EXPECT_EQ(dragged, drawnWhole()) << "thumb dragged to y " << y;
    }
    platform::InputPointer(BarX, 90, false);
    Pump();
}

} // namespace
