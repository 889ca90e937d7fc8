// The Choose Font dialog from the program's resource 105 on the headless
// window system: what it opens with for stored sizes and codings, the
// sample, a Hebrew family switching the coding, OK and Cancel, the layout on
// a size change, the sample font's life, full-screen mode, and a family
// list cut short by the heap.
#include "content/content.h"
#include "fonts/internal.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/utf8.h"
#include "platform/shell/shell.h"
#include "tests/user/dialog_fixture.h"
#include "text/text.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Step = std::function<void()>;

// Builds a record from zeroed memory. At most FaceNameUnits - 1 units of the face are copied, so
// the last unit stays 0 and the name is terminated even when face is longer.
FontSpec Spec(const char16_t* face, LONG size, LONG asciiBase) {
    FontSpec spec{};
    std::u16string(face).copy(spec.faceName, FaceNameUnits - 1);
    spec.size = size;
    spec.asciiBase = asciiBase;
    return spec;
}

// Looks the dialog up afresh on each call, so a step never holds the handle of an earlier run. It
// gives null once the dialog has closed, which the caption button test relies on.
HWND Dialog() {
    return dialogtest::FrontDialog();
}

HWND Item(int id) {
    return GetDlgItem(Dialog(), id);
}

// Reads the rows in list order. LB_GETTEXT is not told the size of the buffer, so each row must
// fit in 64 units with its terminating 0.
std::vector<std::u16string> ListTexts(int id) {
    std::vector<std::u16string> out;
    const int count = static_cast<int>(SendDlgItemMessageW(Dialog(), id, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR text[64] = {};
        SendDlgItemMessageW(Dialog(), id, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        out.emplace_back(text);
    }
    return out;
}

// A list without a selection gives "(none)", so that a test can compare one string in both cases
// and a failure prints readably.
std::u16string SelectedText(int id) {
    const LRESULT row = SendDlgItemMessageW(Dialog(), id, LB_GETCURSEL, 0, 0);
    if (row == LB_ERR)
        return u"(none)";
    WCHAR text[64] = {};
    SendDlgItemMessageW(Dialog(), id, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
    return text;
}

// The digits are ASCII, so widening each char gives the UTF-16 text of the row: {8, 10} becomes
// u"8", u"10".
std::vector<std::u16string> SizeTexts(std::vector<int> sizes) {
    std::vector<std::u16string> out;
    for (int size : sizes) {
        std::u16string text;
        for (char c : std::to_string(size))
            text.push_back(static_cast<char16_t>(c));
        out.push_back(text);
    }
    return out;
}

// The size list as the dialog fills it when the stored size adds no row of its own, in list order.
const std::vector<int> Presets = {10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 32, 52, 72};

std::u16string Sample() {
    WCHAR text[64] = {};
    GetDlgItemTextW(Dialog(), SampleControl, text, 64);
    return text;
}

// The 27 letters of a coding, from the last to the first.
std::u16string Letters(int coding) {
    std::u16string out;
    // Counts down because the sample shows the letters last to first: for a coding of 224 the
    // string runs from 250 to 224.
    for (int i = 26; i >= 0; --i)
        out.push_back(static_cast<char16_t>(coding + i));
    return out;
}

// The handle stays the dialog's: the dialog deletes the font when it makes a new one or closes, so
// a step must not delete it or count on it later.
HFONT SampleFontNow() {
    return reinterpret_cast<HFONT>(SendDlgItemMessageW(Dialog(), SampleControl, WM_GETFONT, 0, 0));
}

// Gives the whole description by value, so it outlives the font and two of them can be compared
// byte for byte.
LOGFONTW Described(HFONT font) {
    LOGFONTW description{};
    GetObjectW(font, sizeof description, &description);
    return description;
}

bool Checked(int id) {
    return IsDlgButtonChecked(Dialog(), id) == BST_CHECKED;
}

// Taps at half the control's height, in the middle of its width unless x gives a distance from its
// left edge. GetWindowRect already yields screen coordinates, which InputTap takes. The dialog
// handles the tap once the step has returned, so its effect is checked in the next step.
void TapControl(HWND control, int x = -1) {
    RECT r{};
    GetWindowRect(control, &r);
    platform::InputTap(x < 0 ? (r.left + r.right) / 2 : r.left + x, (r.top + r.bottom) / 2);
}

// Taps the row of a list (scrolled into view first) that shows text, at x
// pixels from the row's left edge.
void TapRow(int listControl, const char16_t* text, int x) {
    HWND list = Item(listControl);
    // The search must be for the whole text: a prefix search for a size such as "5" could stop at
    // "52". Starting after row -1 covers the list from its first row.
    const LRESULT row = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(text));
    // A failed ASSERT leaves this function only: the test is marked as failed, no tap is sent, and
    // the calling step goes on.
    ASSERT_NE(row, LB_ERR);
    // Must come before the rectangle is read: a row scrolled out of view has a rectangle outside
    // the list, and scrolling moves it.
    SendMessageW(list, LB_SETTOPINDEX, row, 0);
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    POINT p{r.left + x, (r.top + r.bottom) / 2};
    // The row's rectangle is in the list's client coordinates, while the tap needs screen
    // coordinates.
    ClientToScreen(list, &p);
    platform::InputTap(p.x, p.y);
}

constexpr int FamilyTapX = 5;
constexpr int SizeTapX = 3;

// Taps the row of the font list that shows face.
void TapFamily(const char16_t* face) {
    TapRow(FontListControl, face, FamilyTapX);
}

void TapSize(const char16_t* size) {
    TapRow(SizeListControl, size, SizeTapX);
}

// Sends the key down and up as a pair. The dialog ends with IDOK on VK_RETURN and with IDCANCEL on
// VK_ESCAPE, which is how most steps close it.
void Press(UINT key) {
    platform::InputKey(key, true, 0);
    platform::InputKey(key, false, 0);
}

// Every family the device lists, with whether it draws the Hebrew letters.
std::vector<std::pair<std::u16string, bool>> Families() {
    std::vector<std::pair<std::u16string, bool>> families;
    HDC dc = CreateCompatibleDC(nullptr);
    EnumFontFamiliesW(
        dc, nullptr,
        [](const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD, LPARAM data) {
            reinterpret_cast<std::vector<std::pair<std::u16string, bool>>*>(data)->emplace_back(
                font->lfFaceName, metrics->tmCharSet == HEBREW_CHARSET);
            return 1;
        },
        reinterpret_cast<LPARAM>(&families));
    DeleteDC(dc);
    return families;
}

int FamilyCount() {
    return static_cast<int>(Families().size());
}

// The face the platform gives for Hebrew book text: its serif face of the
// Hebrew character set (fontconfig's first; Frank Ruehl CLM with Culmus).
std::u16string BookFace() {
    LOGFONTW description{};
    description.lfHeight = 16;
    description.lfCharSet = HEBREW_CHARSET;
    description.lfPitchAndFamily = FF_ROMAN;
    HFONT font = CreateFontIndirectW(&description);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    WCHAR face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    return face;
}

// The questions the dialog asks, answered as answer says.
struct Questions {
    static std::vector<std::u16string>& Asked() {
        static std::vector<std::u16string> asked;
        return asked;
    }
    static int& Answer() {
        static int answer = IDYES;
        return answer;
    }
    static int Respond(HWND, LPCWSTR text, LPCWSTR, UINT) {
        Asked().emplace_back(text != nullptr ? text : u"");
        return Answer();
    }
};

class FontDialogTest : public usertest::UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        FullScreen = FALSE;
        taskBarWindow = nullptr;
        owner = Create(WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, 0, u"Lumavel");
        Pump();
        Questions::Asked().clear();
        Questions::Answer() = IDYES;
        platform::SetMessageBoxResponder(Questions::Respond);
    }
    void TearDown() override {
        platform::SetMessageBoxResponder(nullptr);
        platform::SetDeviceScale(4);
        platform::FailAllocation(0, false);
        FullScreen = FALSE;
        taskBarWindow = nullptr;
        UserTest::TearDown();
    }
    // Runs dialog 105 over the owner; each step runs when the dialog's loop
    // is idle, the last one ends it.
    INT_PTR Run(FontSpec* spec, std::vector<Step> steps) {
        menutest::ScriptInput(std::move(steps));
        return DialogBoxIndirectParamW(nullptr, dialogtest::Template(105), owner, FontDialogProc,
                                       reinterpret_cast<LPARAM>(spec));
    }
    HWND owner = nullptr;
};

