// Menus: loading MENU resources, items by command in nested pop-ups, check
// marks, broken templates; strings and icons; the pop-up menu chosen from by
// taps and keys, dismissed by Escape or a tap outside, and how it draws.
#include "platform/kernel/kernel.h"
#include "tests/user/menu_fixture.h"
#include "tests/user/user_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

using menutest::ScriptInput;
using menutest::TextTrace;
using usertest::Of;

// What the tests expect of this menu: "&File" with Open 100, Reverse 101 (checked), a separator,
// the pop-up "&More" (200 and 300 beneath it), a grayed item 102 and Exit 103; then "&Go" with
// 110; then the plain command "&Top", 120.
constexpr UINT TestMenu = 10;

// Turns each outcome into a string, so that a test can compare a missing item or a separator the
// same way as a label.
std::u16string ItemText(HMENU menu, UINT item, BOOL byPosition) {
    WCHAR text[64] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_TYPE;
    info.dwTypeData = text;
    // Goes in as the size of the buffer and comes back as the length of the text, which is why the
    // string below is built from it.
    info.cch = 64;
    if (!GetMenuItemInfoW(menu, item, byPosition, &info))
        return u"(none)";
    return info.fType == MFT_SEPARATOR ? u"(separator)" : std::u16string(text, info.cch);
}

// Looks the item up by command. Failure gives 0xFFFFFFFF, the value CheckMenuItem also returns for
// an item it cannot find.
UINT ItemState(HMENU menu, UINT id) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    // An odd starting value, so that a call that reports success without filling in the state
    // shows up as a wrong result.
    info.fState = 0xDEAD;
    return GetMenuItemInfoW(menu, id, FALSE, &info) ? info.fState : 0xFFFFFFFFu;
}

// Loads a new copy of the menu for each test, so check marks and deletions in one do not show in
// the next. The owner window is there to receive the commands.
class Menus : public usertest::UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        menu = LoadMenuW(nullptr, MAKEINTRESOURCEW(TestMenu));
        // A failure here ends SetUp before the owner is made, and the test body is then not run.
        ASSERT_NE(menu, nullptr);
        owner = Create(WS_VISIBLE, 0, 26, 240, 294);
        Pump();
    }
    void TearDown() override {
        DestroyMenu(menu);
        UserTest::TearDown();
    }
    // Looked up from menu at each call and not kept, so it also gives the right pop-up after a
    // test has loaded the menu again.
    HMENU File() const { return GetSubMenu(menu, 0); }
    std::vector<UINT> Commands() const {
        std::vector<UINT> out;
        // The low word of wParam holds the command. The log has to be pumped full first, so tests
        // call Pump before this.
        for (const usertest::Logged& l : Of(WM_COMMAND, owner))
            out.push_back(LOWORD(l.wParam));
        return out;
    }
    HMENU menu = nullptr;
    HWND owner = nullptr;
};

TEST_F(Menus, TheTemplateGivesPopupsItemsSeparatorsAndShortcutTexts) {
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    ASSERT_NE(File(), nullptr);
    EXPECT_EQ(GetSubMenu(menu, 2), nullptr); // "&Top" is a plain command
    EXPECT_EQ(GetMenuItemID(menu, 2), 120u);
    EXPECT_EQ(GetMenuItemID(menu, 0), 0xFFFFFFFFu); // a pop-up has no command
    EXPECT_EQ(GetMenuItemCount(File()), 6);
    EXPECT_EQ(ItemText(menu, 0, TRUE), u"&File");
    // The text comes back as the template has it, with the ampersand and with a \b between label
    // and shortcut. Taking these apart is left to the drawing, tested further down.
    EXPECT_EQ(ItemText(File(), 0, TRUE), u"&Open\bF2");
    EXPECT_EQ(ItemText(File(), 2, TRUE), u"(separator)");
    EXPECT_EQ(ItemText(File(), 5, TRUE), u"E&xit\bAlt+F4");
    EXPECT_EQ(ItemText(menu, 300, FALSE), u"&Deepest"); // by command, three levels down
    EXPECT_EQ(ItemText(menu, 999, FALSE), u"(none)");
    EXPECT_EQ(GetMenuItemCount(nullptr), -1);
}

