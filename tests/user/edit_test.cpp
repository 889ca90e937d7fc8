// Edit boxes on the test face (the system font: a 12-pixel cell, letters
// 6 wide, a space 4): typing, the right-to-left typing rule against the
// on-screen keys' way, Backspace, Delete, the caret keys, undo, the limit,
// the selection messages, texts, read-only boxes, alignment, horizontal
// scroll, lines, taps, the blinking caret and the trace.
#include "tests/user/dialog_fixture.h"

#include <algorithm>
#include <string>

using namespace dialogtest;
using usertest::Logged;

namespace {

// Passed as the child's control id. EachChangeGoesToTheTrace spells the same number out in its
// expected trace lines, so the two must change together.
constexpr int EditId = 7;
constexpr int Letter = 6; // the test face's advance for letters at 12 pixels
// MultiLineBoxesWrapAtSpacesAndBreakAtCrLf uses it to find the top of a second line: 1 + 12 = 13.
constexpr int LineHeight = 12;
// A box 100 wide with a border: client 98, text from x 2 to 96.
constexpr int BoxWidth = 100;
// The span from 2 to 96 is 94 pixels: 15 letters of 6 take 90 and fit, a 16th would need 96. The
// width and wrapping tests rest on these numbers.
constexpr int TextLeft = 2;
constexpr int TextRight = 96;

// Hebrew letters by name, for tables that read.
constexpr char16_t Alef = 0x05D0, Bet = 0x05D1, Gimel = 0x05D2, Dalet = 0x05D3, Vav = 0x05D5,
                   Lamed = 0x05DC, FinalMem = 0x05DD, Shin = 0x05E9, Qamats = 0x05B8,
                   Patah = 0x05B7;

// Gives the pair the same type that Selection returns, so one EXPECT_EQ compares both ends. Equal
// ends stand for a bare caret.
std::pair<DWORD, DWORD> Sel(DWORD start, DWORD end) {
    return {start, end};
}

// Sets up a parent window before a test and leaves the box to the test, since the style differs
// from test to test. The helpers read a box back through window messages and the parent's message
// log.
class EditTest : public usertest::UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        parent = Create(WS_VISIBLE, 0, 26, 240, 294);
        Pump();
    }
    // Makes a focused box and returns with an empty log. A test that makes several destroys them
    // itself, as they all get the same place and id.
    HWND Make(DWORD style, int width = BoxWidth, int height = 20) {
        // For a child window the menu parameter carries the control id. Going through intptr_t
        // widens the int to pointer size before the cast.
        HWND edit = CreateWindowExW(
            0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, width, height,
            parent, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(EditId)), nullptr, nullptr);
        // EXPECT rather than ASSERT, because ASSERT leaves the function with a plain return, which
        // does not compile in a function that returns a value.
        EXPECT_NE(edit, nullptr);
        SetFocus(edit);
        Pump();
        // Comes after the focus change and Pump, so that messages from making the box do not count
        // in Notifications. TextMessages compares the whole list and would fail on an extra entry.
        usertest::Log().clear();
        return edit;
    }
    // Holds 255 units and the terminator, so a longer text would come back cut. The buffer starts
    // zeroed, which makes the result empty if nothing is written.
    static std::u16string Text(HWND edit) {
        WCHAR buffer[256] = {};
        GetWindowTextW(edit, buffer, 256);
        return buffer;
    }
    // Reads the ends through pointers, which carry full DWORDs, where the message's packed result
    // has 16 bits for each. The smaller position comes first even when the selection was set
    // backwards.
    static std::pair<DWORD, DWORD> Selection(HWND edit) {
        DWORD start = 0, end = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    // The edit box's notifications to its parent, in order.
    std::vector<int> Notifications() const {
        std::vector<int> out;
        // The high word of a WM_COMMAND's wParam is the notification code, the low word the
        // control id. The id is not checked, so with two boxes alive the codes of both would be
        // mixed.
        for (const Logged& l : usertest::Of(WM_COMMAND, parent))
            out.push_back(HIWORD(l.wParam));
        return out;
    }
    HWND parent = nullptr;
};

// Letters, a point, a space, and Backspace (u'\b') as a person types them.
void TypeKeys(const std::u16string& keys) {
    // Backspace has to go in as a key press, the rest as characters. Nothing is pumped here: the
    // caller does that before it reads the text.
    for (char16_t k : keys) {
        if (k == u'\b')
            Key(VK_BACK);
        else
            platform::InputChar(k);
    }
}

