// The command bar and the shell menu bar, filled as the reader fills them
// from its own resources (menu 102, the menu bar template 102, bitmap 114,
// strings 302 and 303): where they lie, their buttons, pop-ups opened by a
// tap, commands sent on release, pressed drawing, tooltips, the close
// button; nothing of it under a modal window, and an open menu closed when
// another window becomes active; the reader's accelerator table; settings
// changes.
#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "tests/user/menu_fixture.h"
#include "tests/user/user_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using menutest::ScriptInput;
using menutest::TextTrace;
using usertest::Of;

// Drives the two kinds of bar with simulated stylus, key and clock input, then checks the commands
// logged for the parent, the window rectangles, the pixels and the drawn texts. The Bars fixture
// creates a parent window; its helpers put a command bar or a menu bar on it, and FillBar appends
// the same six buttons to either. Where a menu or a message box runs its own loop, the input is
// scripted beforehand as a list of steps. Log entries pile up within a test, so tests that check
// several cases clear the log between them.
constexpr WORD ReaderMenu = 102;
// Equals ReaderMenu without a clash, because resources are looked up by type as well as by number.
constexpr UINT MenuBarTemplate = 102;
constexpr int ButtonBitmap = 114;
constexpr std::uint32_t Face = 0xC0C0C0;
constexpr std::uint32_t Shadow = 0x808080;

// The entry for a picture button is its image index plus one: image 0, command 110, shows entry 1,
// "Previous Article". Entry 0 is null and stands for no tooltip.
const WCHAR* Tooltips[7] = {nullptr,        u"Previous Article", u"Choose Article", u"Next Article",
                            u"Choose Font", u"Search",           u"Search Again"};

// The text field stays zero, so Caption gives an empty string for these buttons.
TBBUTTON Button(int image, int command) {
    TBBUTTON b{};
    b.iBitmap = image;
    b.idCommand = command;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = TBSTYLE_BUTTON;
    return b;
}

// The six buttons the reader puts after its menu.
void FillBar(HWND bar) {
    EXPECT_TRUE(CommandBar_AddToolTips(bar, 7, const_cast<LPWSTR*>(Tooltips)));
    // The result is the index of the first picture added. It has to be 0 because the buttons below
    // name their pictures as 0 to 5.
    EXPECT_EQ(CommandBar_AddBitmap(bar, nullptr, ButtonBitmap, 6, 16, 16), 0);
    const TBBUTTON buttons[6] = {Button(0, 110),   Button(1, 119), Button(2, 109),
                                 Button(3, 40006), Button(4, 116), Button(5, 117)};
    EXPECT_TRUE(CommandBar_AddButtons(bar, 6, buttons));
}

// The rectangle is in the bar's client coordinates. It stays all zero if the bar does not fill it
// in.
RECT ItemRect(HWND bar, int index) {
    RECT r{};
    SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

// The middle of a button on the screen.
POINT Middle(HWND bar, int index) {
    // The middle is worked out in client coordinates and then converted, since the simulated
    // stylus is given screen positions.
    const RECT r = ItemRect(bar, index);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(bar, &p);
    return p;
}

// A button that does not exist and one without text both give an empty string, so check the button
// count first where the difference matters.
std::u16string Caption(HWND bar, int index) {
    TBBUTTON b{};
    if (!SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(&b)) ||
        !b.iString)
        return u"";
    return reinterpret_cast<const WCHAR*>(b.iString);
}

// Looks the item up by command, not by position. The all-ones result means that the menu has no
// such item, which tests use to show that an item is in one pop-up and not in the other.
UINT ItemState(HMENU menu, UINT id) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    return GetMenuItemInfoW(menu, id, FALSE, &info) ? info.fState : 0xFFFFFFFFu;
}

void Key(UINT key) {
    platform::InputKey(key, true, 0);
    platform::InputKey(key, false, 0);
}

// Only tells that a pop-up window exists, not that it is visible.
bool MenuOpen() {
    return FindWindowW(u"LumavelMenuPopup", nullptr) != nullptr;
}

