// Running script lines through the window system's input entry points. One
// line runs per idle turn of GetMessageW, so every line sees the effects of
// the previous one (painting included), also inside modal loops.
#include "platform/gdi/gdi.h"
#include "platform/host/host_internal.h"
#include "platform/host/script.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

struct Runner {
    bool active = false;
    bool streaming = false; // standard input, read as it arrives
    bool inputEnded = false;
    std::string pending; // bytes of standard input not yet a whole line
    int lineNumber = 0;
    int screenWidth = 240;
    int screenHeight = 320;
    std::deque<ScriptLine> lines;
    bool failed = false;
    int closeRequests = 0;
    bool waiting = false;    // a wait line is still running
    long long waitUntil = 0; // on the timers' clock
};
Runner runner;

constexpr int MaxCloseRequests = 50;
constexpr std::size_t ScriptReadChunk = 65536;

// What a person closing the program closes: the window in front (a message
// box or dialog when one is up), else the main window.
HWND CloseTarget() {
    HWND window = platform::LocalForegroundWindow();
    if (window == nullptr || window == platform::TaskBar()) {
        return MainWindowForHost();
    }
    return window;
}

// Parses one line and queues it; a mistake ends the program at once.
bool TakeLine(const std::string& text, std::string* error) {
    ++runner.lineNumber;
    ScriptParse parse =
        ParseScriptLine(text, runner.lineNumber, runner.screenWidth, runner.screenHeight);
    if (!parse.ok) {
        *error = "script line " + std::to_string(runner.lineNumber) + ": " + parse.error;
        return false;
    }
    if (!parse.blank) {
        runner.lines.push_back(std::move(parse.line));
    }
    return true;
}

// Takes the whole lines at the front of pending (and, once the input has
// ended, what is left); false with the error for a mistake, or for a line
// that grows past the limit without its end (a file of zeros, say).
bool TakeWholeLines(std::string& pending, bool ended, std::string* error) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t newline = pending.find('\n', start);
        if (newline == std::string::npos) {
            break;
        }
        if (newline - start > MaxScriptLineBytes) {
            break; // said below, with the line's number
        }
        if (!TakeLine(pending.substr(start, newline - start), error)) {
            return false;
        }
        start = newline + 1;
    }
    pending.erase(0, start);
    const std::size_t lineEnd = pending.find('\n');
    if ((lineEnd == std::string::npos ? pending.size() : lineEnd) > MaxScriptLineBytes) {
        *error = "script line " + std::to_string(runner.lineNumber + 1) + " is longer than " +
                 std::to_string(MaxScriptLineBytes) + " bytes";
        return false;
    }
    if (ended && !pending.empty()) {
        std::string last;
        last.swap(pending);
        return TakeLine(last, error);
    }
    return true;
}

// Reads what standard input has now, without waiting.
void ReadStandardInput() {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) {
        return;
    }
    std::vector<char> buffer(ScriptReadChunk);
    ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got == 0) {
        runner.inputEnded = true;
    } else if (got < 0) {
        if (errno != EAGAIN && errno != EINTR) {
            runner.inputEnded = true;
        }
        return;
    } else {
        runner.pending.append(buffer.data(), static_cast<std::size_t>(got));
    }
    std::string error;
    if (!TakeWholeLines(runner.pending, runner.inputEnded, &error)) {
        std::fprintf(stderr, "lumavel: %s\n", error.c_str());
        std::exit(2);
    }
}

// Reads a script file whole, line by line as it comes, so that a file
// without line ends stops at the limit; false with the error.
bool ReadScriptFile(const std::string& path, std::string* error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot read the script " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        *error = "cannot read the script " + path + ": it is a directory";
        return false;
    }
    std::string pending;
    std::vector<char> buffer(ScriptReadChunk);
    for (;;) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *error = "cannot read the script " + path + " (" + std::strerror(errno) + ")";
            close(fd);
            return false;
        }
        if (got > 0) {
            pending.append(buffer.data(), static_cast<std::size_t>(got));
        }
        if (!TakeWholeLines(pending, got == 0, error)) {
            close(fd);
            return false;
        }
        if (got == 0) {
            close(fd);
            return true;
        }
    }
}

std::string JsonString(const std::string& text) {
    std::string json = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            json += escape;
        } else {
            json += static_cast<char>(c);
        }
    }
    return json + "\"";
}

unsigned Modifiers(const ScriptLine& line) {
    return (line.ctrl ? platform::KeyCtrl : 0u) | (line.alt ? platform::KeyAlt : 0u) |
           (line.shift ? platform::KeyShift : 0u);
}

void Snap(const ScriptLine& line) {
    platform::ComposeScreen();
    if (!platform::WritePng(platform::ScreenSurface(), line.file.c_str())) {
        std::fprintf(stderr, "lumavel: script line %d: cannot write %s (%s)\n", line.number,
                     line.file.c_str(), std::strerror(errno));
        runner.failed = true;
        return;
    }
    if (platform::TraceEnabled()) {
        std::string json = "{\"ev\":\"snap\",\"file\":" + JsonString(line.file) + "}";
        platform::TraceLine(json.c_str());
    }
}