TEST_F(Menus, ItemsAreFoundByCommandInNestedPopups) {
    struct Case {
        HMENU in;
        UINT id;
    };
    HMENU more = GetSubMenu(File(), 3);
    // 200 and 300 are each reached twice, from the whole menu and from a pop-up inside it. The
    // loop therefore has to leave an item unchecked again, or the later case would start from the
    // wrong state.
    const Case cases[] = {{menu, 100}, {menu, 200},   {menu, 300}, {menu, 110},
                          {menu, 120}, {File(), 300}, {more, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ItemState(c.in, c.id), MFS_UNCHECKED);
        // CheckMenuItem returns the state from before the call: unchecked when setting the mark,
        // checked when taking it away.
        EXPECT_EQ(CheckMenuItem(c.in, c.id, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
        EXPECT_EQ(ItemState(c.in, c.id) & MFS_CHECKED, MFS_CHECKED);
        EXPECT_EQ(CheckMenuItem(c.in, c.id, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
        EXPECT_EQ(ItemState(c.in, c.id), MFS_UNCHECKED);
    }
    // A pop-up is not searched outward: 110 is in "&Go", not under "&More".
    EXPECT_EQ(CheckMenuItem(more, 110, MF_BYCOMMAND | MF_CHECKED), 0xFFFFFFFFu);
    // A command that is nowhere in the menu gives the error value and not a state.
    EXPECT_EQ(CheckMenuItem(menu, 999, MF_BYCOMMAND | MF_CHECKED), 0xFFFFFFFFu);
    EXPECT_EQ(ItemState(menu, 999), 0xFFFFFFFFu);
}

TEST_F(Menus, StatesFromTheTemplateAndByPosition) {
    EXPECT_EQ(ItemState(menu, 101), MFS_CHECKED);
    EXPECT_EQ(ItemState(menu, 102), MFS_GRAYED);
    // Position 1 of "&File" is "&Reverse" (101).
    EXPECT_EQ(CheckMenuItem(File(), 1, MF_BYPOSITION | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(ItemState(menu, 101), MFS_UNCHECKED);
    // The six items have positions 0 to 5, so 6 is the first one past the end.
    EXPECT_EQ(CheckMenuItem(File(), 6, MF_BYPOSITION | MF_CHECKED), 0xFFFFFFFFu);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    // Two fields are asked for in one call; the pop-up's handle must be the one GetSubMenu gives.
    info.fMask = MIIM_ID | MIIM_SUBMENU;
    ASSERT_TRUE(GetMenuItemInfoW(File(), 3, TRUE, &info));
    EXPECT_EQ(info.hSubMenu, GetSubMenu(File(), 3));
    info.cbSize = 4; // too small a record is refused
    EXPECT_FALSE(GetMenuItemInfoW(File(), 3, TRUE, &info));
}

TEST_F(Menus, AMenuGoesWithItsPopupsAndHandlesAreNotReused) {
    // Kept from before the menu is destroyed, to be tried as a stale handle afterwards.
    HMENU file = File();
    EXPECT_FALSE(DestroyMenu(file)); // it belongs to its menu
    // Takes the pop-ups along, so the old handle of "&File" counts as no menu and gives -1.
    // Destroying the menu a second time is refused.
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_EQ(GetMenuItemCount(file), -1);
    EXPECT_EQ(CheckMenuItem(menu, 100, MF_CHECKED), 0xFFFFFFFFu);
    EXPECT_FALSE(DestroyMenu(menu));
    // Loading again gives the stale handle a chance to come back: if the new pop-up had the old
    // number, file would silently name another menu. It also leaves TearDown a live menu to
    // destroy.
    menu = LoadMenuW(nullptr, MAKEINTRESOURCEW(TestMenu));
    EXPECT_NE(File(), file);
}

// Items go by position or by command (in a pop-up too), a pop-up with its
// item; what is left keeps its order, and an item can be appended again.
TEST_F(Menus, ItemsAreDeletedByPositionAndByCommand) {
    // Taken while the pop-up exists, so that its end can be seen once its item has been deleted.
    HMENU more = GetSubMenu(File(), 3);
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(DeleteMenu(menu, 300, MF_BYCOMMAND)); // three levels down
    EXPECT_EQ(ItemText(menu, 300, FALSE), u"(none)");
    EXPECT_TRUE(DeleteMenu(File(), 3, MF_BYPOSITION)); // "&More" and its items
    EXPECT_EQ(GetMenuItemCount(more), -1);
    // Six items less one. Those behind the gap move up, so Exit goes from position 5 to 4.
    EXPECT_EQ(GetMenuItemCount(File()), 5);
    EXPECT_EQ(ItemText(File(), 0, TRUE), u"&Open\bF2");
    EXPECT_EQ(ItemText(File(), 4, TRUE), u"E&xit\bAlt+F4");
    // After the deletion position 5 is past the end. The append below fills it again, and the new
    // item is then found there.
    EXPECT_FALSE(DeleteMenu(File(), 5, MF_BYPOSITION));
    EXPECT_FALSE(DeleteMenu(menu, 999, MF_BYCOMMAND));
    EXPECT_FALSE(DeleteMenu(nullptr, 0, MF_BYPOSITION));
    EXPECT_TRUE(AppendMenuW(File(), MF_ENABLED, 133, u"Again"));
    EXPECT_EQ(GetMenuItemID(File(), 5), 133u);
}

// LoadMenuW must give null for a damaged table and not a menu with part of its items. No window is
// needed, so this is a plain TEST.
TEST(MenuTemplates, BrokenTemplatesAreRefused) {
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"header only", {0, 0, 0, 0}},
        {"version 1", {1, 0, 0, 0, 0x80, 0, 1, 0, 'a', 0, 0, 0}},
        {"text without its end", {0, 0, 0, 0, 0x80, 0, 1, 0, 'a', 0}},
        {"no last item", {0, 0, 0, 0, 0, 0, 1, 0, 'a', 0, 0, 0}},
        {"pop-up without items", {0, 0, 0, 0, 0x90, 0, 'a', 0, 0, 0}},
        {"offset past the end", {0, 0, 40, 0, 0x80, 0, 1, 0, 'a', 0, 0, 0}},
    };
    // A deque does not move its elements when it grows at the end, so the data pointers registered
    // earlier stay valid.
    static std::deque<std::vector<BYTE>> kept; // the tables must outlive the test
    // Each table gets its own number, 500 to 506, so that a table registered earlier cannot answer
    // for a later one.
    WORD id = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kept.push_back(c.bytes);
        // Static, so it is built once and grows over the rounds. The address of its last element
        // is registered, which again needs elements that stay in place.
        static std::deque<platform::ResourceItem> items;
        items.push_back({4, id, 1033, kept.back().data(), static_cast<DWORD>(kept.back().size())});
        platform::RegisterResources(nullptr, &items.back(), 1);
        EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(id)), nullptr);
        ++id;
    }
    // A number under which nothing is registered gives null as well.
    EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(9999)), nullptr);
}