class Bars : public usertest::UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        // The parent covers y from 26 to 320, the bottom of the screen. A command bar inside it
        // therefore starts at 26, while a menu bar covers the parent's last 26 rows, from 294.
        parent = Create(WS_VISIBLE, 0, 26, 240, 294);
        Pump();
    }
    // Gives the commands in the order they arrived since the log was last cleared. LOWORD drops
    // the notification part, so commands from buttons, menus and accelerators compare alike.
    std::vector<UINT> Commands() const {
        std::vector<UINT> out;
        for (const usertest::Logged& l : Of(WM_COMMAND, parent))
            out.push_back(LOWORD(l.wParam));
        return out;
    }
    // The menu takes button indexes 0 and 1. After FillBar the pictures are therefore at 2 to 7:
    // index 4 is picture 2, command 109.
    HWND CommandBar() {
        HWND bar = CommandBar_Create(nullptr, parent, 1);
        EXPECT_NE(bar, nullptr);
        EXPECT_TRUE(CommandBar_InsertMenubar(bar, nullptr, ReaderMenu, 0));
        return bar;
    }
    // The new bar comes back through hwndMB. A failed creation leaves null there, so callers that
    // go on to use the bar should assert on it.
    HWND MenuBar() {
        SHMENUBARINFO info{};
        info.cbSize = sizeof info;
        info.hwndParent = parent;
        info.dwFlags = SHCMBF_HIDESIPBUTTON;
        info.nToolBarId = MenuBarTemplate;
        EXPECT_TRUE(SHCreateMenuBar(&info));
        return info.hwndMB;
    }
    // Presses at p, runs check while the stylus is down, releases at q.
    void Hold(POINT p, POINT q, const std::function<void()>& check) {
        platform::InputPointer(p.x, p.y, true);
        // Pumping before the check lets the bar handle the press first, so the check sees the
        // state with the stylus held down.
        Pump();
        check();
        // A second report with the stylus down at another place is a move. It is left out when
        // press and release share one point, so that a plain tap contains no move.
        if (q.x != p.x || q.y != p.y)
            platform::InputPointer(q.x, q.y, true);
        platform::InputPointer(q.x, q.y, false);
        Pump();
    }
    HWND parent = nullptr;
};

TEST_F(Bars, TheCommandBarLiesAcrossTheTopWithTheMenuFirst) {
    HWND bar = CommandBar();
    EXPECT_EQ(CommandBar_Height(bar), platform::Device().menuBarHeight);
    RECT r{};
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 26); // the parent's client area starts there
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(GetParent(bar), parent);
    // One button for each of the menu's two pop-ups; the six pictures bring the count to eight
    // below.
    ASSERT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 2);
    EXPECT_EQ(Caption(bar, 0), u"&File");
    EXPECT_EQ(Caption(bar, 1), u"&Go");
    FillBar(bar);
    EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 8);
    // Left to right without overlap, the pictures after the menu.
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(ItemRect(bar, i).left, ItemRect(bar, i - 1).right) << i;
    // ButtonsSendTheirCommandOnReleaseInsideOnly relies on this width: a move of 23 to the right
    // goes from the middle of one picture button to the middle of the next.
    EXPECT_EQ(ItemRect(bar, 2).right - ItemRect(bar, 2).left, 23);
    EXPECT_TRUE(CommandBar_Show(bar, TRUE));
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_TRUE(CommandBar_Show(bar, FALSE));
    EXPECT_FALSE(IsWindowVisible(bar));
}