void Run(const ScriptLine& line) {
    switch (line.op) {
    case ScriptOp::Tap:
        platform::InputTap(line.x, line.y);
        break;
    case ScriptOp::Key:
        platform::InputKey(line.vk, true, Modifiers(line));
        platform::InputKey(line.vk, false, Modifiers(line));
        break;
    case ScriptOp::Type:
        for (char16_t unit : line.text) {
            platform::InputChar(unit);
        }
        break;
    case ScriptOp::Command:
        if (HWND target = CommandTarget()) {
            PostMessageW(target, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(line.command), 0), 0);
        }
        break;
    case ScriptOp::Snap:
        Snap(line);
        break;
    case ScriptOp::Close:
        platform::RequestClose(CloseTarget());
        break;
    case ScriptOp::Drop:
        if (!PushDisplayDrop(line.file)) {
            const char* path = line.file.c_str();
            platform::DropFiles(&path, 1);
        }
        break;
    case ScriptOp::Press:
    case ScriptOp::Release:
        platform::InputPointer(line.x, line.y, line.op == ScriptOp::Press);
        break;
    case ScriptOp::Move:
        platform::InputPointerMove(line.x, line.y);
        break;
    case ScriptOp::Wait:
        runner.waiting = true;
        runner.waitUntil = static_cast<long long>(platform::ClockTime()) + line.ms;
        break;
    }
}

long long WaitLeft() {
    return runner.waitUntil - static_cast<long long>(platform::ClockTime());
}

// One step of a wait line: on the virtual clock, on to the next timer due
// or to the wait's end; on the real clock the host sleeps (Waiting).
ScriptStep ContinueWait() {
    const long long left = WaitLeft();
    if (left <= 0) {
        runner.waiting = false;
        return ScriptStep::Ran;
    }
    if (!platform::VirtualClock()) {
        return ScriptStep::Waiting;
    }
    const long next = platform::NextTimerDelay();
    const long long step = next < 0 || next > left ? left : next;
    platform::AdvanceClock(static_cast<DWORD>(step));
    if (step == left) {
        runner.waiting = false;
    }
    return ScriptStep::Ran;
}

} // namespace

bool LoadScript(const std::string& path, int screenWidth, int screenHeight, std::string* error) {
    runner = Runner();
    runner.active = true;
    runner.screenWidth = screenWidth;
    runner.screenHeight = screenHeight;
    if (path == "-") {
        runner.streaming = true;
        return true;
    }
    return ReadScriptFile(path, error);
}

void UseBuiltInScript(const std::string& text, int screenWidth, int screenHeight) {
    runner = Runner();
    runner.active = true;
    runner.screenWidth = screenWidth;
    runner.screenHeight = screenHeight;
    std::istringstream lines(text);
    std::string line;
    std::string error;
    while (std::getline(lines, line)) {
        TakeLine(line, &error);
    }
}

bool HasScript() {
    return runner.active;
}

ScriptStep RunNextScriptLine() {
    if (!runner.active) {
        return ScriptStep::Ended;
    }
    if (runner.waiting) {
        return ContinueWait();
    }
    if (runner.lines.empty() && runner.streaming && !runner.inputEnded) {
        ReadStandardInput();
    }
    if (runner.lines.empty()) {
        return runner.streaming && !runner.inputEnded ? ScriptStep::NeedInput : ScriptStep::Ended;
    }
    ScriptLine line = std::move(runner.lines.front());
    runner.lines.pop_front();
    Run(line);
    return ScriptStep::Ran;
}

long ScriptWaitLeft() {
    if (!runner.waiting) {
        return -1;
    }
    const long long left = WaitLeft();
    return left <= 0 ? 0 : static_cast<long>(left);
}

int ScriptInputFd() {
    return runner.streaming && !runner.inputEnded ? STDIN_FILENO : -1;
}

bool ScriptFailed() {
    return runner.failed;
}

bool CloseStep() {
    if (++runner.closeRequests > MaxCloseRequests) {
        std::fprintf(stderr, "lumavel: the program did not quit after the script ended\n");
        runner.failed = true;
        return false;
    }
    HWND target = CloseTarget();
    if (target == nullptr) {
        return false; // no window left to close: nothing will end the loop
    }
    platform::RequestClose(target);
    return true;
}

HWND MainWindowForHost() {
    HWND taskBar = platform::TaskBar();
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr;
         w = GetWindow(w, GW_HWNDNEXT)) {
        if (w != taskBar && IsWindowVisible(w) && GetParent(w) == nullptr &&
            !platform::IsMessageBox(w)) {
            return w;
        }
    }
    return nullptr;
}

HWND CommandTarget() {
    HWND window = platform::LocalForegroundWindow();
    if (window == nullptr || window == platform::TaskBar()) {
        return MainWindowForHost();
    }
    while (HWND up = GetParent(window)) {
        window = up;
    }
    return window;
}

} // namespace host
