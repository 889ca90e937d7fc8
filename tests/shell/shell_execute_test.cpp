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

// Each test gets a folder of its own for the script, its output and any trace. BROWSER, the
// permission to start a browser and the open trace belong to the whole process, so TearDown resets
// them for the next test.
class ShellExecuteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/lumavel-browser-XXXXXX";
        folder = mkdtemp(pattern);
        // The browser writes its arguments one a line, then its parent and
        // whether its standard input is open on a terminal or a pipe.
        browser = folder + "/browser";
        std::ofstream script(browser);
        // Each run names its output after its own process id, so several browsers don't overwrite
        // each other. The text goes to a .part file that is then renamed, so Opened never reads a
        // half-written one.
        script << "#!/bin/sh\n"
                  "out=\"$(dirname \"$0\")/opened.$$\"\n"
                  "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; echo \"parent $PPID\";\n"
                  "  readlink /proc/self/fd/0; } > \"$out.part\"\n"
                  "mv \"$out.part\" \"$out.txt\"\n";
        // Closing flushes the script, and the system refuses to run a file still open for writing.
        script.close();
        chmod(browser.c_str(), 0755);
        // The second entry writes no file, so a start that picked it instead of the script would
        // show up as missing output.
        setenv("BROWSER", (browser + ":/usr/bin/false").c_str(), 1);
        platform::AllowStartingBrowser(true);
    }
    void TearDown() override {
        platform::AllowStartingBrowser(false);
        platform::CloseTrace();
        unsetenv("BROWSER");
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

TEST_F(ShellExecuteTest, ABrowserThatCannotStartIsReported) {
    // One is a full path and the other a bare name; both must give SE_ERR_FNF, not the
    // SE_ERR_NOASSOC of a refused request.
    for (const std::string& missing : {folder + "/nothing", std::string("no-such-browser-here")}) {
        setenv("BROWSER", missing.c_str(), 1);
        SHELLEXECUTEINFO used = {};
        EXPECT_FALSE(Open(u"open", u"https://orvanet.example/", &used)) << missing;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(used.hInstApp),
                  static_cast<std::uintptr_t>(SE_ERR_FNF));
    }
    // Found but not a program it can run.
    const std::string notRunnable = folder + "/not-runnable";
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7F escape.
    std::ofstream(notRunnable) << "\x7F"
                                  "ELF nonsense";
    chmod(notRunnable.c_str(), 0755);
    setenv("BROWSER", notRunnable.c_str(), 1);
    EXPECT_FALSE(Open(u"open", u"https://orvanet.example/"));
    int status = 0;
    // A failed start must leave no child behind either.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
}

} // namespace
