// The whole reader, headless: start-up, paging by keys, taps and the scroll
// bar, moving around the ring of articles, Reverse, the position kept between
// runs, the bars, the single copy and closing from outside.
#include "tests/e2e/reader_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using e2e::BookKey;
using e2e::ReaderFolder;
using e2e::ReaderRun;
using e2e::ReadFile;

constexpr const char16_t* MakerKey = u"software\\Orvanet";

// The values given, and a chosen face so that no run stops at the first
// start's Choose Font dialog.
std::string Registry(const std::string& bookValues, const std::string& makerValues = "") {
    std::string text = "Windows Registry Editor Version 5.00\n\n";
    if (!makerValues.empty()) {
        text += "[HKEY_CURRENT_USER\\software\\Orvanet]\n" + makerValues + "\n";
    }
    text += "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n\"FontName\"=\"David CLM\"\n" +
            bookValues + "\n";
    return text;
}

std::uint32_t Number(const ReaderFolder& folder, const char16_t* name) {
    std::uint32_t value = 0xDEADBEEF;
    EXPECT_TRUE(folder.ReadNumber(BookKey, name, &value)) << "no number saved";
    return value;
}

// Runs a script from a given registry and returns the saved top row.
std::uint32_t PositionAfter(const std::string& script, const std::string& registry = "") {
    ReaderFolder folder;
    if (!registry.empty()) {
        folder.WriteRegistry(registry);
    }
    ReaderRun run = folder.Run(script);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return Number(folder, u"LastPosition");
}

// The y of the first text drawn with exactly this string, or -1.
int TextY(const std::string& trace, const std::string& s) {
    std::string needle = "\"s\":\"" + s + "\"";
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"ev\":\"text\"") == std::string::npos ||
            line.find(needle) == std::string::npos) {
            continue;
        }
        std::size_t at = line.find("\"y\":");
        if (at != std::string::npos) {
            return std::stoi(line.substr(at + 4));
        }
    }
    return -1;
}

TEST(FirstStart, StoresTheDefaultsAndOpensArticleOneAtItsTop) {
    ReaderFolder folder;
    folder.StartEmpty();
    ReaderRun run = folder.Run("snap " + folder.Path("first.png") + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(folder.HasValue(BookKey, u"Program Path"));
    EXPECT_EQ(Number(folder, u"Flags"), 0xD1140040u);
    EXPECT_EQ(Number(folder, u"Lesson"), 1u);
    EXPECT_EQ(Number(folder, u"LastPosition"), 0u);
    EXPECT_FALSE(folder.HasValue(BookKey, u"FontName")); // no face chosen yet
    EXPECT_NE(run.trace.find("\"ev\":\"text\""), std::string::npos) << "nothing was drawn";
    EXPECT_FALSE(ReadFile(folder.Path("first.png")).empty());
}

TEST(Paging, KeysMoveByRowsPagesAndToTheEnds) {
    std::uint32_t page = PositionAfter("key NEXT\n");
    ASSERT_GT(page, 1u);
    std::uint32_t end = PositionAfter("key END\n");
    ASSERT_GT(end, page);
    struct Case {
        const char* script;
        std::uint32_t expected;
    } cases[] = {
        {"key DOWN\nkey DOWN\nkey DOWN\n", 3},
        {"key DOWN\nkey DOWN\nkey UP\n", 1},
        {"key UP\n", 0},
        {"key HOME\n", 0},
        {"key NEXT\nkey PRIOR\n", 0},
        {"key END\nkey HOME\n", 0},
        {"key END\nkey DOWN\n", end}, // refused at the last page
        {"key DOWN\nkey HOME\n", 0},
        {"key SPACE\n", page},               // Space pages down,
        {"key SPACE\nkey shift+SPACE\n", 0}, // Shift+Space back up
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PositionAfter(c.script), c.expected) << c.script;
    }
}

// End shows the last page whatever the row it starts from, and is refused
// there.
TEST(Paging, EndShowsTheLastPageFromAnyRow) {
    const std::uint32_t end = PositionAfter("key END\n");
    ASSERT_GT(end, 20u);
    for (int rows : {1, 5, 15, 20}) {
        std::string script;
        for (int k = 0; k < rows; ++k) {
            script += "key DOWN\n";
        }
        EXPECT_EQ(PositionAfter(script + "key END\n"), end) << "from row " << rows;
    }
    EXPECT_EQ(PositionAfter("key NEXT\nkey END\nkey END\n"), end);
}

