// Dialog tests: templates from the test resources (dialog_test.rc), a
// dialog procedure that logs what it gets and ends the dialog on OK and
// Cancel unless a test says otherwise, and steps of input run each time the
// dialog's loop is idle.
#pragma once

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "tests/user/menu_fixture.h"
#include "tests/user/user_fixture.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace dialogtest {

inline const DLGTEMPLATE* Template(int id) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(static_cast<unsigned>(id)), RT_DIALOG);
    return found ? static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(nullptr, found)))
                 : nullptr;
}

inline std::vector<usertest::Logged>& DialogLog() {
    static std::vector<usertest::Logged> log;
    return log;
}

// Runs before the default answers below; true: handled, *result returned.
using DialogHandler = std::function<bool(HWND, UINT, WPARAM, LPARAM, INT_PTR*)>;
inline DialogHandler& CurrentDialogHandler() {
    static DialogHandler handler;
    return handler;
}

// Logs; WM_INITDIALOG lets the system set the focus; WM_COMMAND IDOK,
// IDCANCEL and 300 to 399 end the dialog with that id.
inline INT_PTR TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogLog().push_back({dialog, message, wParam, lParam});
    INT_PTR result = 0;
    if (CurrentDialogHandler() && CurrentDialogHandler()(dialog, message, wParam, lParam, &result))
        return result;
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL || (id >= 300 && id < 400)) {
            EndDialog(dialog, id);
            return TRUE;
        }
    }
    return FALSE;
}

inline std::vector<usertest::Logged> DialogMessages(UINT message) {
    std::vector<usertest::Logged> out;
    for (const usertest::Logged& l : DialogLog()) {
        if (l.message == message)
            out.push_back(l);
    }
    return out;
}

// The dialog in front (the innermost one).
inline HWND FrontDialog() {
    return FindWindowW(u"#32770", nullptr);
}

inline void Key(UINT key, unsigned modifiers = 0) {
    platform::InputKey(key, true, modifiers);
    platform::InputKey(key, false, modifiers);
}

inline void Type(const std::u16string& text) {
    for (char16_t unit : text)
        platform::InputChar(unit);
}

// A control's rectangle in its dialog's client coordinates.
inline RECT PlaceInDialog(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    POINT origin{0, 0};
    ClientToScreen(GetParent(control), &origin);
    return RECT{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

// The whole trace in a file of the test's own: its lines of one event.
class TraceFile {
  public:
    TraceFile() {
        char name[] = "/tmp/lumavel-dialog-trace-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        path_ = name;
        platform::OpenTrace(path_.c_str());
    }
    ~TraceFile() {
        platform::CloseTrace();
        std::remove(path_.c_str());
    }
    std::vector<std::string> Events(const std::string& ev) const {
        std::vector<std::string> out;
        std::ifstream in(path_);
        const std::string mark = "{\"ev\":\"" + ev + "\"";
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(mark, 0) == 0)
                out.push_back(line);
        }
        return out;
    }

  private:
    std::string path_;
};

class DialogTest : public usertest::UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        owner = Create(WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, 0, u"Lumavel");
        Pump();
        DialogLog().clear();
        CurrentDialogHandler() = nullptr;
    }
    void TearDown() override {
        CurrentDialogHandler() = nullptr;
        UserTest::TearDown();
    }
    // Runs dialog id modally over owner; each step runs when its loop is idle.
    INT_PTR Run(int id, std::vector<std::function<void()>> steps, LPARAM parameter = 0) {
        menutest::ScriptInput(std::move(steps));
        return DialogBoxIndirectParamW(nullptr, Template(id), owner, TestDialogProc, parameter);
    }
    HWND owner = nullptr;
};

} // namespace dialogtest
