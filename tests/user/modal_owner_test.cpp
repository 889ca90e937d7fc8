// A modal window and its owner: the owner, its children and the windows
// acting for it take no taps and no keys while it is disabled; the owner's
// dialog gets its focused control back when a message box or a nested
// dialog over it ends; centred dialogs and message boxes stay inside the
// work area, or at least keep their caption on it.
#include "tests/user/dialog_fixture.h"

#include <algorithm>

using namespace dialogtest;
using usertest::Of;

namespace {

constexpr int SearchLike = 100; // centred, 191 x 240 with its frame; edit box 1013 first
constexpr int Keys = 101;       // edit boxes 200 and 201
constexpr int FullSize = 105;   // no controls
constexpr int OpenInner = 400;  // the test dialog's command that opens the inner window
constexpr int TaskBar = 26;

enum class Modal { MessageBox, Dialog };

// Runs the modal window over its owner; its first step gets the modal
// window, the last one has to end it.
void RunModal(Modal kind, HWND owner, std::vector<std::function<void()>> steps) {
    menutest::ScriptInput(std::move(steps));
    if (kind == Modal::MessageBox)
        MessageBoxW(owner, u"Not Found!", u"Lumavel", MB_OK);
    else
        DialogBoxIndirectParamW(nullptr, Template(SearchLike), owner, TestDialogProc, 0);
    platform::SetInputSource(nullptr);
}

TEST_F(DialogTest, AModalWindowBlocksItsOwnerWithItsChildrenAndTheWindowsActingForIt) {
    // Along the bottom of the screen, beside the modal window: a child of
    // the owner, a window that never activates (as a menu bar or a pop-up
    // menu), and a window the owner owns that is one of its own (as a tool
    // window).
    HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 270, 110, 24, owner);
    HWND bar = Create(WS_POPUP | WS_VISIBLE, 120, 296, 50, 24, owner, WS_EX_NOACTIVATE);
    HWND tool = Create(WS_POPUP | WS_VISIBLE, 180, 296, 60, 24, owner);
    SetActiveWindow(owner);
    Pump();
    for (Modal kind : {Modal::MessageBox, Modal::Dialog}) {
        SCOPED_TRACE(kind == Modal::MessageBox ? "message box" : "dialog");
        usertest::Log().clear();
        HWND modal = nullptr;
        RunModal(kind, owner,
                 {[&] {
                      modal = GetForegroundWindow();
                      platform::InputTap(10, 310);  // the child
                      platform::InputTap(140, 310); // the window acting for the owner
                      platform::InputTap(230, 40);  // the owner itself
                      platform::InputTap(200, 310); // the owner's own window
                  },
                  [&] {
                      SetForegroundWindow(modal);
                      Key(VK_ESCAPE);
                  }});
        EXPECT_TRUE(Of(WM_LBUTTONDOWN, child).empty());
        EXPECT_TRUE(Of(WM_LBUTTONDOWN, bar).empty()) << "it acts for the disabled owner";
        EXPECT_TRUE(Of(WM_LBUTTONDOWN, owner).empty());
        EXPECT_EQ(Of(WM_LBUTTONDOWN, tool).size(), 1u) << "a window of its own is not blocked";
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    // With the owner enabled again, they all take taps.
    usertest::Log().clear();
    platform::InputTap(10, 310);
    platform::InputTap(140, 310);
    Pump();
    EXPECT_EQ(Of(WM_LBUTTONDOWN, child).size(), 1u);
    EXPECT_EQ(Of(WM_LBUTTONDOWN, bar).size(), 1u);
}

TEST_F(DialogTest, KeysGoNowhereWhileTheirWindowIsDisabled) {
    HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, owner);
    SetFocus(child);
    EnableWindow(owner, FALSE);
    Type(u"a");
    Key(VK_DOWN);
    Pump();
    EXPECT_TRUE(Of(WM_CHAR).empty());
    EXPECT_TRUE(Of(WM_KEYDOWN).empty());
    // Enabled again, the control that had the focus has it still.
    EnableWindow(owner, TRUE);
    Type(u"b");
    Pump();
    const auto chars = Of(WM_CHAR);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].window, child);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(u'b'));
}

