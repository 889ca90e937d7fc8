// The reader on a desktop's screen (--desktop: the screen as the desktop
// window shows it) and on the handheld's: the task bar, the gutter, the
// captions of the dialogs that fill the screen, the title the window
// manager shows, and the text column of a wide screen.
#include "tests/e2e/clipboard_e2e.h"
#include "tests/e2e/reader_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using e2e::ReaderFolder;
using e2e::ReaderRun;

constexpr int ScrollBarWidth = 13;
constexpr int TaskBarHeight = 26;
constexpr int DesktopGutter = 6;

// The registry of a run: the book's values, the maker key's and a face.
std::string Registry(const std::string& bookValues, const std::string& makerValues = "",
                     const std::string& face = "David CLM") {
    std::string text = "Windows Registry Editor Version 5.00\n\n";
    if (!makerValues.empty()) {
        text += "[HKEY_CURRENT_USER\\Software\\Orvanet]\n" + makerValues + "\n";
    }
    return text + "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n\"FontName\"=\"" + face +
           "\"\n" + bookValues + "\n";
}

std::string Lesson(int n) {
    return "\"Lesson\"=dword:0000000" + std::to_string(n) + "\n";
}

// One line of the trace, as far as these tests read it.
struct Event {
    std::string ev;
    std::u32string s;
    int x = 0, y = 0, w = 0, h = 0;
};

int Number(const std::string& line, const std::string& name) {
    const std::size_t at = line.find("\"" + name + "\":");
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + name.size() + 3));
}

// The "s" field: JSON escapes of quotes and backslashes taken back.
std::u32string TextField(const std::string& line) {
    const std::size_t at = line.find("\"s\":\"");
    std::string text;
    for (std::size_t i = at == std::string::npos ? line.size() : at + 5; i < line.size(); ++i) {
        if (line[i] == '"') {
            break;
        }
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
        }
        text.push_back(line[i]);
    }
    return clipe2e::FromUtf8(text);
}

std::vector<Event> Events(const std::string& trace) {
    std::vector<Event> events;
    std::size_t start = 0;
    while (start < trace.size()) {
        std::size_t end = trace.find('\n', start);
        end = end == std::string::npos ? trace.size() : end;
        const std::string line = trace.substr(start, end - start);
        start = end + 1;
        const std::size_t ev = line.find("\"ev\":\"");
        if (ev == std::string::npos) {
            continue;
        }
        Event e;
        e.ev = line.substr(ev + 6, line.find('"', ev + 6) - ev - 6);
        e.s = TextField(line);
        e.x = Number(line, "x");
        e.y = Number(line, "y");
        e.w = Number(line, "w");
        e.h = Number(line, "h");
        events.push_back(e);
    }
    return events;
}

std::vector<Event> Drawn(const std::string& trace) {
    std::vector<Event> drawn;
    for (const Event& e : Events(trace)) {
        if (e.ev == "text") {
            drawn.push_back(e);
        }
    }
    return drawn;
}

std::vector<std::u32string> DesktopTitles(const std::string& trace) {
    std::vector<std::u32string> titles;
    for (const Event& e : Events(trace)) {
        if (e.ev == "desktop-title") {
            titles.push_back(e.s);
        }
    }
    return titles;
}

// "Lumavel — " and the title of article n as the book's source has it.
std::u32string ExpectedTitle(int n) {
    return clipe2e::Decomposed(U"Lumavel \u2014 " + clipe2e::BookArticle(n).front().text);
}

ReaderRun RunReader(ReaderFolder& folder, const std::string& registry, const std::string& script,
                    const std::vector<std::string>& options = {}) {
    folder.WriteRegistry(registry);
    ReaderRun run = folder.Run(script, options);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return run;
}

