// Dialogs set up for the handheld: SHInitDialog's sizes, its OK button and
// the input panel going down; the input panel's calls and their trace; the
// caption's OK button pressed and let go; a dialog filling the screen under
// the task bar leaving its caption and OK to the task bar, and the trace of
// where its OK is; on a desktop the task bar kept hidden, the dialog keeping
// its caption, and the desktop's title.
#include "platform/shell/shell.h"
#include "tests/user/user_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using usertest::Of;

// The screen: 240 x 320; task bar 26, menu bar 26, input panel 80.
class HandheldDialog : public usertest::UserTest {
  protected:
    void TearDown() override {
        platform::ResetShell();
        platform::SetDeviceDesktop(false);
        UserTest::TearDown();
    }
    HWND MakeDialogWindow() {
        HWND w = Create(WS_POPUP | WS_VISIBLE | WS_CAPTION, 20, 60, 150, 150, nullptr, 0,
                        u"Choose Section");
        Pump();
        usertest::Log().clear();
        return w;
    }
    static RECT Place(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
};

// Lines of one event of a trace written to a file of the test's own.
class Trace {
  public:
    Trace() {
        char name[] = "/tmp/lumavel-shell-dialog-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        path_ = name;
        platform::OpenTrace(path_.c_str());
    }
    ~Trace() {
        platform::CloseTrace();
        std::remove(path_.c_str());
    }
    std::vector<std::string> Events(const std::string& ev) const {
        std::vector<std::string> out;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("{\"ev\":\"" + ev + "\"", 0) == 0)
                out.push_back(line);
        }
        return out;
    }

  private:
    std::string path_;
};

constexpr DWORD FillTheScreen =
    SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_FULLSCREENNOMENUBAR;
constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t TaskBarBlue = 0x000080;

std::uint32_t Colour(int x, int y) {
    return usertest::PixelAt(x, y) & 0xFFFFFF;
}

// The task bar's OK button (its right end, 30 x 20, 3 pixels in from the
// top and 4 from the right) and the input panel button's keyboard left of
// it, on the 240-pixel screen.
constexpr RECT TaskBarOk{206, 3, 236, 23};
constexpr POINT TaskBarOkMiddle{221, 13};

TEST_F(HandheldDialog, TheFlagsSizeTheDialogAndPutThePanelDown) {
    struct Case {
        DWORD flags;
        bool panelUpBefore;
        RECT expected;
        bool okButton;
    };
    const Case cases[] = {
        {SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_FULLSCREENNOMENUBAR,
         true,
         {0, 26, 240, 320},
         false},
        {SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN |
             SHIDIF_FULLSCREENNOMENUBAR,
         false,
         {0, 26, 240, 320},
         true},
        {SHIDIF_SIZEDLGFULLSCREEN, true, {0, 26, 240, 294}, false},
        {SHIDIF_SIZEDLG, true, {0, 26, 240, 294 - 80}, false},
        {SHIDIF_SIZEDLG, false, {0, 26, 240, 294}, false},
        {SHIDIF_DONEBUTTON, false, {20, 60, 170, 210}, true},
    };
    for (const Case& c : cases) {
        HWND w = MakeDialogWindow();
        SipShowIM(c.panelUpBefore ? SIPF_ON : SIPF_OFF);
        SHINITDLGINFO info{SHIDIM_FLAGS, w, c.flags};
        EXPECT_TRUE(SHInitDialog(&info));
        const RECT r = Place(w);
        EXPECT_EQ(r.left, c.expected.left) << c.flags;
        EXPECT_EQ(r.top, c.expected.top) << c.flags;
        EXPECT_EQ(r.right, c.expected.right) << c.flags;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.flags;
        const bool ok = (GetWindowLongW(w, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_CAPTIONOKBTN));
        EXPECT_EQ(ok, c.okButton) << c.flags;
        if (c.flags & SHIDIF_SIPDOWN) {
            EXPECT_FALSE(platform::GetShellState().inputPanelUp) << c.flags;
        }
        const bool sized = c.flags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN);
        EXPECT_EQ(Of(WM_SIZE, w).empty(), !sized) << "a new size is a WM_SIZE";
        DestroyWindow(w);
    }
    EXPECT_FALSE(SHInitDialog(nullptr));
    SHINITDLGINFO gone{SHIDIM_FLAGS, reinterpret_cast<HWND>(0x4321), SHIDIF_SIPDOWN};
    EXPECT_FALSE(SHInitDialog(&gone));
}