// The dialog's focused control, typed into before and after a message box
// or a nested dialog over the dialog.
TEST_F(DialogTest, TheFocusComesBackToTheControlThatHadItWhenTheWindowOverTheDialogEnds) {
    struct Case {
        const char* name;
        Modal inner;
        int dialog;
        int control;
    };
    const Case cases[] = {
        {"message box over the first control", Modal::MessageBox, SearchLike, 1013},
        {"message box over another control", Modal::MessageBox, Keys, 201},
        {"nested dialog over the first control", Modal::Dialog, SearchLike, 1013},
        {"nested dialog over another control", Modal::Dialog, Keys, 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        static Modal inner;
        inner = c.inner;
        CurrentDialogHandler() = [](HWND d, UINT message, WPARAM wParam, LPARAM, INT_PTR* result) {
            if (message != WM_COMMAND || LOWORD(wParam) != OpenInner)
                return false;
            if (inner == Modal::MessageBox)
                MessageBoxW(d, u"Not Found!", u"Lumavel", MB_OK);
            else
                DialogBoxIndirectParamW(nullptr, Template(FullSize), d, TestDialogProc, 0);
            *result = TRUE;
            return true;
        };
        HWND focusAfter = nullptr;
        HWND control = nullptr;
        WCHAR text[16] = {};
        Run(c.dialog, {[&] {
                           control = GetDlgItem(FrontDialog(), c.control);
                           SetFocus(control);
                           Type(u"ab");
                           PostMessageW(FrontDialog(), WM_COMMAND, OpenInner, 0);
                       },
                       [] { Key(VK_ESCAPE); }, // ends the inner window
                       [&] {
                           focusAfter = GetFocus();
                           Type(u"cd");
                       },
                       [&] {
                           GetWindowTextW(control, text, 16);
                           Key(VK_ESCAPE);
                       }});
        EXPECT_EQ(focusAfter, control);
        EXPECT_EQ(std::u16string(text), u"abcd");
    }
}

// Restores the device's screen when a test ends.
struct ScreenSize {
    ScreenSize(int width, int height) { platform::SetDeviceScreen(width, height); }
    ~ScreenSize() { platform::SetDeviceScreen(240, 320); }
};

// Where a centred window of this size belongs on a screen: centred below
// the task bar when it fits there, else from the work area's left or top.
POINT Expected(SIZE size, int screenWidth, int screenHeight) {
    const LONG x = (screenWidth - size.cx) / 2;
    const LONG y = TaskBar + (screenHeight - TaskBar - size.cy) / 2;
    return POINT{std::max<LONG>(0, x), std::max<LONG>(TaskBar, y)};
}

TEST_F(DialogTest, CentredDialogsAndMessageBoxesKeepToTheWorkArea) {
    const SIZE screens[] = {{240, 320}, {320, 240}, {240, 64}, {100, 100}, {480, 640}};
    for (const SIZE screen : screens) {
        SCOPED_TRACE(std::to_string(screen.cx) + "x" + std::to_string(screen.cy));
        ScreenSize size(screen.cx, screen.cy);
        for (Modal kind : {Modal::Dialog, Modal::MessageBox}) {
            SCOPED_TRACE(kind == Modal::MessageBox ? "message box" : "dialog");
            RECT r{};
            RunModal(kind, owner, {[&] {
                         GetWindowRect(GetForegroundWindow(), &r);
                         Key(VK_ESCAPE);
                     }});
            const SIZE placed{r.right - r.left, r.bottom - r.top};
            const POINT at = Expected(placed, screen.cx, screen.cy);
            EXPECT_EQ(r.left, at.x);
            EXPECT_EQ(r.top, at.y);
            if (kind == Modal::Dialog) {
                EXPECT_EQ(placed.cx, 191);
                EXPECT_EQ(placed.cy, 240);
            } else {
                EXPECT_LE(placed.cx, screen.cx) << "no wider than its button needs";
            }
        }
    }
}

} // namespace