// The window manager's title is "Lumavel — " and the article's title, given
// each time another article is shown and not when the page moves; the task
// bar never draws it (it shows the main window's text, as ever).
TEST(DesktopTitle, FollowsTheArticleShownAndNotTheTaskBar) {
    if (!clipe2e::UnicodeDataInstalled()) {
        GTEST_SKIP() << "the Unicode character database is not installed (scripts/dev.sh)";
    }
    struct Case {
        const char* what;
        int lesson;
        const char* script;
        std::vector<int> articles;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"the stored article at the start", 2, "", {2}, {}},
        {"next, then previous", 1, "key RIGHT\nkey LEFT\n", {1, 2, 1}, {}},
        {"around the ring", 4, "key RIGHT\n", {4, 1}, {}},
        {"the Go menu's commands", 3, "command 109\ncommand 110\n", {3, 4, 3}, {}},
        {"pages and rows of one article", 1, "key NEXT\nkey NEXT\nkey UP\n", {1}, {}},
        {"on the desktop's screen", 2, "key RIGHT\n", {2, 3}, {"--desktop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderFolder folder;
        const ReaderRun run = RunReader(folder, Registry(Lesson(c.lesson)), c.script, c.options);
        const std::vector<std::u32string> titles = DesktopTitles(run.trace);
        ASSERT_EQ(titles.size(), c.articles.size());
        for (std::size_t i = 0; i < titles.size(); ++i) {
            EXPECT_EQ(clipe2e::Decomposed(titles[i]), ExpectedTitle(c.articles[i])) << i;
        }
        for (const Event& e : Drawn(run.trace)) {
            EXPECT_EQ(e.s.find(U'\u2014'), std::u32string::npos) << "a dash drawn at y " << e.y;
        }
    }
}

// The text area's edges from what was drawn: the top of the first line and
// the right end of the rightmost (the article's lines are right-aligned).
struct TextEdges {
    int top = 1 << 30;
    int right = 0;
    bool taskBarDrawn = false;
};

TextEdges EdgesOf(const std::string& trace, int textTop) {
    TextEdges edges;
    for (const Event& e : Drawn(trace)) {
        if (e.y < textTop) {
            edges.taskBarDrawn = true; // only the task bar draws above the window
            continue;
        }
        edges.top = std::min(edges.top, e.y);
        edges.right = std::max(edges.right, e.x + e.w);
    }
    return edges;
}

// On the desktop's screen the task bar is hidden and the window starts at
// the top; the text keeps a gutter of a few pixels off the scroll bar and
// the edges, unless a stored "SurroundingGutter" says otherwise. The
// handheld's screen keeps its task bar and its text runs to the edges.
TEST(DesktopScreen, TheTaskBarIsHiddenAndTheTextKeepsAGutter) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* storedGutter; // none: not stored
        int width;
        bool desktop;
        int gutter;
    };
    const Case cases[] = {
        {"the handheld", {}, nullptr, 240, false, 0},
        {"the desktop", {"--desktop"}, nullptr, 240, true, DesktopGutter},
        {"the desktop, a gutter of 0 stored", {"--desktop"}, "00000000", 240, true, 0},
        {"the desktop, a gutter of 10 stored", {"--desktop"}, "0000000a", 240, true, 10},
        {"the handheld, a gutter of 10 stored", {}, "0000000a", 240, false, 10},
        {"a screen of its size on the desktop",
         {"--screen", "320x240", "--desktop"},
         nullptr,
         320,
         true,
         DesktopGutter},
        {"a screen of its size on the handheld", {"--screen", "320x240"}, nullptr, 320, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string maker =
            c.storedGutter ? std::string("\"SurroundingGutter\"=dword:") + c.storedGutter : "";
        ReaderFolder folder;
        const ReaderRun run = RunReader(folder, Registry("", maker), "", c.options);
        const int windowTop = c.desktop ? 0 : TaskBarHeight;
        const TextEdges edges = EdgesOf(run.trace, windowTop);
        EXPECT_EQ(edges.taskBarDrawn, !c.desktop) << "the task bar's title";
        EXPECT_EQ(edges.top, windowTop + c.gutter);
        EXPECT_EQ(edges.right, c.width - ScrollBarWidth - c.gutter);
    }
}

// Dialogs that fill the screen keep their own caption with its OK button on
// the desktop, from the top of the screen, as in full-screen mode; the OK
// in the caption closes them as OK.
TEST(DesktopScreen, DialogsThatFillTheScreenKeepTheirCaptionAndOk) {
    for (const char* command : {"command 119\n", "command 40006\n"}) {
        SCOPED_TRACE(command);
        ReaderFolder folder;
        const ReaderRun run = RunReader(folder, Registry(""), command, {"--desktop"});
        const std::string& trace = run.trace;
        const std::size_t dialog = trace.find("{\"ev\":\"dialog\",\"caption\":");
        ASSERT_NE(dialog, std::string::npos);
        const std::string line = trace.substr(dialog, trace.find('\n', dialog) - dialog);
        EXPECT_NE(line.find("\"x\":0,\"y\":0,\"w\":240,\"h\":320"), std::string::npos) << line;
        const std::size_t ok = line.find("\"ok\":{");
        ASSERT_NE(ok, std::string::npos) << "no OK button in the caption: " << line;
        EXPECT_EQ(line.find("taskbarOk"), std::string::npos) << line;
        const std::string okPart = line.substr(ok);
        const int okX = Number(okPart, "x") + Number(okPart, "w") / 2;
        const int okY = Number(okPart, "y") + Number(okPart, "h") / 2;
        EXPECT_GT(Number(line.substr(line.find("\"client\"")), "y"), okY) << "under the caption";

        ReaderFolder tapped;
        const ReaderRun closed = RunReader(tapped, Registry(""),
                                           std::string(command) + "tap " + std::to_string(okX) +
                                               " " + std::to_string(okY) + "\n",
                                           {"--desktop"});
        EXPECT_NE(closed.trace.find("\"result\":1}"), std::string::npos) << "not closed as OK";
    }
}