TEST_F(HandheldDialog, TheInputPanelFollowsTheCallsAndEachChangeGoesToTheTrace) {
    Trace trace;
    HWND w = MakeDialogWindow();
    EXPECT_FALSE(platform::GetShellState().inputPanelUp);
    EXPECT_TRUE(SHSipPreference(w, SIP_UP));
    EXPECT_TRUE(platform::GetShellState().inputPanelUp);
    EXPECT_TRUE(SHSipPreference(w, SIP_UNCHANGED));
    EXPECT_TRUE(platform::GetShellState().inputPanelUp);
    EXPECT_TRUE(SHSipPreference(w, SIP_FORCEDOWN));
    EXPECT_FALSE(platform::GetShellState().inputPanelUp);
    EXPECT_TRUE(SipShowIM(SIPF_ON));
    EXPECT_TRUE(SipShowIM(SIPF_OFF));
    SHFullScreen(w, SHFS_HIDESIPBUTTON);
    SHFullScreen(w, SHFS_HIDESIPBUTTON); // no change: not traced
    SHFullScreen(w, SHFS_SHOWSIPBUTTON);
    EXPECT_FALSE(SHSipPreference(reinterpret_cast<HWND>(0x4321), SIP_UP));
    const std::vector<std::string> expected = {
        "{\"ev\":\"input-panel\",\"button\":true,\"up\":true}",
        "{\"ev\":\"input-panel\",\"button\":true,\"up\":false}",
        "{\"ev\":\"input-panel\",\"button\":true,\"up\":true}",
        "{\"ev\":\"input-panel\",\"button\":true,\"up\":false}",
        "{\"ev\":\"input-panel\",\"button\":false,\"up\":false}",
        "{\"ev\":\"input-panel\",\"button\":true,\"up\":false}",
    };
    EXPECT_EQ(trace.Events("input-panel"), expected);
    SHINITDLGINFO info{SHIDIM_FLAGS, w, SHIDIF_SIPDOWN | SHIDIF_DONEBUTTON};
    SHInitDialog(&info);
    EXPECT_EQ(trace.Events("shinitdialog"),
              (std::vector<std::string>{
                  "{\"ev\":\"shinitdialog\",\"caption\":\"Choose Section\",\"flags\":9}"}));
}

TEST_F(HandheldDialog, TheCaptionsOkButtonIsIdOkWhenLetGoOnIt) {
    HWND w = MakeDialogWindow();
    SHINITDLGINFO info{SHIDIM_FLAGS, w, SHIDIF_DONEBUTTON};
    SHInitDialog(&info);
    Pump();
    // The button at the caption's right end: 30 x 20, 3 pixels in.
    const RECT r = Place(w);
    const POINT ok{r.right - 1 - 3 - 15, r.top + 1 + 3 + 10};
    const std::uint32_t up = usertest::PixelAt(ok.x - 10, ok.y);
    platform::InputPointer(ok.x, ok.y, true);
    Pump();
    EXPECT_NE(usertest::PixelAt(ok.x - 10, ok.y), up) << "drawn pressed";
    EXPECT_TRUE(Of(WM_COMMAND, w).empty()) << "not yet";
    platform::InputPointer(ok.x, ok.y + 40, true); // off it: let go there, nothing
    platform::InputPointer(ok.x, ok.y + 40, false);
    Pump();
    EXPECT_TRUE(Of(WM_COMMAND, w).empty());
    EXPECT_EQ(usertest::PixelAt(ok.x - 10, ok.y), up);
    platform::InputTap(ok.x, ok.y);
    Pump();
    const auto commands = Of(WM_COMMAND, w);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), IDOK);
    // Elsewhere on the caption: nothing.
    platform::InputTap(r.left + 10, ok.y);
    Pump();
    EXPECT_EQ(Of(WM_COMMAND, w).size(), 1u);
}