TEST_F(FontDialogTest, OpensOnTheStoredFamilyAndSize) {
    struct Case {
        LONG size;
        std::vector<int> listed;
        const char16_t* selected;
    };
    std::vector<int> withEight = Presets, withFive = Presets;
    withEight.insert(withEight.begin(), 8);
    withFive.insert(withFive.begin(), 5);
    // No size stored: one that reads comfortably at the scale (18 at 1x).
    const Case cases[] = {
        {8, withEight, u"8"},     {5, withFive, u"5"}, // not 52
        {30, Presets, u"(none)"}, {0, Presets, u"18"},      {10, Presets, u"10"},
        {72, Presets, u"72"},     {-5, Presets, u"(none)"},
    };
    const int families = FamilyCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        FontSpec spec = Spec(u"David CLM", c.size, UnicodeAsciiBase);
        const FontSpec before = spec;
        const INT_PTR result = Run(&spec, {[&] {
            EXPECT_EQ(ListTexts(SizeListControl), SizeTexts(c.listed));
            EXPECT_EQ(SelectedText(SizeListControl), c.selected);
            EXPECT_EQ(SelectedText(FontListControl), u"David CLM");
            EXPECT_EQ(GetFocus(), Item(FontListControl));
            const LOGFONTW sample = Described(SampleFontNow());
            EXPECT_EQ(std::u16string(sample.lfFaceName), u"David CLM");
            EXPECT_EQ(sample.lfHeight, std::u16string(c.selected) == u"(none)" ? 0
                                       : c.size == 0                           ? 18
                                                                               : c.size);
            Press(VK_ESCAPE);
        }});
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(std::memcmp(&spec, &before, sizeof spec), 0) << "Cancel keeps the record";
    }
    // Every family: those that draw the Hebrew letters first, then the
    // others, each part in order without case.
    std::map<std::u16string, bool> hebrew;
    for (const auto& [name, draws] : Families())
        hebrew[name] = draws;
    FontSpec spec = Spec(u"David CLM", 12, UnicodeAsciiBase);
    Run(&spec, {[&] {
        std::vector<std::u16string> texts = ListTexts(FontListControl);
        EXPECT_EQ(int(texts.size()), families);
        auto folded = [](std::u16string s) {
            for (char16_t& u : s)
                u = u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u - u'A' + u'a') : u;
            return s;
        };
        const auto others =
            std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return !hebrew[t]; });
        EXPECT_GT(others - texts.begin(), 5) << "the Culmus faces and DejaVu come first";
        EXPECT_TRUE(std::none_of(others, texts.end(), [&](const auto& t) { return hebrew[t]; }));
        auto inOrder = [&](const auto& a, const auto& b) { return folded(a) < folded(b); };
        EXPECT_TRUE(std::is_sorted(texts.begin(), others, inOrder));
        EXPECT_TRUE(std::is_sorted(others, texts.end(), inOrder));
        EXPECT_NE(std::find(others, texts.end(), u"Caladings CLM"), texts.end())
            << "a family without the Hebrew letters is listed too, after them";
        Press(VK_ESCAPE);
    }});
}

