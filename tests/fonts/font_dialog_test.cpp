// The Choose Font dialog from the program's resource 105 on the headless
// window system: what it opens with for stored sizes and codings, the
// sample, a Hebrew family switching the coding, OK and Cancel, the layout on
// a size change, the sample font's life, full-screen mode, and a family
// list cut short by the heap.
#include "fonts/internal.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "tests/user/dialog_fixture.h"
#include "text/text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Step = std::function<void()>;

FontSpec Spec(const char16_t* face, LONG size, LONG asciiBase) {
    FontSpec spec{};
    std::u16string(face).copy(spec.faceName, FaceNameUnits - 1);
    spec.size = size;
    spec.asciiBase = asciiBase;
    return spec;
}

HWND Dialog() {
    return dialogtest::FrontDialog();
}

HWND Item(int id) {
    return GetDlgItem(Dialog(), id);
}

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

std::u16string SelectedText(int id) {
    const LRESULT row = SendDlgItemMessageW(Dialog(), id, LB_GETCURSEL, 0, 0);
    if (row == LB_ERR)
        return u"(none)";
    WCHAR text[64] = {};
    SendDlgItemMessageW(Dialog(), id, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
    return text;
}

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

const std::vector<int> Presets = {10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 32, 52, 72};

std::u16string Sample() {
    WCHAR text[64] = {};
    GetDlgItemTextW(Dialog(), SampleControl, text, 64);
    return text;
}

// The 27 letters of a coding, from the last to the first.
std::u16string Letters(int coding) {
    std::u16string out;
    for (int i = 26; i >= 0; --i)
        out.push_back(static_cast<char16_t>(coding + i));
    return out;
}

HFONT SampleFontNow() {
    return reinterpret_cast<HFONT>(SendDlgItemMessageW(Dialog(), SampleControl, WM_GETFONT, 0, 0));
}

LOGFONTW Described(HFONT font) {
    LOGFONTW description{};
    GetObjectW(font, sizeof description, &description);
    return description;
}

bool Checked(int id) {
    return IsDlgButtonChecked(Dialog(), id) == BST_CHECKED;
}

void TapControl(HWND control, int x = -1) {
    RECT r{};
    GetWindowRect(control, &r);
    platform::InputTap(x < 0 ? (r.left + r.right) / 2 : r.left + x, (r.top + r.bottom) / 2);
}

// Taps the row of a list (scrolled into view first) that shows text, at x
// pixels from the row's left edge.
void TapRow(int listControl, const char16_t* text, int x) {
    HWND list = Item(listControl);
    const LRESULT row = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(text));
    ASSERT_NE(row, LB_ERR);
    SendMessageW(list, LB_SETTOPINDEX, row, 0);
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    POINT p{r.left + x, (r.top + r.bottom) / 2};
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

void Press(UINT key) {
    platform::InputKey(key, true, 0);
    platform::InputKey(key, false, 0);
}

int FamilyCount() {
    int count = 0;
    HDC dc = CreateCompatibleDC(nullptr);
    EnumFontFamiliesW(
        dc, nullptr,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) {
            ++*reinterpret_cast<int*>(data);
            return 1;
        },
        reinterpret_cast<LPARAM>(&count));
    DeleteDC(dc);
    return count;
}

class FontDialogTest : public usertest::UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        FullScreen = FALSE;
        taskBarWindow = nullptr;
        owner = Create(WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, 0, u"Lumavel");
        Pump();
    }
    void TearDown() override {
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
    const Case cases[] = {
        {8, withEight, u"8"},     {5, withFive, u"5"}, // not 52
        {30, Presets, u"(none)"}, {0, Presets, u"(none)"},  {10, Presets, u"10"},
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
            EXPECT_EQ(sample.lfHeight, std::u16string(c.selected) == u"(none)" ? 0 : c.size);
            Press(VK_ESCAPE);
        }});
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(std::memcmp(&spec, &before, sizeof spec), 0) << "Cancel keeps the record";
    }
    // Every family, in order without case.
    FontSpec spec = Spec(u"David CLM", 12, UnicodeAsciiBase);
    Run(&spec, {[&] {
        std::vector<std::u16string> texts = ListTexts(FontListControl);
        EXPECT_EQ(int(texts.size()), families);
        auto folded = [](std::u16string s) {
            for (char16_t& u : s)
                u = u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u - u'A' + u'a') : u;
            return s;
        };
        EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end(), [&](const auto& a, const auto& b) {
            return folded(a) < folded(b);
        }));
        EXPECT_NE(std::find(texts.begin(), texts.end(), u"Caladings CLM"), texts.end())
            << "a family without the Hebrew letters is listed too";
        Press(VK_ESCAPE);
    }});
}