// Where the caption goes: to the task bar for a dialog sized to fill the
// screen while the task bar is shown, its client area then starting at the
// top of the work area; kept with the task bar hidden and for a dialog not
// sized. The OK, wherever it is shown, is IDOK.
TEST_F(HandheldDialog, AFullScreenDialogUnderTheTaskBarLeavesItsCaptionToIt) {
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    struct Case {
        const char* what;
        DWORD flags;
        bool taskBarShown;
        bool given;
        RECT client; // on the screen
        bool ok;
    };
    const Case cases[] = {
        {"full screen, Done",
         FillTheScreen | SHIDIF_DONEBUTTON,
         true,
         true,
         {0, 26, 240, 320},
         true},
        {"full screen, no Done", FillTheScreen, true, true, {0, 26, 240, 320}, false},
        {"sized above the panel",
         SHIDIF_SIZEDLG | SHIDIF_DONEBUTTON,
         true,
         true,
         {0, 26, 240, 294},
         true},
        {"task bar hidden", FillTheScreen, false, false, {1, 27 + caption, 239, 319}, false},
        {"task bar hidden, Done",
         FillTheScreen | SHIDIF_DONEBUTTON,
         false,
         false,
         {1, 27 + caption, 239, 319},
         true},
        {"a pop-up", SHIDIF_DONEBUTTON, true, false, {21, 61 + caption, 169, 209}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::CreateTaskBar();
        if (!c.taskBarShown)
            ShowWindow(platform::TaskBar(), SW_HIDE);
        HWND w = MakeDialogWindow();
        SHINITDLGINFO info{SHIDIM_FLAGS, w, c.flags};
        EXPECT_TRUE(SHInitDialog(&info));
        Pump();
        EXPECT_EQ(platform::CaptionInTaskBar(w), c.given);
        RECT client{};
        GetClientRect(w, &client);
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        EXPECT_EQ(origin.x, c.client.left);
        EXPECT_EQ(origin.y, c.client.top);
        EXPECT_EQ(origin.x + client.right, c.client.right);
        EXPECT_EQ(origin.y + client.bottom, c.client.bottom);
        const auto sizes = Of(WM_SIZE, w);
        if (!sizes.empty()) {
            EXPECT_EQ(LOWORD(sizes.back().lParam), client.right) << "the last WM_SIZE says it";
            EXPECT_EQ(HIWORD(sizes.back().lParam), client.bottom);
        }
        const bool okInTaskBar = c.given && c.ok;
        if (c.taskBarShown) {
            EXPECT_EQ(Colour(TaskBarOk.left, TaskBarOkMiddle.y) == White, okInTaskBar)
                << "the task bar's OK outline";
        }
        if (c.ok) {
            const RECT r = Place(w);
            const POINT ok =
                okInTaskBar ? TaskBarOkMiddle : POINT{r.right - 1 - 3 - 15, r.top + 1 + 3 + 10};
            platform::InputTap(ok.x, ok.y);
            Pump();
            const auto commands = Of(WM_COMMAND, w);
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].wParam, MAKEWPARAM(IDOK, 0));
        }
        DestroyWindow(w);
        platform::ResetShell();
    }
}

// On a desktop the shell keeps the task bar hidden, whatever SHFullScreen
// asks: the work area is the whole screen, a window made where the
// platform places it starts at the top, and a dialog that fills the screen
// reaches the top with its own caption and OK, as in full-screen mode.
TEST_F(HandheldDialog, OnADesktopTheTaskBarStaysHiddenAndDialogsKeepTheirCaption) {
    platform::SetDeviceDesktop(true);
    EXPECT_TRUE(IsDesktopWindow());
    HWND bar = platform::CreateTaskBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(IsWindowVisible(bar));
    EXPECT_EQ(FindWindowW(platform::TaskBarClassName, u""), bar) << "there, for who looks";
    EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 320);
    HWND placed = CreateWindowExW(0, u"STATIC", u"Placed", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Place(placed).top, 0);
    EXPECT_EQ(Place(placed).bottom, 320);
    EXPECT_TRUE(SHFullScreen(placed, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON));
    EXPECT_FALSE(IsWindowVisible(bar));
    EXPECT_FALSE(platform::GetShellState().taskBarVisible);

    const int caption = GetSystemMetrics(SM_CYCAPTION);
    HWND w = MakeDialogWindow();
    SHINITDLGINFO info{SHIDIM_FLAGS, w, FillTheScreen | SHIDIF_DONEBUTTON};
    EXPECT_TRUE(SHInitDialog(&info));
    Pump();
    const RECT r = Place(w);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 320);
    EXPECT_FALSE(platform::CaptionInTaskBar(w));
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(origin.y, 1 + caption) << "the client area under its own caption";
    platform::InputTap(r.right - 1 - 3 - 15, r.top + 1 + 3 + 10); // the caption's OK
    Pump();
    const auto commands = Of(WM_COMMAND, w);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(IDOK, 0));
    DestroyWindow(w);
    DestroyWindow(placed);

    // The handheld's screen again: the task bar shows.
    platform::ResetShell();
    platform::SetDeviceDesktop(false);
    EXPECT_FALSE(IsDesktopWindow());
    EXPECT_TRUE(IsWindowVisible(platform::CreateTaskBar()));
}

