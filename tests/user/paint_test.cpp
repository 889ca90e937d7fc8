// Painting: invalid areas become WM_ERASEBKGND and WM_PAINT, the class brush
// erases, window DCs kept for the window's life draw onto the composed
// screen, children over parents, the z-order, and text traced at its place
// on the screen.
#include "tests/user/user_fixture.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace usertest;

namespace {

class PaintTest : public UserTest {
  protected:
    HWND CreateWithBrush(LPCWSTR cls, int stock, DWORD style, int x, int y, int w, int h,
                         HWND parent = nullptr) {
        WNDCLASSW c{};
        c.lpfnWndProc = TestProc;
        // The brush belongs to the class, so windows that erase in different colours need
        // different class names.
        c.hbrBackground = static_cast<HBRUSH>(GetStockObject(stock));
        c.lpszClassName = cls;
        RegisterClassW(&c);
        return CreateWindowExW(0, cls, u"", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    }
};

TEST_F(PaintTest, InvalidateRectBringsEraseAndPaintOnce) {
    HWND w = Create(WS_VISIBLE, 0, 26, 100, 100);
    Pump();
    ASSERT_TRUE(platform::QueuesIdle());
    Log().clear();
    RECT part{10, 10, 20, 20};
    InvalidateRect(w, &part, TRUE);
    EXPECT_FALSE(platform::QueuesIdle()) << "painting is pending";
    RECT update;
    ASSERT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.bottom, 20);
    Pump();
    // The erase is logged second because BeginPaint sends it from inside the handling of WM_PAINT.
    EXPECT_EQ(Messages(w), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_TRUE(platform::QueuesIdle()) << "the default WM_PAINT validated";

    // Without erasing: WM_PAINT alone, and BeginPaint reports the area.
    static RECT painted;
    static BOOL fErase;
    CurrentHandler() = [](HWND window, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        // BeginPaint validates the area. A handler that returned true without it would leave the
        // paint pending, and Pump would meet it again.
        EXPECT_TRUE(BeginPaint(window, &ps));
        painted = ps.rcPaint;
        fErase = ps.fErase;
        EndPaint(window, &ps);
        return true;
    };
    Log().clear();
    InvalidateRect(w, &part, FALSE);
    const RECT other{30, 5, 40, 15};
    InvalidateRect(w, &other, FALSE);
    Pump();
    EXPECT_EQ(Messages(w), (std::vector<UINT>{WM_PAINT}));
    // One paint covers both areas with their bounding box: {10, 10, 20, 20} and {30, 5, 40, 15}
    // give {10, 5, 40, 20}.
    EXPECT_EQ(painted.left, 10);
    EXPECT_EQ(painted.top, 5);
    EXPECT_EQ(painted.right, 40);
    EXPECT_EQ(painted.bottom, 20);
    EXPECT_FALSE(fErase);
}

TEST_F(PaintTest, TheClassBrushErasesAndShowsOnTheScreen) {
    HWND w = CreateWithBrush(u"Black", BLACK_BRUSH, WS_VISIBLE | WS_VSCROLL, 0, 26, 240, 294);
    Pump();
    EXPECT_EQ(PixelAt(0, 26), 0x000000u);
    // Column 226 is still client area and 230 is already scroll bar; row 319 is the last on the
    // screen, as 26 + 294 = 320.
    EXPECT_EQ(PixelAt(226, 319), 0x000000u);
    EXPECT_NE(PixelAt(230, 100), 0x000000u) << "the scroll bar is not the client area";
    EXPECT_EQ(PixelAt(0, 25), 0xFFFFFFu) << "the desktop above";
    ShowWindow(w, SW_HIDE);
    Pump();
    EXPECT_EQ(PixelAt(0, 26), 0xFFFFFFu);
}

// The DC is taken in WM_CREATE, before the resize, and held until WM_DESTROY. Its origin and clip
// have to follow the window, or the later fill would miss the grown part.
TEST_F(PaintTest, AWindowDCKeptFromCreationDrawsOutsidePaintAfterAResize) {
    static HDC kept;
    kept = nullptr;
    CurrentHandler() = [](HWND window, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message == WM_CREATE)
            kept = GetDC(window);
        if (message == WM_DESTROY) {
            EXPECT_EQ(ReleaseDC(window, kept), 1);
        }
        if (message == WM_ERASEBKGND) {
            *result = 1; // leave the pixels alone
            return true;
        }
        return false;
    };
    HWND w = Create(WS_VISIBLE | WS_VSCROLL, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0);
    ASSERT_TRUE(kept);
    Pump();
    // Full-screen: the window grows upwards over the task bar's place.
    MoveWindow(w, 0, 0, 240, 320, FALSE);
    Pump();
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Far larger than the window, so the clip of the DC alone decides where the red ends.
    const RECT all{0, 0, 1000, 1000};
    FillRect(kept, &all, red);
    DeleteObject(red);
    const unsigned long before = platform::ScreenChangeCount();
    // Drawing through the DC reaches the window; the screen takes it up when it is composed, and
    // the count rises by one for that change.
    EXPECT_TRUE(platform::ComposeScreen());
    EXPECT_EQ(platform::ScreenChangeCount(), before + 1);
    EXPECT_FALSE(platform::ComposeScreen()) << "nothing changed since";
    // PixelAt gives red in the high byte, 0xRRGGBB, while the COLORREF from RGB(255, 0, 0) is
    // 0x0000FF.
    EXPECT_EQ(PixelAt(0, 0), 0xFF0000u);
    EXPECT_EQ(PixelAt(226, 319), 0xFF0000u) << "the grown part is reached";
    EXPECT_NE(PixelAt(233, 160), 0xFF0000u) << "clipped to the client area: not the scroll bar";
    DestroyWindow(w);
    Pump();
    EXPECT_EQ(PixelAt(0, 0), 0xFFFFFFu);
}

// Before a loop waits for input, the screen already shows what the
// messages drew.
std::uint32_t seenWhenWaiting;
unsigned long changesWhenWaiting;

// No Pump follows the creation: the window is still unpainted when the loop starts, so the loop
// has to paint it, compose the screen once and only then ask the input source.
TEST_F(PaintTest, TheScreenIsComposedBeforeTheLoopWaits) {
    CreateWithBrush(u"Black", BLACK_BRUSH, WS_VISIBLE, 0, 26, 100, 100);
    const unsigned long before = platform::ScreenChangeCount();
    platform::SetInputSource([] {
        seenWhenWaiting = PixelAt(50, 76);
        changesWhenWaiting = platform::ScreenChangeCount();
        PostQuitMessage(0);
        return true;
    });
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
        DispatchMessageW(&m);
    platform::SetInputSource(nullptr);
    EXPECT_EQ(seenWhenWaiting, 0x000000u);
    EXPECT_EQ(changesWhenWaiting, before + 1);
}

TEST_F(PaintTest, ChildrenShowOverTheirParentAndWindowsInZOrder) {
    HWND parent = CreateWithBrush(u"Black", BLACK_BRUSH, WS_VISIBLE, 0, 26, 200, 200);
    CreateWithBrush(u"Grey", GRAY_BRUSH, WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent);
    Pump();
    // The parent has no frame, so the child covers x 10 to 29 and y 36 to 55 of the screen. The
    // point (15, 41) is on it, (5, 31) on the parent alone.
    EXPECT_EQ(PixelAt(15, 26 + 15), 0x808080u);
    EXPECT_EQ(PixelAt(5, 26 + 5), 0x000000u);
    // Repainting the parent leaves the child on top.
    InvalidateRect(parent, nullptr, TRUE);
    Pump();
    EXPECT_EQ(PixelAt(15, 26 + 15), 0x808080u);
    // A top-level window without an owner, so it is a peer of the parent and can end up behind it;
    // an owned window would stay in front.
    HWND over = CreateWithBrush(u"Light", LTGRAY_BRUSH, WS_VISIBLE | WS_POPUP, 0, 26, 20, 20);
    Pump();
    EXPECT_EQ(PixelAt(15, 26 + 15), 0xC0C0C0u);
    SetForegroundWindow(parent);
    Pump();
    EXPECT_EQ(PixelAt(15, 26 + 15), 0x808080u) << "the parent came forward";
    DestroyWindow(over);
}

TEST_F(PaintTest, TextDrawnInAWindowIsTracedAtItsPlaceOnTheScreen) {
    const std::string path = ::testing::TempDir() + "user_paint_trace.jsonl";
    HWND w = Create(WS_VISIBLE, 20, 40, 100, 100);
    Pump();
    // Opened after the Pump, as the test reads the first line alone and anything traced earlier
    // would take its place.
    ASSERT_TRUE(platform::OpenTrace(path.c_str()));
    HDC dc = GetDC(w);
    RECT r{5, 6, 50, 30};
    DrawTextW(dc, u"Hi", -1, &r, DT_LEFT | DT_SINGLELINE);
    ReleaseDC(w, dc);
    platform::CloseTrace();
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_NE(line.find("\"s\":\"Hi\""), std::string::npos) << line;
    // Window position plus rectangle: 20 + 5 = 25 across and 40 + 6 = 46 down.
    EXPECT_NE(line.find("\"x\":25"), std::string::npos) << line;
    EXPECT_NE(line.find("\"y\":46"), std::string::npos) << line;
    std::remove(path.c_str());
    EXPECT_EQ(ReleaseDC(w, dc), 0) << "released once";
}

} // namespace