// The reader makes its bar while its window is being created.
TEST_F(Bars, ABarMadeDuringCreationSpansTheNewWindow) {
    HWND bar = nullptr;
    usertest::CurrentHandler() = [&](HWND window, UINT message, WPARAM, LPARAM, LRESULT* result) {
        // Only creation is handled here; false leaves every other message to the usual handling.
        if (message != WM_CREATE)
            return false;
        bar = CommandBar_Create(nullptr, window, 1);
        CommandBar_InsertMenubar(bar, nullptr, ReaderMenu, 0);
        *result = 0;
        return true;
    };
    HWND window =
        Create(WS_VISIBLE | WS_VSCROLL, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
    // The handler holds a reference to the local bar, so it must be gone before this test returns.
    usertest::CurrentHandler() = nullptr;
    ASSERT_NE(bar, nullptr);
    RECT client{}, r{};
    GetClientRect(window, &client);
    GetWindowRect(bar, &r);
    // Compared with the client width, not the window width, since the vertical scroll bar takes
    // part of the window.
    EXPECT_EQ(r.right - r.left, client.right);
    EXPECT_EQ(r.bottom - r.top, 26);
}

TEST_F(Bars, TheInsertedMenuHoldsBothPopupsItemsByCommand) {
    HWND bar = CommandBar();
    HMENU menu = CommandBar_GetMenu(bar, 0);
    ASSERT_NE(menu, nullptr);
    // Re&verse in "&File", &Bookmark in "&Go": found from the whole menu.
    for (UINT id : {122u, 123u}) {
        EXPECT_EQ(ItemState(menu, id), MFS_UNCHECKED);
        // CheckMenuItem returns the state from before the call, so this line shows that the item
        // was unchecked and the next one that the mark was set.
        EXPECT_EQ(CheckMenuItem(menu, id, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
        EXPECT_EQ(ItemState(menu, id), MFS_CHECKED);
    }
    // A failed insert has to leave the menu already in place, which is why the handle is compared
    // again afterwards.
    EXPECT_FALSE(CommandBar_InsertMenubar(bar, nullptr, 999, 0)); // no such menu
    EXPECT_EQ(CommandBar_GetMenu(bar, 0), menu);
    DestroyWindow(bar);
    // -1 is the answer for a handle that is no longer a menu; an empty menu would give 0.
    EXPECT_EQ(GetMenuItemCount(menu), -1); // the bar's menu went with it
}

TEST_F(Bars, ATapOnAMenuButtonOpensItsPopupBelowTheBar) {
    HWND bar = CommandBar();
    FillBar(bar);
    // Has to exist before the menu opens, because the next step finds the item to tap by the text
    // drawn on the screen.
    TextTrace trace;
    RECT popup{};
    ScriptInput({
        [&] {
            const POINT p = Middle(bar, 0);
            platform::InputTap(p.x, p.y);
        },
        [&] {
            GetWindowRect(FindWindowW(u"LumavelMenuPopup", nullptr), &popup);
            menutest::TapOn(trace.Last("Reverse"));
        },
    });
    MSG m{};
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
        DispatchMessageW(&m);
    // The message loop also ends when GetMessageW fails, so the step count confirms that the whole
    // script was played.
    EXPECT_EQ(menutest::StepsRun(), 2u);
    // 26 rows above the parent's client area plus 26 for the bar itself puts the top of the pop-up
    // at 52.
    EXPECT_EQ(popup.top, 26 + 26);
    EXPECT_EQ(popup.left, 0);
    EXPECT_EQ(Commands(), std::vector<UINT>{122});
    // The shortcut texts of menu 102 are drawn apart from their labels.
    EXPECT_GT(trace.Last("Ctrl+D").w, 0);
    EXPECT_EQ(trace.Last("Choose Article").y, trace.Last("Ctrl+D").y);
    // Equal right edges, x plus width, mean that the shortcut texts are aligned on the right
    // whatever their widths.
    EXPECT_EQ(trace.Last("Ctrl+Q").x + trace.Last("Ctrl+Q").w,
              trace.Last("Ctrl+E").x + trace.Last("Ctrl+E").w);
}

// F10, the desktop's menu key, opens the first menu of the window's bar, on
// a command bar and on the menu bar alike; choosing from it works as a tap.
TEST_F(Bars, F10OpensTheFirstMenuOfTheBar) {
    for (bool commandBar : {true, false}) {
        HWND bar = commandBar ? CommandBar() : MenuBar();
        ASSERT_NE(bar, nullptr);
        FillBar(bar);
        // Without this the second pass would still find the 122 logged by the first.
        usertest::Log().clear();
        TextTrace trace;
        bool opened = false;
        ScriptInput({
            [&] { platform::InputKey(VK_F10, true, 0); },
            [&] {
                opened = IsWindowVisible(FindWindowW(u"LumavelMenuPopup", nullptr));
                menutest::TapOn(trace.Last("Reverse"));
            },
        });
        MSG m{};
        while (GetMessageW(&m, nullptr, 0, 0) > 0) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        EXPECT_EQ(menutest::StepsRun(), 2u) << commandBar;
        EXPECT_TRUE(opened) << commandBar;
        EXPECT_EQ(Commands(), std::vector<UINT>{122}) << commandBar;
        // The old bar must go before the next pass, so that F10 finds only the bar under test.
        DestroyWindow(bar);
    }
}

TEST_F(Bars, ButtonsSendTheirCommandOnReleaseInsideOnly) {
    HWND bar = CommandBar();
    FillBar(bar);
    struct Case {
        int button;
        int dx, dy; // from the press to the release
        std::vector<UINT> commands;
    };
    // Indexes count the two menu buttons, so button 2 sends 110 and button 7 sends 117. A shift of
    // 3 and 3 stays inside a button 23 wide, while 100 down from the middle is well past the 26
    // rows of the bar.
    const Case cases[] = {
        {2, 0, 0, {110}}, {3, 0, 0, {119}},
        {7, 0, 0, {117}}, {2, 23, 0, {}}, // released over the next button
        {4, 3, 3, {109}},                 // moved a little, still inside
        {5, 0, 100, {}},                  // released off the bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        usertest::Log().clear();
        const POINT p = Middle(bar, c.button);
        // Starts as true so that the test fails if the check inside Hold is never run.
        bool sentWhileHeld = true;
        Hold(p, POINT{p.x + c.dx, p.y + c.dy}, [&] { sentWhileHeld = !Commands().empty(); });
        EXPECT_FALSE(sentWhileHeld);
        EXPECT_EQ(Commands(), c.commands);
    }
}

TEST_F(Bars, AHeldButtonDrawsPressedAndShowsItsTooltipAfterHalfASecond) {
    HWND bar = CommandBar();
    FillBar(bar);
    TextTrace trace;
    // The bar must be painted before its pixels are read.
    Pump();
    RECT r = ItemRect(bar, 3); // "Choose Article", the second picture
    // The top left pixel of the button tells its state: Face at rest, Shadow while it is pressed.
    POINT corner{r.left, r.top};
    ClientToScreen(bar, &corner);
    EXPECT_EQ(menutest::ScreenPixel(corner.x, corner.y), Face);
    std::u16string tip;
    bool tipVisible = false;
    // These flags start with the value that fails, so a check that did not run cannot pass for a
    // good result.
    bool tipOnPress = true;
    bool tipTooSoon = true;
    RECT tipRect{};
    std::uint32_t pressedCorner = 0;
    Hold(Middle(bar, 3), Middle(bar, 3), [&] {
        pressedCorner = menutest::ScreenPixel(corner.x, corner.y);
        tipOnPress = FindWindowW(u"LumavelToolTip", nullptr) != nullptr;
        // 499 milliseconds must not be enough and one more must be, which fixes the delay at
        // exactly 500. The clock is moved by hand, so the result does not depend on the speed of
        // the machine.
        platform::AdvanceClock(499);
        Pump();
        tipTooSoon = FindWindowW(u"LumavelToolTip", nullptr) != nullptr;
        platform::AdvanceClock(1);
        Pump();
        HWND window = FindWindowW(u"LumavelToolTip", nullptr);
        WCHAR text[64] = {};
        GetWindowTextW(window, text, 64);
        tip = text;
        tipVisible = IsWindowVisible(window);
        GetWindowRect(window, &tipRect);
    });
    EXPECT_EQ(pressedCorner, Shadow);
    EXPECT_FALSE(tipOnPress) << "a tap shows no tooltip";
    EXPECT_FALSE(tipTooSoon);
    EXPECT_EQ(tip, u"Choose Article");
    EXPECT_TRUE(tipVisible);
    EXPECT_GE(tipRect.top, 26 + 26); // below the bar
    EXPECT_GT(trace.Last("Choose Article").w, 0);
    EXPECT_EQ(FindWindowW(u"LumavelToolTip", nullptr), nullptr); // gone on release
    EXPECT_EQ(menutest::ScreenPixel(corner.x, corner.y), Face);
    // The menu's buttons have tooltip 0, which is none.
    auto heldTip = [&] {
        platform::AdvanceClock(500);
        Pump();
        tip = FindWindowW(u"LumavelToolTip", nullptr) ? u"shown" : u"";
    };
    Hold(Middle(bar, 2), Middle(bar, 2), heldTip);
    EXPECT_EQ(tip, u"shown");
    // The new list takes the place of the old one. It holds only entry 0, and button 2 needs entry
    // 1, so the button that has just shown a tooltip now has none.
    EXPECT_TRUE(CommandBar_AddToolTips(bar, 1, const_cast<LPWSTR*>(Tooltips)));
    Hold(Middle(bar, 2), Middle(bar, 2), heldTip);
    EXPECT_EQ(tip, u"");
    // Moved off the button before the time is up: no tooltip.
    const POINT p = Middle(bar, 3);
    // The move comes first and the 500 milliseconds pass afterwards, with the stylus still down
    // but off the button.
    Hold(p, POINT{p.x, p.y + 100}, [&] {
        platform::InputPointer(p.x, p.y + 100, true);
        heldTip();
    });
    EXPECT_EQ(tip, u"");
    platform::InputTap(p.x, p.y);
    Pump();
    // -1 means that no timer is waiting. A timer left running after the tap could bring up a
    // tooltip with nothing pressed.
    EXPECT_EQ(platform::NextTimerDelay(), -1) << "a tap's release ends the wait";
}

TEST_F(Bars, TheCloseButtonAtTheRightEndClosesTheParent) {
    HWND bar = CommandBar();
    FillBar(bar);
    EXPECT_TRUE(CommandBar_AddAdornments(bar, 0, 0));
    EXPECT_TRUE(CommandBar_AddAdornments(bar, 0, 0)); // still one
    // Two menu buttons, six pictures and one close button: the second call for the adornments
    // added nothing.
    ASSERT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 9);
    const RECT close = ItemRect(bar, 8);
    // Allows a margin of up to two pixels at the right edge of a bar 240 wide.
    EXPECT_GE(close.right, 238);
    EXPECT_GT(close.left, ItemRect(bar, 7).right);
    // Buttons added later go before it.
    const TBBUTTON more = Button(0, 500);
    CommandBar_AddButtons(bar, 1, &more);
    // The close button has moved from index 8 to 9 but kept its place on the screen, since the
    // added button was put before it.
    EXPECT_EQ(ItemRect(bar, 9).left, close.left);
    const POINT p = Middle(bar, 9);
    platform::InputTap(p.x, p.y);
    Pump();
    EXPECT_EQ(Of(WM_CLOSE, parent).size(), 1u);
    EXPECT_FALSE(IsWindow(parent)); // the default handling destroyed it
    EXPECT_FALSE(IsWindow(bar));
}

TEST_F(Bars, TheMenuBarLiesAcrossTheBottomWithItsTwoButtons) {
    HWND bar = MenuBar();
    ASSERT_NE(bar, nullptr);
    RECT r{};
    GetWindowRect(bar, &r);
    // The bar's 26 rows end at the bottom of the screen, so it starts at 294.
    EXPECT_EQ(r.top, 320 - 26);
    EXPECT_EQ(r.bottom, 320);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 240);
    ASSERT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 2);
    EXPECT_EQ(Caption(bar, 0), u"File");
    EXPECT_EQ(Caption(bar, 1), u"Go");
    TBBUTTON b{};
    SendMessageW(bar, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(b.idCommand, 40002);
    EXPECT_EQ(b.iBitmap, I_IMAGENONE);
    EXPECT_EQ(b.fsStyle, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE);
    // Each button's pop-up holds its items.
    HMENU file = reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 40001));
    HMENU go = reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 40002));
    ASSERT_NE(file, nullptr);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(ItemState(file, 122), MFS_UNCHECKED);
    // Command 123 belongs to "Go" alone, so looking in "File" must find nothing.
    EXPECT_EQ(ItemState(file, 123), 0xFFFFFFFFu);
    EXPECT_EQ(ItemState(go, 123), MFS_UNCHECKED);
    EXPECT_EQ(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 40003), 0);
    FillBar(bar);
    EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 8);
    // Made narrower as the reader does, in screen coordinates.
    MoveWindow(bar, r.left, r.top, r.right - 13 - r.left, r.bottom - r.top, TRUE);
    GetWindowRect(bar, &r);
    // 240 less the 13 taken off gives 227; the top stays at 294.
    EXPECT_EQ(r.right, 227);
    EXPECT_EQ(r.top, 294);
    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(bar)); // it goes with its parent
}

