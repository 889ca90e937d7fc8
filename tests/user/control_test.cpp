// Static controls and buttons: text drawn as the style says, a picture
// from the template or STM_SETIMAGE, push buttons that click on release
// inside, Space and BM_CLICK, automatic radio buttons in their group,
// CheckRadioButton, and owner-drawn buttons drawn by their parent.
#include "tests/user/dialog_fixture.h"

#include <algorithm>
#include <cstdlib>

using namespace dialogtest;
using usertest::Logged;

namespace {

constexpr int Choices = 102; // radio buttons 1004, 1005, 1003 | 1010; owner-drawn 1025

// Gives each test one visible parent window and puts the controls in it as children. The parent is
// what the assertions look at: its WM_COMMAND messages show what a control reported, and mouse
// messages logged for it show what a control let through.
class ControlTest : public usertest::UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        parent = Create(WS_VISIBLE, 0, 26, 240, 294);
        Pump();
    }
    // The control id travels in the menu parameter, which CreateWindowExW reads as the id when the
    // window is a child. Each control is placed at (10, 10), so a test that makes several has to
    // destroy one before making the next.
    HWND Make(LPCWSTR className, LPCWSTR text, DWORD style, int id, int width = 80,
              int height = 20) {
        HWND control = CreateWindowExW(
            0, className, text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, parent,
            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
        EXPECT_NE(control, nullptr);
        Pump();
        // Messages caused by creating the control are dropped here, so whatever a test counts
        // later comes from its own input.
        usertest::Log().clear();
        return control;
    }
    // Gives the logged notifications as (control id, notification code) in the order they arrived;
    // WM_COMMAND packs the id in the low word of wParam and the code in the high word.
    std::vector<std::pair<int, int>> Commands() const {
        std::vector<std::pair<int, int>> out;
        for (const Logged& l : usertest::Of(WM_COMMAND, parent))
            out.emplace_back(LOWORD(l.wParam), HIWORD(l.wParam));
        return out;
    }
    void CheckRoundMark(HWND button);
    // Turns a point of the control's client area into screen coordinates, which the input and
    // pixel helpers work in. The default (3, 3) lies just inside the top left corner.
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
    // With SS_NOPREFIX the ampersand is an ordinary letter, so "&Name" is 5 cells of 6, 30 pixels
    // in a width of 120. The first ink is then expected at 1 when left aligned, at 45 + 1 = 46
    // when centred and at 90 + 1 = 91 when right aligned.
    const Case cases[] = {
        {SS_LEFT | SS_NOPREFIX, "&Name", 1},
        {SS_CENTER | SS_NOPREFIX, "&Name", (120 - 5 * 6) / 2 + 1},
        {SS_RIGHT | SS_NOPREFIX, "&Name", 120 - 5 * 6 + 1},
        {SS_LEFT, "Name", 1}, // "&" marks the mnemonic instead
    };
    for (const Case& c : cases) {
        // The trace has to exist before Make, because Make already pumps and the control may be
        // painted there.
        menutest::TextTrace trace;
        HWND text = Make(u"STATIC", u"&Name", c.style, -1, 120);
        Pump();
        EXPECT_GT(trace.Last(c.shown).w, 0) << c.shown;
        const POINT ink = Inside(text, c.firstInk, 5);
        // The two pixels together pin the text to one column: text starting a pixel late leaves
        // the first of them white, and text starting a pixel early makes this one black.
        const POINT before = Inside(text, c.firstInk - 1, 5);
        EXPECT_EQ(menutest::ScreenPixel(ink.x, ink.y), 0x000000u) << c.style;
        EXPECT_EQ(menutest::ScreenPixel(before.x, before.y), 0xFFFFFFu) << c.style;
        DestroyWindow(text);
    }
}