// String tables come in blocks of 16: string n is entry n % 16 of block n / 16 + 1. So 15 is the
// last entry of block 1, 16 the first of block 2, and 4000 would be in block 251.
TEST(Strings, StringTableBlocks) {
    WCHAR buffer[16];
    struct Case {
        UINT id;
        int capacity;
        std::u16string want;
    };
    const Case cases[] = {
        {15, 16, u"Fifteen"},                                    // the last of block 1
        {16, 16, u"Sixteen"},                                    // the first of block 2
        {302, 16, u"Go"},     {303, 16, u"File"}, {17, 16, u""}, // absent in a block that exists
        {4000, 16, u""},                                         // a block that does not exist
        {16, 4, u"Six"}, // cut to the buffer, terminator included
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Set to something else first, so that an absent string passes only if the call wrote a
        // terminator.
        buffer[0] = u'?';
        EXPECT_EQ(LoadStringW(nullptr, c.id, buffer, c.capacity), static_cast<int>(c.want.size()));
        EXPECT_EQ(std::u16string(buffer), c.want);
    }
    // With no room at all the result is 0 even though the string exists.
    EXPECT_EQ(LoadStringW(nullptr, 15, buffer, 0), 0);
}

TEST_F(Menus, IconGroupsGiveTheirImages) {
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(101));
    ASSERT_NE(icon, nullptr);
    // Loading the same icon twice gives the same handle, not a second copy.
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(101)), icon);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(102)), nullptr);
    int w = 0, h = 0;
    // The flag chooses the image: true gives the large one, false further down the one of the
    // system's icon size. The sizes come back through w and h, which the second call overwrites.
    const std::uint32_t* large = platform::IconPixels(icon, true, &w, &h);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 48);
    // The program's icon is a book on a transparent ground: its corner is
    // see-through, its middle drawn, and not in one colour.
    bool allSame = true;
    for (int i = 0; i < w * h; ++i) {
        allSame = allSame && large[i] == large[0];
    }
    EXPECT_EQ(large[0] >> 24, 0u);
    // The middle pixel is 24 * 48 + 24 = 1176. The top byte of a pixel is its opacity, 0 for
    // see-through and 0xFF for solid.
    EXPECT_EQ(large[(h / 2) * w + w / 2] >> 24, 0xFFu);
    EXPECT_FALSE(allSame);
    const std::uint32_t* device = platform::IconPixels(icon, false, &w, &h);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(w, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(platform::IconPixels(nullptr, true, &w, &h), nullptr);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_NE(platform::IconPixels(icon, true, &w, &h), nullptr); // a loaded icon lasts
}