TEST(Paging, HalfPageKeysMoveHalfTheRowsDrawn) {
    std::uint32_t page = PositionAfter("key NEXT\n"); // rowsDrawn - 1
    std::string halfKeys = Registry("\"Flags\"=dword:d1240040\n");
    EXPECT_EQ(PositionAfter("key NEXT\n", halfKeys), (page + 1) / 2);
    EXPECT_LT(PositionAfter("key NEXT\nkey NEXT\n", halfKeys),
              PositionAfter("key NEXT\nkey NEXT\n"));
    // The scroll bar's page requests keep the whole page.
    EXPECT_EQ(PositionAfter("key DOWN\n", halfKeys), 1u);
}

TEST(Paging, TapsPageInBothZoneModes) {
    std::uint32_t page = PositionAfter("key NEXT\n");
    // Upper and lower halves (the default): below the middle pages forward.
    EXPECT_EQ(PositionAfter("tap 100 250\n"), page);
    // A page is the rows the last paint drew, less one, so it varies along
    // the article: compare with the same moves by keys. Two taps at one
    // place are two pages when a moment lies between them (with none, they
    // are a double click, which chooses a word).
    EXPECT_EQ(PositionAfter("tap 100 250\nwait 600\ntap 100 250\ntap 100 60\n"),
              PositionAfter("key NEXT\nkey NEXT\nkey PRIOR\n"));
    // Left and right halves.
    std::string sideways = Registry("\"Flags\"=dword:c1140040\n");
    EXPECT_EQ(PositionAfter("tap 200 150\n", sideways), page);
    EXPECT_EQ(PositionAfter("tap 200 150\ntap 20 150\n", sideways), 0u);
    // Tap paging off.
    std::string noTaps = Registry("\"Flags\"=dword:51140040\n");
    EXPECT_EQ(PositionAfter("tap 100 250\n", noTaps), 0u);
}

TEST(Paging, TheScrollBarArrowsMoveOneRowAndItsTrackAPage) {
    // The window's own scroll bar along the right edge, arrows at its ends.
    EXPECT_EQ(PositionAfter("tap 233 312\n"), 1u);
    EXPECT_EQ(PositionAfter("tap 233 312\ntap 233 312\ntap 233 33\n"), 1u);
    // A tap on the track below the thumb pages down, as Page Down does.
    EXPECT_EQ(PositionAfter("tap 233 200\n"), PositionAfter("key NEXT\n"));
}

TEST(Articles, NextAndPreviousGoAroundTheRingFromTheTop) {
    struct Case {
        const char* script;
        std::uint32_t article;
    } cases[] = {
        {"key RIGHT\n", 2},   {"key RIGHT\nkey RIGHT\nkey RIGHT\nkey RIGHT\n", 1},
        {"key LEFT\n", 4},    {"command 109\ncommand 109\n", 3},
        {"command 110\n", 4},
    };
    for (const Case& c : cases) {
        ReaderFolder folder;
        ASSERT_EQ(folder.Run(std::string("key DOWN\n") + c.script).exitCode, 0);
        EXPECT_EQ(Number(folder, u"Lesson"), c.article) << c.script;
        EXPECT_EQ(Number(folder, u"LastPosition"), 0u) << c.script;
    }
}

TEST(Reverse, TheCommandTogglesTheSavedFlag) {
    ReaderFolder folder;
    ASSERT_EQ(folder.Run("command 122\n").exitCode, 0);
    EXPECT_EQ(Number(folder, u"Flags"), 0xD1140040u | 0x800u);
    ASSERT_EQ(folder.Run("command 122\n").exitCode, 0);
    EXPECT_EQ(Number(folder, u"Flags"), 0xD1140040u);
}

// In the 8-bit letter coding the platform draws the converted runs, so
// Reverse shows: the saved flag draws reversed from the first paint, the
// same as turning it on by the command.
TEST(Reverse, TheFlagReachesTheViewAtStartAndByTheCommand) {
    const std::string eightBit = "\"FontAsciiBase\"=dword:000000e0\n";
    auto screen = [](const std::string& registry, const std::string& script) {
        ReaderFolder folder;
        folder.WriteRegistry(registry);
        std::string snap = folder.Path("screen.png");
        ReaderRun run = folder.Run(script + "snap " + snap + "\n");
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        return ReadFile(snap);
    };
    const std::string plain = screen(Registry(eightBit), "");
    const std::string toggled = screen(Registry(eightBit), "command 122\n");
    const std::string stored = screen(Registry(eightBit + "\"Flags\"=dword:d1140840\n"), "");
    ASSERT_FALSE(plain.empty());
    EXPECT_NE(toggled, plain) << "Reverse changed nothing on the screen";
    EXPECT_EQ(stored, toggled) << "the saved Reverse flag is not drawn at start";
}