// An owner-drawn static leaves all of its drawing to its parent: one
// WM_DRAWITEM per paint, for the whole client area, in the control's font;
// it keeps its text and takes no focus from Tab.
TEST_F(ControlTest, AnOwnerDrawnStaticIsDrawnByItsParent) {
    // Holds copies of the structures, since the one lParam points to belongs to the sender and
    // need not outlast the message.
    std::vector<DRAWITEMSTRUCT> items;
    HFONT fontSeen = nullptr;
    usertest::CurrentHandler() = [&](HWND window, UINT message, WPARAM, LPARAM lParam,
                                     LRESULT* result) {
        if (window != parent || message != WM_DRAWITEM)
            return false;
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        items.push_back(*item);
        // A device context's font is read by selecting another: SelectObject returns the one it
        // replaces. The stock font serves just for that exchange, and the next line puts the
        // control's font back.
        fontSeen = static_cast<HFONT>(SelectObject(item->hDC, GetStockObject(SYSTEM_FONT)));
        SelectObject(item->hDC, fontSeen);
        *result = TRUE;
        return true;
    };
    HWND sample = Make(u"STATIC", u"sample", SS_OWNERDRAW, 1002, 100, 40);
    // CreateFontIndirectW wants a pointer, so the LOGFONTW is static inside the lambda; a plain
    // local would be gone before the call could read it.
    HFONT font = CreateFontIndirectW([] {
        static LOGFONTW lf{};
        lf.lfHeight = 20;
        return &lf;
    }());
    // TRUE asks for a redraw, so pumping brings a further WM_DRAWITEM with the new font selected.
    // That is why the checks below look at the last item and not the first, which was drawn before
    // the font was set.
    SendMessageW(sample, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    Pump();
    // The handler refers to this function's locals. It is taken out before the first ASSERT, which
    // could leave the function early and let a later message reach variables that no longer exist.
    usertest::CurrentHandler() = nullptr;
    ASSERT_FALSE(items.empty());
    const DRAWITEMSTRUCT& last = items.back();
    EXPECT_EQ(last.CtlType, static_cast<UINT>(ODT_STATIC));
    EXPECT_EQ(last.CtlID, 1002u);
    EXPECT_EQ(last.hwndItem, sample);
    EXPECT_EQ(last.rcItem.right, 100);
    EXPECT_EQ(last.rcItem.bottom, 40);
    EXPECT_EQ(fontSeen, font) << "drawn in the control's font";
    WCHAR text[16] = {};
    GetWindowTextW(sample, text, 16);
    EXPECT_EQ(std::u16string(text), u"sample");
    EXPECT_EQ(SendMessageW(sample, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_STATIC));
    DestroyWindow(sample);
    // WM_SETFONT does not hand the font over, so the test deletes it, and does so after the
    // control that uses it is gone.
    DeleteObject(font);
}

TEST_F(ControlTest, APictureTakesItsBitmapsSizeAndComesFromStmSetImage) {
    // Made 5 by 5 on purpose: the 20 by 10 found below can then have come from nothing but the
    // bitmap.
    HWND picture = Make(u"STATIC", u"", SS_BITMAP, -1, 5, 5);
    HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(119));
    ASSERT_NE(bitmap, nullptr);
    // STM_SETIMAGE returns the image it replaces; 0 here says that the control had none before.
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
    // A static control without SS_NOTIFY is transparent to hit testing, so the button press is
    // logged for the parent, once.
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
    // The state has to be read between the press and the release, for BST_PUSHED is set just while
    // the button is held down.
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    // The button is 80 pixels wide, so 200 pixels to the right of its third column is well off it.
    // The pointer moves there still pressed and is let go there.
    platform::InputPointer(on.x + 200, on.y, true);
    platform::InputPointer(on.x + 200, on.y, false);
    Pump();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0u);
    // Space, and BM_CLICK.
    Key(VK_SPACE);
    Pump();
    SendMessageW(button, BM_CLICK, 0, 0);
    // One click from Space and one from BM_CLICK. The key is pumped before it counts, while
    // BM_CLICK is sent and has done its work when the call returns.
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
    // The button has no caption, so this pixel is the plain face and no letter's ink can be
    // mistaken for a change of look.
    const POINT face = Inside(button, 10, 10);
    const std::uint32_t up = menutest::ScreenPixel(face.x, face.y);
    platform::InputPointer(face.x, face.y, true);
    Pump();
    const std::uint32_t down = menutest::ScreenPixel(face.x, face.y);
    platform::InputPointer(face.x, face.y, false);
    Pump();
    EXPECT_NE(up, down);
    // Letting go has to bring back exactly the colour seen before the press.
    EXPECT_EQ(menutest::ScreenPixel(face.x, face.y), up);
}