// A 2 x 2 one-bit icon: colour rows and mask rows bottom up, padded to
// four bytes; the mask makes the bottom right pixel transparent.
TEST(Icons, ImagesDecodeWithTheirMask) {
    static const BYTE image[] = {
        40,   0, 0, 0, 2,    0,   0,   0,
        4,    0, 0, 0, 1,    0,   1,   0, // size, width, doubled height, planes, bits
        0,    0, 0, 0, 0,    0,   0,   0,
        0,    0, 0, 0, 0,    0,   0,   0, // compression, image size, resolution
        2,    0, 0, 0, 0,    0,   0,   0, // colours used, important
        0,    0, 0, 0, 255,  255, 255, 0, // black, white
        0x80, 0, 0, 0, 0x40, 0,   0,   0, // colour: bottom row, top row
        0x40, 0, 0, 0, 0x00, 0,   0,   0, // mask: bottom row, top row
    };
    static const BYTE group[] = {0, 0, 1, 0, 1, 0, 2, 2, 2, 0, 1, 0, 1, 0, sizeof image,
                                 0, 0, 0, 7, 0};
    static const BYTE broken[] = {0, 0, 1, 0, 1, 0, 2, 2, 2, 0, 1, 0, 1, 0, 20, 0, 0, 0, 8, 0};
    static const BYTE cut[] = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0};
    static const platform::ResourceItem items[] = {
        {3, 7, 1033, image, sizeof image},
        {14, 77, 1033, group, sizeof group},
        {3, 8, 1033, cut, sizeof cut},
        {14, 78, 1033, broken, sizeof broken},
    };
    // The tables above are static because registered resources have to outlive the test.
    platform::RegisterResources(nullptr, items, 4);
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(77));
    ASSERT_NE(icon, nullptr);
    int w = 0, h = 0;
    const std::uint32_t* pixels = platform::IconPixels(icon, true, &w, &h);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 2);
    // Decoded pixels run from the top row down, although the image stores its rows bottom up.
    // Index 3 is thus the bottom right pixel, which the mask makes wholly zero.
    EXPECT_EQ(pixels[0], 0xFF000000u);
    EXPECT_EQ(pixels[1], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[2], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[3], 0u);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(78)), nullptr); // its only image is cut short

    // Drawn, the transparent pixel leaves what was there.
    platform::ResetWindowSystem();
    // There is no fixture here, so the test registers a window class and makes a window of its own
    // between two resets.
    WNDCLASSW c{};
    c.lpfnWndProc = DefWindowProcW;
    c.lpszClassName = u"IconTest";
    RegisterClassW(&c);
    HWND window = CreateWindowExW(0, u"IconTest", u"", WS_VISIBLE, 0, 26, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    HDC dc = GetDC(window);
    RECT all{0, 0, 100, 100};
    // A ground that is neither black nor white, so that the see-through pixel can be told from the
    // drawn ones.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    EXPECT_TRUE(DrawIcon(dc, 10, 10, icon));
    EXPECT_FALSE(DrawIcon(dc, 10, 10, nullptr));
    ReleaseDC(window, dc);
    // Sampled outside the icon. The window starts at y 26, so the icon drawn at 10, 10 covers the
    // screen pixels from 10, 36 to 11, 37.
    const std::uint32_t grey = menutest::ScreenPixel(5, 31);
    EXPECT_EQ(menutest::ScreenPixel(10, 36), 0x000000u);
    EXPECT_EQ(menutest::ScreenPixel(11, 36), 0xFFFFFFu);
    EXPECT_EQ(menutest::ScreenPixel(10, 37), 0xFFFFFFu);
    EXPECT_EQ(menutest::ScreenPixel(11, 37), grey);
    EXPECT_NE(grey, 0xFFFFFFu);
    platform::ResetWindowSystem();
}

