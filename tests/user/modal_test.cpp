// Message boxes and nested modal loops: a box inside a handler answered by a
// key, Enter and Escape, taps on the buttons, the owner disabled meanwhile,
// placement, caption and icon, and the quit message ending every loop.
#include "tests/user/user_fixture.h"

using namespace usertest;

namespace {

class ModalTest : public UserTest {
  protected:
    HWND main_ = nullptr;
    void SetUp() override {
        UserTest::SetUp();
        // The title matters: TapWhenIdle finds the owner by it, so a box opened with that callback
        // needs another caption or none.
        main_ = Create(WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, 0, u"Lumavel");
        Pump();
    }
};

struct KeyAnswer {
    UINT type;
    UINT key;
    int expected;
};

TEST_F(ModalTest, EnterAndEscapeAnswerAsAPersonExpects) {
    // MB_OK has no Cancel button, yet Escape still answers IDOK. MB_DEFBUTTON2 moves Enter from
    // Yes to the second button, No.
    const KeyAnswer cases[] = {
        {MB_OK, VK_RETURN, IDOK},
        {MB_OK, VK_ESCAPE, IDOK},
        {MB_YESNOCANCEL, VK_RETURN, IDYES},
        {MB_YESNOCANCEL, VK_ESCAPE, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, VK_RETURN, IDNO},
        {MB_YESNOCANCEL, 'N', IDNO},
        {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
    };
    for (const KeyAnswer& c : cases) {
        // The key is queued before the box exists and the box's own loop takes it from the queue,
        // so no input source is needed.
        platform::InputKey(c.key, true, 0);
        platform::InputKey(c.key, false, 0);
        EXPECT_EQ(MessageBoxW(main_, u"Question", u"Caption", c.type), c.expected)
            << "type " << c.type << " key " << c.key;
        EXPECT_TRUE(IsWindowEnabled(main_));
        EXPECT_EQ(GetActiveWindow(), main_) << "activation comes back to the owner";
    }
}

// The command and the quit are both pending before the outer loop starts. The handler opens the
// box while the quit waits, so the posted message and the Escape have to reach the nested loop
// ahead of it; otherwise the box would end with 0 and not IDCANCEL.
TEST_F(ModalTest, ABoxInsideAHandlerNestsOnTheSameQueue) {
    static HWND owner;
    static int answer;
    static bool ownerDisabled;
    static int depthInside;
    owner = main_;
    answer = -1;
    CurrentHandler() = [](HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == WM_COMMAND && LOWORD(wParam) == 123) {
            // Queued before the box: the nested loop delivers them.
            PostMessageW(window, WM_USER + 5, 0, 0);
            platform::InputKey(VK_ESCAPE, true, 0);
            answer = MessageBoxW(window, u"Remove Bookmark?\n\nCancel - Don't ask again",
                                 u"Bookmark", MB_YESNOCANCEL);
            return true;
        }
        if (message == WM_USER + 5) {
            ownerDisabled = !IsWindowEnabled(owner);
            // Read while the box is up: 1 counts the box's loop and leaves out the plain
            // GetMessageW loop below.
            depthInside = platform::ModalDepth();
        }
        return false;
    };
    PostMessageW(main_, WM_COMMAND, 123, 0);
    PostQuitMessage(0);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(Of(WM_USER + 5, main_).size(), 1u);
    EXPECT_TRUE(IsWindowEnabled(main_));
}

// The input source runs when the box's loop is idle: the box is up, drawn
// and waiting.
struct BoxSeen {
    RECT rect{};
    DWORD style = 0;
    bool ownerEnabled = true;
    int depth = 0;
    std::uint32_t iconPixel = 0;
    std::uint32_t topPixel = 0;
};
BoxSeen seen;
int tapButton; // which button to tap, from the left

bool TapWhenIdle() {
    HWND box = GetForegroundWindow();
    GetWindowRect(box, &seen.rect);
    seen.style = static_cast<DWORD>(GetWindowLongW(box, GWL_STYLE));
    seen.ownerEnabled = IsWindowEnabled(FindWindowW(nullptr, u"Lumavel")) != FALSE;
    seen.depth = platform::ModalDepth();
    platform::ComposeScreen();
    // WS_CAPTION is two bits, one of them WS_BORDER, so a plain non-zero test would take a
    // bordered box without a caption for a captioned one.
    const bool caption = (seen.style & WS_CAPTION) == WS_CAPTION;
    // One pixel of border, then 26 of caption if there is one: a box at top 100 has its client
    // area from 127, or from 101 without a caption.
    const int clientTop = seen.rect.top + 1 + (caption ? 26 : 0);
    seen.iconPixel = PixelAt(seen.rect.left + 1 + 8 + 16, clientTop + 8 + 16);
    seen.topPixel = PixelAt(seen.rect.left + 60, seen.rect.top + 5);
    // Buttons: 56 wide, 6 apart, centred, 8 above the bottom of the box.
    const int clientWidth = seen.rect.right - seen.rect.left - 2;
    const int count = 3;
    const int row = count * 56 + (count - 1) * 6;
    // The row is 3 * 56 + 2 * 6 = 180 wide. For a box 200 wide at left 20 the client width is 198,
    // the row starts at 20 + 1 + 9 = 30, and button 1 is tapped at 30 + 62 + 28 = 120, its middle.
    const int x = seen.rect.left + 1 + (clientWidth - row) / 2 + tapButton * 62 + 28;
    const int y = seen.rect.bottom - 1 - 8 - 11;
    platform::InputTap(x, y);
    return true;
}

TEST_F(ModalTest, ATapOnAButtonAnswersAndTheBoxIsCentredWithItsIcon) {
    platform::SetInputSource(TapWhenIdle);
    tapButton = 1;
    EXPECT_EQ(MessageBoxW(main_, u"Remove Bookmark?", u"Bookmark", MB_YESNOCANCEL | MB_ICONHAND),
              IDNO);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_EQ(seen.depth, 1);
    EXPECT_EQ((seen.style & WS_CAPTION), static_cast<DWORD>(WS_CAPTION));
    const int width = seen.rect.right - seen.rect.left;
    const int height = seen.rect.bottom - seen.rect.top;
    EXPECT_LE(width, 240);
    EXPECT_NEAR(seen.rect.left, (240 - width) / 2, 1);
    // 294 is what the 320 high screen has left below the task bar: a box 100 high belongs at 26 +
    // 97 = 123. The tolerance of 1 takes up an odd remainder.
    EXPECT_NEAR(seen.rect.top, 26 + (294 - height) / 2, 1) << "centred below the task bar";
    EXPECT_EQ(seen.topPixel, 0x000080u) << "the caption bar";
    EXPECT_EQ(seen.iconPixel, 0xFFFFFFu) << "the white cross at the centre of the red disc";

    tapButton = 2;
    EXPECT_EQ(MessageBoxW(nullptr, u"Not Found!", nullptr, MB_YESNOCANCEL | MB_ICONEXCLAMATION),
              IDCANCEL)
        << "no owner";
    EXPECT_EQ(seen.style & WS_CAPTION, static_cast<DWORD>(WS_BORDER)) << "no caption";
    EXPECT_EQ(seen.iconPixel, 0x000000u) << "the exclamation mark";
    EXPECT_TRUE(seen.ownerEnabled) << "an unowned box leaves the main window alone";
    platform::SetInputSource(nullptr);
}

// Measures the box, taps the owner beside it (which must not reach it),
// then answers with Enter.
RECT measured;
// Has to be 0 before a box opens: the first idle call measures and taps, later ones press Enter.
// Without the reset the second box would be judged by the first one's rectangle.
int idleCalls;
bool MeasureThenEnter() {
    if (idleCalls++ == 0) {
        GetWindowRect(GetForegroundWindow(), &measured);
        platform::InputTap(2, 30); // the owner, above the box
        return true;
    }
    platform::InputKey(VK_RETURN, true, 0);
    return true;
}

TEST_F(ModalTest, LongTextWrapsIntoATallerBoxAndTheOwnerGetsNoTaps) {
    platform::SetInputSource(MeasureThenEnter);
    idleCalls = 0;
    EXPECT_EQ(MessageBoxW(main_, u"Short", u"Lumavel", MB_OK), IDOK);
    // A copy, because the next box overwrites the measurement.
    const RECT shortBox = measured;
    idleCalls = 0;
    EXPECT_EQ(MessageBoxW(main_,
                          u"A much longer message that cannot fit on one line of a box "
                          u"this narrow, so that it has to be wrapped over several lines",
                          u"Lumavel", MB_OK),
              IDOK);
    platform::SetInputSource(nullptr);
    EXPECT_EQ(measured.right - measured.left, shortBox.right - shortBox.left);
    EXPECT_GT(measured.bottom - measured.top, shortBox.bottom - shortBox.top + 10);
    EXPECT_LE(measured.right, 240);
    EXPECT_TRUE(Of(WM_LBUTTONDOWN, main_).empty()) << "the owner was disabled";
}

TEST_F(ModalTest, TheQuitMessageEndsTheBoxAndTheOuterLoop) {
    static bool waited;
    waited = false;
    platform::SetInputSource([] {
        if (waited)
            return false;
        waited = true;
        PostQuitMessage(4);
        return true;
    });
    EXPECT_EQ(MessageBoxW(main_, u"x", u"y", MB_OK), 0) << "no answer";
    MSG m;
    // The quit has to outlive the box: it ended the box's loop and must still reach the outer one
    // with its exit code.
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.wParam, 4u);
    EXPECT_TRUE(IsWindowEnabled(main_));
    platform::SetInputSource(nullptr);
}