// The round mark of a radio button as the screen shows it at a scale: the
// darkness (0 white .. 255 black) of the window pixels of its 11 x 11 box
// (its height in a lower button) and one logical pixel round it.
struct MarkPicture {
    int width = 0, height = 0;
    // Stored row by row from the top, width entries to a row.
    std::vector<int> ink;
    // Does no range check of its own; x must be in 0..width - 1 and y in 0..height - 1.
    int At(int x, int y) const { return ink[static_cast<std::size_t>(y * width + x)]; }
};

// Takes the picture at the scale already set, quarters being that scale in fourths: 4 is 1x, 5 is
// 1.25x. The caller must have set the scale and let the button repaint first.
MarkPicture RoundMarkOf(HWND button, int quarters) {
    platform::ComposeScreen();
    RECT client{};
    GetClientRect(button, &client);
    const int size = std::min<int>(11, client.bottom);
    // The mark is centred in the height, and the box starts one logical pixel outside it. A button
    // 20 high has a mark of 11 and y = (20 - 11) / 2 - 1 = 3; one 10 high has a mark of 10 and y =
    // -1, just above the button.
    POINT corner{-1, (client.bottom - size) / 2 - 1};
    ClientToScreen(button, &corner);
    // Left and top are rounded down, right and bottom up, so window pixels the box covers in part
    // are included. With corner.x 9, a mark of 11 and 5 quarters, left is 45 / 4 = 11 and right is
    // (22 * 5 + 3) / 4 = 28, giving 17 columns.
    const int left = corner.x * quarters / 4;
    const int top = corner.y * quarters / 4;
    const int right = ((corner.x + size + 2) * quarters + 3) / 4;
    const int bottom = ((corner.y + size + 2) * quarters + 3) / 4;
    MarkPicture picture;
    picture.width = right - left;
    picture.height = bottom - top;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const std::uint32_t p = usertest::PixelAt(x, y);
            // Darkness is 255 less the mean of the three channels: white gives 0, black 255, and
            // the grey 0x808080 gives 127, which the tests' threshold of 128 still takes as light.
            picture.ink.push_back(
                255 - static_cast<int>(((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3));
        }
    }
    return picture;
}

// True when the light pixels outside the ring cannot reach its middle,
// stepping to the four neighbours that share a side (a line of dark pixels
// that touch at their corners is a closed line): the ring is closed.
bool RingIsClosed(const MarkPicture& p, int lightBelow) {
    // A flood fill from the whole border of the picture, passing through pixels with less ink than
    // lightBelow. A dark middle can never be entered, so the answer means something just for an
    // unchecked mark, whose middle is light.
    std::vector<bool> seen(p.ink.size(), false);
    std::vector<std::pair<int, int>> next;
    for (int x = 0; x < p.width; ++x) {
        next.emplace_back(x, 0);
        next.emplace_back(x, p.height - 1);
    }
    for (int y = 0; y < p.height; ++y) {
        next.emplace_back(0, y);
        next.emplace_back(p.width - 1, y);
    }
    while (!next.empty()) {
        const auto [x, y] = next.back();
        next.pop_back();
        // Neighbours are pushed without a check, so positions outside the picture are sorted out
        // here, before they are used as an index.
        if (x < 0 || y < 0 || x >= p.width || y >= p.height)
            continue;
        const std::size_t at = static_cast<std::size_t>(y * p.width + x);
        if (seen[at] || p.ink[at] >= lightBelow)
            continue;
        // Marking a pixel as seen lets it spread once, which is what makes the loop end.
        seen[at] = true;
        if (x == p.width / 2 && y == p.height / 2)
            return false;
        next.emplace_back(x - 1, y);
        next.emplace_back(x + 1, y);
        next.emplace_back(x, y - 1);
        next.emplace_back(x, y + 1);
    }
    return true;
}

// The inked pixels' box: the mirror of every pixel in it is inked alike.
bool IsSymmetric(const MarkPicture& p) {
    // The box starts inside out, left beyond right, so that the first inked pixel sets all four
    // sides. It is measured from the ink itself, so margins that rounding made uneven do not count
    // against the symmetry.
    int left = p.width, right = -1, top = p.height, bottom = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.At(x, y) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const int ink = p.At(x, y);
            // The mirror of column x is left + right - x: in a box from 1 to 11, column 1 faces 11
            // and column 6 faces itself. A difference of up to 2 in 255 is let pass.
            if (std::abs(ink - p.At(left + right - x, y)) > 2 ||
                std::abs(ink - p.At(x, top + bottom - y)) > 2)
                return false;
        }
    // Without any ink the box is still inside out and the loops above do not run; this makes a
    // blank picture fail instead of counting as symmetric.
    return right >= left;
}