TEST_F(EditTest, TypingInsertsAtTheCaretAndReplacesTheSelection) {
    HWND edit = Make(ES_AUTOHSCROLL);
    Type(u"abc");
    Pump();
    EXPECT_EQ(Text(edit), u"abc");
    EXPECT_EQ(Selection(edit), Sel(3, 3));
    // Two steps take the caret from 3 to 1, so the X lands between a and b.
    Key(VK_LEFT);
    Key(VK_LEFT);
    Type(u"X");
    Pump();
    EXPECT_EQ(Text(edit), u"aXbc");
    // From position 0, two steps with Shift select "aX", which the Y then replaces: "aXbc" becomes
    // "Ybc".
    Key(VK_HOME);
    Key(VK_RIGHT, platform::KeyShift);
    Key(VK_RIGHT, platform::KeyShift);
    Pump();
    EXPECT_EQ(Selection(edit), Sel(0, 2));
    Type(u"Y");
    Key(VK_END);
    Type(u"!");
    Pump();
    EXPECT_EQ(Text(edit), u"Ybc!");
    EXPECT_EQ(Selection(edit), Sel(4, 4));
    // Left without Shift drops a selection at its left end.
    SendMessageW(edit, EM_SETSEL, 1, 3);
    Key(VK_LEFT);
    Pump();
    EXPECT_EQ(Selection(edit), Sel(1, 1));
    // The last entry is still EN_CHANGE although a selection and a caret move followed the typing,
    // so those two notify the parent of nothing.
    const std::vector<int> changes = Notifications();
    EXPECT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), EN_CHANGE);
}

// What the handheld's keys do for a key's letter: replace the selection,
// then put the caret in front of what went in.
void TapKey(HWND edit, char16_t letter) {
    // EM_REPLACESEL takes a null-terminated string, so the letter needs a zero after it.
    const char16_t text[2] = {letter, 0};
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
    // After the replace the caret stands behind the letter, so start - 1 is the place in front of
    // it. The letter must have gone in: DWORD is unsigned, and 0 - 1 would wrap. Alef gives start
    // 1 and caret 0; bet then goes in at 0, ahead of the alef.
    DWORD start = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    SendMessageW(edit, EM_SETSEL, start - 1, start - 1);
}

// The text is stored as it looks, index 0 leftmost. Hebrew typed in reading order is therefore
// stored reversed, with the caret staying at 0 in front of the letter typed last.
TEST_F(EditTest, HebrewTypedAtTheKeyboardLandsWhereTheOnScreenKeysPutIt) {
    struct Case {
        const char* what;
        std::u16string keys;
        std::u16string text;
        DWORD caret;
    };
    // The case with points, step by step: alef goes in at 0, qamats behind it at 1, bet at 0 in
    // front of both, patah behind the bet at 1. The caret is back at 0 after a point, ready for
    // the next letter.
    const Case cases[] = {
        {"letters go to the left", {Alef, Bet, Gimel}, {Gimel, Bet, Alef}, 0},
        {"a space between words",
         {Alef, Bet, u' ', Gimel, Dalet},
         {Dalet, Gimel, u' ', Bet, Alef},
         0},
        {"a wildcard inside a word", {Alef, u'?', Bet}, {Bet, u'?', Alef}, 0},
        {"a point joins its letter", {Alef, Qamats, Bet, Patah}, {Bet, Patah, Alef, Qamats}, 0},
        {"Backspace takes the letter typed last", {Alef, Bet, Gimel, u'\b'}, {Bet, Alef}, 0},
        {"Backspace takes a space too", {Alef, u' ', u'\b', Bet}, {Bet, Alef}, 0},
        {"Latin text is typed as ever", u"ab c", u"ab c", 4},
        {"a space after Latin stays after it", u"ab ", u"ab ", 3},
        {"Backspace in Latin takes the letter before", u"abc\b", u"ab", 2},
    };
    // A new box for each case keeps the caret and text of one from reaching the next.
    for (const Case& c : cases) {
        HWND edit = Make(ES_RIGHT | ES_AUTOHSCROLL);
        TypeKeys(c.keys);
        Pump();
        EXPECT_EQ(Text(edit), c.text) << c.what;
        EXPECT_EQ(Selection(edit).first, c.caret) << c.what;
        DestroyWindow(edit);
    }
}

