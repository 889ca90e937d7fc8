// A passage chosen with the stylus or the mouse, in the whole program:
// headless, driven by press, move and release lines, where the trace shows
// what is drawn chosen and the primary selection; and on a real display,
// where other programs paste the primary selection (xclip, GTK).
#include "tests/e2e/clipboard_e2e.h"
#include "tests/e2e/snap_pixels.h"
#include "tests/support/desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

using e2e::ReaderFolder;
using e2e::ReaderRun;

constexpr char UnicodeText[] = "CF_UNICODETEXT";
constexpr char RichText[] = "Rich Text Format";
const std::string Navy = "#000080";

std::string At(const char* verb, int x, int y) {
    return std::string(verb) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// The lines the first page of the first article shows, from a run of its own.
std::vector<clipe2e::ShownLine> FirstPage(const std::string& registry) {
    ReaderFolder folder;
    folder.WriteRegistry(registry);
    const ReaderRun run = folder.Run("snap " + folder.Path("page.png") + "\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const auto pages = e2e::TextPerSnap(run.trace);
    return pages.empty() ? std::vector<clipe2e::ShownLine>{} : clipe2e::ShownLines(pages[0]);
}

// A drag from the first character read of one line (its rightmost) to the
// last of the next (its leftmost).
std::string DragOverTwoLines(const clipe2e::ShownLine& first, const clipe2e::ShownLine& second) {
    const int y1 = first.y + first.h / 2;
    const int y2 = second.y + second.h / 2;
    return At("press", first.Right() - 2, y1) + At("move", first.Right() - 30, y1) +
           At("move", second.Left() + 2, y2) + At("release", second.Left() + 2, y2);
}

// The Unicode text of the last copy the trace shows.
std::u32string LastCopiedText(const std::string& trace) {
    std::u32string text;
    for (const clipe2e::Placed& placed : clipe2e::PlacedData(trace)) {
        if (placed.format == UnicodeText) {
            const std::u16string units = clipe2e::Utf16(placed.bytes);
            text.assign(units.begin(), units.end());
        }
    }
    return text;
}

// The "primary" lines of the trace: their text, "null" for none.
std::vector<std::string> PrimaryLines(const std::string& trace) {
    std::vector<std::string> texts;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"ev\":\"primary\"") != std::string::npos) {
            const std::size_t at = line.find("\"text\":") + 7;
            texts.push_back(line.substr(at, line.size() - at - 1));
        }
    }
    return texts;
}

std::vector<std::u32string> Concatenated(std::vector<std::u32string> a,
                                         const std::vector<std::u32string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SelectionE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!clipe2e::UnicodeDataInstalled()) {
            GTEST_SKIP() << "no Unicode character database (scripts/dev.sh installs unicode-data)";
        }
        registry = clipe2e::Registry("");
        lines = FirstPage(registry);
        ASSERT_GE(lines.size(), 8u);
    }
    ReaderRun Run(const std::string& script) {
        folder.WriteRegistry(registry);
        ReaderRun run = folder.Run(script);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        return run;
    }
    std::uint32_t Position() {
        std::uint32_t row = 0;
        EXPECT_TRUE(folder.ReadNumber(e2e::BookKey, u"LastPosition", &row));
        return row;
    }
    std::string registry;
    std::vector<clipe2e::ShownLine> lines;
    ReaderFolder folder;
};

// A drag over two lines chooses exactly their words: drawn white on navy,
// copied in both formats by Ctrl+C, offered as the primary selection; the
// page does not turn.
TEST_F(SelectionE2E, ADragOverTwoLinesChoosesTheirWords) {
    const clipe2e::ShownLine& first = lines[4];
    const clipe2e::ShownLine& second = lines[5];
    const ReaderRun run = Run(DragOverTwoLines(first, second) + "snap " +
                              folder.Path("chosen.png") + "\nkey ctrl+C\n");
    const std::vector<std::u32string> expected =
        Concatenated(clipe2e::Words(clipe2e::LineText(first.glyphs)),
                     clipe2e::Words(clipe2e::LineText(second.glyphs)));
    ASSERT_GE(expected.size(), 4u);
    EXPECT_TRUE(clipe2e::Words(LastCopiedText(run.trace)) == expected);
    EXPECT_EQ(Position(), 0u) << "a drag turns no page";

    // Drawn chosen: every glyph of the two lines, white on navy, in the
    // last paint before the snap (each move repainted), and on no other row.
    const auto pages = e2e::TextPerSnap(run.trace);
    ASSERT_GE(pages.size(), 1u);
    std::map<int, std::vector<e2e::TextDrawn>> chosen;
    for (const e2e::TextDrawn& g : pages.back()) {
        if (g.bg == Navy) {
            EXPECT_EQ(g.fg, "#FFFFFF");
            chosen[g.y].push_back(g);
        }
    }
    ASSERT_EQ(chosen.size(), 2u);
    for (const clipe2e::ShownLine* line : {&first, &second}) {
        const std::vector<e2e::TextDrawn>& row = chosen[line->y];
        ASSERT_GE(row.size(), line->glyphs.size());
        const std::vector<e2e::TextDrawn> last(row.end() - line->glyphs.size(), row.end());
        const std::vector<clipe2e::ShownLine> drawn = clipe2e::ShownLines(last);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_TRUE(clipe2e::LineText(drawn[0].glyphs) == clipe2e::LineText(line->glyphs));
    }

    // Both formats: the rich text is the copy's own, made from the same text.
    int placings = 0;
    for (const clipe2e::Placed& placed : clipe2e::PlacedData(run.trace)) {
        placings += placed.format == RichText ? 1 : 0;
    }
    EXPECT_EQ(placings, 1);
    const std::vector<std::string> primary = PrimaryLines(run.trace);
    ASSERT_EQ(primary.size(), 1u);
    EXPECT_NE(primary[0], "null");
}

