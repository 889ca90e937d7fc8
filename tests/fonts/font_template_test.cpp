// Dialog resource 105 as compiled into the program: its header and its five
// controls in template order, read from the binary layout the dialog
// manager reads.
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Control styles, as the resource script names them.
constexpr DWORD LbsNotify = 0x0001;
constexpr DWORD LbsNoIntegralHeight = 0x0100;
constexpr DWORD SsOwnerDraw = 0x000D;
constexpr DWORD BsAutoRadioButton = 0x0009;
constexpr DWORD DsCenter = 0x0800;
constexpr DWORD WsExCaptionOkButton = 0x80000000;

constexpr DWORD ListBoxStyle =
    LbsNotify | LbsNoIntegralHeight | WS_BORDER | WS_VSCROLL | WS_GROUP | WS_TABSTOP;
// The sample is a static the dialog draws: it takes no focus. Tab reaches
// the coding at its first button. The family list is filled in the
// dialog's own order (Hebrew families first), so it is not sorted.
constexpr DWORD SampleStyle = SsOwnerDraw | WS_BORDER;

// A cursor without an end pointer: reads advance p and nothing checks a length, so fields must be
// taken in layout order, and unwanted ones still have to be read.
struct Reader {
    const BYTE* p;
    WORD Word() {
        WORD w = static_cast<WORD>(p[0] | p[1] << 8);
        p += 2;
        return w;
    }
    DWORD Dword() {
        // The low half is read in its own statement because the operands of | have no fixed
        // evaluation order; two Word() calls in one expression could swap the halves.
        DWORD low = Word();
        return low | static_cast<DWORD>(Word()) << 16;
    }
    std::u16string Text() {
        std::u16string s;
        // The terminating zero is consumed too, so p ends on the field after the text; an empty
        // text takes two bytes.
        for (WORD w = Word(); w != 0; w = Word()) {
            s.push_back(static_cast<char16_t>(w));
        }
        return s;
    }
    // A class or title: 0xFFFF and an ordinal, or a text.
    std::u16string OrdinalOrText() {
        // The bytes FF FF 83 00 give "#131"; a lone zero word falls through to Text() and gives an
        // empty string.
        if (p[0] == 0xFF && p[1] == 0xFF) {
            p += 2;
            std::u16string ordinal = u"#";
            for (char digit : std::to_string(Word())) {
                ordinal.push_back(static_cast<char16_t>(digit));
            }
            return ordinal;
        }
        return Text();
    }
    // Alignment counts from the start of the template, not from address zero: offset 30 moves on
    // to 32, and offset 32 stays.
    void AlignDword(const BYTE* base) {
        while ((p - base) % 4 != 0) {
            ++p;
        }
    }
};

struct Control {
    WORD id;
    std::u16string cls;
    std::u16string text;
    DWORD style;
    SHORT x, y, cx, cy;
};

TEST(FontTemplate, HeaderAndControlsAreThoseOfTheChooseFontDialog) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(105), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* base = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    Reader r{base};
    DWORD style = r.Dword();
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(style & DsCenter, DsCenter);
    EXPECT_EQ(r.Dword(), WsExCaptionOkButton);
    ASSERT_EQ(r.Word(), 5);
    r.Word(); // x
    r.Word(); // y
    EXPECT_EQ(r.Word(), 152);
    EXPECT_EQ(r.Word(), 167);
    EXPECT_EQ(r.OrdinalOrText(), u""); // no menu
    EXPECT_EQ(r.OrdinalOrText(), u""); // the dialog class
    EXPECT_EQ(r.Text(), u"Choose Font");
    EXPECT_EQ(r.Word(), 8);
    EXPECT_EQ(r.Text(), u"System");

    const Control expected[] = {
        {1001, u"#131", u"", ListBoxStyle, 7, 7, 107, 94},
        {1006, u"#131", u"", ListBoxStyle, 120, 44, 25, 56},
        {1002, u"#130", u"", SampleStyle, 7, 106, 138, 50},
        {1004, u"#128", u"224", BsAutoRadioButton | WS_GROUP | WS_TABSTOP, 116, 19, 29, 10},
        {1005, u"#128", u"5D0", BsAutoRadioButton, 116, 31, 29, 10},
    };
    for (const Control& want : expected) {
        SCOPED_TRACE(want.id);
        r.AlignDword(base);
        DWORD controlStyle = r.Dword();
        r.Dword(); // extended style
        SHORT x = static_cast<SHORT>(r.Word()), y = static_cast<SHORT>(r.Word());
        SHORT cx = static_cast<SHORT>(r.Word()), cy = static_cast<SHORT>(r.Word());
        EXPECT_EQ(r.Word(), want.id);
        EXPECT_EQ(r.OrdinalOrText(), want.cls);
        EXPECT_EQ(r.OrdinalOrText(), want.text);
        EXPECT_EQ(r.Word(), 0); // no creation data
        EXPECT_EQ(controlStyle & ~(WS_CHILD | WS_VISIBLE), want.style);
        EXPECT_EQ(controlStyle & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
        EXPECT_EQ(x, want.x);
        EXPECT_EQ(y, want.y);
        EXPECT_EQ(cx, want.cx);
        EXPECT_EQ(cy, want.cy);
    }
}

} // namespace