TEST_F(Bars, TheMenuBarsPopupsOpenUpwardAndItsButtonsWork) {
    HWND bar = MenuBar();
    FillBar(bar);
    TextTrace trace;
    RECT popup{};
    ScriptInput({
        [&] {
            // Button 1 is "Go", whose pop-up holds "Search Again".
            const POINT p = Middle(bar, 1);
            platform::InputTap(p.x, p.y);
        },
        [&] {
            GetWindowRect(FindWindowW(u"LumavelMenuPopup", nullptr), &popup);
            menutest::TapOn(trace.Last("Search Again"));
        },
        [&] {
            const POINT p = Middle(bar, 4); // "Next Article"
            platform::InputTap(p.x, p.y);
        },
    });
    MSG m{};
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
        DispatchMessageW(&m);
    EXPECT_EQ(menutest::StepsRun(), 3u);
    // The pop-up ends where the bar begins, at 294. Below the bar there is no screen left for it
    // to open on.
    EXPECT_EQ(popup.bottom, 320 - 26);
    // The item rectangle is in client coordinates and the pop-up's in screen ones. They can be
    // compared directly because the bar starts at x = 0.
    EXPECT_EQ(popup.left, ItemRect(bar, 1).left);
    EXPECT_EQ(Commands(), (std::vector<UINT>{117, 109}));
}