TEST(Restart, OpensTheArticleAndRowWhereTheReaderWasLeft) {
    ReaderFolder folder;
    std::string left = folder.Path("left.png");
    std::string again = folder.Path("again.png");
    ASSERT_EQ(folder.Run("key RIGHT\nkey RIGHT\nkey DOWN\nkey DOWN\nsnap " + left + "\n").exitCode,
              0);
    EXPECT_EQ(Number(folder, u"Lesson"), 3u);
    EXPECT_EQ(Number(folder, u"LastPosition"), 2u);
    ASSERT_EQ(folder.Run("snap " + again + "\n").exitCode, 0);
    EXPECT_EQ(Number(folder, u"Lesson"), 3u);
    EXPECT_EQ(Number(folder, u"LastPosition"), 2u);
    std::string a = ReadFile(left);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, ReadFile(again)) << "the screen differs after the restart";
}

TEST(Restart, APositionBeyondTheEndOpensAtTheLastPage) {
    std::uint32_t end = PositionAfter("key END\n");
    std::string far = Registry("\"Lesson\"=dword:00000001\n\"LastPosition\"=dword:00002000\n");
    EXPECT_EQ(PositionAfter("", far), end);
}

// "FontSize" may hold any 32-bit value: the reader starts, pages and ends
// cleanly with each; a size it cannot draw with (negative, or rows taller
// than the page) gives way to the default size for this start and the next.
TEST(Restart, AnyStoredFontSizeStartsAndEndsCleanly) {
    for (const char* size :
         {"80000000", "80000001", "7fffffff", "c0000000", "40000000", "ffffffff", "00000400"}) {
        ReaderFolder folder;
        folder.WriteRegistry(Registry(std::string("\"FontSize\"=dword:") + size + "\n"));
        ReaderRun run = folder.Run("key NEXT\nkey RIGHT\n");
        EXPECT_EQ(run.exitCode, 0) << size << ": " << run.errors;
        EXPECT_EQ(Number(folder, u"FontSize"), 0u) << size;
    }
}

// A "SurroundingGutter" below 0 or too large for any screen counts as 0:
// the screen is the one without a gutter, and no text is drawn outside it.
TEST(Bars, ANegativeOrOversizedGutterCountsAsZero) {
    auto screen = [](const std::string& gutter, std::string* trace) {
        ReaderFolder folder;
        if (!gutter.empty()) {
            folder.WriteRegistry(Registry("", "\"SurroundingGutter\"=dword:" + gutter + "\n"));
        }
        std::string snap = folder.Path("screen.png");
        ReaderRun run = folder.Run("snap " + snap + "\n");
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        if (trace != nullptr) {
            *trace = run.trace;
        }
        return ReadFile(snap);
    };
    const std::string none = screen("", nullptr);
    ASSERT_FALSE(none.empty());
    EXPECT_NE(screen("00000005", nullptr), none) << "a gutter of 5 shows";
    for (const char* gutter : {"fffffffb", "80000000", "7fffffff", "40000000"}) {
        SCOPED_TRACE(gutter);
        std::string trace;
        EXPECT_EQ(screen(gutter, &trace), none);
        int outside = 0;
        std::string first;
        std::istringstream lines(trace);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("\"ev\":\"text\"") == std::string::npos) {
                continue;
            }
            const int x = std::stoi(line.substr(line.find("\"x\":") + 4));
            const int y = std::stoi(line.substr(line.find("\"y\":") + 4));
            if (x < 0 || x >= 240 || y < 0 || y >= 320) {
                outside += 1;
                first = first.empty() ? line : first;
            }
        }
        EXPECT_EQ(outside, 0) << "texts drawn outside the screen, the first: " << first;
    }
}

TEST(Bars, TheMenuBarIsAtTheBottomFromVersion421) {
    ReaderFolder folder;
    ReaderRun run = folder.Run("");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_GE(TextY(run.trace, "File"), 294) << run.trace.substr(0, 2000);
    EXPECT_GE(TextY(run.trace, "Go"), 294);
}

