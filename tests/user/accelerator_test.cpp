// Accelerator tables from ACCELERATORS resources: key combinations become
// WM_COMMAND for the window, exact modifiers, and broken tables refused.
#include "tests/user/user_fixture.h"

#include "platform/kernel/kernel.h"

using namespace usertest;

namespace {

// 8-byte entries: flags, key, command, padding; 0x80 marks the last.
const BYTE Table3[] = {
    FVIRTKEY | FCONTROL,
    0,
    'D',
    0,
    119,
    0,
    0,
    0, // Ctrl+D
    FVIRTKEY | FALT,
    0,
    VK_F3,
    0,
    116,
    0,
    0,
    0, // Alt+F3
    0,
    0,
    '?',
    0,
    0xC8,
    0,
    0,
    0, // the character "?"
    FVIRTKEY | 0x80,
    0,
    VK_F3,
    0,
    117,
    0,
    0,
    0, // F3, the last
};
// A whole 8-byte entry whose flags lack 0x80, so the only thing wrong with this table is that no
// entry ends it.
const BYTE Unended[] = {FVIRTKEY, 0, VK_F3, 0, 117, 0, 0, 0};
// Carries the end mark but is 7 bytes long, one short of an entry, so only the size can give it
// away.
const BYTE Ragged[] = {FVIRTKEY | 0x80, 0, VK_F3, 0, 117, 0, 0};

// Type 9 is RT_ACCELERATOR and 1033 is US English; the ids 3, 4 and 5 are what the tests pass
// through MAKEINTRESOURCEW.
const platform::ResourceItem Items[] = {
    {9, 3, 1033, Table3, sizeof Table3},
    {9, 4, 1033, Unended, sizeof Unended},
    {9, 5, 1033, Ragged, sizeof Ragged},
};

class AcceleratorTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        static bool registered = false;
        // SetUp runs before each test, so the static flag keeps the same items from being
        // registered twice in one process.
        if (!registered)
            platform::RegisterResources(nullptr, Items, 3);
        registered = true;
    }
    // The reader's loop: translated keys are not dispatched.
    void Loop(HWND window, HACCEL table) {
        MSG m;
        // Returns as soon as the queue is empty, so the input has to be queued before Loop is
        // called.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (!TranslateAcceleratorW(window, table, &m)) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
        }
    }
};

struct Combination {
    UINT key;
    unsigned modifiers;
    int command; // 0: none
};

TEST_F(AcceleratorTest, KeyCombinationsBecomeCommandsForTheWindow) {
    HWND w = Create(WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0);
    HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(3));
    ASSERT_TRUE(table);
    // Modifiers must match exactly: Ctrl+D is 119, but plain D and Ctrl+Shift+D give nothing, and
    // F3 gives 117 alone, 116 with Alt and nothing with Ctrl.
    const Combination cases[] = {
        {'D', platform::KeyCtrl, 119},
        {'D', 0, 0},
        {'D', platform::KeyCtrl | platform::KeyShift, 0},
        {VK_F3, platform::KeyAlt, 116},
        {VK_F3, 0, 117},
        {VK_F3, platform::KeyCtrl, 0},
    };
    for (const Combination& c : cases) {
        // Without this the commands of the previous case would be counted again.
        Log().clear();
        platform::InputKey(c.key, true, c.modifiers);
        platform::InputKey(c.key, false, c.modifiers);
        Loop(w, table);
        const auto commands = Of(WM_COMMAND, w);
        if (c.command) {
            ASSERT_EQ(commands.size(), 1u) << "key " << c.key << " modifiers " << c.modifiers;
            // The 1 in the high word tells an accelerator from a menu choice, which has 0 there.
            EXPECT_EQ(commands[0].wParam, MAKEWPARAM(static_cast<WORD>(c.command), 1));
            EXPECT_EQ(commands[0].lParam, 0);
            // Alt+F3 arrives as WM_SYSKEYDOWN and the others as WM_KEYDOWN, so both are checked.
            EXPECT_TRUE(Of(WM_KEYDOWN, w).empty() && Of(WM_SYSKEYDOWN, w).empty())
                << "a translated key is not dispatched";
        } else {
            EXPECT_TRUE(commands.empty()) << "key " << c.key << " modifiers " << c.modifiers;
        }
    }
    // A character entry matches the character typed.
    Log().clear();
    platform::InputChar(u'?');
    Loop(w, table);
    const auto typed = Of(WM_COMMAND, w);
    ASSERT_EQ(typed.size(), 1u);
    // 200 is the 0xC8 of the "?" entry, which has no FVIRTKEY and so matches a character, not a
    // key.
    EXPECT_EQ(LOWORD(typed[0].wParam), 200);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    // Plain F3 gave command 117 while the table was alive, so a 0 here comes from the table being
    // gone.
    MSG m{w, WM_KEYDOWN, VK_F3, 0, 0, {0, 0}};
    EXPECT_EQ(TranslateAcceleratorW(w, table, &m), 0) << "a destroyed table";
}

TEST_F(AcceleratorTest, MissingAndBrokenTablesAreRefused) {
    EXPECT_EQ(LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(99)), nullptr);
    EXPECT_EQ(LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(4)), nullptr) << "no last entry";
    EXPECT_EQ(LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(5)), nullptr) << "not whole entries";
}

} // namespace