// The column of the body text drawn: where its lines end on the right, the
// leftmost point drawn, and the mean advance of the body face's letters
// (the letters drawn at the commonest height).
struct Column {
    int left = 1 << 30;
    int right = 0;
    double letterAdvance = 0;
};

bool IsLetter(char32_t c) {
    return (c >= 0x5D0 && c <= 0x5EA) || (c >= 0xFB1D && c <= 0xFB4F);
}

Column ColumnOf(const std::string& trace, int textBottom) {
    Column column;
    std::map<int, int> heights;
    std::vector<Event> drawn = Drawn(trace);
    drawn.erase(std::remove_if(drawn.begin(), drawn.end(),
                               [&](const Event& e) { return e.y + e.h > textBottom; }),
                drawn.end()); // the menu bar's captions
    for (const Event& e : drawn) {
        column.left = std::min(column.left, e.x);
        column.right = std::max(column.right, e.x + e.w);
        if (e.s.size() == 1 && IsLetter(e.s[0])) {
            ++heights[e.h];
        }
    }
    const int body = std::max_element(heights.begin(), heights.end(), [](auto& a, auto& b) {
                         return a.second < b.second;
                     })->first;
    std::map<char32_t, int> advances;
    for (const Event& e : drawn) {
        if (e.h == body && e.s.size() == 1 && IsLetter(e.s[0])) {
            advances[e.s[0]] = e.w;
        }
    }
    double total = 0;
    for (const auto& [letter, advance] : advances) {
        total += advance;
    }
    column.letterAdvance = advances.empty() ? 0 : total / static_cast<double>(advances.size());
    return column;
}

// On a screen much wider than a comfortable line the text keeps a measure
// of about 70 letters of the body face, centred: its right end moves by
// half of what the screen widens, and nothing is drawn left of it. A
// narrower screen's text spans its whole area, to the gutter.
TEST(TextColumn, AWideScreenKeepsAReadableMeasureCentred) {
    constexpr int Height = 1200;
    constexpr int MenuBarHeight = 26;
    const auto run = [](int width) {
        ReaderFolder folder;
        const std::string screen = std::to_string(width) + "x" + std::to_string(Height);
        const ReaderRun done =
            RunReader(folder, Registry(""), "", {"--screen", screen, "--desktop"});
        return ColumnOf(done.trace, Height - MenuBarHeight);
    };
    // Where the text area of a screen of this width ends (scroll bar, gutter).
    const auto areaRight = [](int width) { return width - ScrollBarWidth - DesktopGutter; };
    const Column narrow = run(400);
    EXPECT_EQ(narrow.right, areaRight(400)) << "a narrow screen's text runs to the gutter";
    const Column wide = run(1400);
    const Column wider = run(2400);
    EXPECT_EQ(wider.right - wide.right, (2400 - 1400) / 2) << "centred";
    // The measure the column's centre and right end give.
    const int areaWidth = 1400 - ScrollBarWidth - 2 * DesktopGutter;
    const int measure = 2 * (wide.right - DesktopGutter) - areaWidth;
    EXPECT_GE(wide.left, wide.right - measure) << "text left of the column";
    EXPECT_GE(wider.left, wider.right - measure) << "text left of the column";
    ASSERT_GT(wide.letterAdvance, 0);
    EXPECT_NEAR(measure / wide.letterAdvance, 70.0, 5.0) << "letters of the body face";
    EXPECT_LT(measure, areaRight(400) * 2);
}

// A face chosen in the dialog brings its own measure: the page after OK is
// the page of a reader started with that face, on a screen wide enough for
// the measure to count.
TEST(TextColumn, AChosenFaceGetsItsOwnMeasure) {
    const std::vector<std::string> wide = {"--screen", "1400x600", "--desktop"};
    ReaderFolder reference;
    const ReaderRun expected =
        RunReader(reference, Registry("\"FontSize\"=dword:00000014\n", "", "Frank Ruehl CLM"),
                  "key NEXT\nsnap " + reference.Path("page.png") + "\n", wide);
    const std::string page = e2e::ReadFile(reference.Path("page.png"));
    ASSERT_FALSE(page.empty());
    ReaderFolder folder;
    // "f" picks the first family beginning with it; Tab goes on to the sizes,
    // where "2" picks "20".
    RunReader(folder, Registry(""),
              "command 40006\ntype f\nkey TAB\ntype 2\nkey RETURN\nkey NEXT\nsnap " +
                  folder.Path("page.png") + "\n",
              wide);
    EXPECT_EQ(e2e::ReadFile(folder.Path("page.png")), page) << "the page after OK differs";
}

} // namespace