// A right-to-left field (WS_EX_RTLREADING) runs right to left from its
// first character, whatever it is: the first character typed stays
// rightmost, the last of the text. Letters and digits of left-to-right
// scripts keep their own order in runs; Backspace takes what was typed
// last, Delete what follows in reading order.
TEST_F(EditTest, ARightToLeftFieldRunsRightToLeftFromItsFirstCharacter) {
    struct Case {
        const char* what;
        std::u16string keys;
        std::u16string text;
        DWORD caret;
    };
    // Digits move the caret, letters do not. After alef, the 1 goes in at 0 and the caret steps
    // behind it, so the 2 lands at 1; bet then starts at the far left, giving bet, 1, 2, alef with
    // the caret at 0. With Backspace in place of bet, the 2 goes and the caret is left at 1,
    // behind the 1.
    const Case cases[] = {
        {"a wildcard first stays rightmost", {u'?', Alef, Bet, Gimel}, {Gimel, Bet, Alef, u'?'}, 0},
        {"a star first, then letters", {u'*', Alef}, {Alef, u'*'}, 0},
        {"a space first", {u' ', Alef}, {Alef, u' '}, 0},
        {"letters as ever", {Alef, Bet, u'?'}, {u'?', Bet, Alef}, 0},
        {"digits keep their order", {Alef, u'1', u'2', Bet}, {Bet, u'1', u'2', Alef}, 0},
        {"digits first", u"12", u"12", 2},
        {"a Latin word, then a letter", {u'a', u'b', Alef}, {Alef, u'a', u'b'}, 0},
        {"a wildcard after digits goes left of them", {u'1', u'2', u'?'}, {u'?', u'1', u'2'}, 0},
        {"Backspace takes the wildcard typed first", {u'?', u'\b', Alef}, {Alef}, 0},
        {"Backspace takes the letter typed last", {u'?', Alef, u'\b'}, {u'?'}, 0},
        {"Backspace in digits takes the digit before", {Alef, u'1', u'2', u'\b'}, {u'1', Alef}, 1},
        {"a point joins its letter", {Alef, Qamats, u'?'}, {u'?', Alef, Qamats}, 0},
    };
    for (const Case& c : cases) {
        // Made directly because Make passes no extended style. The log is not cleared here, which
        // does no harm as this test reads no notifications.
        HWND edit = CreateWindowExW(
            WS_EX_RTLREADING, u"EDIT", u"",
            WS_CHILD | WS_VISIBLE | WS_BORDER | ES_RIGHT | ES_AUTOHSCROLL, 10, 10, BoxWidth, 20,
            parent, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(EditId)), nullptr, nullptr);
        SetFocus(edit);
        Pump();
        TypeKeys(c.keys);
        Pump();
        EXPECT_EQ(Text(edit), c.text) << c.what;
        EXPECT_EQ(Selection(edit).first, c.caret) << c.what;
        DestroyWindow(edit);
    }
    // Without it, a wildcard typed first is where it would be in Latin.
    HWND plain = Make(ES_RIGHT | ES_AUTOHSCROLL);
    // The wildcard keeps index 0 and the alef follows it, the reverse of the first cases in the
    // table above.
    TypeKeys({u'?', Alef});
    Pump();
    EXPECT_EQ(Text(plain), (std::u16string{u'?', Alef}));
}

// A character of two units (an emoji) is never split by the limit: taken
// whole or not at all, typed or replaced; a second unit alone is refused.
TEST_F(EditTest, TheLimitNeverSplitsASurrogatePair) {
    // One character outside the basic plane, stored as two char16_t units; smile[1] is its second
    // half.
    const std::u16string smile = u"\U0001F600";
    HWND edit = Make(ES_AUTOHSCROLL);
    // After "ab" there is room for one unit and the pair needs two, so both are refused.
    SendMessageW(edit, EM_LIMITTEXT, 3, 0);
    Type(u"ab" + smile);
    Pump();
    EXPECT_EQ(Text(edit), u"ab") << "no room for both units";
    // Now 2 + 2 fits exactly, which shows that the refusal above came from the limit and not from
    // the character.
    SendMessageW(edit, EM_LIMITTEXT, 4, 0);
    Type(smile);
    Pump();
    EXPECT_EQ(Text(edit), u"ab" + smile);
    SetWindowTextW(edit, u"");
    // The box is empty and the limit leaves room, so the refusal can only come from the missing
    // first half.
    platform::InputChar(smile[1]);
    Pump();
    EXPECT_EQ(Text(edit), u"") << "the second unit alone";
    SendMessageW(edit, EM_LIMITTEXT, 3, 0);
    // Three units would take in "xy" and half of the pair, so the cut falls one unit earlier. The
    // temporary string lives until the end of the whole expression, which is long enough for a
    // sent message.
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>((u"xy" + smile).c_str()));
    EXPECT_EQ(Text(edit), u"xy") << "cut before the pair";
}

