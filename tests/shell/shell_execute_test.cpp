// ShellExecuteEx: which requests are taken, the trace, and the browser
// started with the address as its one argument, detached from the program.
// The browser here is a script of the test's own (BROWSER): no real browser
// is ever opened.
#include "platform/gdi/gdi.h"
#include "platform/shell/shell.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A file that can't be opened gives an empty string, the same as an empty file, so callers compare
// the text and not success.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ShellExecuteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/lumavel-browser-XXXXXX";
        folder = mkdtemp(pattern);
        // The browser writes its arguments one a line, then its parent and
        // whether its standard input is open on a terminal or a pipe.
        browser = folder + "/browser";
        std::ofstream script(browser);
        script << "#!/bin/sh\n"
                  "out=\"$(dirname \"$0\")/opened.$$\"\n"
                  "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; echo \"parent $PPID\";\n"
                  "  readlink /proc/self/fd/0; } > \"$out.part\"\n"
                  "mv \"$out.part\" \"$out.txt\"\n";
        script.close();
        chmod(browser.c_str(), 0755);
        setenv("BROWSER", (browser + ":/usr/bin/false").c_str(), 1);
        // The programs a browser command names, "firefox" and "xdg-open",
        // are the test's own, first on PATH, each saying its name first:
        // the machine's xdg-open is never started.
        bin = folder + "/bin";
        mkdir(bin.c_str(), 0700);
        for (const char* name : {"firefox", "xdg-open"}) {
            std::ofstream named(bin + "/" + name);
            named << "#!/bin/sh\n"
                     "out=\""
                  << folder
                  << "/opened.$$\"\n"
                     "{ echo \"$(basename \"$0\")\"; for a in \"$@\"; do echo \"$a\"; done; } > "
                     "\"$out.part\"\n"
                     "mv \"$out.part\" \"$out.txt\"\n";
            named.close();
            chmod((bin + "/" + name).c_str(), 0755);
        }
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "/usr/bin:/bin";
        setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
        platform::AllowStartingBrowser(true);
    }
    void TearDown() override {
        platform::AllowStartingBrowser(false);
        platform::CloseTrace();
        unsetenv("BROWSER");
        setenv("PATH", savedPath.c_str(), 1);
        std::string remove = "rm -rf '" + folder + "'";
        EXPECT_EQ(std::system(remove.c_str()), 0);
    }

    // The record is copied out after the call so that a test can read the result code in hInstApp.
    static BOOL Open(LPCWSTR verb, LPCWSTR file, SHELLEXECUTEINFO* used = nullptr) {
        SHELLEXECUTEINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_FLAG_NO_UI;
        info.lpVerb = verb;
        info.lpFile = file;
        const BOOL done = ShellExecuteEx(&info);
        if (used) {
            *used = info;
        }
        return done;
    }

    // What the browsers started so far wrote, waiting a while for count.
    std::vector<std::string> Opened(std::size_t count) {
        std::vector<std::string> found;
        // At most 1000 rounds of 10 ms, about ten seconds. When time runs out the shorter list is
        // returned, so callers must check its size.
        for (int tries = 0; tries < 1000; ++tries) {
            // Each round scans the folder afresh; without this, files seen earlier would be
            // counted twice.
            found.clear();
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                if (name.starts_with("opened.") && name.ends_with(".txt")) {
                    found.push_back(ReadWhole(entry.path().string()));
                }
            }
            if (found.size() >= count) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return found;
    }

    std::string folder;
    std::string browser;
    std::string bin;
    std::string savedPath;
};

TEST_F(ShellExecuteTest, TheBrowserGetsTheAddressAsItsOneArgument) {
    // Characters a shell would act on reach the browser as they are.
    const char16_t* address = u"https://orvanet.example/a?b=1&c=$(id${IFS}-u);d='e'|f`g`>h\u05D0";
    SHELLEXECUTEINFO used = {};
    ASSERT_TRUE(Open(u"Open", address, &used));
    // By the ShellExecute convention, values above 32 mean success and lower ones are error codes.
    EXPECT_GT(reinterpret_cast<std::uintptr_t>(used.hInstApp), 32u);
    std::vector<std::string> opened = Opened(1);
    ASSERT_EQ(opened.size(), 1u);
    std::stringstream lines(opened[0]);
    std::string count;
    std::string argument;
    std::string parent;
    std::string input;
    std::getline(lines, count);
    std::getline(lines, argument);
    std::getline(lines, parent);
    std::getline(lines, input);
    EXPECT_EQ(count, "1");
    // Only the encoding changes: U+05D0 arrives as the UTF-8 bytes D7 90.
    EXPECT_EQ(argument, "https://orvanet.example/a?b=1&c=$(id${IFS}-u);d='e'|f`g`>h\xD7\x90");
    EXPECT_NE(parent, "parent " + std::to_string(getpid())) << "not the program's child";
    EXPECT_EQ(input, "/dev/null");
    // Nothing of it is left for the program to reap.
    int status = 0;
    // With WNOHANG a child still running would give 0 and a finished one its id; -1 with ECHILD
    // means there is no child at all.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ShellExecuteTest, OnlyOpeningWebAddressesIsTaken) {
    struct Case {
        const char16_t* verb;
        const char16_t* file;
        bool taken;
    };
    // Verb and scheme match in any case, and a null verb counts as open. Refused are other verbs
    // and schemes, an address not at the start, a missing host, spaces, control characters, a lone
    // surrogate, and empty or null text.
    const Case cases[] = {
        {u"open", u"http://orvanet.example/", true},
        {u"OPEN", u"HTTPS://update.orvanet.example/x", true},
        {nullptr, u"https://orvanet.example", true},
        {u"print", u"https://orvanet.example/", false},
        {u"explore", u"https://orvanet.example/", false},
        {u"open", u"ftp://orvanet.example/", false},
        {u"open", u"file:///etc/passwd", false},
        {u"open", u"javascript:alert(1)", false},
        {u"open", u"/usr/bin/xterm", false},
        {u"open", u"--help https://orvanet.example/", false},
        {u"open", u"https://", false},
        {u"open", u"https://orvanet.example/a b", false},
        {u"open", u"https://orvanet.example/\n", false},
        {u"open", u"https://orvanet.example/\u007F", false},
        {u"open", u"https://orvanet.example/\xD800", false},
        {u"open", u"", false},
        {u"open", nullptr, false},
    };
    std::size_t taken = 0;
    for (const Case& c : cases) {
        SHELLEXECUTEINFO used = {};
        EXPECT_EQ(Open(c.verb, c.file, &used), c.taken ? TRUE : FALSE);
        if (!c.taken) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(used.hInstApp),
                      static_cast<std::uintptr_t>(SE_ERR_NOASSOC));
        }
        taken += c.taken;
    }
    // Three rows are taken, so three files are awaited; a refused row that had started a browser
    // would add another.
    EXPECT_EQ(Opened(taken).size(), taken);
    SHELLEXECUTEINFO wrongSize = {};
    wrongSize.cbSize = 60;
    wrongSize.lpFile = u"https://orvanet.example/";
    EXPECT_FALSE(ShellExecuteEx(&wrongSize)) << "the record's size must be its own";
    EXPECT_FALSE(ShellExecuteEx(nullptr));
}