TEST_F(FontDialogTest, AStoredFacePrefixSelectsTheFirstFamilyBeginningWithIt) {
    const std::vector<std::u16string> texts = [&] {
        std::vector<std::u16string> all;
        FontSpec spec = Spec(u"", 0, UnicodeAsciiBase);
        Run(&spec, {[&] {
            all = ListTexts(FontListControl);
            EXPECT_EQ(SelectedText(FontListControl), all.front())
                << "the empty name begins every name";
            Press(VK_ESCAPE);
        }});
        return all;
    }();
    ASSERT_FALSE(texts.empty());
    FontSpec spec = Spec(u"dejavu", 0, UnicodeAsciiBase);
    Run(&spec, {[&] {
        EXPECT_EQ(SelectedText(FontListControl), u"DejaVu Math TeX Gyre");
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
    Run(&spec, {[&] { TapFamily(u"Frank Ruehl CLM"); }, [&] { TapSize(u"52"); },
                [&] { TapControl(Item(CodingCodePageControl), 5); }, [&] { Press(VK_ESCAPE); }});
    EXPECT_EQ(std::u16string(spec.faceName), u"David CLM");
    EXPECT_EQ(spec.size, 30);
    EXPECT_EQ(spec.asciiBase, CodePageAsciiBase);
    // 30 is not listed: OK without a size keeps it.
    spec = Spec(u"David CLM", 30, UnicodeAsciiBase);
    Run(&spec, {[&] { TapFamily(u"Frank Ruehl CLM"); }, [&] { Press(VK_RETURN); }});
    EXPECT_EQ(std::u16string(spec.faceName), u"Frank Ruehl CLM");
    EXPECT_EQ(spec.size, 30);
    // The caption's OK button is OK too.
    spec = Spec(u"David CLM", 30, UnicodeAsciiBase);
    const INT_PTR result = Run(&spec, {[&] { TapSize(u"11"); },
                                       [&] {
                                           RECT r{};
                                           GetWindowRect(Dialog(), &r);
                                           platform::InputTap(r.right - 10, r.top + 10);
                                       },
                                       [&] {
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
            EXPECT_NE(GetObjectW(sample, 0, nullptr), 0);
            Press(end);
        }});
        EXPECT_EQ(GetObjectW(sample, 0, nullptr), 0) << "deleted";
        EXPECT_EQ(fontDialog.first, nullptr) << "the families freed";
    }
}

// W and H are the client size less 14; the lists share W two to one, the
// sample takes the lower third of H.
TEST_F(FontDialogTest, TheControlsFollowTheDialogsSize) {
    auto expectLayout = [] {
        RECT client{};
        GetClientRect(Dialog(), &client);
        const int w = client.right - 14, h = client.bottom - 14, d = 2 * w / 3, f = 2 * h / 3;
        struct Place {
            int id;
            RECT r;
        };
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
        MoveWindow(Dialog(), 0, 0, 320, 200, TRUE);
        expectLayout();
        MoveWindow(Dialog(), 0, 0, 480, 600, TRUE);
        expectLayout();
        Press(VK_ESCAPE);
    }});
}

TEST_F(FontDialogTest, FullScreenHasNoDoneButtonAndKeepsTheTaskBarHidden) {
    HWND taskBar = Create(WS_VISIBLE, 0, 0, 240, 26, nullptr, 0, u"");
    for (BOOL full : {FALSE, TRUE}) {
        SCOPED_TRACE(full);
        FullScreen = full;
        taskBarWindow = full ? taskBar : nullptr;
        dialogtest::TraceFile trace;
        FontSpec spec = Spec(u"David CLM", 12, UnicodeAsciiBase);
        Run(&spec, {[&] {
            RECT r{};
            GetWindowRect(Dialog(), &r);
            EXPECT_EQ(r.top == 0, full == TRUE) << "up to the top edge in full-screen mode";
            ShowWindow(taskBar, SW_SHOWNA);
            SendMessageW(Dialog(), WM_ACTIVATE, WA_CLICKACTIVE, 0);
            EXPECT_TRUE(IsWindowVisible(taskBar)) << "not after a tap";
            SendMessageW(Dialog(), WM_ACTIVATE, WA_ACTIVE, 0);
            EXPECT_EQ(IsWindowVisible(taskBar) == FALSE, full == TRUE);
            Press(VK_ESCAPE);
        }});
        const std::vector<std::string> set = trace.Events("shinitdialog");
        ASSERT_EQ(set.size(), 1u);
        EXPECT_NE(set[0].find(full ? "\"flags\":30" : "\"flags\":31"), std::string::npos) << set[0];
    }
}

TEST_F(FontDialogTest, AFamilyListCutShortByTheHeapStillWorks) {
    const int families = FamilyCount();
    ASSERT_GT(families, FontNodeBlock);
    struct Case {
        unsigned long failing; // the heap allocation that fails, and every one after it
        int listed;
    };
    for (const Case& c : {Case{1, 0}, Case{2, FontNodeBlock}}) {
        SCOPED_TRACE(c.failing);
        FontSpec spec = Spec(u"David CLM", 12, UnicodeAsciiBase);
        platform::FailAllocation(c.failing, true);
        const INT_PTR result =
            Run(&spec, {[&] {
                            EXPECT_EQ(int(ListTexts(FontListControl).size()), c.listed);
                            TapSize(u"16");
                        },
                        [&] { Press(VK_RETURN); }});
        platform::FailAllocation(0, false);
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(spec.size, 16);
    }
}

TEST_F(FontDialogTest, WithoutARecordTheDialogStillCloses) {
    EXPECT_EQ(Run(nullptr, {[&] { Press(VK_RETURN); }}), IDOK);
}

} // namespace