TEST(Bars, TheCommandBarIsAtTheTopOnOlderPlatforms) {
    ReaderFolder folder;
    ReaderRun run = folder.Run("", {"--platform-version", "3.0"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    int file = TextY(run.trace, "File");
    EXPECT_GE(file, 26);
    EXPECT_LT(file, 52);
    // MenuBarOnBottom asks for the shell menu bar on older platforms too.
    ReaderFolder bottom;
    bottom.WriteRegistry(Registry("", "\"MenuBarOnBottom\"=dword:00000001\n"));
    ReaderRun shell = bottom.Run("", {"--platform-version", "3.0"});
    EXPECT_GE(TextY(shell.trace, "File"), 294);
}

TEST(Bars, FullScreenCoversTheTaskBarAndTheCloseButtonEndsTheReader) {
    ReaderFolder folder;
    folder.WriteRegistry(Registry("", "\"FullScreen\"=dword:00000001\n"));
    // The close button is the last thing on the command bar; once it has
    // closed the reader, the keys after it reach nothing.
    ReaderRun run =
        folder.Run("key DOWN\ntap 215 12\nkey DOWN\nkey DOWN\n", {"--platform-version", "3.0"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    int file = TextY(run.trace, "File");
    EXPECT_GE(file, 0);
    EXPECT_LT(file, 26) << "the window does not reach the top of the screen";
    EXPECT_EQ(Number(folder, u"LastPosition"), 1u);
}

// Running out of memory in the middle of laying out an article saves the
// place the reader last showed: at start the stored place, during a move to
// another article the article and row left. Every allocation of the session
// is made to fail in turn.
TEST(OutOfMemoryPlace, AFailedLayoutKeepsThePlaceLastShown) {
    const std::string stored = Registry("\"Lesson\"=dword:00000002\n"
                                        "\"LastPosition\"=dword:00000007\n"
                                        "\"FontName\"=\"David CLM\"\n");
    int inStartLayout = 0;
    int inMoveLayout = 0;
    for (int n = 1; n <= 80; ++n) {
        SCOPED_TRACE(testing::Message() << "--fail-alloc " << n);
        ReaderFolder folder;
        folder.WriteRegistry(stored);
        ReaderRun run = folder.Run("key RIGHT\n", {"--fail-alloc", std::to_string(n)});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        if (run.trace.find("There is not enough memory, aborting") == std::string::npos) {
            continue;
        }
        const std::uint32_t lesson = Number(folder, u"Lesson");
        const std::uint32_t row = Number(folder, u"LastPosition");
        // Either the stored place (before or during the move) or article 3
        // at its top (after it): never a mixture, never row 0 of article 2.
        const bool left = lesson == 2 && row == 7;
        const bool moved = lesson == 3 && row == 0;
        EXPECT_TRUE(left || moved) << "Lesson " << lesson << " LastPosition " << row;
        // Whether anything had been drawn before the message came.
        const bool drawn = run.trace.find("\"ev\":\"text\"") <
                           run.trace.find("There is not enough memory, aborting");
        inStartLayout += left && !drawn ? 1 : 0;
        inMoveLayout += left && drawn ? 1 : 0;
    }
    EXPECT_GT(inStartLayout, 0) << "no failure fell before the first screen";
    EXPECT_GT(inMoveLayout, 0) << "no failure fell in the move";
}

// Every allocation from the first to past the last of a short session,
// once and from then on, each a test of its own: exit code 0, no crash, and
// when the message was shown, the settings saved. (A failed plain
// allocation, such as the article's buffer, shows no message.)
struct FailedAllocation {
    int n;
    bool fromThenOn;
};

class OutOfMemory : public testing::TestWithParam<FailedAllocation> {};

TEST_P(OutOfMemory, EndsTheReaderCleanlyWithItsSettingsSaved) {
    ReaderFolder folder;
    // An empty registry: nothing is read during the load, where a save
    // would write nothing.
    folder.StartEmpty();
    const std::string fail = std::to_string(GetParam().n) + (GetParam().fromThenOn ? "+" : "");
    ReaderRun run = folder.Run("key NEXT\nkey RIGHT\n", {"--fail-alloc", fail});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    if (run.trace.find("There is not enough memory, aborting") != std::string::npos) {
        EXPECT_EQ(Number(folder, u"Flags"), 0xD1140040u);
    }
}

// The first allocation of a run is a reporting one (a setting read at the
// start), so the failures do reach the reader.
TEST(OutOfMemoryAtStart, TheFirstFailedAllocationIsReported) {
    ReaderFolder folder;
    ReaderRun run = folder.Run("key NEXT\n", {"--fail-alloc", "1+"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.trace.find("There is not enough memory, aborting"), std::string::npos);
}

constexpr int FailedAllocationsTried = 64;

std::vector<FailedAllocation> FailedAllocations() {
    std::vector<FailedAllocation> all;
    for (int n = 1; n <= FailedAllocationsTried; ++n) {
        all.push_back({n, false});
        all.push_back({n, true});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryAllocation, OutOfMemory, testing::ValuesIn(FailedAllocations()),
                         [](const testing::TestParamInfo<FailedAllocation>& info) {
                             return "allocation_" + std::to_string(info.param.n) +
                                    (info.param.fromThenOn ? "_and_on" : "_once");
                         });

// Where a text was drawn last: a point inside it, as a person would tap it.
std::string TapOn(const std::string& trace, const std::string& s) {
    std::string needle = "\"s\":\"" + s + "\",\"x\":";
    std::size_t at = trace.rfind(needle);
    if (at == std::string::npos) {
        return "";
    }
    std::size_t x = at + needle.size();
    int left = std::stoi(trace.substr(x));
    int top = std::stoi(trace.substr(trace.find("\"y\":", x) + 4));
    return "tap " + std::to_string(left + 5) + " " + std::to_string(top + 8) + "\n";
}

TEST(Menus, TheGoAndFileMenusCarryTheirCommands) {
    ReaderFolder look;
    ReaderRun menus = look.Run("tap 45 307\nkey ESCAPE\ntap 15 307\nkey ESCAPE\n");
    std::string next = TapOn(menus.trace, "Next Article");
    std::string reverse = TapOn(menus.trace, "Reverse");
    ASSERT_FALSE(next.empty()) << "the Go menu did not open";
    ASSERT_FALSE(reverse.empty()) << "the File menu did not open";
    EXPECT_NE(menus.trace.find("\"s\":\"Ctrl+D\""), std::string::npos) << "no shortcut text";

    ReaderFolder folder;
    ASSERT_EQ(folder.Run("tap 45 307\n" + next + "tap 45 307\n" + next).exitCode, 0);
    EXPECT_EQ(Number(folder, u"Lesson"), 3u);
    ASSERT_EQ(folder.Run("tap 15 307\n" + reverse).exitCode, 0);
    EXPECT_EQ(Number(folder, u"Flags"), 0xD1140040u | 0x800u);
    // Escape closes a menu without a command.
    ASSERT_EQ(folder.Run("tap 45 307\nkey ESCAPE\n").exitCode, 0);
    EXPECT_EQ(Number(folder, u"Lesson"), 3u);
}

TEST(SingleCopy, ASecondStartHandsOverAndEnds) {
    ReaderFolder folder;
    e2e::RunningReader first(folder);
    // Wait until the first copy has painted (its trace has text).
    for (int i = 0;
         i < 500 && ReadFile(folder.Path("trace.jsonl")).find("\"text\"") == std::string::npos;
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The second copy of the same settings finds the first, hands over and
    // ends once the first has taken the hand-over (its Choose Section
    // dialog, closed here by Escape); its script would have moved down a
    // page had it run.
    std::string errors;
    std::ofstream(folder.Path("second.txt")) << "key NEXT\n";
    int second = -1;
    std::thread start([&] {
        second =
            e2e::RunProgram({e2e::ReaderProgram(), "--headless", "--script",
                             folder.Path("second.txt"), "--registry", folder.Path("registry.reg")},
                            folder.Path("run"), 30, &errors);
    });
    for (int i = 0; i < 500 && ReadFile(folder.Path("trace.jsonl")).find("Choose Section") ==
                                   std::string::npos;
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    first.Send("key ESCAPE\nkey DOWN\n");
    start.join();
    EXPECT_EQ(second, 0) << errors;
    EXPECT_EQ(first.Finish(30), 0);
    EXPECT_EQ(Number(folder, u"LastPosition"), 1u);
}

TEST(SingleCopy, Message1023FromOutsideClosesWithSettingsSaved) {
    ReaderFolder folder;
    e2e::RunningReader reader(folder);
    reader.Send("key DOWN\nkey DOWN\n");
    int sent = -1;
    std::string errors;
    for (int i = 0; i < 100 && sent != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sent = e2e::RunProgram({e2e::ReaderProgram(), "--headless", "--registry",
                                folder.Path("registry.reg"), "--send", "1023"},
                               folder.Path("run"), 30, &errors);
    }
    EXPECT_EQ(sent, 0) << errors;
    EXPECT_EQ(reader.Wait(30), 0);
    EXPECT_EQ(Number(folder, u"Lesson"), 1u);
}

TEST(SingleCopy, SendWithNoReaderRunningFails) {
    ReaderFolder folder;
    std::string errors;
    EXPECT_EQ(e2e::RunProgram({e2e::ReaderProgram(), "--headless", "--registry",
                               folder.Path("registry.reg"), "--send", "1023"},
                              folder.Path("run"), 30, &errors),
              1);
}

} // namespace