// In the list's order, where the Hebrew families come first: "dejavu"
// selects DejaVu Sans, which draws them, not DejaVu Math TeX Gyre.
TEST_F(FontDialogTest, AStoredFacePrefixSelectsTheFirstFamilyBeginningWithIt) {
    FontSpec spec = Spec(u"dejavu", 0, UnicodeAsciiBase);
    Run(&spec, {[&] {
        EXPECT_EQ(SelectedText(FontListControl), u"DejaVu Sans");
        Press(VK_ESCAPE);
    }});
    spec = Spec(u"No Such Face", 0, UnicodeAsciiBase);
    const INT_PTR result = Run(&spec, {[&] {
        EXPECT_EQ(SelectedText(FontListControl), u"(none)");
        Press(VK_RETURN);
    }});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(std::u16string(spec.faceName), u"No Such Face") << "no selection keeps the face";
}

// Each stored coding is tried with both ways of closing and must leave the same value. For a
// stored 0 this means that the record is changed at opening and Cancel does not bring the 0 back.
// NoReverseAsciiBase has no button, so neither is checked, yet the sample is drawn from it and the
// value is kept.
TEST_F(FontDialogTest, TheStoredCodingChecksItsButtonAndDrawsItsLetters) {
    struct Case {
        LONG stored;
        int checked; // 0: none
        int letters;
        LONG afterOk;
    };
    const Case cases[] = {
        {0, CodingUnicodeControl, UnicodeAsciiBase, UnicodeAsciiBase},
        {UnicodeAsciiBase, CodingUnicodeControl, UnicodeAsciiBase, UnicodeAsciiBase},
        {CodePageAsciiBase, CodingCodePageControl, CodePageAsciiBase, CodePageAsciiBase},
        {NoReverseAsciiBase, 0, NoReverseAsciiBase, NoReverseAsciiBase},
    };
    for (const Case& c : cases) {
        for (UINT end : {VK_ESCAPE, VK_RETURN}) {
            SCOPED_TRACE(testing::Message() << c.stored << (end == VK_RETURN ? " OK" : " Cancel"));
            // A family without the Hebrew letters leaves the coding alone.
            FontSpec spec = Spec(u"Caladings CLM", 12, c.stored);
            // The step reads spec while the dialog is still open, which proves that the 0 is
            // replaced at opening and not by OK.
            Run(&spec, {[&] {
                EXPECT_EQ(spec.asciiBase, c.letters) << "0 became 1488 at once";
                EXPECT_EQ(Checked(CodingCodePageControl), c.checked == CodingCodePageControl);
                EXPECT_EQ(Checked(CodingUnicodeControl), c.checked == CodingUnicodeControl);
                EXPECT_EQ(Sample(), Letters(c.letters));
                Press(end);
            }});
            EXPECT_EQ(spec.asciiBase, c.afterOk);
        }
    }
}