TEST_F(ModalTest, ABoxDestroyedWithItsOwnerEndsWithoutAnAnswer) {
    static HWND owner;
    owner = main_;
    // The owner is destroyed from within the box's own wait. The box goes with it, and the loop
    // has to notice that its window is gone instead of waiting on for an answer.
    platform::SetInputSource([] {
        DestroyWindow(owner); // as message 1023 from another copy would
        return true;
    });
    EXPECT_EQ(MessageBoxW(main_, u"x", u"y", MB_YESNOCANCEL), 0);
    platform::SetInputSource(nullptr);
    EXPECT_FALSE(IsWindow(main_));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

// The flag is set while the second message is dispatched, so the loop has to look at it before
// taking the third: WM_USER + 1 is delivered, WM_USER ends the loop, and WM_USER + 2 stays queued.
TEST_F(ModalTest, RunModalLoopEndsWhenItsFlagIsSet) {
    static bool done;
    done = false;
    CurrentHandler() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_USER)
            done = true;
        return false;
    };
    PostMessageW(main_, WM_USER + 1, 0, 0);
    PostMessageW(main_, WM_USER, 0, 0);
    PostMessageW(main_, WM_USER + 2, 0, 0);
    EXPECT_TRUE(platform::RunModalLoop(&done));
    EXPECT_EQ(Of(WM_USER + 1, main_).size(), 1u);
    EXPECT_TRUE(Of(WM_USER + 2, main_).empty()) << "left for the outer loop";
    EXPECT_EQ(platform::ModalDepth(), 0);
}

