// Static controls and buttons: text drawn as the style says, a picture
// from the template or STM_SETIMAGE, push buttons that click on release
// inside, Space and BM_CLICK, automatic radio buttons in their group,
// CheckRadioButton, and owner-drawn buttons drawn by their parent.
#include "tests/user/dialog_fixture.h"

using namespace dialogtest;
using usertest::Logged;

namespace {

constexpr int Choices = 102; // radio buttons 1004, 1005, 1003 | 1010; owner-drawn 1025

class ControlTest : public usertest::UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        parent = Create(WS_VISIBLE, 0, 26, 240, 294);
        Pump();
    }
    HWND Make(LPCWSTR className, LPCWSTR text, DWORD style, int id, int width = 80,
              int height = 20) {
        HWND control = CreateWindowExW(
            0, className, text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, parent,
            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
        EXPECT_NE(control, nullptr);
        Pump();
        usertest::Log().clear();
        return control;
    }
    std::vector<std::pair<int, int>> Commands() const {
        std::vector<std::pair<int, int>> out;
        for (const Logged& l : usertest::Of(WM_COMMAND, parent))
            out.emplace_back(LOWORD(l.wParam), HIWORD(l.wParam));
        return out;
    }
    static POINT Inside(HWND control, int x = 3, int y = 3) {
        POINT p{x, y};
        ClientToScreen(control, &p);
        return p;
    }
    HWND parent = nullptr;
};

TEST_F(ControlTest, StaticTextIsDrawnAsItsStyleSays) {
    struct Case {
        DWORD style;
        const char* shown;
        int firstInk; // the test face inks a letter from one pixel into its cell of 6
    };
    const Case cases[] = {
        {SS_LEFT | SS_NOPREFIX, "&Name", 1},
        {SS_CENTER | SS_NOPREFIX, "&Name", (120 - 5 * 6) / 2 + 1},
        {SS_RIGHT | SS_NOPREFIX, "&Name", 120 - 5 * 6 + 1},
        {SS_LEFT, "Name", 1}, // "&" marks the mnemonic instead
    };
    for (const Case& c : cases) {
        menutest::TextTrace trace;
        HWND text = Make(u"STATIC", u"&Name", c.style, -1, 120);
        Pump();
        EXPECT_GT(trace.Last(c.shown).w, 0) << c.shown;
        const POINT ink = Inside(text, c.firstInk, 5);
        const POINT before = Inside(text, c.firstInk - 1, 5);
        EXPECT_EQ(menutest::ScreenPixel(ink.x, ink.y), 0x000000u) << c.style;
        EXPECT_EQ(menutest::ScreenPixel(before.x, before.y), 0xFFFFFFu) << c.style;
        DestroyWindow(text);
    }
}

TEST_F(ControlTest, APictureTakesItsBitmapsSizeAndComesFromStmSetImage) {
    HWND picture = Make(u"STATIC", u"", SS_BITMAP, -1, 5, 5);
    HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(119));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)),
              0);
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0)),
              bitmap);
    RECT r{};
    GetClientRect(picture, &r);
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r.bottom, 10);
    Pump();
    const POINT corner = Inside(picture, 0, 0);
    const POINT square = Inside(picture, 5, 5); // the black square of the picture
    const POINT inside = Inside(picture, 10, 5);
    EXPECT_EQ(menutest::ScreenPixel(corner.x, corner.y), 0x000000u);
    EXPECT_EQ(menutest::ScreenPixel(square.x, square.y), 0x000000u);
    EXPECT_EQ(menutest::ScreenPixel(inside.x, inside.y), 0xFFFFFFu);
    // A tap on it goes to the window beneath.
    platform::InputTap(square.x, square.y);
    Pump();
    ASSERT_EQ(usertest::Of(WM_LBUTTONDOWN, parent).size(), 1u);
    DestroyWindow(picture);
    DeleteObject(bitmap); // the caller's bitmap outlives the control
}

TEST_F(ControlTest, APushButtonClicksWhenLetGoOnIt) {
    HWND button = Make(u"BUTTON", u"Go", BS_PUSHBUTTON | WS_TABSTOP, 42);
    const POINT on = Inside(button);
    platform::InputTap(on.x, on.y);
    Pump();
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{42, BN_CLICKED}}));
    EXPECT_EQ(GetFocus(), button) << "a tap gives it the focus";
    usertest::Log().clear();
    // Pressed, moved off and let go: nothing.
    platform::InputPointer(on.x, on.y, true);
    Pump();
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    platform::InputPointer(on.x + 200, on.y, true);
    platform::InputPointer(on.x + 200, on.y, false);
    Pump();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0u);
    // Space, and BM_CLICK.
    Key(VK_SPACE);
    Pump();
    SendMessageW(button, BM_CLICK, 0, 0);
    EXPECT_EQ(Commands().size(), 2u);
    // A disabled button takes no taps.
    usertest::Log().clear();
    EnableWindow(button, FALSE);
    platform::InputTap(on.x, on.y);
    Pump();
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ControlTest, ThePressedButtonLooksPressed) {
    HWND button = Make(u"BUTTON", u"", BS_PUSHBUTTON, 42);
    const POINT face = Inside(button, 10, 10);
    const std::uint32_t up = menutest::ScreenPixel(face.x, face.y);
    platform::InputPointer(face.x, face.y, true);
    Pump();
    const std::uint32_t down = menutest::ScreenPixel(face.x, face.y);
    platform::InputPointer(face.x, face.y, false);
    Pump();
    EXPECT_NE(up, down);
    EXPECT_EQ(menutest::ScreenPixel(face.x, face.y), up);
}