// By night a chosen passage is drawn in the night's highlight, never the
// day's navy: in what the trace says and in the picture.
TEST_F(SelectionE2E, ByNightTheSelectionTakesTheNightsHighlight) {
    constexpr std::uint32_t NightGround = 0x3A5F8F;
    registry = clipe2e::Registry("\"Display\"=dword:00000002\n");
    const std::string snap = folder.Path("night.png");
    const ReaderRun run = Run(DragOverTwoLines(lines[4], lines[5]) + "snap " + snap + "\n");
    const auto pages = e2e::TextPerSnap(run.trace);
    ASSERT_GE(pages.size(), 1u);
    int chosen = 0;
    for (const e2e::TextDrawn& g : pages.back()) {
        EXPECT_NE(g.bg, Navy);
        if (g.bg == "#3A5F8F") {
            EXPECT_EQ(g.fg, "#FFFFFF");
            ++chosen;
        }
    }
    EXPECT_GE(chosen, static_cast<int>(lines[4].glyphs.size() + lines[5].glyphs.size()));
    int width = 0;
    const std::vector<std::uint32_t> pixels = e2e::ReadPng(snap, &width);
    ASSERT_GT(width, 0);
    // The rows of the two lines (the task bar keeps its own navy).
    const auto from = pixels.begin() + static_cast<long>(lines[4].y) * width;
    const auto to = pixels.begin() + static_cast<long>(lines[5].y + lines[5].h) * width;
    ASSERT_LE(to, pixels.end());
    EXPECT_GT(std::count(from, to, NightGround), 200);
    EXPECT_EQ(std::count(from, to, 0x000080u), 0);
}

// A click without a drag still turns the page; with a selection shown it
// clears the selection (and the primary selection) instead.
TEST_F(SelectionE2E, AClickPagesAndClearsASelectionFirst) {
    const int x = 100;
    const int y = lines[10].y + 2; // the lower half: a page forward
    const std::string click = At("press", x, y) + At("release", x, y);
    Run(click);
    const std::uint32_t page = Position();
    EXPECT_GT(page, 5u) << "a click pages";

    const ReaderRun cleared =
        Run(DragOverTwoLines(lines[4], lines[5]) + "wait 600\n" + click + "key ctrl+C\n");
    EXPECT_EQ(Position(), 0u) << "the click cleared the selection and turned no page";
    const std::vector<std::string> primary = PrimaryLines(cleared.trace);
    ASSERT_EQ(primary.size(), 2u);
    EXPECT_EQ(primary[1], "null") << "the primary selection is given up";
    EXPECT_GT(LastCopiedText(cleared.trace).size(), 2000u) << "Ctrl+C copies the whole article";

    Run(DragOverTwoLines(lines[4], lines[5]) + "wait 600\n" + click + "wait 600\n" + click);
    EXPECT_EQ(Position(), page) << "the next click pages";
}