TEST_F(FontDialogTest, TheCodingButtonsRedrawTheSampleAndOkStoresThem) {
    FontSpec spec = Spec(u"Caladings CLM", 12, UnicodeAsciiBase);
    HFONT first = nullptr;
    LOGFONTW firstDescription{};
    // Handles are addresses: a font freed by one update comes back as the
    // handle of the next, and a tap updates twice (the list losing the focus,
    // then the click). Held in a DC of the test's, the first font stays put
    // when the dialog deletes it, and goes when the test lets it go.
    HDC holder = CreateCompatibleDC(nullptr);
    HGDIOBJ holderFont = nullptr;
    INT_PTR result =
        Run(&spec, {[&] {
                        first = SampleFontNow();
                        firstDescription = Described(first);
                        holderFont = SelectObject(holder, first);
                        TapControl(Item(CodingCodePageControl), 5);
                    },
                    [&] {
                        EXPECT_TRUE(Checked(CodingCodePageControl));
                        EXPECT_FALSE(Checked(CodingUnicodeControl));
                        EXPECT_EQ(Sample(), Letters(CodePageAsciiBase)); // 250 .. 224
                        EXPECT_EQ(Sample().front(), char16_t(250));
                        EXPECT_NE(SampleFontNow(), first) << "a new sample font";
                        SelectObject(holder, holderFont);
                        EXPECT_EQ(GetObjectW(first, 0, nullptr), 0) << "the old one deleted";
                        const LOGFONTW now = Described(SampleFontNow());
                        EXPECT_EQ(std::memcmp(&now, &firstDescription, sizeof now), 0)
                            << "the same choice, the same description";
                        EXPECT_EQ(std::u16string(Described(SampleFontNow()).lfFaceName),
                                  u"Caladings CLM");
                        Press(VK_RETURN);
                    }});
    DeleteDC(holder);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(spec.asciiBase, CodePageAsciiBase);
    EXPECT_EQ(Questions::Asked().size(), 1u) << "Caladings draws no Hebrew letters at 224";
    result = Run(&spec, {[&] { TapControl(Item(CodingUnicodeControl), 5); },
                         [&] {
                             EXPECT_EQ(Sample(), Letters(UnicodeAsciiBase));
                             EXPECT_FALSE(Checked(CodingCodePageControl));
                             Press(VK_RETURN);
                         }});
    EXPECT_EQ(spec.asciiBase, UnicodeAsciiBase);
}

TEST_F(FontDialogTest, AHebrewFamilySwitchesTheCodingToUnicode) {
    // Picked while "224" is checked: "5D0" takes over and the sample follows.
    FontSpec spec = Spec(u"Caladings CLM", 14, CodePageAsciiBase);
    // One dialog goes through five steps, because each tap is handled only after its step ends:
    // David CLM turns the coding to Unicode, Caladings CLM does not turn it back, then size 20 and
    // Frank Ruehl CLM are picked, and OK stores the last choices.
    INT_PTR result = Run(&spec, {[&] {
                                     EXPECT_TRUE(Checked(CodingCodePageControl));
                                     TapFamily(u"David CLM");
                                 },
                                 [&] {
                                     EXPECT_EQ(SelectedText(FontListControl), u"David CLM");
                                     EXPECT_TRUE(Checked(CodingUnicodeControl));
                                     EXPECT_FALSE(Checked(CodingCodePageControl));
                                     EXPECT_EQ(Sample(), Letters(UnicodeAsciiBase));
                                     const LOGFONTW sample = Described(SampleFontNow());
                                     EXPECT_EQ(std::u16string(sample.lfFaceName), u"David CLM");
                                     EXPECT_EQ(sample.lfHeight, 14);
                                     TapFamily(u"Caladings CLM");
                                 },
                                 [&] {
                                     EXPECT_TRUE(Checked(CodingUnicodeControl))
                                         << "no way back by itself";
                                     TapSize(u"20");
                                 },
                                 [&] {
                                     // The height follows the size list at once, from 14 to 20,
                                     // and the family picked next does not reset it.
                                     EXPECT_EQ(Described(SampleFontNow()).lfHeight, 20);
                                     TapFamily(u"Frank Ruehl CLM");
                                 },
                                 [&] { Press(VK_RETURN); }});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(std::u16string(spec.faceName), u"Frank Ruehl CLM");
    EXPECT_EQ(spec.size, 20);
    EXPECT_EQ(spec.asciiBase, UnicodeAsciiBase);

    // A Hebrew family stored with "224": the opening selection already
    // switches; "224" clicked afterwards stays.
    spec = Spec(u"David CLM", 14, CodePageAsciiBase);
    // The switch happens when a family is selected, not when OK is pressed. A coding clicked after
    // it is therefore the last word and is what OK stores.
    result = Run(&spec, {[&] {
                             EXPECT_TRUE(Checked(CodingUnicodeControl));
                             EXPECT_EQ(Sample(), Letters(UnicodeAsciiBase));
                             TapControl(Item(CodingCodePageControl), 5);
                         },
                         [&] { Press(VK_RETURN); }});
    EXPECT_EQ(spec.asciiBase, CodePageAsciiBase);
}

