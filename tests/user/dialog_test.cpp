// Dialogs from templates: where the dialog and its controls go in dialog
// units, WM_INITDIALOG with its parameter, the first focus, Enter, Escape,
// the caption's OK button, Tab, the owner disabled while a dialog runs,
// nested dialogs, taps through a picture, templates that cannot be made,
// and the trace of dialogs shown and ended.
#include "tests/user/dialog_fixture.h"

using namespace dialogtest;
using usertest::Logged;

namespace {

// The ids name dialog templates in the test resources, which Template() looks up. SearchLike has
// no default button while Keys has 301, and the Enter cases below depend on that difference.
constexpr int SearchLike = 100; // caption with OK, a text, an edit box 1013, a picture
constexpr int Keys = 101;       // edit boxes 200 and 201 (multi-line), buttons 300 to 302
// One of its controls names a window class that is not registered, so creating this dialog has to
// fail as a whole.
constexpr int Broken = 104;
constexpr int FullSize = 105;

// A single idle step gathers what it needs while the dialog is up, and the checks run after Run
// returns. They cannot query the windows then, because the dialog and its controls are already
// destroyed.
TEST_F(DialogTest, TheTemplatePlacesTheDialogAndItsControlsInDialogUnits) {
    // The defaults are the opposite of what is expected where that matters: ownerEnabled starts
    // true and depth starts at 0, so a step that did not run cannot satisfy the checks.
    struct Seen {
        RECT window{}, client{}, text{}, edit{}, picture{};
        std::u16string caption, label;
        LONG exStyle = 0;
        HWND focus = nullptr, edit1013 = nullptr;
        bool ownerEnabled = true;
        int depth = 0;
        HFONT dialogFont = nullptr, editFont = nullptr;
        // Starts out in dialog units and is converted in place by MapDialogRect: left 7 * 6 / 4 =
        // 10, top 71 * 13 / 8 = 115, right 126 * 6 / 4 = 189, bottom 131 * 13 / 8 = 212.
        RECT mapped{7, 71, 126, 131};
    } seen;
    const INT_PTR result =
        Run(SearchLike, {[&] {
                HWND d = FrontDialog();
                GetWindowRect(d, &seen.window);
                GetClientRect(d, &seen.client);
                WCHAR text[32] = {};
                GetWindowTextW(d, text, 32);
                seen.caption = text;
                seen.exStyle = GetWindowLongW(d, GWL_EXSTYLE);
                HWND label = GetWindow(d, GW_CHILD); // the first control of the template
                GetWindowTextW(label, text, 32);
                seen.label = text;
                seen.text = PlaceInDialog(label);
                seen.edit1013 = GetDlgItem(d, 1013);
                seen.edit = PlaceInDialog(seen.edit1013);
                // The picture is reached as the edit box's next sibling, which relies on the
                // controls being stacked in template order.
                seen.picture = PlaceInDialog(GetWindow(seen.edit1013, GW_HWNDNEXT));
                seen.focus = GetFocus();
                seen.ownerEnabled = IsWindowEnabled(owner) != FALSE;
                seen.depth = platform::ModalDepth();
                seen.dialogFont = reinterpret_cast<HFONT>(SendMessageW(d, WM_GETFONT, 0, 0));
                seen.editFont =
                    reinterpret_cast<HFONT>(SendDlgItemMessageW(d, 1013, WM_GETFONT, 0, 0));
                MapDialogRect(d, &seen.mapped);
                // The step has to end the dialog itself; without this key the modal loop would go
                // on and Run would not return.
                Key(VK_ESCAPE);
            }},
            1234);
    EXPECT_EQ(result, IDCANCEL);
    // 126 x 131 units are 189 x 212 pixels of client area, centred below the
    // task bar with a one-pixel frame and the caption.
    EXPECT_EQ(seen.client.right, 189);
    // 131 * 13 / 8 is 212.875, and the fraction is dropped rather than rounded.
    EXPECT_EQ(seen.client.bottom, 212);
    EXPECT_EQ(seen.window.left, (240 - 191) / 2);
    // The height of 240 is 212 of client area, 2 of frame and 26 of caption. Centred in the 294
    // pixels below the 26-pixel bar, that leaves 27 above it, so the top is 53.
    EXPECT_EQ(seen.window.top, 26 + (294 - 240) / 2);
    EXPECT_EQ(seen.window.right - seen.window.left, 191);
    EXPECT_EQ(seen.window.bottom - seen.window.top, 240);
    EXPECT_EQ(seen.caption, u"Lumavel");
    EXPECT_NE(seen.exStyle & static_cast<LONG>(WS_EX_CAPTIONOKBTN), 0);
    EXPECT_EQ(seen.label, u"Search");
    EXPECT_EQ(seen.text.left, 10); // 7 * 6 / 4, the fraction dropped
    EXPECT_EQ(seen.text.top, 11);  // 7 * 13 / 8
    EXPECT_EQ(seen.text.right - seen.text.left, 168);
    EXPECT_EQ(seen.text.bottom - seen.text.top, 13);
    EXPECT_EQ(seen.edit.left, 10);
    EXPECT_EQ(seen.edit.top, 34);
    EXPECT_EQ(seen.edit.right - seen.edit.left, 168);
    EXPECT_EQ(seen.edit.bottom - seen.edit.top, 69);
    EXPECT_EQ(seen.picture.left, 10);
    EXPECT_EQ(seen.picture.top, 115); // 71 * 13 / 8
    EXPECT_EQ(seen.picture.right - seen.picture.left, 20) << "sized by its bitmap";
    EXPECT_EQ(seen.picture.bottom - seen.picture.top, 10);
    EXPECT_EQ(seen.mapped.left, 10);
    EXPECT_EQ(seen.mapped.top, 115);
    EXPECT_EQ(seen.mapped.right, 189);
    EXPECT_EQ(seen.mapped.bottom, 212);
    // The base units pack 6 pixels per 4 horizontal units in the low word and 13 pixels per 8
    // vertical units in the high word, the same factors as in the sums above.
    EXPECT_EQ(GetDialogBaseUnits(), static_cast<LONG>(MAKELONG(6, 13)));
    EXPECT_EQ(seen.focus, seen.edit1013) << "the first control with a tab stop";
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_EQ(seen.depth, 1);
    EXPECT_NE(seen.dialogFont, nullptr);
    // The control must report the very font handle the dialog has, not just one that looks the
    // same.
    EXPECT_EQ(seen.editFont, seen.dialogFont);

    // WM_SETFONT, then WM_INITDIALOG with the first tab stop and the parameter.
    const auto init = DialogMessages(WM_INITDIALOG);
    // The size is asserted, not merely expected, because init[0] is read next.
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].lParam, 1234);
    EXPECT_EQ(reinterpret_cast<HWND>(init[0].wParam), seen.edit1013);
    const auto fonts = DialogMessages(WM_SETFONT);
    ASSERT_EQ(fonts.size(), 1u);
    // Both positions start at 0 and the comparison is strict, so the check passes just when the
    // font message was logged earlier. The counts asserted above make each position unambiguous.
    std::size_t fontAt = 0, initAt = 0;
    for (std::size_t i = 0; i < DialogLog().size(); ++i) {
        if (DialogLog()[i].message == WM_SETFONT)
            fontAt = i;
        if (DialogLog()[i].message == WM_INITDIALOG)
            initAt = i;
    }
    EXPECT_LT(fontAt, initAt);
    // Afterwards the owner has its activation back and the dialog is gone.
    EXPECT_TRUE(IsWindowEnabled(owner));
    // Activation is checked apart from the enabled state: an owner that was enabled again could
    // still have lost its place as the active window.
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(FrontDialog(), nullptr);
    EXPECT_FALSE(IsWindow(seen.edit1013));
}