TEST_F(EditTest, AWordTypedEqualsTheSameWordTappedOnTheKeys) {
    const std::u16string words[] = {
        {Shin, Lamed, Vav, FinalMem},
        {Alef, Bet, u' ', Gimel, Dalet},
        {Dalet},
    };
    for (const std::u16string& word : words) {
        HWND typed = Make(ES_RIGHT | ES_AUTOHSCROLL);
        // Pumped before the second box is made, because Make moves the focus and the typing
        // belongs to this one. TapKey sends its messages straight to the window and needs no Pump.
        Type(word);
        Pump();
        HWND tapped = Make(ES_RIGHT | ES_AUTOHSCROLL);
        for (char16_t letter : word)
            TapKey(tapped, letter);
        EXPECT_EQ(Text(typed), Text(tapped));
        EXPECT_EQ(Selection(typed), Selection(tapped));
        DestroyWindow(typed);
        DestroyWindow(tapped);
    }
}

TEST_F(EditTest, DeleteFollowsTheDirectionOfTheText) {
    HWND edit = Make(ES_AUTOHSCROLL);
    SetWindowTextW(edit, u"abc");
    // Position 1 lies between a and b, so b goes and a is kept.
    SendMessageW(edit, EM_SETSEL, 1, 1);
    Key(VK_DELETE);
    Pump();
    EXPECT_EQ(Text(edit), u"ac") << "in Latin, the letter after the caret";
    const std::u16string shalom = {FinalMem, Vav, Lamed, Shin}; // as typed, in logical order
    SetWindowTextW(edit, shalom.c_str());
    // Index 0 is the leftmost letter: final mem 0, vav 1, lamed 2, shin 3. Delete takes the vav at
    // index 1 and leaves the caret at 1.
    SendMessageW(edit, EM_SETSEL, 2, 2); // between vav and lamed
    Key(VK_DELETE);
    Pump();
    EXPECT_EQ(Text(edit), (std::u16string{FinalMem, Lamed, Shin}))
        << "in Hebrew, the letter that follows in reading order: left of the caret";
    // Backspace goes the other way from Delete: from position 1 it takes the lamed, the letter on
    // the caret's right, which comes before it in reading order.
    Key(VK_BACK);
    Pump();
    EXPECT_EQ(Text(edit), (std::u16string{FinalMem, Shin}));
}

TEST_F(EditTest, UndoTakesBackARunOfTypingAndReplacesThatCanBeUndone) {
    HWND edit = Make(ES_AUTOHSCROLL);
    // A new box has nothing to undo.
    EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    Type(u"abc");
    Pump();
    EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    EXPECT_TRUE(SendMessageW(edit, EM_UNDO, 0, 0));
    EXPECT_EQ(Text(edit), u"");
    // Undo swaps the present text with the kept one, so a second undo brings back "abc" along with
    // its caret at 3. WM_UNDO and EM_UNDO act alike here.
    EXPECT_TRUE(SendMessageW(edit, WM_UNDO, 0, 0)) << "undo again redoes";
    EXPECT_EQ(Text(edit), u"abc");
    EXPECT_EQ(Selection(edit), Sel(3, 3));
    // The "a" is replaced by "xy" and the caret lands behind them at 2. The undo must restore the
    // selection 0 to 1 as well as the text.
    SendMessageW(edit, EM_SETSEL, 0, 1);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"xy"));
    EXPECT_EQ(Text(edit), u"xybc");
    EXPECT_EQ(Selection(edit), Sel(2, 2));
    SendMessageW(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(edit), u"abc");
    EXPECT_EQ(Selection(edit), Sel(0, 1)) << "the selection comes back too";
    // FALSE in wParam makes the replace one that cannot be undone. It also throws away the state
    // kept before it, so EM_CANUNDO turns false, and the text is now "zbc" with the caret at 1.
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"z"));
    EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    EXPECT_FALSE(SendMessageW(edit, EM_UNDO, 0, 0));
    // "qr" goes in at 1 and Backspace takes the r, leaving "zqbc". The three keys form one run, so
    // a single undo goes back to "zbc".
    Type(u"qr");
    Key(VK_BACK);
    Pump();
    EXPECT_EQ(Text(edit), u"zqbc");
    platform::InputChar(0x1A); // Ctrl+Z: the run of typing, Backspace included
    Pump();
    EXPECT_EQ(Text(edit), u"zbc");
    // After the undo above there would be a redo to take; emptying the buffer drops that too.
    SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
}

