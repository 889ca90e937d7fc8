// The About box, its link and Check For Updates in the whole program:
// headless, where the trace shows the box and each address handed to the
// shell, and on an Xvfb desktop, where the browser (a script of the test's
// own named by BROWSER, never a real browser) is started with the address.
#include "tests/e2e/clipboard_e2e.h"
#include "tests/e2e/reader_run.h"
#include "tests/support/desktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

using e2e::ReaderFolder;
using e2e::ReaderRun;

const std::string HomePage = "{\"ev\":\"open-url\",\"url\":\"https://orvanet.example/\"}";
const std::string UpdatePage = "https://update.orvanet.example/cgi-bin/upgrade?p=arm/"
                               "Orvanet/Lumavel&v=1.84a";

// Plain substring match, keeping trace order; no match gives an empty vector, so callers check the
// size before indexing.
std::vector<std::string> Lines(const std::string& trace, const std::string& containing) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (line.find(containing) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Takes the first such field at or after from, which matters where a line holds several
// rectangles. The 3 covers two quotes and the colon: "y": is 1 + 3 characters long. A missing
// field gives -1, as does a from of npos.
int Number(const std::string& line, const std::string& name, std::size_t from = 0) {
    const std::size_t at = line.find("\"" + name + "\":", from);
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + name.size() + 3);
}

// Each call has a folder and registry of its own, so no run sees another's state. EXPECT is used
// because ASSERT cannot return from a function with a result.
ReaderRun RunReader(const std::string& script) {
    ReaderFolder folder;
    folder.WriteRegistry(clipe2e::Registry(""));
    ReaderRun run = folder.Run(script);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return run;
}

// --version says the version the About box shows, and nothing else.
TEST(AboutE2E, TheVersionOptionSaysTheAboutBoxsVersion) {
    const ReaderRun run = RunReader("command 40004\nkey ESCAPE\n");
    const std::string marker = "\"ev\":\"text\",\"s\":\"Lumavel ";
    const std::vector<std::string> name = Lines(run.trace, marker);
    ASSERT_EQ(name.size(), 1u) << run.trace;
    const std::size_t from = name[0].find(marker) + marker.size();
    // The marker ends in a space, so the text up to the closing quote is the bare version:
    // "Lumavel 1.84a" gives "1.84a".
    const std::string shown = name[0].substr(from, name[0].find('"', from) - from);
    ASSERT_FALSE(shown.empty());
    std::FILE* pipe = popen(("'" + e2e::ReaderProgram() + "' --version").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[128];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        said += buffer;
    }
    EXPECT_EQ(pclose(pipe), 0);
    // Whole-output equality, newline included, is what rules out any further text.
    EXPECT_EQ(said, "lumavel " + shown + "\n");
}

TEST(AboutE2E, TheAboutBoxShowsTheNameTheVersionTheNoticeAndTheLink) {
    const ReaderRun run = RunReader("command 40004\nkey ESCAPE\n");
    const std::vector<std::string> dialogs = Lines(run.trace, "\"ev\":\"dialog\"");
    // One event for the box opening, with its caption and layout, and one for its end, with the
    // result.
    ASSERT_EQ(dialogs.size(), 2u) << run.trace;
    EXPECT_NE(dialogs[0].find("\"caption\":\"Lumavel\""), std::string::npos);
    EXPECT_NE(dialogs[0].find("\"ok\":"), std::string::npos) << "an OK button in the caption";
    EXPECT_NE(dialogs[1].find("\"result\":2"), std::string::npos);
    const std::vector<std::string> version = Lines(run.trace, "\"s\":\"Version 1.84a\"");
    EXPECT_EQ(version.size(), 1u);
    // The first line names the program and its version, above the rest.
    const std::vector<std::string> name = Lines(run.trace, "\"s\":\"Lumavel 1.84a\"");
    ASSERT_EQ(name.size(), 1u) << run.trace;
    // The size check above is an EXPECT and lets the test go on, so this guards version[0].
    ASSERT_FALSE(version.empty());
    EXPECT_LT(Number(name[0], "y"), Number(version[0], "y"));
    // Starting at "client" skips any y earlier in the line, which would belong to another
    // rectangle.
    EXPECT_EQ(Number(name[0], "y"), Number(dialogs[0], "y", dialogs[0].find("\"client\"")) + 11)
        << "7 dialog units below the client's top";
    EXPECT_EQ(Lines(run.trace, "\"s\":\"(c) Orvanet, for readers\"").size(), 1u);
    const std::vector<std::string> link = Lines(run.trace, "\"s\":\"orvanet.example\"");
    ASSERT_FALSE(link.empty());
    EXPECT_NE(link.back().find("\"fg\":\"#0000FF\""), std::string::npos) << link.back();
    EXPECT_TRUE(Lines(run.trace, "open-url").empty()) << "nothing opened without a tap";
}