TEST_F(FontDialogTest, CancelKeepsEverythingOkKeepsWhatWasNotPicked) {
    FontSpec spec = Spec(u"David CLM", 30, CodePageAsciiBase);
    // All three choices are changed before Escape, so the checks below cover every field of the
    // record.
    Run(&spec, {[&] { TapFamily(u"Frank Ruehl CLM"); }, [&] { TapSize(u"52"); },
                [&] { TapControl(Item(CodingCodePageControl), 5); }, [&] { Press(VK_ESCAPE); }});
    EXPECT_EQ(std::u16string(spec.faceName), u"David CLM");
    EXPECT_EQ(spec.size, 30);
    EXPECT_EQ(spec.asciiBase, CodePageAsciiBase);
    // 30 is not listed: OK without a size keeps it.
    spec = Spec(u"David CLM", 30, UnicodeAsciiBase);
    // Only the family is picked. The size list has no row for 30 and so no selection, and OK must
    // leave the 30 alone and not store a 0.
    Run(&spec, {[&] { TapFamily(u"Frank Ruehl CLM"); }, [&] { Press(VK_RETURN); }});
    EXPECT_EQ(std::u16string(spec.faceName), u"Frank Ruehl CLM");
    EXPECT_EQ(spec.size, 30);
    // The caption's OK button is OK too.
    spec = Spec(u"David CLM", 30, UnicodeAsciiBase);
    const INT_PTR result = Run(&spec, {[&] { TapSize(u"11"); },
                                       [&] {
                                           RECT r{};
                                           GetWindowRect(Dialog(), &r);
                                           // Ten pixels in from the top right corner of the
                                           // window, where the caption has its OK button.
                                           platform::InputTap(r.right - 10, r.top + 10);
                                       },
                                       [&] {
                                           // Keeps the test from hanging. If the tap did not close
                                           // the dialog, Escape ends it with IDCANCEL, and the
                                           // check for IDOK reports the failure.
                                           if (Dialog())
                                               Press(VK_ESCAPE); // the tap missed: fail below
                                       }});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(spec.size, 11);
}

// Tab goes round the two lists and the coding, at its checked button (the
// Hebrew family has checked "5D0", the second of the group); the sample is
// passed by.
TEST_F(FontDialogTest, TabGoesRoundTheListsAndTheCodingButNotTheSample) {
    FontSpec spec = Spec(u"David CLM", 16, CodePageAsciiBase);
    std::vector<int> order;
    auto tab = [&] {
        order.push_back(GetDlgCtrlID(GetFocus()));
        Press(VK_TAB);
    };
    Run(&spec, {tab, tab, tab, tab, [&] {
                    order.push_back(GetDlgCtrlID(GetFocus()));
                    Press(VK_ESCAPE);
                }});
    EXPECT_EQ(order, (std::vector<int>{FontListControl, SizeListControl, CodingUnicodeControl,
                                       FontListControl, SizeListControl}));
}

TEST_F(FontDialogTest, TheSampleFontLivesUntilTheDialogIsGone) {
    for (UINT end : {VK_ESCAPE, VK_RETURN}) {
        FontSpec spec = Spec(u"David CLM", 12, UnicodeAsciiBase);
        HFONT sample = nullptr;
        Run(&spec, {[&] {
            sample = SampleFontNow();
            // With no buffer GetObjectW returns the size a description needs, and 0 for a handle
            // that is no longer a font. It thus tells a living font from a deleted one.
            EXPECT_NE(GetObjectW(sample, 0, nullptr), 0);
            Press(end);
        }});
        EXPECT_EQ(GetObjectW(sample, 0, nullptr), 0) << "deleted";
        // The family list hangs on a global of the dialog's code, so an empty head after the run
        // shows that both OK and Cancel clean it up.
        EXPECT_EQ(fontDialog.first, nullptr) << "the families freed";
    }
}