// The desktop's title: kept as given (cut at DesktopTitleUnits, never
// between the halves of a pair), none giving the main window's text back
// (""), each change in the trace and a repeat not.
TEST_F(HandheldDialog, TheDesktopTitleIsKeptCutAndTracedOnChange) {
    Trace trace;
    EXPECT_EQ(std::u16string(platform::DesktopTitle()), u"");
    EXPECT_TRUE(SetDesktopTitle(u"Lumavel \u2014 \u05E1\u05E4\u05E8"));
    EXPECT_EQ(std::u16string(platform::DesktopTitle()), u"Lumavel \u2014 \u05E1\u05E4\u05E8");
    EXPECT_TRUE(SetDesktopTitle(u"Lumavel \u2014 \u05E1\u05E4\u05E8"));
    std::u16string longer(DesktopTitleUnits - 1, u'a');
    longer += u"\xD83D\xDCD6tail"; // a pair across the cut
    EXPECT_TRUE(SetDesktopTitle(longer.c_str()));
    EXPECT_EQ(std::u16string(platform::DesktopTitle()),
              std::u16string(DesktopTitleUnits - 1, u'a'));
    EXPECT_TRUE(SetDesktopTitle(nullptr));
    EXPECT_EQ(std::u16string(platform::DesktopTitle()), u"");
    const std::vector<std::string> lines = trace.Events("desktop-title");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "{\"ev\":\"desktop-title\",\"s\":\"Lumavel \u2014 \u05E1\u05E4\u05E8\"}");
    EXPECT_EQ(lines[2], "{\"ev\":\"desktop-title\",\"s\":\"\"}");
    SetDesktopTitle(u"kept");
    platform::ResetShell();
    EXPECT_EQ(std::u16string(platform::DesktopTitle()), u"") << "a reset forgets it";
}

// The task bar's OK: drawn pressed while held, IDOK only when let go on it,
// shown only while the dialog is the active window; the input panel button
// moves left of it.
TEST_F(HandheldDialog, TheTaskBarsOkIsTheActiveDialogsAndIdOkWhenLetGoOnIt) {
    platform::CreateTaskBar();
    HWND reader = Create(WS_POPUP | WS_VISIBLE, 0, 26, 240, 294, nullptr, 0, u"Lumavel");
    Pump();
    EXPECT_EQ(Colour(TaskBarOk.left, TaskBarOkMiddle.y), TaskBarBlue) << "no OK for the reader";
    EXPECT_EQ(Colour(215, 8), White) << "the input panel button at the right end";
    HWND w = MakeDialogWindow();
    SHINITDLGINFO info{SHIDIM_FLAGS, w, FillTheScreen | SHIDIF_DONEBUTTON};
    SHInitDialog(&info);
    Pump();
    ASSERT_EQ(GetForegroundWindow(), w);
    EXPECT_EQ(Colour(TaskBarOk.left, TaskBarOkMiddle.y), White);
    EXPECT_EQ(Colour(TaskBarOk.left + 2, TaskBarOk.top + 2), TaskBarBlue) << "not pressed";
    EXPECT_EQ(Colour(181, 8), White) << "the input panel button left of the OK";

    platform::InputPointer(TaskBarOkMiddle.x, TaskBarOkMiddle.y, true);
    Pump();
    EXPECT_EQ(Colour(TaskBarOk.left + 2, TaskBarOk.top + 2), White) << "drawn pressed";
    platform::InputPointer(TaskBarOkMiddle.x, TaskBarOkMiddle.y + 60, true);
    Pump();
    EXPECT_EQ(Colour(TaskBarOk.left + 2, TaskBarOk.top + 2), TaskBarBlue) << "off it";
    platform::InputPointer(TaskBarOkMiddle.x, TaskBarOkMiddle.y + 60, false);
    Pump();
    EXPECT_TRUE(Of(WM_COMMAND, w).empty()) << "let go off it: nothing";
    platform::InputTap(100, TaskBarOkMiddle.y); // the title
    Pump();
    EXPECT_TRUE(Of(WM_COMMAND, w).empty());
    EXPECT_TRUE(Of(WM_COMMAND, reader).empty());

    // A window over the dialog (a message box, say) has the task bar: no OK.
    HWND box = Create(WS_POPUP | WS_VISIBLE | WS_CAPTION, 20, 100, 200, 80, nullptr, 0, u"Box");
    Pump();
    ASSERT_EQ(GetForegroundWindow(), box);
    EXPECT_EQ(Colour(TaskBarOk.left, TaskBarOkMiddle.y), TaskBarBlue);
    platform::InputTap(TaskBarOkMiddle.x, TaskBarOkMiddle.y);
    Pump();
    EXPECT_TRUE(Of(WM_COMMAND, w).empty());
    EXPECT_TRUE(Of(WM_COMMAND, box).empty());
    DestroyWindow(box);
    SetForegroundWindow(w);
    Pump();
    EXPECT_EQ(Colour(TaskBarOk.left, TaskBarOkMiddle.y), White) << "back with the dialog";

    platform::InputTap(TaskBarOkMiddle.x, TaskBarOkMiddle.y);
    Pump();
    const auto commands = Of(WM_COMMAND, w);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(IDOK, 0));
    EXPECT_EQ(commands[0].lParam, 0);
    EXPECT_TRUE(Of(WM_COMMAND, reader).empty());
}