// --- The pop-up menu.

TEST_F(Menus, ATapOnAnItemSendsItsCommandToTheOwner) {
    TextTrace trace;
    // The step runs inside the menu's loop, once that has no more messages. By then the menu has
    // been drawn, so the trace can tell where "Exit" is.
    ScriptInput({[&] { menutest::TapOn(trace.Last("Exit")); }});
    // Returns when the menu is closed, so the steps must contain something that closes it.
    EXPECT_TRUE(TrackPopupMenuEx(File(), TPM_LEFTALIGN, 10, 60, owner, nullptr));
    EXPECT_EQ(menutest::StepsRun(), 1u);
    EXPECT_EQ(FindWindowW(u"LumavelMenuPopup", nullptr), nullptr); // closed
    Pump();
    EXPECT_EQ(Commands(), std::vector<UINT>{103});
    // The press went to the menu, not to the owner beneath it.
    EXPECT_TRUE(Of(WM_LBUTTONDOWN, owner).empty());
}

TEST_F(Menus, TapsOnSeparatorsAndGrayedItemsChooseNothing) {
    TextTrace trace;
    RECT r{};
    // Each step waits until the menu has dealt with the one before. The last must be Escape, as
    // the two taps are meant to leave the menu open.
    ScriptInput({
        [&] {
            HWND popup = FindWindowW(u"LumavelMenuPopup", nullptr);
            GetWindowRect(popup, &r);
            const menutest::TracedText reverse = trace.Last("Reverse");
            const menutest::TracedText more = trace.Last("More");
            // The separator lies between the two.
            platform::InputTap(reverse.x + 5, (reverse.y + reverse.h + more.y) / 2);
        },
        [&] { menutest::TapOn(trace.Last("Gray")); },
        [&] { platform::InputKey(VK_ESCAPE, true, 0); },
    });
    EXPECT_TRUE(TrackPopupMenuEx(File(), TPM_LEFTALIGN, 10, 60, owner, nullptr));
    // Had one of the taps closed the menu, the steps after it would not have run and the count
    // would be lower.
    EXPECT_EQ(menutest::StepsRun(), 3u); // still open after the first two taps
    Pump();
    EXPECT_TRUE(Commands().empty());
}

TEST_F(Menus, EscapeAndATapOutsideCloseWithoutACommand) {
    struct Case {
        const char* what;
        std::function<void()> input;
    };
    // The tap at 200, 300 is outside the menu but inside the owner, which covers 0, 26 to 240,
    // 320. That it gets no button message shows that the menu keeps the tap to itself.
    const Case cases[] = {
        {"escape", [] { platform::InputKey(VK_ESCAPE, true, 0); }},
        {"tap outside", [] { platform::InputTap(200, 300); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that the checks below see the messages of this round alone.
        usertest::Log().clear();
        ScriptInput({c.input});
        // With TPM_RETURNCMD the result is the chosen command, and 0 means that none was chosen.
        EXPECT_EQ(TrackPopupMenuEx(File(), TPM_LEFTALIGN | TPM_RETURNCMD, 10, 60, owner, nullptr),
                  0);
        EXPECT_EQ(menutest::StepsRun(), 1u);
        Pump();
        EXPECT_TRUE(Commands().empty());
        EXPECT_TRUE(Of(WM_LBUTTONDOWN, owner).empty());
        EXPECT_TRUE(Of(WM_KEYDOWN, owner).empty());
        EXPECT_EQ(FindWindowW(u"LumavelMenuPopup", nullptr), nullptr);
    }
}

TEST_F(Menus, KeysMoveOverSelectableItemsAndChoose) {
    struct Case {
        std::vector<UINT> keys;
        UINT chosen;
    };
    // Nothing is highlighted at first, so the first Down reaches Open and the first Up goes to
    // Exit. In the last case Return therefore leaves the menu open, and the Escape is needed to
    // end the loop.
    const Case cases[] = {
        {{VK_DOWN, VK_RETURN}, 100},
        {{VK_DOWN, VK_DOWN, VK_RETURN}, 101},
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN},
         103},                       // over the separator, the pop-up, the grayed item
        {{VK_UP, VK_RETURN}, 103},   // from the top, wrapping to the last
        {{'X'}, 103},                // the mnemonic of "E&xit"
        {{VK_RETURN, VK_ESCAPE}, 0}, // nothing highlighted yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        std::vector<std::function<void()>> steps;
        // One step per key, press and release together, so that the menu has handled one key
        // before the next arrives.
        for (UINT key : c.keys)
            steps.push_back([key] {
                platform::InputKey(key, true, 0);
                platform::InputKey(key, false, 0);
            });
        ScriptInput(steps);
        // The keys reach the menu, not the window with the focus.
        SetFocus(owner);
        // After SetFocus, so that the log holds what arrives while the menu is open.
        usertest::Log().clear();
        EXPECT_EQ(
            static_cast<UINT>(TrackPopupMenuEx(File(), TPM_RETURNCMD, 10, 60, owner, nullptr)),
            c.chosen);
        EXPECT_TRUE(Of(WM_KEYDOWN, owner).empty());
        Pump();
        EXPECT_TRUE(Commands().empty()); // TPM_RETURNCMD: returned, not sent
    }
}