// W and H are the client size less 14; the lists share W two to one, the
// sample takes the lower third of H.
TEST_F(FontDialogTest, TheControlsFollowTheDialogsSize) {
    // Works out the places anew from the present client area, so it can be called after each size
    // change.
    auto expectLayout = [] {
        RECT client{};
        GetClientRect(Dialog(), &client);
        // The divisions round down and the size list takes the rest, so the right edge stays at w
        // + 7. A client area of 240 by 254 gives w = 226, h = 240, d = 150, f = 160: the font list
        // spans 7 to 150 across and 7 to 160 down, the size list 157 to 233 and 59 to 160, the
        // sample 7 to 233 and 160 to 240.
        const int w = client.right - 14, h = client.bottom - 14, d = 2 * w / 3, f = 2 * h / 3;
        struct Place {
            int id;
            RECT r;
        };
        // Each rectangle is written as left, top, left + width, top + height. The coding buttons
        // and the top of the size list keep fixed heights, and only their left and right edges
        // move with the dialog.
        const Place places[] = {
            {FontListControl, {7, 7, 7 + d - 7, 7 + f - 7}},
            {SizeListControl, {d + 7, 59, d + 7 + w - d, 59 + f - 59}},
            {SampleControl, {7, f, 7 + w, f + h - f}},
            {CodingCodePageControl, {d + 7, 24, d + 7 + w - d, 34}},
            {CodingUnicodeControl, {d + 7, 41, d + 7 + w - d, 51}},
        };
        for (const Place& p : places) {
            SCOPED_TRACE(p.id);
            const RECT r = dialogtest::PlaceInDialog(Item(p.id));
            EXPECT_EQ(r.left, p.r.left);
            EXPECT_EQ(r.top, p.r.top);
            EXPECT_EQ(r.right, p.r.right);
            EXPECT_EQ(r.bottom, p.r.bottom);
        }
    };
    FontSpec spec = Spec(u"David CLM", 12, UnicodeAsciiBase);
    Run(&spec, {[&] {
        RECT r{};
        GetWindowRect(Dialog(), &r);
        EXPECT_EQ(r.right - r.left, 240) << "across the screen";
        expectLayout();
        // MoveWindow sends the size message before it returns, so the layout can be checked in the
        // same step, unlike the effect of a tap. The two sizes try a wide, low dialog and a tall
        // one.
        MoveWindow(Dialog(), 0, 0, 320, 200, TRUE);
        expectLayout();
        MoveWindow(Dialog(), 0, 0, 480, 600, TRUE);
        expectLayout();
        Press(VK_ESCAPE);
    }});
}

TEST_F(FontDialogTest, FullScreenHasNoDoneButtonAndKeepsTheTaskBarHidden) {
    // A plain window plays the task bar. It lives through both rounds, so the dialog's hiding of
    // it can be seen.
    HWND taskBar = Create(WS_VISIBLE, 0, 0, 240, 26, nullptr, 0, u"");
    for (BOOL full : {FALSE, TRUE}) {
        SCOPED_TRACE(full);
        FullScreen = full;
        taskBarWindow = full ? taskBar : nullptr;
        // Opened anew in each round and before the dialog, so that it holds the one shinitdialog
        // event of this run.
        dialogtest::TraceFile trace;
        FontSpec spec = Spec(u"David CLM", 12, UnicodeAsciiBase);
        Run(&spec, {[&] {
            RECT r{};
            GetWindowRect(Dialog(), &r);
            EXPECT_EQ(r.top == 0, full == TRUE) << "up to the top edge in full-screen mode";
            // Shows the bar again without activating it, so the only activation messages that
            // count are the two sent below.
            ShowWindow(taskBar, SW_SHOWNA);
            // The tap's activation comes first because it must leave the bar visible. The plain
            // activation after it then has a visible bar to hide, which it does only in
            // full-screen mode.
            SendMessageW(Dialog(), WM_ACTIVATE, WA_CLICKACTIVE, 0);
            EXPECT_TRUE(IsWindowVisible(taskBar)) << "not after a tap";
            SendMessageW(Dialog(), WM_ACTIVATE, WA_ACTIVE, 0);
            EXPECT_EQ(IsWindowVisible(taskBar) == FALSE, full == TRUE);
            Press(VK_ESCAPE);
        }});
        const std::vector<std::string> set = trace.Events("shinitdialog");
        ASSERT_EQ(set.size(), 1u);
        // 30 and 31 differ only in the lowest bit, SHIDIF_DONEBUTTON, so the Done button is asked
        // for only outside full-screen mode.
        EXPECT_NE(set[0].find(full ? "\"flags\":30" : "\"flags\":31"), std::string::npos) << set[0];
    }
}

// A sample's text event: what was drawn, where on the screen.
struct SampleText {
    std::u16string s;
    int x = 0, y = 0, w = 0;
};

std::vector<SampleText> TextDrawn(const dialogtest::TraceFile& trace) {
    std::vector<SampleText> out;
    for (const std::string& line : trace.Events("text")) {
        auto number = [&](const char* name) {
            const std::string key = std::string("\"") + name + "\":";
            return std::atoi(line.c_str() + line.find(key) + key.size());
        };
        const std::size_t start = line.find("\"s\":\"") + 5;
        std::u16string units;
        platform::Utf8ToUtf16(line.substr(start, line.find('"', start) - start), units);
        out.push_back({units, number("x"), number("y"), number("w")});
    }
    return out;
}