// Each case runs a dialog of its own with one step, and Run's result tells which command arrived,
// because TestDialogProc ends the dialog with the id of the command it gets.
TEST_F(DialogTest, EnterEscapeTheCaptionOkAndACloseRequestAnswerAsExpected) {
    struct Case {
        const char* what;
        int dialog;
        std::function<void()> act;
        INT_PTR expected;
    };
    const Case cases[] = {
        {"Enter with no default button is OK", SearchLike, [] { Key(VK_RETURN); }, IDOK},
        {"Escape is Cancel", SearchLike, [] { Key(VK_ESCAPE); }, IDCANCEL},
        {"Enter in an edit box is the default button", Keys, [] { Key(VK_RETURN); }, 301},
        {"Enter on a push button is that button", Keys,
         [] {
             // The focus has to move before the key goes in: from its first focus in an edit box,
             // Enter would answer with the default button, 301.
             SetFocus(GetDlgItem(FrontDialog(), 300));
             Key(VK_RETURN);
         },
         300},
        {"DM_SETDEFID changes the default", Keys,
         [] {
             // Set twice so that the later id has to win; 302 belongs to a disabled button, and
             // Enter must not get stuck on it.
             SendMessageW(FrontDialog(), DM_SETDEFID, 302, 0);
             SendMessageW(FrontDialog(), DM_SETDEFID, 303, 0);
             Key(VK_RETURN);
         },
         303},
        {"the caption's OK button", SearchLike,
         [] {
             RECT r;
             GetWindowRect(FrontDialog(), &r);
             // The button lies at x 181 to 211 and y 57 to 77 in a window with its right edge at
             // 215 and its top at 53. The tap lands at 205, 65, inside it.
             platform::InputTap(r.right - 10, r.top + 12);
         },
         IDOK},
        {"a close request is Cancel", SearchLike, [] { platform::RequestClose(nullptr); },
         IDCANCEL},
        {"a tap on a push button", Keys,
         [] {
             RECT r;
             // The rectangle is in screen coordinates, which is also what InputTap takes, so no
             // conversion is needed.
             GetWindowRect(GetDlgItem(FrontDialog(), 300), &r);
             platform::InputTap(r.left + 3, r.top + 3);
         },
         300},
    };
    for (const Case& c : cases) {
        // The log is shared by the whole program, so messages of the previous case are dropped
        // before the next dialog opens.
        DialogLog().clear();
        EXPECT_EQ(Run(c.dialog, {c.act}), c.expected) << c.what;
        // A dialog that ended with the right id could still leave its owner disabled, so this is
        // checked after each way of ending.
        EXPECT_TRUE(IsWindowEnabled(owner)) << c.what;
        EXPECT_EQ(FrontDialog(), nullptr) << c.what;
    }
}

