// ShellExecuteEx for addresses: checked, traced, and handed to the
// desktop's browser ($BROWSER's commands in turn, then xdg-open) in a
// process of its own (started through a child that ends at once, so that
// nothing is left for this program to reap).
#include "platform/gdi/gdi.h"
#include "platform/kernel/utf8.h"
#include "platform/shell/shell.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::uintptr_t Done = 33; // hInstApp above 32: done
constexpr WCHAR FirstPlain = 0x21;  // units below are controls or the space
constexpr WCHAR Delete = 0x7F;
constexpr const char* DefaultBrowser = "xdg-open";

bool startingAllowed = false;

HINSTANCE Result(std::uintptr_t code) {
    return reinterpret_cast<HINSTANCE>(code);
}

bool SameWithoutCase(std::u16string_view text, std::u16string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const WCHAR c = (text[i] >= u'A' && text[i] <= u'Z') ? text[i] + 32 : text[i];
        if (c != lower[i]) {
            return false;
        }
    }
    return true;
}

bool IsOpenVerb(LPCWSTR verb) {
    return verb == nullptr || SameWithoutCase(verb, u"open");
}

// An http or https address with something after the scheme, and no
// controls or spaces anywhere; its UTF-8 in url.
bool IsWebAddress(LPCWSTR file, std::string* url) {
    if (file == nullptr) {
        return false;
    }
    const std::u16string_view text(file);
    std::size_t rest = 0;
    if (text.size() > 7 && SameWithoutCase(text.substr(0, 7), u"http://")) {
        rest = 7;
    } else if (text.size() > 8 && SameWithoutCase(text.substr(0, 8), u"https://")) {
        rest = 8;
    } else {
        return false;
    }
    for (WCHAR unit : text.substr(rest)) {
        if (unit < FirstPlain || unit == Delete) {
            return false;
        }
    }
    return platform::Utf16ToUtf8(text, *url);
}

void Trace(LPCWSTR file, bool refused) {
    if (!platform::TraceEnabled()) {
        return;
    }
    std::string line = "{\"ev\":\"open-url\",\"url\":";
    if (file != nullptr) {
        platform::AppendJsonString(line, file, static_cast<int>(std::u16string_view(file).size()));
    } else {
        line += "null";
    }
    line += refused ? ",\"refused\":true}" : "}";
    platform::TraceLine(line.c_str());
}

// A program's path: a name with a slash as it is, else found on PATH; empty
// when there is no such program to run.
std::string ProgramPath(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    }
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// One entry of $BROWSER as the words of a command for url: split at spaces
// and tabs (no shell: no quotes, no expansion), "%s" in a word replaced by
// url and "%%" by "%"; url is the last word when no word has "%s".
std::vector<std::string> BrowserCommand(const std::string& entry, const std::string& url) {
    std::vector<std::string> words;
    bool placed = false;
    std::stringstream split(entry);
    for (std::string word; split >> word;) {
        std::string out;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] == '%' && i + 1 < word.size() &&
                (word[i + 1] == 's' || word[i + 1] == '%')) {
                placed = placed || word[i + 1] == 's';
                out += word[i + 1] == 's' ? url : "%";
                ++i;
            } else {
                out += word[i];
            }
        }
        words.push_back(std::move(out));
    }
    if (!words.empty() && !placed) {
        words.push_back(url);
    }
    return words;
}

// The commands to try in turn: each entry of $BROWSER (a colon-separated
// list), then xdg-open.
std::vector<std::vector<std::string>> BrowserCommands(const std::string& url) {
    std::vector<std::vector<std::string>> commands;
    const char* chosen = std::getenv("BROWSER");
    std::stringstream entries(chosen != nullptr ? chosen : "");
    for (std::string entry; std::getline(entries, entry, ':');) {
        std::vector<std::string> words = BrowserCommand(entry, url);
        if (!words.empty()) {
            commands.push_back(std::move(words));
        }
    }
    commands.push_back({DefaultBrowser, url});
    return commands;
}

// In the browser's process, before it becomes the browser: no input from
// the program's, no descriptor of the program's but the report pipe, the
// signals as a fresh program has them. Only calls that are safe after fork.
[[noreturn]] void BecomeBrowser(const char* path, char* const* argv, int report) {
    setsid();
    const int none = open("/dev/null", O_RDONLY);
    if (none >= 0) {
        dup2(none, 0);
    }
    close_range(3, static_cast<unsigned>(report) - 1, 0);
    close_range(static_cast<unsigned>(report) + 1, ~0u, 0);
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    signal(SIGPIPE, SIG_DFL);
    execve(path, argv, environ);
    const int error = errno;
    (void)!write(report, &error, sizeof error);
    _exit(127);
}

// Starts one command, detached; false when its program could not be
// started.
bool StartCommand(const std::vector<std::string>& words) {
    const std::string path = ProgramPath(words[0]);
    if (path.empty()) {
        return false;
    }
    std::vector<std::string> arguments = words;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        argv.push_back(arguments[i].data());
    }
    argv.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            BecomeBrowser(path.c_str(), argv.data(), report[1]);
        }
        _exit(0); // the browser is nobody's child of ours from here on
    }
    close(report[1]);
    bool started = child > 0;
    if (started) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // The pipe closes unread when the browser's program has started.
        int error = 0;
        ssize_t got = 0;
        while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        started = got == 0;
    }
    close(report[0]);
    return started;
}

// Starts the first browser command that can be started; false when none.
bool StartBrowser(const std::string& url) {
    for (const std::vector<std::string>& command : BrowserCommands(url)) {
        if (StartCommand(command)) {
            return true;
        }
    }
    return false;
}

} // namespace

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
    if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFO)) {
        return FALSE;
    }
    std::string url;
    if (!IsOpenVerb(info->lpVerb) || !IsWebAddress(info->lpFile, &url)) {
        Trace(info->lpFile, true);
        info->hInstApp = Result(SE_ERR_NOASSOC);
        return FALSE;
    }
    Trace(info->lpFile, false);
    if (startingAllowed && !StartBrowser(url)) {
        info->hInstApp = Result(SE_ERR_FNF);
        return FALSE;
    }
    info->hInstApp = Result(Done);
    return TRUE;
}

namespace platform {

void AllowStartingBrowser(bool allowed) {
    startingAllowed = allowed;
}

} // namespace platform