// A double click chooses the word under it; its first click's page turn is
// taken back.
TEST_F(SelectionE2E, ADoubleClickChoosesAWord) {
    const clipe2e::ShownLine& line = lines[10];
    const e2e::TextDrawn& glyph = line.glyphs[1]; // inside the line's first word read
    const int x = glyph.x + glyph.w / 2;
    const int y = line.y + line.h / 2;
    const ReaderRun run = Run("tap " + std::to_string(x) + " " + std::to_string(y) + "\ntap " +
                              std::to_string(x) + " " + std::to_string(y) + "\nkey ctrl+C\n");
    EXPECT_EQ(Position(), 0u) << "back on the page the word was on";
    const std::vector<std::u32string> words = clipe2e::Words(LastCopiedText(run.trace));
    ASSERT_EQ(words.size(), 1u);
    const std::vector<std::u32string> lineWords = clipe2e::Words(clipe2e::LineText(line.glyphs));
    std::u32string first = lineWords[0];
    while (!first.empty() && (first.back() == U',' || first.back() == U'.' ||
                              first.back() == U';' || first.back() == U':')) {
        first.pop_back();
    }
    EXPECT_TRUE(words[0] == first);
}

// The selection ends when the article changes; dragging out of the text
// scrolls and goes on choosing.
TEST_F(SelectionE2E, TheSelectionEndsWithItsArticleAndDragsScroll) {
    const ReaderRun moved = Run(DragOverTwoLines(lines[4], lines[5]) + "command 109\nkey ctrl+C\n");
    const std::vector<std::string> primary = PrimaryLines(moved.trace);
    ASSERT_EQ(primary.size(), 2u);
    EXPECT_EQ(primary[1], "null");
    EXPECT_GT(LastCopiedText(moved.trace).size(), 2000u) << "the next article, whole";

    const clipe2e::ShownLine& last = lines.back();
    const int y = last.y + last.h / 2;
    const int below = last.y + last.h + 20; // over the menu bar, below the text
    const ReaderRun scrolled =
        Run(At("press", last.Right() - 2, y) + At("move", last.Right() - 30, y) +
            At("move", 100, below) + "wait 500\n" + At("release", 100, below) + "key ctrl+C\n");
    EXPECT_GT(Position(), 5u) << "the view scrolled while the pointer was below the text";
    const std::vector<std::u32string> words = clipe2e::Words(LastCopiedText(scrolled.trace));
    EXPECT_GT(words.size(), clipe2e::Words(clipe2e::LineText(last.glyphs)).size() + 10);
}

// ---------------------------------------------------------------------------
// On a real display: the primary selection, pasted with xclip and by GTK.

TEST(SelectionDesktopE2E, OtherProgramsPasteThePrimarySelection) {
    if (!desktop::Installed({"Xvfb", "xclip"}) || !clipe2e::UnicodeDataInstalled()) {
        GTEST_SKIP() << "no Xvfb with xclip (scripts/dev.sh installs them)";
    }
    desktop::Xvfb server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    ReaderFolder folder;
    folder.WriteRegistry(clipe2e::Registry(""));
    std::string primary;
    std::string gtk;
    std::string copied;
    bool gtkInstalled = clipe2e::GtkInstalled();
    std::vector<clipe2e::ShownLine> lines;
    {
        clipe2e::DesktopReader reader(folder);
        reader.Send("snap " + folder.Path("page.png") + "\n");
        ASSERT_TRUE(e2e::TraceShows(folder, "\"ev\":\"snap\""));
        const auto pages = e2e::TextPerSnap(e2e::ReadFile(folder.Path("trace.jsonl")));
        ASSERT_FALSE(pages.empty());
        lines = clipe2e::ShownLines(pages[0]);
        ASSERT_GE(lines.size(), 6u);
        reader.Send(DragOverTwoLines(lines[4], lines[5]) + "key ctrl+C\n");
        ASSERT_TRUE(clipe2e::PasteWhen(
            "UTF8_STRING", [](const std::string& d) { return !d.empty() && d.size() < 1000; },
            &copied));
        EXPECT_TRUE(clipe2e::PastePrimary(&primary));
        if (gtkInstalled) {
            EXPECT_TRUE(clipe2e::GtkPaste(true, &gtk));
        }
        EXPECT_EQ(reader.Finish(30), 0) << e2e::ReadFile(folder.Path("errors.txt"));
    }
    const std::vector<std::u32string> expected =
        Concatenated(clipe2e::Words(clipe2e::LineText(lines[4].glyphs)),
                     clipe2e::Words(clipe2e::LineText(lines[5].glyphs)));
    EXPECT_TRUE(clipe2e::Words(clipe2e::FromUtf8(primary)) == expected) << primary;
    EXPECT_TRUE(clipe2e::Words(clipe2e::FromUtf8(copied)) == expected) << copied;
    std::string trimmed = copied;
    while (!trimmed.empty() && trimmed.back() == '\n') {
        trimmed.pop_back();
    }
    EXPECT_TRUE(primary == trimmed) << "the copy's text without its line ends";
    if (gtkInstalled) {
        EXPECT_TRUE(gtk == primary) << "GTK's text request of the primary selection";
    }
}

} // namespace