// A message box over the parent disables it: its bars, the command bar it
// holds and the menu bar it owns, open no menu and send no command.
TEST_F(Bars, UnderAModalWindowTheBarsOpenNoMenuAndSendNoCommand) {
    HWND menuBar = MenuBar();
    FillBar(menuBar);
    HWND commandBar = CommandBar();
    FillBar(commandBar);
    const auto tap = [](HWND bar, int button) {
        const POINT p = Middle(bar, button);
        platform::InputTap(p.x, p.y);
    };
    bool menuBarMenu = false;
    bool commandBarMenu = false;
    // Alt closes a menu that opened after all, and is nothing to the box.
    ScriptInput({
        [&] { tap(menuBar, 0); },
        [&] {
            menuBarMenu = MenuOpen();
            Key(VK_MENU);
        },
        [&] { tap(commandBar, 0); },
        [&] {
            commandBarMenu = MenuOpen();
            Key(VK_MENU);
        },
        [&] {
            tap(menuBar, 4);    // "Next Article"
            tap(commandBar, 6); // "Search"
        },
        [] { Key(VK_RETURN); },
    });
    EXPECT_EQ(MessageBoxW(parent, u"Not Found!", u"Lumavel", MB_OK), IDOK);
    // Takes the script out, so the taps that follow come from the test alone.
    platform::SetInputSource(nullptr);
    Pump();
    EXPECT_EQ(menutest::StepsRun(), 6u);
    EXPECT_FALSE(menuBarMenu);
    EXPECT_FALSE(commandBarMenu);
    EXPECT_TRUE(Commands().empty());
    // The box gone, they work again.
    tap(menuBar, 4);
    Pump();
    EXPECT_EQ(Commands(), std::vector<UINT>{109});
}