// A program-modal box (the out-of-memory message): while it is up no other
// window runs anything. A message posted to the main window before it, a
// close request for the main window, a tap on it and its due timer all wait
// (the window is neither closed nor tapped meanwhile); a close request of
// the person goes to the box and answers it. Afterwards the queued messages
// run.
struct SoleSeen {
    int turns = 0;
    bool boxUp = false;
    bool mainAlive = false;
    std::size_t posted = 99;
    std::size_t taps = 99;
    std::size_t timers = 99;
};
SoleSeen sole;
HWND soleMain;

bool CloseWhenIdle() {
    if (sole.turns++ == 0) {
        PostMessageW(soleMain, WM_CLOSE, 0, 0);
        platform::InputTap(120, 40); // above the box, on the main window
        platform::AdvanceClock(100);
        return true;
    }
    sole.boxUp = platform::ProgramModalBoxUp();
    sole.mainAlive = IsWindow(soleMain) != FALSE;
    sole.posted = Of(WM_USER + 7, soleMain).size();
    sole.taps = Of(WM_LBUTTONDOWN, soleMain).size();
    sole.timers = Of(WM_TIMER, soleMain).size();
    platform::RequestClose(nullptr); // the window in front: the box
    return true;
}

TEST_F(ModalTest, AProgramModalBoxRunsNothingElseUntilItIsAnswered) {
    sole = SoleSeen{};
    soleMain = main_;
    SetTimer(main_, 1, 50, nullptr);
    PostMessageW(main_, WM_USER + 7, 0, 0);
    platform::SetInputSource(CloseWhenIdle);
    EXPECT_EQ(MessageBoxW(nullptr, u"There is not enough memory, aborting", u"Error",
                          MB_ICONHAND | MB_OK | MB_TASKMODAL),
              IDOK);
    platform::SetInputSource(nullptr);
    EXPECT_TRUE(sole.boxUp);
    EXPECT_TRUE(sole.mainAlive);
    EXPECT_EQ(sole.posted, 0u);
    EXPECT_EQ(sole.taps, 0u) << "the tap is not given to the main window";
    EXPECT_EQ(sole.timers, 0u);
    EXPECT_FALSE(platform::ProgramModalBoxUp());
    // What waited runs now, in order: the posted message, then the close.
    Pump();
    EXPECT_EQ(Of(WM_USER + 7, soleMain).size(), 1u);
    EXPECT_FALSE(IsWindow(soleMain));
}

} // namespace