TEST(AboutE2E, F1OpensTheAboutBoxToo) {
    const ReaderRun run = RunReader("key F1\nkey ESCAPE\n");
    const std::vector<std::string> dialogs = Lines(run.trace, "\"ev\":\"dialog\"");
    ASSERT_EQ(dialogs.size(), 2u) << run.trace;
    EXPECT_NE(dialogs[0].find("\"caption\":\"Lumavel\""), std::string::npos);
}

// Two taps on the link open the home page twice with the box still open;
// the caption's OK button then closes it.
TEST(AboutE2E, TheLinkOpensTheHomePageAndTheBoxStaysOpen) {
    const ReaderRun layout = RunReader("command 40004\nkey ESCAPE\n");
    const std::vector<std::string> link = Lines(layout.trace, "\"s\":\"orvanet.example\"");
    const std::vector<std::string> dialog = Lines(layout.trace, "\"ev\":\"dialog\"");
    ASSERT_FALSE(link.empty());
    ASSERT_FALSE(dialog.empty());
    // The centre of the link as last drawn, in whole pixels: x 40 and w 81 would give 80.
    const int x = Number(link.back(), "x") + Number(link.back(), "w") / 2;
    const int y = Number(link.back(), "y") + Number(link.back(), "h") / 2;
    const std::size_t ok = dialog[0].find("\"ok\":");
    // Without this, a missing button would turn into taps at -1.
    ASSERT_NE(ok, std::string::npos);
    const int okX = Number(dialog[0], "x", ok) + Number(dialog[0], "w", ok) / 2;
    const int okY = Number(dialog[0], "y", ok) + Number(dialog[0], "h", ok) / 2;

    std::ostringstream script;
    script << "command 40004\ntap " << x << " " << y << "\ntap " << x << " " << y << "\ntap " << okX
           << " " << okY << "\n";
    const ReaderRun run = RunReader(script.str());
    EXPECT_EQ(Lines(run.trace, "open-url"), (std::vector<std::string>{HomePage, HomePage}));
    // Both opened while the box was open: its end comes after them.
    const std::size_t ended = run.trace.find("\"result\":");
    ASSERT_NE(ended, std::string::npos) << run.trace;
    // First result against last open-url, so both openings must precede the end.
    EXPECT_GT(ended, run.trace.rfind("open-url"));
    EXPECT_NE(run.trace.find("\"result\":1", ended - 40), std::string::npos) << "ended with OK";
}

TEST(AboutE2E, CheckForUpdatesOpensTheUpdatePage) {
    const ReaderRun run = RunReader("command 129\n");
    EXPECT_EQ(Lines(run.trace, "open-url"),
              std::vector<std::string>{"{\"ev\":\"open-url\",\"url\":\"" + UpdatePage + "\"}"});
}

// On a desktop the browser is started, with the address as its argument.
TEST(AboutE2E, OnTheDesktopTheBrowserGetsTheUpdatePage) {
    if (!desktop::Installed({"Xvfb"})) {
        GTEST_SKIP() << "no Xvfb (scripts/dev.sh installs it)";
    }
    desktop::Xvfb server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    ReaderFolder folder;
    folder.WriteRegistry(clipe2e::Registry(""));
    const std::string opened = folder.Path("opened.txt");
    const std::string browser = folder.Path("browser");
    {
        // The inner block closes the file before it is run; Linux refuses to execute a file still
        // open for writing.
        std::ofstream script(browser);
        // Writing to .part and renaming keeps the polling loop from reading half an address.
        // printf repeats its format, so a second argument would add a line and fail the final
        // comparison.
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << opened << ".part'\nmv '" << opened
               << ".part' '" << opened << "'\n";
    }
    chmod(browser.c_str(), 0755);
    // Set before the reader starts, since a child process inherits the environment as it is then.
    setenv("BROWSER", browser.c_str(), 1);
    std::string argument;
    {
        clipe2e::DesktopReader reader(folder);
        reader.Send("command 129\n");
        // Waits up to 1500 x 20 ms, about 30 seconds, and stops as soon as the file has content.
        for (int i = 0; i < 1500 && argument.empty(); ++i) {
            argument = e2e::ReadFile(opened);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(reader.Finish(30), 0) << e2e::ReadFile(folder.Path("errors.txt"));
    }
    // Only EXPECT is used since setenv, so a failed check cannot return early and leave BROWSER
    // set for later tests.
    unsetenv("BROWSER");
    EXPECT_EQ(argument, UpdatePage + "\n");
}

} // namespace