TEST_F(Menus, TheMenuDrawsLabelsWithoutAmpersandsAndShortcutsRightAligned) {
    TextTrace trace;
    HWND popup = nullptr;
    RECT r{};
    std::uint32_t checkedInk = 0, uncheckedInk = 0;
    // The window's place and the pixels must be read in the step, while the menu is open; when the
    // call returns it is gone from the screen.
    ScriptInput({[&] {
        popup = FindWindowW(u"LumavelMenuPopup", nullptr);
        GetWindowRect(popup, &r);
        // The check mark column of "Reverse" (checked) and "Open" (not).
        for (const char* label : {"Reverse", "Open"}) {
            const menutest::TracedText t = trace.Last(label);
            std::uint32_t dark = 0;
            // Counts the black pixels from just inside the left border up to where the label
            // starts, over the height of the label.
            for (int x = r.left + 1; x < t.x; ++x) {
                for (int y = t.y; y < t.y + t.h; ++y)
                    dark += menutest::ScreenPixel(x, y) == 0x000000;
            }
            (std::string(label) == "Reverse" ? checkedInk : uncheckedInk) = dark;
        }
        platform::InputKey(VK_ESCAPE, true, 0);
    }});
    TrackPopupMenuEx(File(), TPM_LEFTALIGN, 10, 60, owner, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 60);
    const menutest::TracedText exit = trace.Last("Exit");
    const menutest::TracedText open = trace.Last("Open");
    const menutest::TracedText altF4 = trace.Last("Alt+F4");
    const menutest::TracedText ctrlO = trace.Last("F2");
    ASSERT_GT(exit.w, 0);
    ASSERT_GT(altF4.w, 0);
    ASSERT_GT(ctrlO.w, 0);
    // Last gives a width of 0 for a text that was never drawn. Neither the label with its
    // ampersand nor the whole item text may appear in the trace.
    EXPECT_EQ(trace.Last("E&xit").w, 0);
    EXPECT_EQ(trace.Last("E&xit\bAlt+F4").w, 0);
    // Labels start in one column, shortcuts end in one column near the right edge.
    EXPECT_EQ(exit.x, open.x);
    // The right ends agree while the left ones differ, which a shared starting column could not
    // give.
    EXPECT_EQ(altF4.x + altF4.w, ctrlO.x + ctrlO.w);
    EXPECT_NE(altF4.x, ctrlO.x); // different widths, so truly right-aligned
    // The shared end lies between 1 and 11 pixels inside the menu's right edge.
    EXPECT_GT(altF4.x + altF4.w, r.right - 12);
    EXPECT_LE(altF4.x + altF4.w, r.right - 1);
    EXPECT_GT(altF4.x, exit.x + exit.w);
    EXPECT_EQ(altF4.y, exit.y); // on the row of its label
    EXPECT_GT(checkedInk, 5u);
    EXPECT_EQ(uncheckedInk, 0u);
}

