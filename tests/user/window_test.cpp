// Windows: the messages of creation and destruction, default placement,
// moving and sizing, visibility, activation, focus, the window tree,
// finding windows, titles and window longs, a caption left to the task bar.
#include "tests/user/user_fixture.h"

#include <algorithm>

using namespace usertest;

namespace {

// The fixture adds nothing to UserTest; it only groups the tests. They build windows with Create,
// drive them through calls or platform input, then read the log through Of and Messages. A handler
// that returns false just watches: the message still goes on to the default procedure.
class WindowTest : public UserTest {};

TEST_F(WindowTest, CreationSendsCreateBeforeReturningThenSize) {
    // The flag stored with each message is false while the creating call is still running, because
    // returned gets its value only once that call is over. Statics outlive a test, so they are
    // reset here before use.
    static std::vector<std::pair<UINT, bool>> seen; // message, handle already returned
    static HWND returned;
    seen.clear();
    returned = nullptr;
    static CREATESTRUCTW created;
    CurrentHandler() = [](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT*) {
        seen.emplace_back(message, returned != nullptr);
        // The structure is copied because the pointer in lParam is good only while WM_CREATE is
        // being handled.
        if (message == WM_CREATE)
            created = *reinterpret_cast<CREATESTRUCTW*>(lParam);
        return false;
    };
    int param = 5;
    returned = CreateWindowExW(WS_EX_WINDOWEDGE, TestClass, u"Lumavel", WS_VISIBLE | WS_VSCROLL,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                               nullptr, nullptr, &param);
    ASSERT_TRUE(returned);
    std::vector<UINT> order;
    for (auto [message, after] : seen) {
        EXPECT_FALSE(after) << "message " << message << " came after CreateWindowExW returned";
        order.push_back(message);
    }
    // Only the first three messages have a fixed order here. Others may follow, so the count is a
    // lower bound, which also keeps the indexing below in range.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(order[1], static_cast<UINT>(WM_SIZE));
    EXPECT_EQ(order[2], static_cast<UINT>(WM_MOVE));
    EXPECT_EQ(created.lpCreateParams, &param);
    EXPECT_EQ(created.dwExStyle, static_cast<DWORD>(WS_EX_WINDOWEDGE));
    EXPECT_EQ(std::u16string(created.lpszClass), std::u16string(TestClass));
    // The client area is the work area less the scroll bar.
    const auto sizes = Of(WM_SIZE, returned);
    ASSERT_EQ(sizes.size(), 1u);
    // WM_SIZE carries the client width in the low word and the height in the high word: 227 by 294
    // here, the 13 being the width of the scroll bar.
    EXPECT_EQ(LOWORD(sizes[0].lParam), 240 - 13);
    EXPECT_EQ(HIWORD(sizes[0].lParam), 320 - 26);
    EXPECT_TRUE(IsWindowVisible(returned));
    EXPECT_EQ(GetForegroundWindow(), returned);
}

TEST_F(WindowTest, DefaultPlacementFillsTheWorkAreaBelowTheTaskBar) {
    HWND w = Create(0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
    RECT r;
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, 0);
    // The top is read from the device, while the client height of 294 checked below also ties it
    // to 26, since 320 - 26 = 294.
    EXPECT_EQ(r.top, platform::Device().taskBarHeight);
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom, 320);
    RECT c;
    ASSERT_TRUE(GetClientRect(w, &c));
    EXPECT_EQ(c.right, 240);
    EXPECT_EQ(c.bottom, 294);
    EXPECT_FALSE(IsWindowVisible(w)) << "no WS_VISIBLE";
}