class ChoicesTest : public DialogTest {};

TEST_F(ChoicesTest, AutomaticRadioButtonsCheckOneOfTheirGroup) {
    struct Seen {
        UINT a = 9, b = 9, c = 9, other = 9;
    };
    std::vector<Seen> seen;
    auto note = [&] {
        HWND d = FrontDialog();
        seen.push_back({IsDlgButtonChecked(d, 1004), IsDlgButtonChecked(d, 1005),
                        IsDlgButtonChecked(d, 1003), IsDlgButtonChecked(d, 1010)});
    };
    auto tap = [](int id) {
        RECT r;
        GetWindowRect(GetDlgItem(FrontDialog(), id), &r);
        platform::InputTap(r.left + 4, r.top + 4);
    };
    Run(Choices, {[&] {
                      CheckDlgButton(FrontDialog(), 1010, BST_CHECKED);
                      tap(1005);
                  },
                  [&] {
                      note();
                      tap(1004);
                  },
                  [&] {
                      note();
                      CheckRadioButton(FrontDialog(), 1003, 1005, 1003);
                      note();
                      SetFocus(GetDlgItem(FrontDialog(), 1003));
                      Key(VK_UP); // within the group, back to 1005, which is checked
                  },
                  [&] {
                      note();
                      Key(VK_ESCAPE);
                  }});
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].b, BST_CHECKED);
    EXPECT_EQ(seen[0].a, BST_UNCHECKED);
    EXPECT_EQ(seen[0].other, BST_CHECKED) << "another group keeps its check";
    EXPECT_EQ(seen[1].a, BST_CHECKED);
    EXPECT_EQ(seen[1].b, BST_UNCHECKED);
    EXPECT_EQ(seen[2].c, BST_CHECKED);
    EXPECT_EQ(seen[2].a, BST_UNCHECKED);
    EXPECT_EQ(seen[2].b, BST_UNCHECKED);
    EXPECT_EQ(seen[3].b, BST_CHECKED);
    EXPECT_EQ(seen[3].c, BST_UNCHECKED);
    EXPECT_EQ(seen[3].other, BST_CHECKED);
    const auto clicks = DialogMessages(WM_COMMAND);
    ASSERT_GE(clicks.size(), 2u);
    EXPECT_EQ(LOWORD(clicks[0].wParam), 1005);
    EXPECT_EQ(HIWORD(clicks[0].wParam), BN_CLICKED);
}

TEST_F(ChoicesTest, AnOwnerDrawnButtonIsDrawnByItsParent) {
    static std::vector<DRAWITEMSTRUCT> items;
    items.clear();
    CurrentDialogHandler() = [](HWND, UINT message, WPARAM, LPARAM lParam, INT_PTR*) {
        if (message == WM_DRAWITEM) {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            items.push_back(*item);
            HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
            FillRect(item->hDC, &item->rcItem, blue);
            DeleteObject(blue);
        }
        return false;
    };
    HWND link = nullptr;
    std::uint32_t drawn = 0;
    std::size_t whilePressed = 0;
    Run(Choices, {[&] {
                      link = GetDlgItem(FrontDialog(), 1025);
                      RECT r;
                      GetWindowRect(link, &r);
                      drawn = menutest::ScreenPixel(r.left + 2, r.top + 2);
                      platform::InputPointer(r.left + 2, r.top + 2, true);
                  },
                  [&] {
                      whilePressed = items.size();
                      RECT r;
                      GetWindowRect(link, &r);
                      platform::InputPointer(r.left + 2, r.top + 2, false);
                  },
                  [&] { Key(VK_ESCAPE); }});
    ASSERT_FALSE(items.empty());
    const DRAWITEMSTRUCT& first = items.front();
    EXPECT_EQ(first.CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(first.CtlID, 1025u);
    EXPECT_EQ(first.itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(first.hwndItem, link);
    EXPECT_EQ(first.rcItem.left, 0);
    EXPECT_EQ(first.rcItem.right, 120); // 80 units
    EXPECT_EQ(first.rcItem.bottom, 16); // 10 units
    EXPECT_EQ(drawn, 0x0000FFu);
    ASSERT_GT(whilePressed, 1u);
    EXPECT_NE(items[whilePressed - 1].itemState & ODS_SELECTED, 0u);
    const auto clicks = DialogMessages(WM_COMMAND);
    ASSERT_FALSE(clicks.empty());
    EXPECT_EQ(LOWORD(clicks.front().wParam), 1025);
}

} // namespace