// A menu open when another window becomes active (a dialog that a command
// from outside opened, say) closes at once: it neither covers that window
// nor holds the stylus, and sends no command.
TEST_F(Bars, AnOpenMenuClosesWhenAnotherWindowBecomesActive) {
    HWND bar = MenuBar();
    FillBar(bar);
    // The posted WM_USER stands for a request from outside. Its handler stays inside MessageBoxW
    // until the box is closed, so the later steps run while the menu's opening tap is already
    // past.
    usertest::CurrentHandler() = [](HWND window, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != WM_USER)
            return false;
        MessageBoxW(window, u"Not Found!", u"Lumavel", MB_OK);
        *result = 0;
        return true;
    };
    bool openBefore = false;
    // Starts as true, so the test fails if the step that looks under the box is not reached.
    bool shownUnderTheBox = true;
    HWND captured = nullptr;
    RECT box{};
    ScriptInput({
        [&] {
            const POINT p = Middle(bar, 0);
            platform::InputTap(p.x, p.y);
        },
        [&] {
            openBefore = MenuOpen();
            PostMessageW(parent, WM_USER, 0, 0);
        },
        [&] {
            HWND popup = FindWindowW(u"LumavelMenuPopup", nullptr);
            // While the box is up the pop-up only has to be invisible; that its window no longer
            // exists is checked after the loop.
            shownUnderTheBox = popup && IsWindowVisible(popup);
            captured = GetCapture();
            GetWindowRect(GetForegroundWindow(), &box);
            // The box's OK button, in the middle of its bottom row.
            platform::InputTap((box.left + box.right) / 2, box.bottom - 1 - 8 - 11);
        },
        [] { Key(VK_MENU); }, // in case the menu were still there
    });
    MSG m{};
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
        DispatchMessageW(&m);
    EXPECT_TRUE(openBefore);
    EXPECT_FALSE(shownUnderTheBox);
    // A capture still held by the menu would take the stylus away from the box, and its OK button
    // could not be tapped.
    EXPECT_EQ(captured, nullptr);
    EXPECT_EQ(FindWindowW(u"LumavelMenuPopup", nullptr), nullptr);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(Bars, MissingOrBrokenTemplatesMakeNoMenuBar) {
    static const BYTE tooShort[] = {102, 0, 2, 0, 0xFE, 0xFF}; // two buttons promised
    static const BYTE noMenu[] = {77, 0, 0, 0};                // menu 77 does not exist
    static const platform::ResourceItem items[] = {{10, 900, 1033, tooShort, sizeof tooShort},
                                                   {10, 901, 1033, noMenu, sizeof noMenu}};
    platform::RegisterResources(nullptr, items, 2);
    // 899 is not among the templates registered above, so the three passes cover a missing
    // template, one that is too short and one that names a missing menu.
    for (UINT id : {899u, 900u, 901u}) {
        SCOPED_TRACE(id);
        SHMENUBARINFO info{};
        info.cbSize = sizeof info;
        info.hwndParent = parent;
        info.nToolBarId = id;
        // Holds a real window beforehand, so the check for null proves that the failing call
        // cleared the field.
        info.hwndMB = parent;
        EXPECT_FALSE(SHCreateMenuBar(&info));
        EXPECT_EQ(info.hwndMB, nullptr);
    }
    SHMENUBARINFO small{};
    // Parent and template are valid here, which leaves the wrong size as the only reason to
    // refuse.
    small.cbSize = 8;
    small.hwndParent = parent;
    small.nToolBarId = MenuBarTemplate;
    EXPECT_FALSE(SHCreateMenuBar(&small));
    EXPECT_FALSE(SHCreateMenuBar(nullptr));
    EXPECT_EQ(CommandBar_Create(nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(CommandBar_Height(parent), 0); // not a bar
    EXPECT_FALSE(CommandBar_AddButtons(parent, 0, nullptr));
}

// Menu 102 item by item: command (0 for a separator) and text.
TEST_F(Bars, TheReadersMenuHoldsItsItemsInOrder) {
    // In the texts, & marks the access key and \b parts the label from its shortcut. The order of
    // the lists matters, because each entry is compared with the menu item at the same position.
    struct Item {
        UINT id;
        std::u16string text;
    };
    const std::vector<Item> file = {
        {40004, u"&About"},
        {129, u"Check For &Updates"},
        {119, u"&Choose Article\bCtrl+D"},
        {0, u""},
        {40006, u"F&ont\bCtrl+F"},
        {122, u"Re&verse"},
        {0, u""},
        {40007, u"&Copy\bCtrl+C"},
        {40009, u"&Append to ClipBoard\bCtrl+E"},
        {40005, u"E&xit\bCtrl+Q"},
        {0, u""},
        {130, u"&Hide Points\bCtrl+H"},
        {131, u"&Night\bCtrl+Shift+N"},
        {132, u"Copy &Without Points"},
        {0, u""},
        {133, u"Open &Book...\bCtrl+O"},
        {139, u"The Built-in Boo&k"},
    };
    const std::vector<Item> go = {
        {119, u"&Index\bCtrl+D"},
        {123, u"&Bookmark"},
        {110, u"&Previous Article"},
        {109, u"&Next Article"},
        {0, u""},
        {116, u"&Search\bAlt+F3"},
        {117, u"Search A&gain\bF3"},
    };
    HMENU menu = LoadMenuW(nullptr, MAKEINTRESOURCEW(ReaderMenu));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    const std::vector<Item>* popups[2] = {&file, &go};
    for (int p = 0; p < 2; ++p) {
        HMENU popup = GetSubMenu(menu, p);
        ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(popups[p]->size()));
        for (std::size_t i = 0; i < popups[p]->size(); ++i) {
            const Item& want = (*popups[p])[i];
            SCOPED_TRACE(want.id);
            WCHAR text[64] = {};
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_TYPE | MIIM_ID | MIIM_STATE;
            info.dwTypeData = text;
            info.cch = 64;
            // TRUE asks by position. The separators all have id 0, so a lookup by command could
            // not tell them apart.
            ASSERT_TRUE(GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &info));
            EXPECT_EQ(info.fType, want.id ? MFT_STRING : MFT_SEPARATOR);
            EXPECT_EQ(info.wID, want.id);
            EXPECT_EQ(info.fState, MFS_ENABLED | MFS_UNCHECKED);
            // A separator has no text to compare.
            if (want.id) {
                EXPECT_EQ(std::u16string(text), want.text);
            }
        }
    }
    // This menu belongs to no window, so nothing else would destroy it.
    DestroyMenu(menu);
    // The program's icon group gives the window icon.
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(101));
    int w = 0, h = 0;
    EXPECT_NE(platform::IconPixels(icon, true, &w, &h), nullptr);
    EXPECT_EQ(w, 48);
}