TEST_F(EditTest, TheLimitRefusesMoreAndSaysSo) {
    HWND edit = Make(ES_AUTOHSCROLL);
    SendMessageW(edit, EM_LIMITTEXT, 3, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 3);
    // The d is refused and EN_MAXTEXT comes last, after the notifications for the letters that
    // went in.
    Type(u"abcd");
    Pump();
    EXPECT_EQ(Text(edit), u"abc");
    EXPECT_EQ(Notifications().back(), EN_MAXTEXT);
    // Taking out the selected b leaves 2 of 3 units, so there is room for just the x of "xyz".
    SendMessageW(edit, EM_SETSEL, 1, 2);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"xyz"));
    EXPECT_EQ(Text(edit), u"axc") << "cut to what fits";
    SetWindowTextW(edit, u"longer than three");
    EXPECT_EQ(Text(edit), u"longer than three") << "a text set whole is not limited";
    // Zero does not mean "no text": it lifts the limit to a very large value, so the test asks for
    // a lower bound and not an exact number.
    SendMessageW(edit, EM_LIMITTEXT, 0, 0);
    EXPECT_GT(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFF0000);
}

TEST_F(EditTest, TheSelectionMessages) {
    HWND edit = Make(ES_AUTOHSCROLL);
    SetWindowTextW(edit, u"abcdef");
    EXPECT_EQ(Selection(edit), Sel(0, 0)) << "a new text puts the caret first";
    SendMessageW(edit, EM_SETSEL, 0, -1);
    // With no pointers given, the positions come from the result itself, start in the low word and
    // end in the high word.
    EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELONG(0, 6));
    SendMessageW(edit, EM_SETSEL, 4, 2); // backwards
    EXPECT_EQ(Selection(edit), Sel(2, 4));
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(Selection(edit), Sel(2, 2)) << "-1 drops the selection";
    // The end is brought back from 99 to 6, which leaves "def" selected for the typed "!" to
    // replace.
    SendMessageW(edit, EM_SETSEL, 3, 99);
    EXPECT_EQ(Selection(edit), Sel(3, 6)) << "past the end is the end";
    Type(u"!");
    Pump();
    EXPECT_EQ(Text(edit), u"abc!");
}

TEST_F(EditTest, TextMessages) {
    HWND edit = Make(ES_AUTOHSCROLL);
    EXPECT_TRUE(SetWindowTextW(edit, u"hello"));
    EXPECT_EQ(GetWindowTextLengthW(edit), 5);
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0), 5);
    // Filled with x and no zero, so that the string read below ends properly only if the call
    // wrote the terminator.
    WCHAR small[3] = {u'x', u'x', u'x'};
    // The size counts the terminator: 3 units hold "he" and the zero, and the result 2 leaves the
    // zero out.
    EXPECT_EQ(GetWindowTextW(edit, small, 3), 2);
    EXPECT_EQ(std::u16string(small), u"he");
    // Room for the terminator alone: nothing is copied, but the zero must still be written over
    // the x.
    WCHAR one[1] = {u'x'};
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXT, 1, reinterpret_cast<LPARAM>(one)), 0);
    EXPECT_EQ(one[0], 0);
    // The list holds both notifications of the one SetWindowTextW, EN_UPDATE first. Reading the
    // text adds none.
    const std::vector<int> changes = Notifications();
    EXPECT_EQ(changes, (std::vector<int>{EN_UPDATE, EN_CHANGE})) << "a single-line box says so";
    // Setting the whole text is not an edit that can be undone.
    EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
}

TEST_F(EditTest, AReadOnlyBoxRefusesTypingButNotTheProgram) {
    HWND edit = Make(ES_AUTOHSCROLL | ES_READONLY);
    SetWindowTextW(edit, u"fixed");
    SendMessageW(edit, EM_SETSEL, 5, 5);
    // Typing, Backspace and Delete change nothing, so the caret is still at 5 when Left takes it
    // to 4.
    Type(u"x");
    Key(VK_BACK);
    Key(VK_DELETE);
    Key(VK_LEFT);
    Pump();
    EXPECT_EQ(Text(edit), u"fixed");
    EXPECT_EQ(Selection(edit), Sel(4, 4)) << "the caret still moves";
    // Goes in at 4, before the d, and leaves the caret at 5. The "!" typed once the box is
    // writable follows it there.
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"-"));
    EXPECT_EQ(Text(edit), u"fixe-d");
    SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
    Type(u"!");
    Pump();
    EXPECT_EQ(Text(edit), u"fixe-!d");
}