TEST_F(WindowTest, CreateReturningMinusOneRefusesTheWindow) {
    // Returning true makes *result the answer to the message in place of the default procedure's.
    // For WM_CREATE, -1 means that the window must not come into being.
    CurrentHandler() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != WM_CREATE)
            return false;
        *result = -1;
        return true;
    };
    EXPECT_EQ(Create(WS_VISIBLE, 0, 0, 10, 10), nullptr);
    // Create returned null, so the log is the one place where the refused window's handle can be
    // found. The single WM_DESTROY shows that a refused window still gets its chance to clean up.
    const auto destroys = Of(WM_DESTROY);
    ASSERT_EQ(destroys.size(), 1u);
    EXPECT_FALSE(IsWindow(destroys[0].window));
    EXPECT_EQ(
        CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(Create(WS_CHILD, 0, 0, 1, 1, nullptr), nullptr) << "a child needs a parent";
}

// The tree has three kinds of relation: children, a grandchild, and a pop-up that is owned and not
// contained. Their creation order matters, since a window created later lies above its earlier
// siblings.
TEST_F(WindowTest, DestroySendsDestroyToTheParentThenItsChildrenAndForgetsThem) {
    HWND parent = Create(WS_VISIBLE, 0, 26, 200, 200);
    HWND first = Create(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent);
    HWND second = Create(WS_CHILD | WS_VISIBLE, 50, 0, 50, 50, parent);
    HWND grandchild = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, first);
    HWND popup = Create(WS_POPUP | WS_VISIBLE, 10, 40, 50, 50, parent);
    ASSERT_TRUE(parent && first && second && grandchild && popup);
    EXPECT_EQ(GetParent(first), parent);
    EXPECT_EQ(GetParent(popup), parent) << "a pop-up's parent is its owner";
    EXPECT_EQ(GetParent(parent), nullptr);
    // The parent can still reach its children while it handles WM_DESTROY.
    static HWND child;
    static bool childAliveInDestroy;
    child = first;
    childAliveInDestroy = false;
    CurrentHandler() = [parent](HWND w, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_DESTROY && w == parent)
            childAliveInDestroy = IsWindow(child) != FALSE;
        return false;
    };
    // Creation and activation have filled the log by now; clearing it leaves the messages of the
    // destruction alone.
    Log().clear();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<HWND> destroyed;
    for (const Logged& l : Of(WM_DESTROY))
        destroyed.push_back(l.window);
    // Owned pop-ups go first, then the window, then its children, top first.
    const std::vector<HWND> expected = {popup, parent, second, first, grandchild};
    // The child second was created after first, so it is on top and goes before it. The grandchild
    // comes after its own parent, first.
    EXPECT_EQ(destroyed, expected);
    EXPECT_TRUE(childAliveInDestroy);
    // A handle kept after destruction must be refused by each of these calls: they return FALSE or
    // null.
    for (HWND h : expected) {
        EXPECT_FALSE(IsWindow(h));
        RECT r;
        EXPECT_FALSE(GetWindowRect(h, &r));
        EXPECT_FALSE(ShowWindow(h, SW_SHOW));
        EXPECT_EQ(GetParent(h), nullptr);
        EXPECT_FALSE(SetWindowTextW(h, u"x"));
    }
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(WindowTest, DestroyingAChildInsideTheParentsDestroyIsSafe) {
    HWND parent = Create(WS_VISIBLE, 0, 26, 200, 200);
    static HWND bar;
    bar = Create(WS_CHILD | WS_VISIBLE, 0, 0, 200, 26, parent);
    // The bar is destroyed from within its parent's WM_DESTROY, before the parent's own pass over
    // its children. That pass must then cope with a child that has already gone.
    CurrentHandler() = [parent](HWND w, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_DESTROY && w == parent) {
            EXPECT_TRUE(DestroyWindow(bar));
            PostQuitMessage(0);
        }
        return false;
    };
    Log().clear();
    EXPECT_TRUE(DestroyWindow(parent));
    EXPECT_EQ(Of(WM_DESTROY, bar).size(), 1u) << "once, not again with the parent's children";
    MSG m;
    // GetMessageW returns FALSE for WM_QUIT, so this shows that the quit posted from inside the
    // nested destruction is still there after the window is gone.
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
}