// The right edge of the sample's text: its client area less a margin of 2.
int SampleRight() {
    RECT client{};
    GetClientRect(Item(SampleControl), &client);
    POINT corner{client.right, 0};
    ClientToScreen(Item(SampleControl), &corner);
    return corner.x - 2;
}

// Nothing stored: the book's face (fontconfig's first serif face for Hebrew
// that draws every code of the book) and a size that reads comfortably at
// the window's scale are selected, and Enter takes them without a question.
TEST_F(FontDialogTest, WithNothingStoredTheBookFaceAndAComfortableSizeAreSelected) {
    platform::UseTestFaceByDefault(false); // an empty name is fontconfig's here
    const std::u16string book = BookFace();
    EXPECT_EQ(book, u"Frank Ruehl CLM") << "fontconfig's serif Hebrew face with Culmus";
    FontSpec spec = Spec(u"", 0, 0);
    const INT_PTR result = Run(&spec, {[&] {
        EXPECT_EQ(SelectedText(FontListControl), book);
        EXPECT_EQ(SelectedText(SizeListControl), u"18");
        Press(VK_RETURN);
    }});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(std::u16string(spec.faceName), book);
    EXPECT_EQ(spec.size, 18);
    EXPECT_EQ(spec.asciiBase, UnicodeAsciiBase);
    EXPECT_TRUE(Questions::Asked().empty());
    platform::UseTestFaceByDefault(true);
}

// The sample's word is a word of the book, as the book stores it: a whole
// word of article 4 with its points and dagesh.
TEST(SampleWord, IsAPointedWordOfTheBook) {
    appState = AppState{};
    appState.instance = GetModuleHandleW(nullptr);
    BYTE* text = LoadArticle(4, nullptr);
    ASSERT_NE(text, nullptr);
    const BYTE* end = text; // past the records: style, indent, text and its 0 each
    while (*end != 0) {
        end += 2;
        while (*end != 0)
            ++end;
        ++end;
    }
    const BYTE* word = SamplePointedWord;
    auto wordEnds = [](BYTE c) { return c == SpaceCode || c == 0 || c == '.' || c == ','; };
    bool whole = false;
    for (const BYTE* at = text; !whole && at != end; ++at) {
        at = std::search(at, end, word, word + SamplePointedWordCodes);
        if (at == end)
            break;
        whole = wordEnds(at[-1]) && wordEnds(at[SamplePointedWordCodes]);
    }
    EXPECT_TRUE(whole) << "a whole word of article 4";
    const int points = static_cast<int>(
        std::count_if(word, word + SamplePointedWordCodes, [](BYTE c) { return IsPointCode(c); }));
    EXPECT_GE(points, 2);
    HeapFree(GetProcessHeap(), 0, text);
}

// A cell of about 32 window pixels, never above 18 at the handheld's own
// scale, in the sizes the list offers.
TEST(ComfortableSize, FollowsTheWindowsScale) {
    const std::pair<UINT, LONG> cases[] = {{96, 18},  {120, 18}, {144, 18}, {168, 18}, {192, 16},
                                           {240, 12}, {288, 11}, {384, 10}, {0, 18}};
    for (const auto& [dpi, size] : cases) {
        EXPECT_EQ(ComfortableSizeAt(dpi), size) << dpi;
    }
}

// The alphabet reads from alef at the right; too wide for a line, it goes
// on below from where the first line stopped. Under it one pointed word of
// the book, drawn as the book draws it, its first letter at the right.
TEST_F(FontDialogTest, TheSampleReadsFromAlefAtTheRightWithAPointedWordBelow) {
    const std::u16string word = {0x05D3, 0xFB35, 0xFB47, 0x05B4, 0xFB40, 0x05B7, 0x05D4};
    for (LONG size : {16, 24}) {
        SCOPED_TRACE(size);
        dialogtest::TraceFile trace;
        FontSpec spec = Spec(u"David CLM", size, UnicodeAsciiBase);
        Run(&spec, {[&] {
            const int right = SampleRight();
            std::vector<SampleText> lines, units;
            for (const SampleText& t : TextDrawn(trace)) {
                if (t.s.size() > 1 && t.s.back() >= 0x05D0 && t.s.back() <= 0x05EA)
                    lines.push_back(t); // the alphabet, a line at a time
                else if (t.s.size() == 1 && word.find(t.s[0]) != std::u16string::npos)
                    units.push_back(t);
            }
            ASSERT_FALSE(lines.empty());
            // The sample's last paint: the lines from the last alef on.
            std::size_t first = lines.size();
            while (first > 0 && lines[first - 1].s.back() != 0x05D0)
                --first;
            ASSERT_GT(first, 0u);
            --first;
            std::u16string reading;
            for (std::size_t i = first; i < lines.size(); ++i) {
                EXPECT_EQ(lines[i].x + lines[i].w, right) << "line " << i - first;
                EXPECT_TRUE(i == first || lines[i].y > lines[i - 1].y);
                reading.append(lines[i].s.rbegin(), lines[i].s.rend());
            }
            const std::u16string stored = Letters(UnicodeAsciiBase);
            EXPECT_EQ(reading, std::u16string(stored.rbegin(), stored.rend()))
                << "alef to tav, read from the top right";
            EXPECT_EQ(lines.size() - first > 1, size == 24) << "24 takes two lines";
            ASSERT_GE(units.size(), word.size());
            int rightmost = 0;
            for (std::size_t i = units.size() - word.size(); i < units.size(); ++i) {
                EXPECT_GT(units[i].y, lines.back().y) << "below the alphabet";
                rightmost = std::max(rightmost, units[i].x + units[i].w);
            }
            EXPECT_EQ(rightmost, right);
            Press(VK_ESCAPE);
        }});
    }
}