// The round mark is drawn at the window's own pixels: at every scale a
// closed ring, symmetric, with the checked dot apart from it in the middle;
// larger scales are finer drawings, not the 1x picture's pixels repeated.
TEST_F(ControlTest, ARadioButtonsRoundMarkIsWholeAtEveryScale) {
    for (int height : {20, 10}) { // 10: the Choose Font dialog's, lower than the mark
        SCOPED_TRACE(height);
        CheckRoundMark(Make(u"BUTTON", u"Choice", BS_RADIOBUTTON, 43, 80, height));
    }
}

// Takes over the button and destroys it at the end, so the caller must not use it afterwards. It
// also changes the screen scale and sets it back to 1x before returning.
void ControlTest::CheckRoundMark(HWND button) {
    // Check state and scale are both set before the messages are pumped, so the repaint that is
    // then photographed has both.
    auto markAt = [&](int quarters, UINT check) {
        SendMessageW(button, BM_SETCHECK, check, 0);
        platform::SetScreenScale(quarters);
        Pump();
        return RoundMarkOf(button, quarters);
    };
    const MarkPicture unit = markAt(4, BST_CHECKED);
    for (int quarters : {4, 5, 6, 8, 10, 16}) {
        // The ring is tested on the unchecked mark because the dot of a checked one would stop the
        // fill at the middle and hide a gap in the ring.
        const MarkPicture empty = markAt(quarters, BST_UNCHECKED);
        EXPECT_TRUE(RingIsClosed(empty, 128)) << quarters << " quarters";
        EXPECT_TRUE(IsSymmetric(empty)) << quarters << " quarters";
        const MarkPicture p = markAt(quarters, BST_CHECKED);
        EXPECT_TRUE(IsSymmetric(p)) << quarters << " quarters";
        // Across the middle row from the left: outside, ring, the light
        // inside, the dot at the centre.
        const int row = p.height / 2;
        // Keeps one entry for each run of equal pixels, not one for each pixel: light light dark
        // dark light dark becomes false, true, false, true. The expected pattern therefore holds
        // at every scale, however thick the ring is.
        std::vector<bool> dark;
        for (int x = 0; x <= p.width / 2; ++x) {
            const bool isDark = p.At(x, row) >= 128;
            if (dark.empty() || dark.back() != isDark)
                dark.push_back(isDark);
        }
        EXPECT_EQ(dark, (std::vector<bool>{false, true, false, true})) << quarters << " quarters";
        // The comparison with the 1x picture needs a whole multiple greater than 1, where each
        // window pixel falls in exactly one pixel of the 1x picture. Of the scales listed, 8 and
        // 16 quarters get past this.
        if (quarters % 4 != 0 || quarters == 4)
            continue;
        // A mere enlargement would give 0 here, since pixel (x, y) would equal the 1x pixel (x /
        // times, y / times). At 8 quarters a mark of 11 makes a picture of 26 by 26, so more than
        // 676 / 20 = 33 pixels must differ clearly.
        int differing = 0;
        const int times = quarters / 4;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                differing += std::abs(p.At(x, y) - unit.At(x / times, y / times)) > 32;
        EXPECT_GT(differing, p.width * p.height / 20)
            << quarters << " quarters: the 1x picture enlarged";
    }
    platform::SetScreenScale(4);
    DestroyWindow(button);
}

class ChoicesTest : public DialogTest {};