TEST_F(Bars, TheReadersShortcutsGiveTheMenusCommands) {
    HACCEL table = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(3));
    ASSERT_NE(table, nullptr);
    struct Case {
        UINT key;
        unsigned modifiers;
        UINT command;
    };
    // Command 0 marks keys that must not be translated. Modifiers have to match exactly: F3 works
    // alone and with Alt, but not with Ctrl, and D does nothing without Ctrl.
    const Case cases[] = {
        {'D', platform::KeyCtrl, 119},
        {'F', platform::KeyCtrl, 40006},
        {'C', platform::KeyCtrl, 40007},
        {'E', platform::KeyCtrl, 40009},
        {'Q', platform::KeyCtrl, 40005},
        {VK_F3, platform::KeyAlt, 116},
        {VK_F3, 0, 117},
        {'D', 0, 0},
        {VK_F3, platform::KeyCtrl, 0},
    };
    // Key input goes to the window with the focus, so the parent needs it before the first key.
    SetFocus(parent);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        usertest::Log().clear();
        platform::InputKey(c.key, true, c.modifiers);
        MSG m{};
        // The key message is taken off the queue by hand, because TranslateAcceleratorW has to see
        // it before it is dispatched.
        ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
        const int translated = TranslateAcceleratorW(parent, table, &m);
        EXPECT_EQ(translated, c.command ? 1 : 0);
        if (c.command) {
            // The command is sent and not posted, so it is in the log as soon as the call returns.
            EXPECT_EQ(Commands(), std::vector<UINT>{c.command});
        }
        // Clears what is left in the queue, so the next pass takes its own key message and not an
        // old one.
        Pump();
    }
    DestroyAcceleratorTable(table);
}

TEST_F(Bars, SettingChangesKeepTheRecordAndChangeNothingVisible) {
    SHACTIVATEINFO info{};
    info.cbSize = sizeof info;
    // Set to 1 beforehand so that the 0 checked below must come from the call.
    info.fSipUp = 1;
    RECT before{}, after{};
    GetWindowRect(parent, &before);
    EXPECT_EQ(SHHandleWMSettingChange(parent, 0, 0, &info), 0);
    GetWindowRect(parent, &after);
    EXPECT_EQ(info.cbSize, sizeof info);
    EXPECT_EQ(info.fSipUp, 0u); // there is no input panel to be up
    // RECT is four LONGs without padding, so comparing its bytes compares its values.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(SHHandleWMSettingChange(parent, 0, 0, nullptr), 0);
}

} // namespace