TEST_F(WindowTest, ChildrenAndPopUpsDestroyingEachOtherMidWayAreSafe) {
    HWND parent = Create(WS_VISIBLE, 0, 26, 200, 200);
    static HWND first, second, popA, popB;
    // The lower sibling is created first, so that the one destroyed first can destroy a window
    // that the parent's pass has yet to reach.
    second = Create(WS_CHILD, 0, 0, 10, 10, parent);
    first = Create(WS_CHILD, 0, 0, 10, 10, parent); // on top: destroyed first
    popB = Create(WS_POPUP, 0, 0, 10, 10, parent);
    popA = Create(WS_POPUP, 0, 0, 10, 10, parent);
    // Each pop-up destroys the other, so the inner call comes back to a window whose destruction
    // is already under way, and the recursion must stop there. The child first asks for second to
    // be destroyed twice, in WM_DESTROY and again in WM_NCDESTROY, when the handle is already
    // dead.
    CurrentHandler() = [](HWND w, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_DESTROY && w == first)
            DestroyWindow(second);
        if (message == WM_DESTROY && (w == popA || w == popB))
            DestroyWindow(w == popA ? popB : popA);
        if (message == WM_NCDESTROY && w == first)
            DestroyWindow(second);
        return false;
    };
    Log().clear();
    EXPECT_TRUE(DestroyWindow(parent));
    for (HWND h : {parent, first, second, popA, popB}) {
        EXPECT_FALSE(IsWindow(h));
        // Exactly one WM_DESTROY each: a count of 0 would mean a window skipped when its siblings
        // changed, and 2 a window destroyed again by the nested calls.
        EXPECT_EQ(Of(WM_DESTROY, h).size(), 1u);
    }
}

TEST_F(WindowTest, CloseRequestDestroysThroughTheDefaultProcedure) {
    HWND w = Create(WS_VISIBLE, 0, 26, 100, 100);
    // The request names no window, and w is the only one there is. TestProc leaves WM_CLOSE to the
    // default procedure, which answers it by destroying the window.
    platform::RequestClose(nullptr);
    Pump();
    EXPECT_EQ(Of(WM_CLOSE, w).size(), 1u);
    EXPECT_EQ(Of(WM_DESTROY, w).size(), 1u);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowTest, MoveWindowSendsPositionChangedThenSizeWhenTheSizeChanged) {
    HWND w = Create(WS_VISIBLE | WS_VSCROLL, 0, 26, 240, 294);
    Log().clear();
    // The window goes from y 26 and height 294 to y 0 and height 320, so both position and size
    // change and all three messages are due.
    ASSERT_TRUE(MoveWindow(w, 0, 0, 240, 320, FALSE));
    // Painting messages are left out because only the order of the placement messages is being
    // tested.
    std::vector<UINT> order = Messages(w, {WM_PAINT, WM_ERASEBKGND});
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], static_cast<UINT>(WM_WINDOWPOSCHANGED));
    EXPECT_EQ(order[1], static_cast<UINT>(WM_SIZE));
    EXPECT_EQ(order[2], static_cast<UINT>(WM_MOVE));
    const auto sizes = Of(WM_SIZE, w);
    // The width is 240 - 13 = 227, while the height is the whole 320, as this window has neither
    // caption nor border.
    EXPECT_EQ(LOWORD(sizes[0].lParam), 227);
    EXPECT_EQ(HIWORD(sizes[0].lParam), 320);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 320);

    // A move without a size change: no WM_SIZE, and the flags say so.
    static WINDOWPOS seen;
    CurrentHandler() = [](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT*) {
        if (message == WM_WINDOWPOSCHANGED)
            seen = *reinterpret_cast<WINDOWPOS*>(lParam);
        return false;
    };
    Log().clear();
    // The size is the one the window already has and only the position differs, which is what must
    // set SWP_NOSIZE.
    MoveWindow(w, 5, 7, 240, 320, TRUE);
    EXPECT_TRUE(Of(WM_SIZE, w).empty());
    EXPECT_EQ(seen.hwnd, w);
    EXPECT_EQ(seen.x, 5);
    EXPECT_EQ(seen.y, 7);
    EXPECT_EQ(seen.cx, 240);
    EXPECT_TRUE(seen.flags & SWP_NOSIZE);
    EXPECT_TRUE(seen.flags & SWP_NOACTIVATE);
    EXPECT_EQ(seen.flags >> 16, 0u) << "the upper word stays clear";
}