TEST_F(EditTest, TextIsAlignedAsTheStyleSays) {
    struct Case {
        DWORD style;
        int x; // of the text's cell, in the box's client area
    };
    // "ab" is 12 pixels wide in a span of 94. So x is 2 on the left, 96 - 12 = 84 on the right,
    // and 2 + 82 / 2 = 43 in the centre.
    const Case cases[] = {
        {ES_LEFT, TextLeft},
        {ES_RIGHT, TextRight - 2 * Letter},
        {ES_CENTER, TextLeft + (TextRight - TextLeft - 2 * Letter) / 2},
    };
    for (const Case& c : cases) {
        // Opened before the box is made, so that its drawing is recorded, and anew for each case,
        // so that Last cannot find the text of an earlier box.
        menutest::TextTrace trace;
        HWND edit = Make(c.style | ES_AUTOHSCROLL);
        SetWindowTextW(edit, u"ab");
        Pump();
        // The trace gives screen positions and the table client ones, so the client origin is
        // added. EM_POSFROMCHAR below answers in client coordinates and needs no such step.
        POINT origin{0, 0};
        ClientToScreen(edit, &origin);
        EXPECT_EQ(trace.Last("ab").x, origin.x + c.x) << "style " << c.style;
        const LRESULT at = SendMessageW(edit, EM_POSFROMCHAR, 0, 0);
        // LOWORD is unsigned; the cast to SHORT keeps a position left of the client area negative
        // when the text is scrolled.
        EXPECT_EQ(static_cast<SHORT>(LOWORD(at)), c.x);
        DestroyWindow(edit);
    }
}

TEST_F(EditTest, WithoutHorizontalScrollNoMoreTextThanFitsIsTaken) {
    HWND edit = Make(ES_LEFT);
    Type(u"abcdefghijklmnopq"); // 15 letters of 6 fit in 94 pixels
    Pump();
    // The p and q of the 17 letters are refused. The parent hears EN_MAXTEXT although no limit was
    // set: here the width is the limit.
    EXPECT_EQ(Text(edit), u"abcdefghijklmno");
    EXPECT_EQ(Notifications().back(), EN_MAXTEXT);
}

TEST_F(EditTest, HorizontalScrollKeepsTheCaretInView) {
    HWND edit = Make(ES_AUTOHSCROLL);
    Type(u"abcdefghijklmnopqrstuvwxy"); // 150 pixels in a box of 94
    Pump();
    EXPECT_EQ(Text(edit).size(), 25u);
    // Index 25 is the place behind the last letter, where the caret stands. Unscrolled it would be
    // at 2 + 150 = 152, outside the box.
    const LRESULT end = SendMessageW(edit, EM_POSFROMCHAR, 25, 0);
    EXPECT_LE(static_cast<SHORT>(LOWORD(end)), TextRight);
    EXPECT_GE(static_cast<SHORT>(LOWORD(end)), TextLeft);
    // Home has to scroll back as well, so that the first letter is at the left edge again.
    Key(VK_HOME);
    Pump();
    const LRESULT first = SendMessageW(edit, EM_POSFROMCHAR, 0, 0);
    EXPECT_EQ(static_cast<SHORT>(LOWORD(first)), TextLeft);
}

TEST_F(EditTest, MultiLineBoxesWrapAtSpacesAndBreakAtCrLf) {
    HWND edit = Make(ES_MULTILINE, BoxWidth, 80);
    SetWindowTextW(edit, u"aaaaa bbbbb ccccc"); // the third word passes 94 pixels
    EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 1, 0), 12);
    SetWindowTextW(edit, u"ab\r\ncd\r\n");
    EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 1, 0), 4);
    // EM_LINELENGTH takes a character index and not a line number; 4 is the c. The break is not
    // counted in the length.
    EXPECT_EQ(SendMessageW(edit, EM_LINELENGTH, 4, 0), 2);
    EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, 7, 0), 1);
    // A word longer than the line is cut between letters, never inside a
    // letter's points: 15 letters of 6 with points fit in 94 pixels, 16 do not.
    std::u16string pointed;
    // Each turn adds two units, a letter and its point, and the point takes no width. Fifteen
    // letters are thus 30 units, which is where the second line has to start.
    for (int i = 0; i < 16; ++i)
        pointed += std::u16string{Bet, Qamats};
    SetWindowTextW(edit, pointed.c_str());
    EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 1, 0), 30) << "after the 15th letter's point";
    // The second line starts at the left, a line's height down.
    const LRESULT second = SendMessageW(edit, EM_POSFROMCHAR, 30, 0);
    EXPECT_EQ(static_cast<SHORT>(LOWORD(second)), TextLeft);
    // The first line starts one pixel below the top of the client area, hence 1 + 12.
    EXPECT_EQ(static_cast<SHORT>(HIWORD(second)), 1 + LineHeight);
}