TEST_F(ShellExecuteTest, EveryAddressGoesIntoTheTrace) {
    const std::string trace = folder + "/trace.jsonl";
    ASSERT_TRUE(platform::OpenTrace(trace.c_str()));
    platform::AllowStartingBrowser(false); // as headless: traced, not started
    // With starting switched off, an acceptable address still reports success.
    EXPECT_TRUE(Open(u"open", u"https://orvanet.example/\"q\""));
    EXPECT_FALSE(Open(u"open", u"file:///x"));
    // Closed before reading, so that both lines are in the file.
    platform::CloseTrace();
    EXPECT_EQ(ReadWhole(trace),
              "{\"ev\":\"open-url\",\"url\":\"https://orvanet.example/\\\"q\\\"\"}\n"
              "{\"ev\":\"open-url\",\"url\":\"file:///x\",\"refused\":true}\n");
    // A count of 0 is met by the first scan, so this doesn't wait.
    EXPECT_TRUE(Opened(0).empty());
}

// Nothing to start (xdg-open is not on PATH either).
TEST_F(ShellExecuteTest, ABrowserThatCannotStartIsReported) {
    setenv("PATH", "/nowhere", 1);
    for (const std::string& missing : {folder + "/nothing", std::string("no-such-browser-here")}) {
        setenv("BROWSER", missing.c_str(), 1);
        SHELLEXECUTEINFO used = {};
        EXPECT_FALSE(Open(u"open", u"https://orvanet.example/", &used)) << missing;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(used.hInstApp),
                  static_cast<std::uintptr_t>(SE_ERR_FNF));
    }
    // Found but not a program it can run.
    const std::string notRunnable = folder + "/not-runnable";
    std::ofstream(notRunnable) << "\x7F"
                                  "ELF nonsense";
    chmod(notRunnable.c_str(), 0755);
    setenv("BROWSER", notRunnable.c_str(), 1);
    EXPECT_FALSE(Open(u"open", u"https://orvanet.example/"));
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
}

// $BROWSER in its usual forms: a colon-separated list tried in order, each
// entry split into words (no shell), %s replaced by the address (else it is
// the last argument), and xdg-open when no entry can be started. The
// programs are the test's own, on a PATH of the test's own.
TEST_F(ShellExecuteTest, BrowserEntriesAreTriedInOrderThenXdgOpen) {
    const std::string url = "https://orvanet.example/a%20b";
    struct Case {
        const char* label;
        std::string browser; // none: unset
        bool set;
        std::string opened; // its lines: program, arguments
    };
    const Case cases[] = {
        {"a name and a flag", "firefox --new-window", true, "firefox\n--new-window\n" + url + "\n"},
        {"%s inside a word", "firefox --url=%s --then", true,
         "firefox\n--url=" + url + "\n--then\n"},
        {"%% is a percent sign", "firefox 100%% %s", true, "firefox\n100%\n" + url + "\n"},
        {"the first that starts", "no-such-browser:" + bin + "/firefox -x", true,
         "firefox\n-x\n" + url + "\n"},
        {"empty entries skipped", "::firefox", true, "firefox\n" + url + "\n"},
        {"none starts: xdg-open", "no-such-browser:/nowhere/else", true, "xdg-open\n" + url + "\n"},
        {"unset: xdg-open", "", false, "xdg-open\n" + url + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.set) {
            setenv("BROWSER", c.browser.c_str(), 1);
        } else {
            unsetenv("BROWSER");
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with("opened.")) {
                std::filesystem::remove(entry.path());
            }
        }
        EXPECT_TRUE(Open(u"open", u"https://orvanet.example/a%20b"));
        const std::vector<std::string> opened = Opened(1);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], c.opened);
    }
}

} // namespace