TEST_F(WindowTest, ChildPositionsAreInTheParentsClientArea) {
    HWND parent = Create(WS_VISIBLE | WS_BORDER, 10, 40, 100, 100);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 5, 6, 20, 10, parent);
    RECT r;
    GetWindowRect(child, &r);
    // A child's position counts from inside the parent's border: 10 + 1 + 5 = 16 across and 40 + 1
    // + 6 = 47 down.
    EXPECT_EQ(r.left, 10 + 1 + 5);
    EXPECT_EQ(r.top, 40 + 1 + 6);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 16);
    // The parent's client area starts at (11, 41) on the screen, so (16, 47) becomes (5, 6), the
    // position the child was created with.
    ScreenToClient(parent, &p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
    // The child keeps its own WS_VISIBLE; it counts as hidden because an ancestor is.
    ShowWindow(parent, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child)) << "hidden with its parent";
}

TEST_F(WindowTest, ActivationMessagesAndFocusFollowTheActiveWindow) {
    HWND a = Create(WS_VISIBLE, 0, 26, 100, 100);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a) << "the default WM_ACTIVATE gives the focus";
    Log().clear();
    // Showing a second top-level window takes activation from the first. Each side gets one
    // WM_ACTIVATE whose lParam names the other window, and the focus follows.
    HWND b = Create(WS_VISIBLE, 20, 46, 100, 100);
    const auto offA = Of(WM_ACTIVATE, a);
    const auto onB = Of(WM_ACTIVATE, b);
    ASSERT_EQ(offA.size(), 1u);
    ASSERT_EQ(onB.size(), 1u);
    EXPECT_EQ(LOWORD(offA[0].wParam), WA_INACTIVE);
    EXPECT_EQ(reinterpret_cast<HWND>(offA[0].lParam), b);
    EXPECT_EQ(LOWORD(onB[0].wParam), WA_ACTIVE);
    EXPECT_EQ(reinterpret_cast<HWND>(onB[0].lParam), a);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(Of(WM_KILLFOCUS, a).size(), 1u);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a) << "b is above a";
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), b) << "top-level windows, top first";

    // A tap on a brings it forward as a click activation.
    Log().clear();
    // The two windows overlap, but b starts at (20, 46), so the point (5, 30) lies on a alone.
    platform::InputTap(5, 30);
    Pump();
    const auto click = Of(WM_ACTIVATE, a);
    ASSERT_EQ(click.size(), 1u);
    EXPECT_EQ(LOWORD(click[0].wParam), WA_CLICKACTIVE);
    EXPECT_EQ(GetForegroundWindow(), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), a);

    // Hiding the active window hands activation on.
    ShowWindow(a, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_TRUE(SetForegroundWindow(a) == FALSE) << "a hidden window cannot come forward";
    // Showing the window again activates it without a separate call, which sets up the explicit
    // switch to b below.
    ShowWindow(a, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_TRUE(SetForegroundWindow(b));
    EXPECT_EQ(GetForegroundWindow(), b);
}

TEST_F(WindowTest, TheStylusGoesToTheWindowUnderItAndStaysWhileHeld) {
    HWND parent = Create(WS_VISIBLE, 0, 26, 200, 200);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 20, 30, 50, 50, parent);
    HWND hidden = Create(WS_CHILD, 100, 100, 50, 50, parent);
    // The child starts at (20, 56) on the screen, so this press at (25, 61) is (5, 5) in its
    // client area.
    platform::InputPointer(25, 26 + 35, true);
    platform::InputPointer(150, 26 + 150, true); // dragged off the child
    platform::InputPointer(150, 26 + 150, false);
    platform::InputTap(110, 26 + 110); // on the hidden child: the parent has it
    Pump();
    const auto down = Of(WM_LBUTTONDOWN, child);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(LOWORD(down[0].lParam), 5);
    EXPECT_EQ(HIWORD(down[0].lParam), 5);
    EXPECT_EQ(down[0].wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
    const auto moved = Of(WM_MOUSEMOVE, child);
    ASSERT_EQ(moved.size(), 1u);
    // The stylus is at x 150 and the child starts at 20, giving 130. That is beyond the child's
    // width of 50: the coordinates stay relative to the window pressed, even outside it.
    EXPECT_EQ(LOWORD(moved[0].lParam), 130);
    ASSERT_EQ(Of(WM_LBUTTONUP, child).size(), 1u);
    EXPECT_TRUE(Of(WM_LBUTTONDOWN, hidden).empty());
    const auto onParent = Of(WM_LBUTTONDOWN, parent);
    // One press only: the first went to the child, and the tap at the hidden child's place came
    // here.
    ASSERT_EQ(onParent.size(), 1u);
    EXPECT_EQ(LOWORD(onParent[0].lParam), 110);

    // With the capture, every press goes to the capturing window.
    Log().clear();
    SetCapture(child);
    EXPECT_EQ(GetCapture(), child);
    platform::InputTap(190, 26 + 190);
    Pump();
    EXPECT_EQ(Of(WM_LBUTTONDOWN, child).size(), 1u);
    EXPECT_TRUE(Of(WM_LBUTTONDOWN, parent).empty());
    // The capture is given up so that the next check depends on which window lies under the
    // stylus.
    ReleaseCapture();
    // A disabled window takes no taps.
    Log().clear();
    EnableWindow(child, FALSE);
    platform::InputTap(25, 26 + 35);
    Pump();
    // The query names no window, so it also shows that the press is not passed on to the parent.
    EXPECT_TRUE(Of(WM_LBUTTONDOWN).empty());
}

// A second press soon and near in a window of a class that asks for double
// clicks is WM_LBUTTONDBLCLK (its release as always), and a third a press
// again; other windows get presses only. Soon is on the timers' clock.
TEST_F(WindowTest, ASecondPressSoonAndNearIsADoubleClickWhereAskedFor) {
    WNDCLASSW doubles{};
    // Double clicks are asked for per class, so this needs a class of its own. It shares TestProc,
    // and its messages land in the same log.
    doubles.style = CS_DBLCLKS;
    doubles.lpfnWndProc = TestProc;
    doubles.lpszClassName = u"DoubleClicks";
    ASSERT_NE(RegisterClassW(&doubles), 0);
    HWND w = CreateWindowExW(0, u"DoubleClicks", u"", WS_VISIBLE, 0, 26, 200, 200, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    struct Case {
        // Offsets of the second tap from the first, which is at (50, 100).
        int dx, dy;
        DWORD after; // milliseconds from the first press to the second
        bool twice;
    };
    // These cases sit on both sides of each limit: 2 pixels away is near and 3 is not, on either
    // axis, and 500 ms is soon while 501 is not.
    const Case cases[] = {
        {0, 0, 0, true},  {2, -2, 0, true},  {3, 0, 0, false},
        {0, 3, 0, false}, {0, 0, 500, true}, {0, 0, 501, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + " " + std::to_string(c.dy) + " " +
                     std::to_string(c.after));
        // This is longer than the 500 ms limit, so the first tap of a case cannot pair with the
        // last tap of the one before.
        platform::AdvanceClock(1000); // far from the case before
        Pump();
        Log().clear();
        platform::InputTap(50, 100);
        Pump();
        platform::AdvanceClock(c.after);
        platform::InputTap(50 + c.dx, 100 + c.dy);
        Pump();
        EXPECT_EQ(Of(WM_LBUTTONDBLCLK, w).size(), c.twice ? 1u : 0u);
        // The double click replaces the second WM_LBUTTONDOWN instead of following it, so a pair
        // has one press message and two releases.
        EXPECT_EQ(Of(WM_LBUTTONDOWN, w).size(), c.twice ? 1u : 2u);
        EXPECT_EQ(Of(WM_LBUTTONUP, w).size(), 2u);
    }
    platform::AdvanceClock(1000);
    Log().clear();
    // The clock stands still, so the third tap is also soon and near. It is a plain press because
    // the second has already completed a pair.
    for (int press = 0; press < 3; ++press) {
        platform::InputTap(50, 100);
    }
    Pump();
    std::vector<UINT> buttons;
    for (const Logged& l : Log()) {
        // The numbers run down, up, double click without a gap, so this range takes those three
        // and leaves out WM_MOUSEMOVE, which lies just below.
        if (l.window == w && l.message >= WM_LBUTTONDOWN && l.message <= WM_LBUTTONDBLCLK) {
            buttons.push_back(l.message);
        }
    }
    EXPECT_EQ(buttons, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                          WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    DestroyWindow(w);
    HWND plain = Create(WS_VISIBLE, 0, 26, 200, 200);
    Log().clear();
    platform::InputTap(50, 100);
    platform::InputTap(50, 100);
    Pump();
    EXPECT_EQ(Of(WM_LBUTTONDOWN, plain).size(), 2u);
    EXPECT_TRUE(Of(WM_LBUTTONDBLCLK).empty());
}

// A move of the stylus held down reaches the window pressed; up, it does
// not hover.
TEST_F(WindowTest, TheStylusMovesOnlyWhileHeld) {
    HWND w = Create(WS_VISIBLE, 0, 26, 200, 200);
    // This move comes before the press and another follows the release; neither may be logged,
    // which leaves one WM_MOUSEMOVE out of three moves.
    platform::InputPointerMove(30, 60);
    platform::InputPointer(10, 40, true);
    platform::InputPointerMove(30, 60);
    platform::InputPointer(30, 60, false);
    platform::InputPointerMove(40, 70);
    Pump();
    const auto moved = Of(WM_MOUSEMOVE, w);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(LOWORD(moved[0].lParam), 30);
    EXPECT_EQ(HIWORD(moved[0].lParam), 34);
    EXPECT_EQ(moved[0].wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
}

TEST_F(WindowTest, ATapThatActivatesAWindowBusyPostingStillArrives) {
    HWND a = Create(WS_VISIBLE, 0, 26, 100, 100);
    // This window takes activation from a, so that the tap below has to activate a again. It
    // starts at x 120 and does not cover the point tapped.
    Create(WS_VISIBLE, 120, 26, 100, 100);
    Pump();
    // Activation runs a's procedure while the tap is being routed; what it
    // posts must not disturb the tap.
    CurrentHandler() = [a](HWND w, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (w == a && message == WM_ACTIVATE && LOWORD(wParam) == WA_CLICKACTIVE) {
            for (int i = 0; i < 100; ++i)
                PostMessageW(a, WM_USER, static_cast<WPARAM>(i), 0);
        }
        return false;
    };
    Log().clear();
    platform::InputTap(10, 40);
    Pump();
    const auto down = Of(WM_LBUTTONDOWN, a);
    ASSERT_EQ(down.size(), 1u);
    // 40 - 26 = 14: the tap still has its own coordinates after a hundred messages were posted
    // during its routing.
    EXPECT_EQ(HIWORD(down[0].lParam), 14);
    EXPECT_EQ(Of(WM_LBUTTONUP, a).size(), 1u);
    EXPECT_EQ(Of(WM_USER, a).size(), 100u);
}

TEST_F(WindowTest, WindowsThatNeverActivateStayOnTop) {
    HWND bar = Create(WS_VISIBLE | WS_POPUP, 0, 0, 240, 26, nullptr,
                      WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"");
    // Although created later, this window goes below the topmost bar, and it becomes active.
    HWND main = Create(WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0);
    EXPECT_EQ(GetWindow(main, GW_HWNDFIRST), bar);
    EXPECT_EQ(GetActiveWindow(), main);
    platform::InputTap(10, 10); // on the bar
    Pump();
    EXPECT_EQ(GetActiveWindow(), main);
    // The bar still receives the tap; only the activation is held back.
    EXPECT_EQ(Of(WM_LBUTTONDOWN, bar).size(), 1u);
    // Found by class and an empty title.
    EXPECT_EQ(FindWindowW(u"testwindow", u""), bar) << "class names compare without case";
}

TEST_F(WindowTest, FindWindowMatchesClassAndTitle) {
    HWND a = Create(0, 0, 0, 10, 10, nullptr, 0, u"Lumavel");
    HWND b = Create(0, 0, 0, 10, 10, nullptr, 0, u"Other");
    // Both windows were created without WS_VISIBLE, so being hidden does not keep a window from
    // being found.
    EXPECT_EQ(FindWindowW(TestClass, u"Lumavel"), a);
    EXPECT_EQ(FindWindowW(nullptr, u"Other"), b);
    EXPECT_EQ(FindWindowW(TestClass, u"lumavel"), nullptr) << "titles compare exactly";
    EXPECT_EQ(FindWindowW(u"Lumavel", u"Lumavel"), nullptr);
    // An empty title matches only a window whose title is empty, unlike null, which matches any
    // title or class.
    EXPECT_EQ(FindWindowW(TestClass, u""), nullptr);
    SetWindowTextW(b, u"Lumavel");
    EXPECT_EQ(FindWindowW(TestClass, u"Lumavel"), b) << "the topmost match";
    WCHAR title[4];
    // A buffer of 4 holds 3 characters and the terminating null, and the return value counts the
    // characters copied. The length asked for below is that of the full title, 7.
    EXPECT_EQ(GetWindowTextW(b, title, 4), 3);
    EXPECT_EQ(std::u16string(title), u"Lum");
    EXPECT_EQ(GetWindowTextLengthW(b), 7);
    Create(WS_CHILD, 0, 0, 1, 1, a, 0, u"Child");
    EXPECT_EQ(FindWindowW(nullptr, u"Child"), nullptr) << "top-level windows only";
}

TEST_F(WindowTest, WindowLongsAndSystemMetrics) {
    HWND w = Create(WS_VSCROLL, 0, 0, 10, 10);
    // SetWindowLongW returns the value it replaces, which is 0 for a new window.
    EXPECT_EQ(SetWindowLongW(w, GWL_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongW(w, GWL_USERDATA), 1234);
    EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(GetWindowLongW(w, 0), 0) << "no extra bytes: refused";
    const std::pair<int, int> metrics[] = {{SM_CXSCREEN, 240}, {SM_CYSCREEN, 320},
                                           {SM_CXVSCROLL, 13}, {SM_CYCAPTION, 26},
                                           {SM_CXEDGE, 2},     {SM_CYMENU, 26}};
    for (auto [index, value] : metrics)
        EXPECT_EQ(GetSystemMetrics(index), value) << "metric " << index;
    // The window's dots per inch: 96 times the screen's scale.
    EXPECT_EQ(GetDpiForWindow(w), 96u);
    // The scale is given in quarters, so 6 is 1.5 times and 96 * 1.5 = 144. 17 gives the same 384
    // as 16, the scale being held at 4 times.
    for (auto [quarters, dpi] : {std::pair{8, 192u}, {6, 144u}, {16, 384u}, {17, 384u}}) {
        platform::SetDeviceScale(quarters);
        EXPECT_EQ(GetDpiForWindow(w), dpi) << quarters << " quarters";
    }
    // The scale belongs to the device and not to the window, so it is put back to 4 quarters,
    // which is 96 dots per inch.
    platform::SetDeviceScale(4);
    EXPECT_EQ(GetDpiForWindow(reinterpret_cast<HWND>(0x4321)), 0u) << "no such window";
    WNDCLASSW c{};
    c.lpfnWndProc = TestProc;
    // Eight extra bytes hold two 32-bit values, at offsets 0 and 4; offset 8 is the first one
    // outside.
    c.cbWndExtra = 8;
    c.lpszClassName = u"WithExtra";
    ASSERT_NE(RegisterClassW(&c), 0);
    EXPECT_EQ(RegisterClassW(&c), 0) << "registered twice";
    HWND x =
        CreateWindowExW(0, u"WithExtra", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongW(x, 4, 77);
    EXPECT_EQ(GetWindowLongW(x, 4), 77);
    EXPECT_EQ(GetWindowLongW(x, 8), 0) << "past the end";
}

// A window filling the screen below the task bar leaves its caption to it:
// no caption and no border of its own, the client area taking their room
// (with a WM_SIZE), a tap where the caption was reaching the client area
// and no caption OK there; given back, all of it returns.
TEST_F(WindowTest, ACaptionGivenToTheTaskBarIsClientArea) {
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    HWND w = Create(WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 26, 240, 294, nullptr,
                    WS_EX_CAPTIONOKBTN, u"Choose Section");
    HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, w);
    Pump();
    // A point on the caption's OK button, (221, 40): in from the right border and down from the
    // window's top. The same point is tapped in both states below.
    const POINT captionOk{240 - 1 - 3 - 15, 26 + 1 + 3 + 10};
    // The pixel is halfway down the caption, at y 26 + 13 = 39, and the mask keeps just the
    // colour's 24 bits.
    EXPECT_EQ(PixelAt(120, 26 + caption / 2) & 0xFFFFFF, 0x000080u) << "its own caption";
    EXPECT_FALSE(platform::GiveCaptionToTaskBar(child, true)) << "top-level windows only";
    EXPECT_FALSE(platform::GiveCaptionToTaskBar(reinterpret_cast<HWND>(0x4321), true));
    Log().clear();

    EXPECT_TRUE(platform::GiveCaptionToTaskBar(w, true));
    EXPECT_TRUE(platform::CaptionInTaskBar(w));
    Pump();
    RECT client{};
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 240);
    EXPECT_EQ(client.bottom, 294);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 26);
    const auto sizes = Of(WM_SIZE, w);
    ASSERT_EQ(sizes.size(), 1u);
    // Before this the client area was 238 by 266, with the border and the caption taken off; now
    // it is the whole window, reported in a single WM_SIZE.
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(240, 294));
    EXPECT_EQ(PixelAt(120, 26 + caption / 2) & 0xFFFFFF, 0xFFFFFFu) << "the client's background";
    EXPECT_EQ(PixelAt(0, 200) & 0xFFFFFF, 0xFFFFFFu) << "no border";
    platform::InputTap(captionOk.x, captionOk.y);
    Pump();
    EXPECT_TRUE(Of(WM_NCLBUTTONDOWN, w).empty());
    const auto taps = Of(WM_LBUTTONDOWN, w);
    ASSERT_EQ(taps.size(), 1u);
    // In client coordinates the tap is at (221, 14), since the client area now begins at the
    // window's own top, y 26.
    EXPECT_EQ(taps[0].lParam, MAKELPARAM(captionOk.x, captionOk.y - 26));
    EXPECT_TRUE(Of(WM_COMMAND, w).empty()) << "no caption OK";

    Log().clear();
    EXPECT_TRUE(platform::GiveCaptionToTaskBar(w, false));
    EXPECT_FALSE(platform::CaptionInTaskBar(w));
    Pump();
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 238);
    // One pixel of border at top and bottom and the caption come off again: 294 - 2 - 26 = 266.
    EXPECT_EQ(client.bottom, 294 - 2 - caption);
    EXPECT_EQ(PixelAt(120, 26 + caption / 2) & 0xFFFFFF, 0x000080u) << "the caption is back";
    platform::InputTap(captionOk.x, captionOk.y);
    Pump();
    const auto commands = Of(WM_COMMAND, w);
    ASSERT_EQ(commands.size(), 1u);
    // The same tap now meets the caption button and arrives as a command with IDOK in its low
    // word.
    EXPECT_EQ(LOWORD(commands[0].wParam), IDOK);
}

} // namespace