// Compares the ink itself, where the test before compares the text cells: cells can end together
// while the letters in them do not.
TEST_F(Menus, ShortcutInkEndsInOneColumn) {
    TextTrace trace;
    int rightmost[2] = {0, 0};
    ScriptInput({[&] {
        const char* shortcuts[2] = {"F2", "Alt+F4"};
        for (int i = 0; i < 2; ++i) {
            const menutest::TracedText t = trace.Last(shortcuts[i]);
            // Goes from left to right, so the last non-white column found is the rightmost. Four
            // pixels past the cell are included, to catch ink that reaches beyond it.
            for (int x = t.x; x < t.x + t.w + 4; ++x) {
                for (int y = t.y; y < t.y + t.h; ++y) {
                    if (menutest::ScreenPixel(x, y) != 0xFFFFFF)
                        rightmost[i] = x;
                }
            }
        }
        platform::InputKey(VK_ESCAPE, true, 0);
    }});
    TrackPopupMenuEx(File(), 0, 10, 60, owner, nullptr);
    // Without this, two texts that were not found would both leave 0 and pass as equal.
    EXPECT_GT(rightmost[0], 0);
    EXPECT_EQ(rightmost[0], rightmost[1]);
}

TEST_F(Menus, BottomAlignedMenusOpenUpwardAndStayOnTheScreen) {
    struct Case {
        int x, y;
        UINT flags;
        bool bottomAtY;
    };
    // The screen is 240 by 320. The first case opens upward and ends exactly at y 294; the other
    // two start too near an edge and have to be moved.
    const Case cases[] = {
        {20, 294, TPM_LEFTALIGN | TPM_BOTTOMALIGN, true},
        {230, 100, TPM_LEFTALIGN, false}, // pushed left to stay on the screen
        {20, 310, TPM_LEFTALIGN, false},  // pushed up
    };
    for (const Case& c : cases) {
        RECT r{};
        ScriptInput({[&] {
            GetWindowRect(FindWindowW(u"LumavelMenuPopup", nullptr), &r);
            platform::InputKey(VK_ESCAPE, true, 0);
        }});
        TrackPopupMenuEx(File(), c.flags, c.x, c.y, owner, nullptr);
        SCOPED_TRACE(c.y);
        if (c.bottomAtY) {
            EXPECT_EQ(r.bottom, c.y);
        }
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, 240);
        EXPECT_LE(r.bottom, 320);
        // A menu squeezed into the space left would pass the edge checks. From y 310 just 10 rows
        // remain, so a height over 50 shows that it was moved and not cut.
        EXPECT_GT(r.bottom - r.top, 50);
    }
}

TEST_F(Menus, TheLoopEndsWhenTheOwnerGoesOrTheProgramQuits) {
    // The menu cannot go on without its owner: its loop must end by itself, with no key or tap,
    // and its window must go too.
    ScriptInput({[&] { DestroyWindow(owner); }});
    EXPECT_TRUE(TrackPopupMenuEx(File(), 0, 10, 60, owner, nullptr));
    EXPECT_EQ(FindWindowW(u"LumavelMenuPopup", nullptr), nullptr);

    // The first owner is gone, so the second half needs a new one.
    owner = Create(WS_VISIBLE, 0, 26, 240, 294);
    // The menu's loop meets the quit message first. It has to end and pass the message on, or the
    // program's own loop would never learn of it; the exit code 3 must survive as well.
    ScriptInput({[] { PostQuitMessage(3); }});
    EXPECT_TRUE(TrackPopupMenuEx(File(), 0, 10, 60, owner, nullptr));
    MSG m{};
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)); // the quit message, again
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(Menus, OnlyOneMenuAtATimeAndNoneWithoutAnOwner) {
    // Starts as TRUE, so that FALSE can only have come from the call inside the step.
    BOOL nested = TRUE;
    ScriptInput({[&] {
        // Tried while the first menu is open: it must fail at once and not start a second loop.
        // EndMenu then closes the first, which still reports success.
        nested = TrackPopupMenuEx(File(), 0, 0, 0, owner, nullptr);
        EndMenu();
    }});
    EXPECT_TRUE(TrackPopupMenuEx(File(), 0, 10, 60, owner, nullptr));
    EXPECT_FALSE(nested);
    EXPECT_FALSE(TrackPopupMenuEx(File(), 0, 10, 60, nullptr, nullptr));
    EXPECT_FALSE(TrackPopupMenuEx(nullptr, 0, 10, 60, owner, nullptr));
    // With no menu open there is nothing to end, and the call says so.
    EXPECT_FALSE(EndMenu());
}

} // namespace