TEST_F(ChoicesTest, AutomaticRadioButtonsCheckOneOfTheirGroup) {
    struct Seen {
        // 9 is none of the BST_ check states, so a value that was not filled in cannot pass for a
        // real one.
        UINT a = 9, b = 9, c = 9, other = 9;
    };
    // The four entries are the states after the tap on 1005, after the tap on 1004, after
    // CheckRadioButton, and after the Up key.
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
    // Input sent at the end of one step takes effect before the next step runs, which is why each
    // state is noted at the start of the following step.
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
                      // CheckRadioButton clears the ids from 1003 to 1005 and checks 1003. It goes
                      // by id and not by the order in the dialog, and it acts at once, so the
                      // state can be noted in the same step.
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

// A column of a control's client area on the screen.
std::vector<std::uint32_t> ClientColumn(HWND control, int x) {
    RECT client{};
    GetClientRect(control, &client);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < client.bottom; ++y) {
        POINT p{x, y};
        ClientToScreen(control, &p);
        pixels.push_back(usertest::PixelAt(p.x, p.y));
    }
    return pixels;
}

// Tab comes to a group of radio buttons at the checked one, which marks its
// focus with a dotted outline round its text (the column just left of the
// text, beside the round mark).
TEST_F(ChoicesTest, TabComesToTheCheckedRadioButtonWhichMarksItsFocus) {
    constexpr int BesideTheText = 14; // the mark's 11 pixels and 3 of its gap
    int reached = 0;
    std::vector<std::uint32_t> focused, unfocused;
    Run(Choices, {[&] {
                      // The checked button is deliberately not the one with the tab stop: arriving
                      // at 1003 shows that Tab looks for the check within the group.
                      CheckRadioButton(FrontDialog(), 1003, 1005, 1003);
                      SetFocus(GetDlgItem(FrontDialog(), 1025));
                      Key(VK_TAB); // round to the group's tab stop, 1004
                  },
                  [&] {
                      reached = GetDlgCtrlID(GetFocus());
                      focused = ClientColumn(GetDlgItem(FrontDialog(), 1003), BesideTheText);
                      unfocused = ClientColumn(GetDlgItem(FrontDialog(), 1005), BesideTheText);
                      Key(VK_ESCAPE);
                  }});
    EXPECT_EQ(reached, 1003);
    // Black pixels are counted as dots, and two of them in a row fail the test as a solid line. At
    // least three are wanted, so a stray black pixel is not enough to pass as an outline.
    int dots = 0;
    for (std::size_t y = 0; y < focused.size(); ++y) {
        if (focused[y] == 0) {
            ++dots;
            EXPECT_TRUE(y == 0 || focused[y - 1] != 0) << "dotted, not a line: " << y;
        }
    }
    EXPECT_GE(dots, 3);
    EXPECT_EQ(unfocused, std::vector<std::uint32_t>(unfocused.size(), 0xFFFFFF));
}

TEST_F(ChoicesTest, AnOwnerDrawnButtonIsDrawnByItsParent) {
    // Static so that the lambda below can reach it without a capture. It therefore outlives a run
    // of the test and has to be emptied before the next.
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
                      // Read before the press in the same step, so it shows the parent's drawing
                      // of the button at rest.
                      drawn = menutest::ScreenPixel(r.left + 2, r.top + 2);
                      platform::InputPointer(r.left + 2, r.top + 2, true);
                  },
                  [&] {
                      // Counts what was drawn up to now, with the pointer still down. Item
                      // whilePressed - 1 is then the last drawing of the held button, whatever the
                      // release adds later.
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
    // Dialog units are fourths of the font's average width across and eighths of its height down:
    // 80 * 6 / 4 = 120, and 10 * 13 / 8 = 16.25, which comes to 16 pixels.
    EXPECT_EQ(first.rcItem.right, 120); // 80 units
    EXPECT_EQ(first.rcItem.bottom, 16); // 10 units
    // RGB() puts red in the low byte, while the screen's pixels have blue there, so the brush's
    // blue reads as 0x0000FF.
    EXPECT_EQ(drawn, 0x0000FFu);
    ASSERT_GT(whilePressed, 1u);
    EXPECT_NE(items[whilePressed - 1].itemState & ODS_SELECTED, 0u);
    const auto clicks = DialogMessages(WM_COMMAND);
    ASSERT_FALSE(clicks.empty());
    EXPECT_EQ(LOWORD(clicks.front().wParam), 1025);
}

// List boxes of dialog 103: 1001 sorted, 6 rows of 13 pixels shown (no
// integral height); 1006 unsorted, made a whole number of rows tall; and
// 1002, a read-only multi-line edit box aligned right.
constexpr int Lists = 103;