// A face and coding that draw no Hebrew letters: the sample says so and
// draws no word, and OK asks; No keeps the dialog open, Yes takes them.
TEST_F(FontDialogTest, AFaceAndCodingWithoutHebrewLettersAreShownAndAskedAbout) {
    struct Case {
        const char16_t* face;
        LONG coding;
        bool hebrew;
    };
    // A Hebrew family opens on "5D0": its 224 is the reader's own pick.
    const Case cases[] = {{u"David CLM", UnicodeAsciiBase, true},
                          {u"Caladings CLM", UnicodeAsciiBase, false},
                          {u"Frank Ruehl CLM", CodePageAsciiBase, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face, c.face + std::char_traits<char16_t>::length(c.face)));
        dialogtest::TraceFile trace;
        Questions::Asked().clear();
        Questions::Answer() = IDNO;
        FontSpec spec = Spec(c.face, 16, c.coding);
        const INT_PTR result =
            Run(&spec, {[&] {
                            if (c.coding == CodePageAsciiBase)
                                TapControl(Item(CodingCodePageControl), 5);
                        },
                        [&] {
                            bool note = false;
                            for (const SampleText& t : TextDrawn(trace))
                                note |= t.s.find(u"no Hebrew letters") != std::u16string::npos;
                            EXPECT_EQ(note, !c.hebrew);
                            Press(VK_RETURN);
                        },
                        [&] {
                            EXPECT_EQ(Dialog() != nullptr, !c.hebrew) << "No keeps the dialog open";
                            Questions::Answer() = IDYES;
                            if (Dialog() != nullptr)
                                Press(VK_RETURN);
                        }});
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(Questions::Asked().size(), c.hebrew ? 0u : 2u) << "once for each OK";
        EXPECT_EQ(std::u16string(spec.faceName), c.face);
        EXPECT_EQ(spec.asciiBase, c.coding) << "taken when the reader says yes";
    }
}

TEST_F(FontDialogTest, AFamilyListCutShortByTheHeapStillWorks) {
    const int families = FamilyCount();
    // The second case needs more families than one block holds. Otherwise the second block would
    // never be allocated and nothing would be cut short.
    ASSERT_GT(families, FontNodeBlock);
    struct Case {
        unsigned long failing; // the heap allocation that fails, and every one after it
        int listed;
    };
    // The families are stored in blocks of FontNodeBlock nodes. If the first allocation fails, no
    // family is listed; if the second fails, the list ends after the one full block.
    for (const Case& c : {Case{1, 0}, Case{2, FontNodeBlock}}) {
        SCOPED_TRACE(c.failing);
        FontSpec spec = Spec(u"David CLM", 12, UnicodeAsciiBase);
        // Armed just before the dialog runs, so that the count begins with the dialog's own
        // allocations and not with those of the setup.
        platform::FailAllocation(c.failing, true);
        const INT_PTR result =
            Run(&spec, {[&] {
                            EXPECT_EQ(int(ListTexts(FontListControl).size()), c.listed);
                            // The size list does not depend on the family blocks, so a size can
                            // still be picked and stored by OK.
                            TapSize(u"16");
                        },
                        [&] { Press(VK_RETURN); }});
        // Turned off as soon as the dialog has ended, so the checks and the next round have a
        // working heap.
        platform::FailAllocation(0, false);
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(spec.size, 16);
    }
}

// The dialog gets a null pointer as its parameter. It must open without reading a record, and OK
// must still give IDOK although there is nowhere to store the choices.
TEST_F(FontDialogTest, WithoutARecordTheDialogStillCloses) {
    EXPECT_EQ(Run(nullptr, {[&] { Press(VK_RETURN); }}), IDOK);
}

} // namespace