TEST_F(EditTest, TapsPlaceTheCaretAndDragsSelect) {
    HWND edit = Make(ES_AUTOHSCROLL);
    SetWindowTextW(edit, u"abcdef");
    // x is 22. The boundaries nearby are at 20, behind the c, and at 26, behind the d, so the tap
    // rounds back to position 3.
    POINT p{TextLeft + 3 * Letter + 2, 8}; // nearest the boundary after "abc"
    ClientToScreen(edit, &p);
    platform::InputTap(p.x, p.y);
    Pump();
    EXPECT_EQ(Selection(edit), Sel(3, 3));
    POINT from{TextLeft + Letter, 8};
    // x is 25, one pixel short of the boundary at 26, and rounds forward to 4. The drag starts
    // exactly on the boundary at 8, position 1.
    POINT to{TextLeft + 4 * Letter - 1, 8};
    ClientToScreen(edit, &from);
    ClientToScreen(edit, &to);
    // Press, move while pressed, release: the selection grows from the first point to the second.
    platform::InputPointer(from.x, from.y, true);
    platform::InputPointer(to.x, to.y, true);
    platform::InputPointer(to.x, to.y, false);
    Pump();
    EXPECT_EQ(Selection(edit), Sel(1, 4));
}

TEST_F(EditTest, TheCaretBlinksWhileTheBoxHasTheFocus) {
    HWND edit = Make(ES_AUTOHSCROLL);
    Type(u"ab");
    Pump();
    const LRESULT at = SendMessageW(edit, EM_POSFROMCHAR, 2, 0);
    // Four pixels below the top of the line lies well inside the 12-pixel cell, so the sample hits
    // the caret's column and not an end of it.
    POINT caret{static_cast<SHORT>(LOWORD(at)), static_cast<SHORT>(HIWORD(at)) + 4};
    ClientToScreen(edit, &caret);
    constexpr std::uint32_t black = 0x000000, white = 0xFFFFFF;
    EXPECT_EQ(menutest::ScreenPixel(caret.x, caret.y), black);
    // The caret toggles every 500 milliseconds. The steps below go black, white, black, white,
    // which leaves it hidden before the keys are pressed.
    EXPECT_EQ(platform::NextTimerDelay(), 500);
    platform::AdvanceClock(500);
    Pump();
    EXPECT_EQ(menutest::ScreenPixel(caret.x, caret.y), white);
    platform::AdvanceClock(500);
    Pump();
    EXPECT_EQ(menutest::ScreenPixel(caret.x, caret.y), black);
    platform::AdvanceClock(500);
    Pump();
    EXPECT_EQ(menutest::ScreenPixel(caret.x, caret.y), white);
    // Left and then Right bring the caret back to the same column, so the same pixel can be read
    // again. It must show at once, without waiting for the timer.
    Key(VK_LEFT);
    Key(VK_RIGHT);
    Pump();
    EXPECT_EQ(menutest::ScreenPixel(caret.x, caret.y), black) << "a key shows it again";
    // Losing the focus has to remove a caret that is showing at this moment, and stop the timer
    // with it.
    SetFocus(parent);
    Pump();
    EXPECT_EQ(menutest::ScreenPixel(caret.x, caret.y), white);
    EXPECT_EQ(platform::NextTimerDelay(), -1) << "no timer runs without the focus";
}