// A dialog template in memory: no controls, no font.
std::vector<WORD> DialogTemplate(DWORD style, DWORD exStyle, const std::u16string& title) {
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD));
    DLGTEMPLATE header{style, exStyle, 0, 0, 0, 160, 160};
    std::memcpy(words.data(), &header, sizeof header);
    words.push_back(0); // no menu
    words.push_back(0); // the dialog class
    words.insert(words.end(), title.begin(), title.end());
    words.push_back(0);
    return words;
}

INT_PTR FillTheScreenProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        SHINITDLGINFO info{SHIDIM_FLAGS, dialog, FillTheScreen | SHIDIF_DONEBUTTON};
        SHInitDialog(&info);
    }
    return FALSE;
}

// The dialog's trace says where its OK is: "taskbarOk" in the task bar under
// a shown task bar, "ok" in its caption with the task bar hidden.
TEST_F(HandheldDialog, TheTraceSaysWhereTheDialogsOkIs) {
    Trace trace;
    const std::vector<WORD> shape =
        DialogTemplate(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_CENTER,
                       WS_EX_CAPTIONOKBTN, u"Choose Section");
    const auto* dialog = reinterpret_cast<const DLGTEMPLATE*>(shape.data());
    platform::CreateTaskBar();
    HWND under = CreateDialogIndirectParamW(nullptr, dialog, nullptr, FillTheScreenProc, 0);
    ASSERT_NE(under, nullptr);
    DestroyWindow(under);
    ShowWindow(platform::TaskBar(), SW_HIDE);
    HWND full = CreateDialogIndirectParamW(nullptr, dialog, nullptr, FillTheScreenProc, 0);
    ASSERT_NE(full, nullptr);
    DestroyWindow(full);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const std::vector<std::string> expected = {
        "{\"ev\":\"dialog\",\"caption\":\"Choose Section\",\"x\":0,\"y\":26,\"w\":240,\"h\":294,"
        "\"client\":{\"x\":0,\"y\":26,\"w\":240,\"h\":294},"
        "\"taskbarOk\":{\"x\":206,\"y\":3,\"w\":30,\"h\":20}}",
        "{\"ev\":\"dialog\",\"caption\":\"Choose Section\",\"x\":0,\"y\":26,\"w\":240,\"h\":294,"
        "\"client\":{\"x\":1,\"y\":" +
            std::to_string(27 + caption) + ",\"w\":238,\"h\":" + std::to_string(292 - caption) +
            "},\"ok\":{\"x\":206,\"y\":30,\"w\":30,\"h\":20}}",
    };
    EXPECT_EQ(trace.Events("dialog"), expected);
}

} // namespace