TEST_F(DialogTest, ADisabledDefaultButtonIsNotPressed) {
    // Starts at -1 so that zero proves the second step ran. Had the button been pressed,
    // TestDialogProc would have ended the dialog with 302 before that step and the count would
    // still be -1.
    int commands = -1;
    Run(Keys, {[] {
                   SendMessageW(FrontDialog(), DM_SETDEFID, 302, 0); // "Off", disabled
                   Key(VK_RETURN);
               },
               [&] {
                   commands = 0;
                   for (const Logged& l : DialogMessages(WM_COMMAND))
                       commands += LOWORD(l.wParam) == 302;
                   Key(VK_ESCAPE);
               }});
    EXPECT_EQ(commands, 0);
}

// Each step notes the focus and then sends one key, whose effect is seen in the next step, after
// the loop has handled it. Seven notes therefore cover six moves.
TEST_F(DialogTest, TabMovesAlongTheTabStopsInTemplateOrder) {
    std::vector<int> order;
    // The starting values, 1 and 0, differ from the expected 0 and 6, so a message that writes
    // nothing is noticed.
    DWORD start = 1, end = 0;
    auto note = [&] { order.push_back(GetDlgCtrlID(GetFocus())); };
    Run(Keys, {[&] {
                   note();
                   // Box 201 gets text before Tab reaches it, since an empty box could not show
                   // whether arriving there selects the text.
                   SetDlgItemTextW(FrontDialog(), 201, u"ab\r\ncd");
                   Key(VK_TAB);
               },
               [&] {
                   note();
                   SendMessageW(GetFocus(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                reinterpret_cast<LPARAM>(&end));
                   Key(VK_TAB);
               },
               [&] {
                   note();
                   Key(VK_TAB);
               },
               [&] {
                   note();
                   Key(VK_TAB);
               },
               [&] {
                   note();
                   Key(VK_TAB); // past the disabled button, back to the first
               },
               [&] {
                   note();
                   // Shift turns the direction round: from the first stop, 200, the focus wraps
                   // backwards to Cancel, again passing over the disabled button.
                   Key(VK_TAB, platform::KeyShift);
               },
               [&] {
                   note();
                   Key(VK_ESCAPE);
               }});
    const std::vector<int> expected = {200, 201, 300, 301, IDCANCEL, 200, IDCANCEL};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(start, 0u) << "an edit box reached by Tab has its text selected";
    // The selection counts the carriage return and the line feed as one position each: 2 + 2 + 2
    // makes 6.
    EXPECT_EQ(end, 6u);
}

// The multi-line box takes Enter for itself. If the key went to the default button instead, the
// dialog would end with 301 and the second step would not read the text.
TEST_F(DialogTest, EnterInAMultiLineBoxThatWantsItIsANewLine) {
    std::u16string text;
    const INT_PTR result = Run(Keys, {[] {
                                          SetFocus(GetDlgItem(FrontDialog(), 201));
                                          Type(u"a");
                                          Key(VK_RETURN);
                                          Type(u"b");
                                      },
                                      [&] {
                                          WCHAR buffer[16] = {};
                                          // The text must be fetched before Escape, because the
                                          // box is destroyed together with the dialog.
                                          GetDlgItemTextW(FrontDialog(), 201, buffer, 16);
                                          text = buffer;
                                          Key(VK_ESCAPE);
                                      }});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(text, u"a\r\nb");
}

TEST_F(DialogTest, InitDialogReturningFalseKeepsTheFocusWhereItWasPut) {
    // Returning true makes TestDialogProc pass on *result, here FALSE, instead of its own TRUE,
    // which would let the system set the focus to the first tab stop.
    CurrentDialogHandler() = [](HWND d, UINT message, WPARAM, LPARAM, INT_PTR* result) {
        if (message != WM_INITDIALOG)
            return false;
        SetFocus(GetDlgItem(d, 301));
        *result = FALSE;
        return true;
    };
    int focus = 0;
    // 99 is a marker: a zero afterwards shows that EM_GETSEL wrote the value and that box 200 has
    // nothing selected. The start is not wanted, so null is passed for it.
    DWORD selectionEnd = 99;
    Run(Keys, {[&] {
            focus = GetDlgCtrlID(GetFocus());
            SetDlgItemTextW(FrontDialog(), 200, u"xyz");
            SendDlgItemMessageW(FrontDialog(), 200, EM_GETSEL, 0,
                                reinterpret_cast<LPARAM>(&selectionEnd));
            Key(VK_ESCAPE);
        }});
    EXPECT_EQ(focus, 301);
    EXPECT_EQ(selectionEnd, 0u);
}

TEST_F(DialogTest, NestedDialogsDisableTheirOwnersInTurn) {
    // Static, so the handler can use both without capturing them. They would keep their values if
    // the test were repeated, hence the reset just below.
    static HWND outer;
    static INT_PTR innerResult;
    outer = nullptr;
    innerResult = -5;
    CurrentDialogHandler() = [](HWND d, UINT message, WPARAM wParam, LPARAM, INT_PTR* result) {
        // The comparison with outer keeps the handler from opening another dialog for a command
        // sent to the inner one. Returning true also keeps command 300 from reaching the default
        // answer, which would end the outer dialog.
        if (message == WM_COMMAND && LOWORD(wParam) == 300 && d == outer) {
            innerResult =
                DialogBoxIndirectParamW(nullptr, Template(SearchLike), d, TestDialogProc, 0);
            *result = TRUE;
            return true;
        }
        return false;
    };
    struct Inside {
        bool outerEnabled = true, mainEnabled = true;
        int depth = 0;
        HWND innerOwner = nullptr;
    } inside;
    int focusAfter = 0;
    bool outerEnabledAfter = false;
    const INT_PTR result = Run(Keys, {[&] {
                                          outer = FrontDialog();
                                          // Posted rather than sent, so that this step returns
                                          // before the inner dialog starts its own loop. The next
                                          // step then runs when that inner loop is idle.
                                          PostMessageW(outer, WM_COMMAND, 300, 0);
                                      },
                                      [&] {
                                          HWND inner = FrontDialog();
                                          inside.outerEnabled = IsWindowEnabled(outer) != FALSE;
                                          inside.mainEnabled = IsWindowEnabled(owner) != FALSE;
                                          inside.depth = platform::ModalDepth();
                                          inside.innerOwner = GetWindow(inner, GW_OWNER);
                                          // The inner dialog has no default button, so Enter ends
                                          // it with IDOK. DialogBoxIndirectParamW then returns
                                          // inside the handler, and the third step runs in the
                                          // outer loop.
                                          Key(VK_RETURN);
                                      },
                                      [&] {
                                          outerEnabledAfter = IsWindowEnabled(outer) != FALSE;
                                          focusAfter = GetDlgCtrlID(GetFocus());
                                          Key(VK_ESCAPE);
                                      }});
    EXPECT_FALSE(inside.outerEnabled);
    // The main window was disabled by the outer dialog and has to stay so while the inner one
    // runs, although its direct owner is the outer dialog.
    EXPECT_FALSE(inside.mainEnabled);
    EXPECT_EQ(inside.depth, 2);
    EXPECT_EQ(inside.innerOwner, outer);
    EXPECT_EQ(innerResult, IDOK);
    EXPECT_TRUE(outerEnabledAfter);
    EXPECT_EQ(focusAfter, 200) << "the outer dialog's focus comes back";
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, TapsOnThePictureAndTheTextReachTheDialog) {
    std::vector<Logged> taps;
    Run(SearchLike, {[] {
                         // The picture starts at 10, 115 and is 20 by 10 pixels, so this point is
                         // well inside it. The expected 13 and 119 are the dialog's own client
                         // coordinates, not the picture's.
                         POINT p{10 + 3, 115 + 4}; // on the picture
                         ClientToScreen(FrontDialog(), &p);
                         platform::InputTap(p.x, p.y);
                         POINT q{50, 15}; // on the text "Search"
                         ClientToScreen(FrontDialog(), &q);
                         platform::InputTap(q.x, q.y);
                     },
                     [&] {
                         taps = DialogMessages(WM_LBUTTONDOWN);
                         Key(VK_ESCAPE);
                     }});
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(LOWORD(taps[0].lParam), 13);
    EXPECT_EQ(HIWORD(taps[0].lParam), 119);
    EXPECT_EQ(LOWORD(taps[1].lParam), 50);
    EXPECT_EQ(HIWORD(taps[1].lParam), 15);
}

// The handler ends the dialog and returns false, so TestDialogProc still answers TRUE. The 7 must
// survive until DialogBoxIndirectParamW returns, without the dialog being shown.
TEST_F(DialogTest, EndDialogDuringInitNeverShowsIt) {
    CurrentDialogHandler() = [](HWND d, UINT message, WPARAM, LPARAM, INT_PTR*) {
        if (message == WM_INITDIALOG)
            EndDialog(d, 7);
        return false;
    };
    bool stepRan = false;
    EXPECT_EQ(Run(SearchLike, {[&] { stepRan = true; }}), 7);
    EXPECT_FALSE(stepRan) << "no loop ran";
    EXPECT_TRUE(DialogMessages(WM_SHOWWINDOW).empty());
    EXPECT_EQ(FrontDialog(), nullptr);
}

// Four ways to fail, by a null template, an unknown control class, a missing resource and an
// absurd control count, all give -1, which no ended dialog in these tests returns.
TEST_F(DialogTest, DialogsThatCannotBeMadeAreMinusOne) {
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, owner, TestDialogProc, 0), -1);
    EXPECT_EQ(Run(Broken, {}), -1) << "a control class that does not exist";
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(999), owner, TestDialogProc, 0), -1);
    // A template that claims far too many controls.
    alignas(4) const BYTE many[] = {0, 0, 0,  0x80, 0,  0, 0, 0, 0xFF, 0xFF, 0, 0,
                                    0, 0, 10, 0,    10, 0, 0, 0, 0,    0,    0, 0};
    // The bytes are read as a DLGTEMPLATE, which has to start on a four-byte boundary; that is
    // what the alignas above provides.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(many), owner,
                                      TestDialogProc, 0),
              -1);
    // Checked once after all the failures: an attempt that disabled the owner and then gave up
    // without enabling it would show here.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(FrontDialog(), nullptr);
    EXPECT_TRUE(DialogMessages(WM_INITDIALOG).empty());
    EXPECT_FALSE(EndDialog(owner, 1)) << "not a dialog";
    EXPECT_FALSE(EndDialog(nullptr, 1));
}