// The caret stands clear of the ink of the letter typed last, a blank
// column between them (a caret touching a resh reads as a het): on the
// test face (ink one pixel inside each cell) and in a real Hebrew face.
TEST_F(EditTest, TheCaretStandsClearOfTheLetterTypedLast) {
    constexpr char16_t Resh = 0x05E8, Pe = 0x05E4, Samekh = 0x05E1;
    constexpr std::uint32_t white = 0xFFFFFF;
    LOGFONTW david{};
    // A negative height asks for the size of the characters, a positive one for that of the whole
    // cell.
    david.lfHeight = -16;
    const std::u16string name = u"David CLM";
    // The record starts zeroed, so the name is terminated without copying a zero.
    std::copy(name.begin(), name.end(), david.lfFaceName);
    HFONT real = CreateFontIndirectW(&david);
    // The null entry stands for the test face: no font is set on the box, and the system font is
    // used for measuring.
    for (HFONT font : {static_cast<HFONT>(nullptr), real}) {
        for (DWORD rtl : {DWORD{0}, DWORD{WS_EX_RTLREADING}}) {
            SCOPED_TRACE(std::string(font ? "David CLM" : "test face") +
                         (rtl ? ", right-to-left field" : ""));
            HWND edit = CreateWindowExW(
                rtl, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_RIGHT | ES_AUTOHSCROLL,
                10, 10, BoxWidth, 24, parent,
                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(EditId)), nullptr, nullptr);
            if (font) {
                SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
            }
            SetFocus(edit);
            // Stored as resh, pe, samekh: the letter typed last is at index 0 and the caret in
            // front of it.
            TypeKeys({Samekh, Pe, Resh}); // the caret in front of (left of) the resh
            Pump();
            ASSERT_EQ(Selection(edit).first, 0u);
            // The resh's ink, from its pen (the caret's place).
            HDC dc = GetDC(edit);
            // GetCharABCWidthsW measures the font selected into the device context, so it must be
            // the one the box draws with. The old font goes back in before the context is
            // released.
            HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
            ABC resh{};
            ASSERT_TRUE(GetCharABCWidthsW(dc, Resh, Resh, &resh));
            SelectObject(dc, old);
            ReleaseDC(edit, dc);
            const LRESULT at = SendMessageW(edit, EM_POSFROMCHAR, 0, 0);
            POINT pen{static_cast<SHORT>(LOWORD(at)), static_cast<SHORT>(HIWORD(at))};
            ClientToScreen(edit, &pen);
            // abcA is the gap between the pen and the ink of the letter, so the ink need not start
            // at the pen itself.
            const int inkLeft = pen.x + resh.abcA;
            // The caret: the darkest column within four pixels left of the ink.
            int caret = -1;
            const int row = pen.y + 3;
            for (int x = inkLeft - 4; x < inkLeft; ++x) {
                // A later find replaces an earlier one, so what remains is the non-white column
                // nearest to the ink. If none is found, caret stays -1.
                if (menutest::ScreenPixel(x, row) != white) {
                    caret = x;
                }
            }
            ASSERT_GE(caret, 0) << "no caret left of the letter";
            // The columns between caret and ink must be white over 16 rows, not just in the row
            // that was searched.
            for (int x = caret + 1; x < inkLeft; ++x) {
                for (int y = pen.y; y < pen.y + 16; ++y) {
                    EXPECT_EQ(menutest::ScreenPixel(x, y), white)
                        << "the caret at " << caret << " touches the ink at " << inkLeft;
                }
            }
            // With the caret directly beside the ink the loop above has no columns to check and
            // passes. This line catches that: for ink at 80, a caret at 79 fails and one at 78
            // passes.
            EXPECT_LT(caret + 1, inkLeft) << "no clear column";
            DestroyWindow(edit);
        }
    }
    // Deleted after the loops, when the boxes that used the font are gone.
    DeleteObject(real);
}

TEST_F(EditTest, EachChangeGoesToTheTrace) {
    TraceFile trace;
    HWND edit = Make(ES_AUTOHSCROLL | ES_RIGHT);
    platform::InputChar(Alef);
    platform::InputChar(Bet);
    Pump();
    // Changes the selection and not the text, and must still write an event of its own.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    const std::vector<std::string> events = trace.Events("edit");
    ASSERT_GE(events.size(), 3u);
    // The event before the last comes from typing the bet. The bytes are the UTF-8 of bet and alef
    // in stored order, so the letter typed last comes first.
    EXPECT_EQ(events[events.size() - 2],
              "{\"ev\":\"edit\",\"id\":7,\"text\":\"\xD7\x91\xD7\x90\",\"start\":0,\"end\":0}");
    EXPECT_EQ(events.back(),
              "{\"ev\":\"edit\",\"id\":7,\"text\":\"\xD7\x91\xD7\x90\",\"start\":0,\"end\":2}");
}

TEST_F(EditTest, AFontChangesTheMeasures) {
    HWND edit = Make(ES_AUTOHSCROLL);
    SetWindowTextW(edit, u"ab");
    LOGFONTW description{};
    // The face scales with its cell: 6 wide at 12 pixels becomes 16 wide at 32, so the place
    // behind "ab" is 2 + 32 = 34.
    description.lfHeight = 32;
    std::copy_n(LUMAVEL_TEST_FACE, std::char_traits<char16_t>::length(LUMAVEL_TEST_FACE),
                description.lfFaceName);
    HFONT big = CreateFontIndirectW(&description);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)), big);
    EXPECT_EQ(static_cast<SHORT>(LOWORD(SendMessageW(edit, EM_POSFROMCHAR, 2, 0))),
              TextLeft + 2 * 16)
        << "letters of 16 at 32 pixels";
    // The box still has the font set, so it goes first and the font after it.
    DestroyWindow(edit);
    DeleteObject(big);
}

} // namespace
