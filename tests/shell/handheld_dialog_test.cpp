// Dialogs set up for the handheld: SHInitDialog's sizes, its OK button and
// the input panel going down; the input panel's calls and their trace; the
// caption's OK button pressed and let go.
#include "platform/shell/shell.h"
#include "tests/user/user_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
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

} // namespace