// The helpers address a list by its id in the dialog in front, so those that send messages belong
// inside a step of Run, while the dialog is open. SelectionChanges reads the log and can be used
// after the dialog has closed.
class ListTest : public DialogTest {
  protected:
    static HWND Item(int id) { return GetDlgItem(FrontDialog(), id); }
    static void Add(int id, std::initializer_list<const char16_t*> texts) {
        for (const char16_t* t : texts)
            SendMessageW(Item(id), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    }
    static std::vector<std::u16string> Texts(int id) {
        std::vector<std::u16string> out;
        const LRESULT n = SendMessageW(Item(id), LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            // LB_GETTEXT is not told the size of the buffer, so the texts used in these tests must
            // stay under 64 characters with their terminator to spare.
            WCHAR buffer[64] = {};
            // Checks in passing that the length LB_GETTEXT returns agrees with LB_GETTEXTLEN.
            EXPECT_EQ(SendMessageW(Item(id), LB_GETTEXT, static_cast<WPARAM>(i),
                                   reinterpret_cast<LPARAM>(buffer)),
                      SendMessageW(Item(id), LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
            out.emplace_back(buffer);
        }
        return out;
    }
    static LRESULT Selected(int id) { return SendMessageW(Item(id), LB_GETCURSEL, 0, 0); }
    // Counts over the whole log of the dialog; each comparison adds 1 or 0.
    static int SelectionChanges(int id) {
        int n = 0;
        for (const Logged& l : DialogMessages(WM_COMMAND))
            n += LOWORD(l.wParam) == id && HIWORD(l.wParam) == LBN_SELCHANGE;
        return n;
    }
};

TEST_F(ListTest, ASortedListKeepsItsTextsInOrderWithoutCase) {
    std::vector<std::u16string> sorted, unsorted, emptied;
    LRESULT bad = 0, selectedAfterReset = 0;
    Run(Lists, {[&] {
            // The mixed case is the point: by character code the lower-case "david" would come
            // last, after "Miriam". Without case it goes before "DejaVu", a before e.
            Add(1001, {u"Miriam", u"david", u"Frank", u"Arial", u"DejaVu"});
            // Added in an order that is neither numeric nor alphabetical, so a list that sorted
            // them would be noticed.
            Add(1006, {u"10", u"8", u"52"});
            sorted = Texts(1001);
            unsorted = Texts(1006);
            WCHAR buffer[8];
            // The list holds five texts, 0 to 4, so index 9 has to be refused.
            bad = SendMessageW(Item(1001), LB_GETTEXT, 9, reinterpret_cast<LPARAM>(buffer));
            // A selection is made first; otherwise LB_ERR after the reset would not show that the
            // reset cleared it.
            SendMessageW(Item(1006), LB_SETCURSEL, 1, 0);
            SendMessageW(Item(1006), LB_RESETCONTENT, 0, 0);
            emptied = Texts(1006);
            selectedAfterReset = Selected(1006);
            Key(VK_ESCAPE);
        }});
    EXPECT_EQ(sorted,
              (std::vector<std::u16string>{u"Arial", u"david", u"DejaVu", u"Frank", u"Miriam"}));
    EXPECT_EQ(unsorted, (std::vector<std::u16string>{u"10", u"8", u"52"}));
    EXPECT_EQ(bad, LB_ERR);
    EXPECT_TRUE(emptied.empty());
    EXPECT_EQ(selectedAfterReset, LB_ERR);
}

TEST_F(ListTest, SelectStringFindsTheFirstTextBeginningWithItWithoutCase) {
    std::vector<LRESULT> found, selected;
    Run(Lists, {[&] {
            Add(1001, {u"Frank Ruehl CLM", u"FreeSans", u"Miriam CLM", u"David CLM"});
            Add(1006, {u"10", u"11", u"52", u"72"});
            // Each pair is a list and the index after which the search starts, -1 meaning from the
            // top; it goes with the prefix at the same place below. In the sorted list "FR" after
            // 1 finds FreeSans at 2, while "fr" after 2 passes Miriam, wraps to the top and finds
            // Frank at 1.
            const std::pair<int, WPARAM> where[] = {{1006, static_cast<WPARAM>(-1)},
                                                    {1001, static_cast<WPARAM>(-1)},
                                                    {1001, 1},
                                                    {1001, 2},
                                                    {1001, static_cast<WPARAM>(-1)}};
            const char16_t* prefixes[] = {u"5", u"fr", u"FR", u"fr", u"Tahoma"};
            for (std::size_t i = 0; i < 5; ++i) {
                found.push_back(SendMessageW(Item(where[i].first), LB_SELECTSTRING, where[i].second,
                                             reinterpret_cast<LPARAM>(prefixes[i])));
                selected.push_back(Selected(where[i].first));
            }
            // Compares the whole text and selects nothing, so found gets a sixth entry while
            // selected stays at five.
            found.push_back(SendMessageW(Item(1001), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(u"miriam clm")));
            Key(VK_ESCAPE);
        }});
    // Sorted: David CLM, Frank Ruehl CLM, FreeSans, Miriam CLM.
    EXPECT_EQ(found, (std::vector<LRESULT>{2, 1, 2, 1, LB_ERR, 3}));
    EXPECT_EQ(selected, (std::vector<LRESULT>{2, 1, 2, 1, 1})) << "no match keeps the selection";
    EXPECT_EQ(SelectionChanges(1001), 0) << "selecting by message is not the user's change";
}

TEST_F(ListTest, TapsKeysAndTheBarSelectAndScroll) {
    struct Step {
        LRESULT selected, top;
    };
    std::vector<Step> steps;
    auto note = [&] {
        steps.push_back({Selected(1001), SendMessageW(Item(1001), LB_GETTOPINDEX, 0, 0)});
    };
    Run(Lists, {[&] {
                    // Makes "Face A" to "Face T", already in sorted order, so a text's index is
                    // its letter's place in the alphabet.
                    for (int i = 0; i < 20; ++i) {
                        const std::u16string text = u"Face " + std::u16string(1, u'A' + i);
                        SendMessageW(Item(1001), LB_ADDSTRING, 0,
                                     reinterpret_cast<LPARAM>(text.c_str()));
                    }
                    RECT row{};
                    SendMessageW(Item(1001), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
                    POINT p{row.left + 5, row.top + 5};
                    // LB_GETITEMRECT answers in the list's client coordinates, while the tap needs
                    // a point on the screen.
                    ClientToScreen(Item(1001), &p);
                    platform::InputTap(p.x, p.y);
                },
                [&] {
                    note(); // 2, 0
                    Key(VK_DOWN);
                },
                [&] {
                    note(); // 3, 0
                    Key(VK_END);
                },
                [&] {
                    // Six rows are visible, so with the last of 20 selected the top one is 20 - 6
                    // = 14.
                    note(); // 19, 14
                    Key(VK_HOME);
                },
                [&] {
                    note(); // 0, 0
                    Key(VK_NEXT);
                },
                [&] {
                    // Page Down goes first to the last row in view, 5, and so has no need to
                    // scroll.
                    note(); // 5, 0
                    // Scrolling moves the view and leaves the selection alone. The message is
                    // sent, so its effect can be noted in the same step.
                    SendMessageW(Item(1001), WM_VSCROLL, SB_LINEDOWN, 0);
                    note(); // 5, 1
                    SendMessageW(Item(1001), LB_SETCURSEL, 12, 0);
                    // Rows 1 to 6 were in view, so the list scrolls until 12 is its bottom row: 12
                    // - 6 + 1 = 7.
                    note(); // 12, 7
                    Key(VK_ESCAPE);
                }});
    ASSERT_EQ(steps.size(), 7u);
    const LRESULT expected[7][2] = {{2, 0}, {3, 0}, {19, 14}, {0, 0}, {5, 0}, {5, 1}, {12, 7}};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(steps[i].selected, expected[i][0]) << "step " << i;
        EXPECT_EQ(steps[i].top, expected[i][1]) << "step " << i;
    }
    EXPECT_EQ(SelectionChanges(1001), 5) << "the tap and four keys, not the messages";
}

TEST_F(ListTest, AListNotMadeForIntegralHeightIsWholeRowsTallAndFocusIsNotified) {
    RECT unsorted{}, sorted{};
    bool notified = false;
    Run(Lists, {[&] {
            GetClientRect(Item(1006), &unsorted);
            GetClientRect(Item(1001), &sorted);
            SetFocus(Item(1001));
            for (const Logged& l : DialogMessages(WM_COMMAND))
                notified |= LOWORD(l.wParam) == 1001 && HIWORD(l.wParam) == LBN_SETFOCUS;
            Key(VK_ESCAPE);
        }});
    EXPECT_EQ(unsorted.bottom, 78) << "91 pixels less the border, down to 6 rows of 13";
    EXPECT_EQ(sorted.bottom, 79) << "81 less the border, as given";
    EXPECT_TRUE(notified);
}

// The pixels down the left edge of a list's row, from its top (the text
// margin keeps the letters' ink off that column).
std::vector<std::uint32_t> RowLeftEdge(HWND list, int row, int count) {
    // The row must be scrolled into view, and count must not exceed its height of 13 pixels, or
    // the pixels come from something else on the screen.
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    POINT p{r.left, r.top};
    ClientToScreen(list, &p);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < count; ++y)
        pixels.push_back(usertest::PixelAt(p.x, p.y + y));
    return pixels;
}

// The focused list marks its selected row (or, without one, its top row)
// with a dotted outline in the colour of the row's text; a list without
// the focus has none.
TEST_F(ListTest, TheFocusedListMarksItsRowWithADottedOutline) {
    constexpr std::uint32_t Navy = 0x000080, White = 0xFFFFFF;
    std::vector<std::uint32_t> focused, unfocused, noSelection;
    Run(Lists, {[&] {
                    Add(1001, {u"Arial", u"David", u"Frank"});
                    Add(1006, {u"10", u"11"});
                    SendMessageW(Item(1001), LB_SETCURSEL, 1, 0);
                    SetFocus(Item(1001));
                },
                [&] {
                    focused = RowLeftEdge(Item(1001), 1, 6);
                    SetFocus(Item(1006));
                },
                [&] {
                    unfocused = RowLeftEdge(Item(1001), 1, 6);
                    noSelection = RowLeftEdge(Item(1006), 0, 6);
                    Key(VK_ESCAPE);
                }});
    // The selected row is white text on navy, so the dots are white on a navy ground, starting
    // with a dot in the corner.
    EXPECT_EQ(focused, (std::vector<std::uint32_t>{White, Navy, White, Navy, White, Navy}));
    EXPECT_EQ(unfocused, std::vector<std::uint32_t>(6, Navy));
    // Nothing is selected in this list, so the outline is on row 0, black on the white ground.
    EXPECT_EQ(noSelection, (std::vector<std::uint32_t>{0, White, 0, White, 0, White}));
}

TEST_F(ListTest, TheSampleBoxWrapsRightAlignedAndRefusesTyping) {
    LRESULT lines = 0, firstLineEnd = 0;
    std::u16string text;
    RECT client{};
    Run(Lists, {[&] {
                    HWND sample = Item(1002);
                    // The box is read-only, but that refuses the user's typing and not a text set
                    // by the program.
                    SetWindowTextW(sample, u"abcdefghijklmnopqrstuvwxyz");
                    lines = SendMessageW(sample, EM_GETLINECOUNT, 0, 0);
                    const LRESULT second = SendMessageW(sample, EM_LINEINDEX, 1, 0);
                    // The character before the start of the second line is the last of the first.
                    // EM_POSFROMCHAR gives the left edge of its cell in the low word, so the check
                    // below adds one letter's width of 6 to get where the line ends.
                    firstLineEnd =
                        SendMessageW(sample, EM_POSFROMCHAR, static_cast<WPARAM>(second - 1), 0);
                    GetClientRect(sample, &client);
                    SetFocus(sample);
                    Type(u"x");
                },
                [&] {
                    WCHAR buffer[64] = {};
                    GetDlgItemTextW(FrontDialog(), 1002, buffer, 64);
                    text = buffer;
                    Key(VK_ESCAPE);
                }});
    EXPECT_GE(lines, 2) << "26 letters of 6 do not fit 135 - 13 - 4 pixels";
    // The last letter of the first line ends at the right edge of the text.
    EXPECT_EQ(static_cast<SHORT>(LOWORD(firstLineEnd)) + 6, client.right - 2);
    EXPECT_EQ(text, u"abcdefghijklmnopqrstuvwxyz");
}
} // namespace