// Destroying the owner takes the owned dialog with it, without a call to EndDialog. The loop must
// notice that its window is gone, and the result is then 0.
TEST_F(DialogTest, ADialogDestroyedWithItsOwnerEndsItsLoop) {
    const INT_PTR result = Run(FullSize, {[&] { DestroyWindow(owner); }});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(FrontDialog(), nullptr);
}

TEST_F(DialogTest, TheTraceSaysWhichDialogWasShownAndHowItEnded) {
    // Opened before the first dialog, because the trace has to be running when a dialog is shown.
    // Its destructor closes the trace and removes the file.
    TraceFile trace;
    Run(SearchLike, {[] { Key(VK_RETURN); }});
    Run(FullSize, {[] { Key(VK_ESCAPE); }});
    const std::vector<std::string> events = trace.Events("dialog");
    // Two events for each dialog, one when it is shown and one when it ends, so even indexes hold
    // the former and odd ones the latter.
    ASSERT_EQ(events.size(), 4u);
    // The client area follows from the window: x is 24 + 1 of frame = 25, and y is 53 + 1 + 26 of
    // caption = 80.
    EXPECT_EQ(events[0], "{\"ev\":\"dialog\",\"caption\":\"Lumavel\",\"x\":24,\"y\":53,"
                         "\"w\":191,\"h\":240,\"client\":{\"x\":25,\"y\":80,\"w\":189,"
                         "\"h\":212},\"ok\":{\"x\":181,\"y\":57,\"w\":30,\"h\":20}}");
    // The result is the id given to EndDialog: 1 is IDOK and, in the last event, 2 is IDCANCEL.
    EXPECT_EQ(events[1], "{\"ev\":\"dialog\",\"caption\":\"Lumavel\",\"result\":1}");
    EXPECT_NE(events[2].find("\"caption\":\"Choose Section\""), std::string::npos);
    EXPECT_EQ(events[3], "{\"ev\":\"dialog\",\"caption\":\"Choose Section\",\"result\":2}");
}

} // namespace
