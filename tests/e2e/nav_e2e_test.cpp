// The whole reader, headless, through the Choose Section dialog: the tree of
// the book's index with and without bookmarks, taps that open an article
// and taps that do nothing, OK, Done and Cancel, scrolling by keys and by
// the dialog's scroll bar, bookmarks kept between runs and removed through
// the question, the menus, the button and the commands that open it, and a
// second start while the dialog is open.
//
// Titles are found in the trace by the strings the tree draws: the index's
// own titles as the program carries them, converted as the reader converts
// them.
#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/utf8.h"
#include "state/state.h"
#include "tests/e2e/reader_run.h"
#include "tests/e2e/snap_pixels.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using e2e::BookKey;
using e2e::ReaderFolder;
using e2e::ReaderRun;

// A registry file of book values (a face chosen, so that no font dialog
// comes first) and maker values.
std::string Registry(const std::string& bookValues = "", const std::string& makerValues = "") {
    // Both arguments must be whole lines of the registry format, each with its own line end, since
    // they are pasted in as they are. The maker section is left out altogether when it has no
    // values.
    std::string text = "Windows Registry Editor Version 5.00\n\n";
    if (!makerValues.empty()) {
        text += "[HKEY_CURRENT_USER\\software\\Orvanet]\n" + makerValues + "\n";
    }
    text += "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n\"FontName\"=\"David CLM\"\n" +
            bookValues + "\n";
    return text;
}

// The units must end in a zero: the view takes its length from that terminator.
std::string Utf8(const WCHAR* units) {
    std::string out;
    platform::Utf16ToUtf8(std::u16string_view(units), out);
    return out;
}

// Turns the book's codes into the string the trace holds. The converted buffer belongs to the
// caller, so it is copied into the result before LocalFree releases it.
std::string Display(const BYTE* codes, int length) {
    WCHAR* units = ConvertToDisplay(codes, nullptr, length, nullptr, {UnicodeAsciiBase, false});
    std::string s = Utf8(units);
    LocalFree(units);
    return s;
}

// The title of article n as the tree draws it, and the Bookmarks word.
std::string Title(int n) {
    // The handle is set here before the index is loaded, since no reader has been started in the
    // test's own process and nothing else in this file sets it.
    appState.instance = GetModuleHandleW(nullptr);
    BYTE* index = LoadSectionIndex();
    std::string title;
    // The walk stops at the end record, and a null index skips it altogether; either way the title
    // stays empty when the article is not found.
    for (const BYTE* record = index; record && !IsEndRecord(record); record = NextEntry(record)) {
        // The id carries the entry's kind together with its number, so an entry of another kind
        // with the same number does not match.
        if (EntryId(record) == (EntryArticle | n)) {
            title = Display(record + EntryTitleOffset, static_cast<int>(EntryTitleLength(record)));
            break;
        }
    }
    // Only now may the index go: record points into it, and the title has been copied out by this
    // time.
    HeapFree(GetProcessHeap(), 0, index);
    return title;
}

std::string BookmarksWord() {
    return Display(BookmarksTitle, BookmarksTitleLength);
}

// A box left at its defaults stands for "not found", which is why the tests check for a width
// above 0 before they tap.
struct Box {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    // The first pixel column past the box: x 100 and w 40 give 140. Titles of different widths
    // line up at this edge, so the tests compare it and not x.
    int Right() const { return x + w; }
};

struct Drawn {
    std::string s;
    Box box;
};

// Reads the first number after the quoted name at or past from, or gives -1 when the name does not
// occur. The number ends at the first character that is no digit, so "x":12,"y":5 gives 12 for x.
// The start offset matters where a name occurs twice in a line, as with the dialog's own x and the
// x inside its "client" or "ok" part.
int Field(const std::string& line, const std::string& name, std::size_t from = 0) {
    const std::string key = "\"" + name + "\":";
    const std::size_t at = line.find(key, from);
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + key.size()));
}

std::vector<std::string> Lines(const std::string& trace) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The texts drawn after the last time the dialog was set up.
std::vector<Drawn> DrawnInDialog(const std::string& trace) {
    std::vector<Drawn> drawn;
    for (const std::string& line : Lines(trace)) {
        // Each new dialog setup throws away what was gathered before it, so the page behind the
        // dialog and earlier dialogs do not count. In a trace without a dialog, all its texts
        // stay.
        if (line.find("\"ev\":\"shinitdialog\"") != std::string::npos) {
            drawn.clear();
        }
        if (line.find("\"ev\":\"text\"") == std::string::npos) {
            continue;
        }
        // The 5 skips the characters of "s":" up to the text itself.
        const std::size_t start = line.find("\"s\":\"") + 5;
        // The text's end is taken from the x field that follows it, not from the next quote, so a
        // quote inside a title does not cut it short. The numbers are then read from that point
        // on, where the title's own characters cannot be taken for a field.
        const std::size_t end = line.find("\",\"x\":", start);
        drawn.push_back({line.substr(start, end - start),
                         {Field(line, "x", end), Field(line, "y", end), Field(line, "w", end),
                          Field(line, "h", end)}});
    }
    return drawn;
}

// Where the dialog's client area lies on the screen, from its trace line.
Box DialogClient(const std::string& trace) {
    for (const std::string& line : Lines(trace)) {
        // Dialog events are also written with a result and no client area, so both marks are asked
        // for. The first such line wins; without one the box is all zeros.
        if (line.find("\"ev\":\"dialog\"") != std::string::npos &&
            line.find("\"client\"") != std::string::npos) {
            const std::size_t at = line.find("\"client\"");
            return {Field(line, "x", at), Field(line, "y", at), Field(line, "w", at),
                    Field(line, "h", at)};
        }
    }
    return {};
}

// The rows of the tree as the last paint drew them, top to bottom.
std::vector<Drawn> LastPaint(const std::string& trace) {
    const std::vector<Drawn> drawn = DrawnInDialog(trace);
    const int top = DialogClient(trace).y;
    // Starting at the size means no rows at all if no text was drawn at the client area's top.
    // Otherwise the last text drawn at that height begins the last full paint.
    std::size_t start = drawn.size();
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i].box.y == top) {
            start = i;
        }
    }
    std::vector<Drawn> rows;
    for (std::size_t i = start; i < drawn.size(); ++i) {
        // Within one paint each row lies lower than the one before. With rows at 26, 46 and 66
        // followed by a text at 46, the last one belongs to a later drawing and ends the list.
        if (!rows.empty() && drawn[i].box.y <= rows.back().box.y) {
            break;
        }
        rows.push_back(drawn[i]);
    }
    return rows;
}

// The last place a string was drawn in the dialog.
Box Where(const std::string& trace, const std::string& s) {
    // The text must match whole. A bookmarked article's title is drawn twice, under the Bookmarks
    // header and again in the index; rows are painted downwards, so the index row is the one
    // returned.
    Box box;
    for (const Drawn& d : DrawnInDialog(trace)) {
        if (d.s == s) {
            box = d.box;
        }
    }
    return box;
}

// The line end is part of the result, so taps and commands can be joined into a script directly.
std::string Tap(int x, int y) {
    return "tap " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

std::uint32_t Number(const ReaderFolder& folder, const char16_t* name) {
    // The start value is none that a test expects, so a failed read that leaves it in place cannot
    // pass for a stored number.
    std::uint32_t value = 0xDEADBEEF;
    EXPECT_TRUE(folder.ReadNumber(BookKey, name, &value)) << "no number saved";
    return value;
}

std::vector<BYTE> StoredBookmarks(const ReaderFolder& folder) {
    std::vector<BYTE> bytes;
    return folder.ReadBytes(BookKey, u"Bookmarks", &bytes) ? bytes : std::vector<BYTE>{};
}

// The dialog's results in the trace, in order ("result":N).
std::vector<int> DialogResults(const std::string& trace) {
    // Only a dialog that has ended leaves a result, so one still open adds nothing here. The tests
    // expect 1 for OK or a chosen title and 2 for Cancel.
    std::vector<int> results;
    for (const std::string& line : Lines(trace)) {
        if (line.find("\"ev\":\"dialog\"") != std::string::npos &&
            line.find("\"result\"") != std::string::npos) {
            results.push_back(Field(line, "result"));
        }
    }
    return results;
}

// A whole run from a registry; the folder keeps what it left.
ReaderRun RunWith(ReaderFolder& folder, const std::string& registry, const std::string& script) {
    // This replaces the folder's settings. A test that wants a second run to go on from what the
    // first one left calls folder.Run itself.
    folder.WriteRegistry(registry);
    ReaderRun run = folder.Run(script);
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return run;
}

// The tree as a first look shows it: where each title is drawn.
ReaderRun LookAtTree(const std::string& registry) {
    // The folder lives only as long as this call, so just the trace can be used afterwards. The
    // script ends with the dialog open, and the end of the run closes it as Cancel.
    ReaderFolder folder;
    return RunWith(folder, registry, "command 119\n");
}

// Glyph and gap together make one step, 9 + 4 = 13. A level 1 title therefore ends 13 pixels from
// the client area's right edge, with its glyph and gap beside it, and a level 2 title ends 26
// pixels from it.
constexpr int IndentStep = 13;
constexpr int GlyphGap = 4;
constexpr int GlyphSize = 9;

TEST(Tree, TheBooksIndexWithoutBookmarks) {
    const ReaderRun run = LookAtTree(Registry());
    const std::vector<Drawn> rows = LastPaint(run.trace);
    const Box client = DialogClient(run.trace);
    ASSERT_EQ(rows.size(), 4u) << run.trace;
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(rows[n - 1].s, Title(n));
        EXPECT_EQ(rows[n - 1].box.Right(), client.Right() - IndentStep) << "level 1";
    }
    EXPECT_EQ(e2e::Occurrences(run.trace, BookmarksWord()), 0);
    EXPECT_EQ(DialogResults(run.trace), std::vector<int>{2}) << "closed as Cancel at the end";
}

TEST(Tree, BookmarksHeadTheIndex) {
    // The value is a list of two-byte numbers, low byte first, closed by a zero: 4, 2, end.
    const ReaderRun run = LookAtTree(Registry("\"Bookmarks\"=hex:04,00,02,00,00,00\n"));
    const std::vector<Drawn> rows = LastPaint(run.trace);
    const Box client = DialogClient(run.trace);
    // One header, two bookmarks and the four articles make 7 rows.
    ASSERT_EQ(rows.size(), 7u) << run.trace;
    EXPECT_EQ(rows[0].s, BookmarksWord());
    EXPECT_EQ(rows[0].box.Right(), client.Right() - IndentStep);
    EXPECT_EQ(rows[1].s, Title(4));
    EXPECT_EQ(rows[2].s, Title(2));
    for (int i : {1, 2}) {
        EXPECT_EQ(rows[i].box.Right(), client.Right() - 2 * IndentStep) << "level 2";
    }
    // The index follows the three rows of the Bookmarks section, so article 1 is row 3 and article
    // 4 is row 6.
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(rows[2 + n].s, Title(n));
    }
}

// Where a menu item's label was drawn last (anywhere on the screen).
Box LabelOf(const std::string& trace, const std::string& label) {
    // The closing quote and the comma keep a longer label that begins with the same word from
    // matching.
    const std::string needle = "\"s\":\"" + label + "\",";
    const std::size_t at = trace.rfind(needle);
    if (at == std::string::npos) {
        return {};
    }
    // The offset points into the whole trace, not into one line. This works because a text's
    // coordinates come after its string on the same line.
    return {Field(trace, "x", at), Field(trace, "y", at), Field(trace, "w", at),
            Field(trace, "h", at)};
}

TEST(Commands, TheMenusTheButtonAndCommand107OpenTheDialog) {
    ReaderFolder look;
    const ReaderRun menus =
        RunWith(look, Registry(), "tap 45 307\nkey ESCAPE\ntap 15 307\nkey ESCAPE\n");
    const Box index = LabelOf(menus.trace, "Index");
    const Box choose = LabelOf(menus.trace, "Choose Article");
    ASSERT_GT(index.w, 0);
    ASSERT_GT(choose.w, 0);
    struct Case {
        const char* what;
        std::string script;
    };
    const Case cases[] = {
        {"Go, Index", "tap 45 307\n" + Tap(index.x + 5, index.y + index.h / 2)},
        {"File, Choose Article", "tap 15 307\n" + Tap(choose.x + 5, choose.y + choose.h / 2)},
        {"the Choose Article button, second of the bar's buttons", "tap 84 307\n"},
        {"command 107", "command 107\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderFolder folder;
        const ReaderRun run = RunWith(folder, Registry(), c.script);
        EXPECT_EQ(
            e2e::Occurrences(run.trace, "\"ev\":\"shinitdialog\",\"caption\":\"Choose Section\""),
            1);
        EXPECT_EQ(DialogResults(run.trace), std::vector<int>{2});
    }
}

TEST(Tree, EveryArticleCanBeReachedAndOpensAtItsTop) {
    const ReaderRun look = LookAtTree(Registry());
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const Box title = Where(look.trace, Title(n));
        ASSERT_GT(title.w, 0);
        // Start elsewhere, some rows down.
        const int start = n == 2 ? 3 : 2;
        ReaderFolder folder;
        // The start article always differs from the one tapped, because a tap on the current
        // article keeps the reader's place. The stored position 4 makes the 0 expected below
        // meaningful: it can only come from opening the article anew.
        const ReaderRun run =
            RunWith(folder,
                    Registry("\"Lesson\"=dword:0000000" + std::to_string(start) +
                             "\n\"LastPosition\"=dword:00000004\n"),
                    "command 119\n" + Tap(title.x + title.w / 2, title.y + title.h / 2));
        EXPECT_EQ(Number(folder, u"Lesson"), static_cast<std::uint32_t>(n));
        EXPECT_EQ(Number(folder, u"LastPosition"), 0u);
        EXPECT_EQ(DialogResults(run.trace), std::vector<int>{1});
    }
}

TEST(Taps, TheTitleItsGapAndItsGlyphOpenTheArticle) {
    // The places come from a run with the same settings, so they hold for the runs below.
    const Box title = Where(LookAtTree(Registry()).trace, Title(3));
    const int middle = title.y + title.h / 2;
    struct Case {
        const char* what;
        int x;
    };
    // For a title whose right edge is 200, the gap is tapped at 202 and the glyph at 200 + 4 + 4 =
    // 208.
    const Case cases[] = {
        {"the title", title.x + 2},
        {"the gap", title.Right() + GlyphGap / 2},
        {"the glyph", title.Right() + GlyphGap + GlyphSize / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderFolder folder;
        RunWith(folder, Registry(), "command 119\n" + Tap(c.x, middle));
        EXPECT_EQ(Number(folder, u"Lesson"), 3u);
    }
}

TEST(Taps, LeftOfATitleOrBelowTheLastRowNothingHappens) {
    const ReaderRun look = LookAtTree(Registry());
    const Box title = Where(look.trace, Title(3));
    const Box client = DialogClient(look.trace);
    const Box second = Where(look.trace, Title(2));
    // Rows start from the right, so 4 pixels left of the title is still its row but outside its
    // text. The second tap is 4 pixels above the client area's bottom, below the four rows.
    const std::string nothing = Tap(title.x - 4, title.y + title.h / 2) +
                                Tap(client.x + client.w / 2, client.y + client.h - 4);
    // The dialog stays open through both: a tap on a title still chooses.
    ReaderFolder folder;
    const ReaderRun run =
        RunWith(folder, Registry("\"LastPosition\"=dword:00000002\n"),
                "command 119\n" + nothing + Tap(second.x + 2, second.y + second.h / 2));
    EXPECT_EQ(Number(folder, u"Lesson"), 2u);
    EXPECT_EQ(DialogResults(run.trace), std::vector<int>{1});

    // Here the script ends after the two idle taps. Had one of them opened an article, the
    // position would be 0 and not 2.
    ReaderFolder stays;
    RunWith(stays, Registry("\"Lesson\"=dword:00000001\n\"LastPosition\"=dword:00000002\n"),
            "command 119\n" + nothing);
    EXPECT_EQ(Number(stays, u"Lesson"), 1u);
    EXPECT_EQ(Number(stays, u"LastPosition"), 2u) << "the article was not opened again";
}

// An OK button of the dialog's trace line: "ok" in its caption, "taskbarOk"
// in the task bar; empty when there is none.
Box OkButton(const std::string& trace, const std::string& field) {
    for (const std::string& line : Lines(trace)) {
        const std::size_t at = line.find("\"" + field + "\":");
        if (line.find("\"ev\":\"dialog\"") != std::string::npos && at != std::string::npos) {
            return Box{Field(line, "x", at), Field(line, "y", at), Field(line, "w", at),
                       Field(line, "h", at)};
        }
    }
    return Box{};
}

TEST(Buttons, OkDoneAndCancelLeaveTheArticleWhereItWas) {
    const std::string registry =
        Registry("\"Lesson\"=dword:00000002\n\"LastPosition\"=dword:00000003\n"
                 "\"Bookmarks\"=hex:04,00,00,00\n");
    const ReaderRun look = LookAtTree(registry);
    const Box ok = OkButton(look.trace, "taskbarOk");
    ASSERT_GT(ok.w, 0) << "the task bar has the dialog's OK (Done) button";
    EXPECT_EQ(OkButton(look.trace, "ok").w, 0) << "the dialog has no caption of its own";
    const Box header = Where(look.trace, BookmarksWord());
    const Box current = Where(look.trace, Title(2));
    struct Case {
        const char* what;
        std::string script;
        int result;
    };
    const Case cases[] = {
        {"Enter is OK", "key RETURN\n", 1},
        {"the task bar's Done button", Tap(ok.x + ok.w / 2, ok.y + ok.h / 2), 1},
        {"the current article's own title", Tap(current.x + 2, current.y + current.h / 2), 1},
        {"Cancel after closing a section",
         Tap(header.x + 2, header.y + header.h / 2) + "key ESCAPE\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderFolder folder;
        const ReaderRun run = RunWith(folder, registry, "command 119\n" + c.script);
        EXPECT_EQ(DialogResults(run.trace), std::vector<int>{c.result});
        EXPECT_EQ(Number(folder, u"Lesson"), 2u);
        EXPECT_EQ(Number(folder, u"LastPosition"), 3u) << "no new layout, the place kept";
    }
}

// With the task bar hidden nothing else shows the title: the dialog keeps its
// caption, whose OK button (from the template) is OK too.
TEST(Buttons, FullScreenHasNoDoneButtonAndReachesTheTop) {
    const std::string registry =
        Registry("\"Lesson\"=dword:00000002\n", "\"FullScreen\"=dword:00000001\n");
    ReaderFolder folder;
    const ReaderRun run = RunWith(folder, registry, "command 119\n");
    EXPECT_NE(run.trace.find("\"ev\":\"shinitdialog\",\"caption\":\"Choose Section\",\"flags\":30"),
              std::string::npos)
        << run.trace;
    EXPECT_NE(run.trace.find("\"caption\":\"Choose Section\",\"x\":0,\"y\":0,\"w\":240,\"h\":320"),
              std::string::npos);
    const Box ok = OkButton(run.trace, "ok");
    ASSERT_GT(ok.w, 0) << "the caption's OK button";
    EXPECT_EQ(OkButton(run.trace, "taskbarOk").w, 0);
    EXPECT_GT(DialogClient(run.trace).y, ok.y + ok.h) << "the client area is under the caption";
    ReaderFolder tapped;
    const ReaderRun closed =
        RunWith(tapped, registry, "command 119\n" + Tap(ok.x + ok.w / 2, ok.y + ok.h / 2));
    EXPECT_EQ(DialogResults(closed.trace), std::vector<int>{1});
    EXPECT_EQ(Number(tapped, u"Lesson"), 2u);

    ReaderFolder windowed;
    const ReaderRun normal = RunWith(windowed, Registry(), "command 119\n");
    EXPECT_NE(normal.trace.find("\"caption\":\"Choose Section\",\"flags\":31"), std::string::npos);
    EXPECT_EQ(DialogClient(normal.trace).y, 26) << "the client area starts under the task bar";
}

// Forty-pixel rows, twelve bookmarks (1, 2, 3, 4 three times): seventeen
// rows, of which seven fit the 294 pixels under the task bar. Row 0 is the
// Bookmarks header, row k its k-th child.
class Scrolling : public ::testing::Test {
  protected:
    static std::string ScrollRegistry() {
        std::string bookmarks = "\"Bookmarks\"=hex:";
        for (int i = 0; i < 12; ++i) {
            bookmarks += "0" + std::to_string(i % 4 + 1) + ",00,";
        }
        return Registry("\"FontSize\"=dword:00000028\n\"Lesson\"=dword:00000004\n" + bookmarks +
                        "00,00\n");
    }
    // Opens the dialog, runs the moves, taps the first row drawn; the
    // article chosen (4, the article shown, when the tap only toggled).
    std::uint32_t ChosenAfter(const std::string& moves) {
        ReaderFolder folder;
        const ReaderRun run = RunWith(folder, ScrollRegistry(),
                                      "command 119\n" + moves + Tap(firstRow.x, firstRow.y));
        return Number(folder, u"Lesson");
    }
    void SetUp() override {
        const ReaderRun look = LookAtTree(ScrollRegistry());
        client = DialogClient(look.trace);
        const std::vector<Drawn> rows = LastPaint(look.trace);
        ASSERT_EQ(rows.size(), 7u) << look.trace;
        firstRow = {client.Right() - 2 * IndentStep - 10, client.y + rows[0].box.h / 2, 0, 0};
    }
    Box client;
    Box firstRow;
};

TEST_F(Scrolling, DownAndPageDownMoveOneRowAndTheScrollBarAPage) {
    EXPECT_EQ(ChosenAfter(""), 4u) << "the header only opens and closes";
    EXPECT_EQ(ChosenAfter("key DOWN\n"), 1u);
    EXPECT_EQ(ChosenAfter("key NEXT\n"), 1u) << "Page Down is one row too";
    EXPECT_EQ(ChosenAfter("key NEXT\nkey DOWN\nkey UP\nkey DOWN\n"), 2u);
    EXPECT_EQ(ChosenAfter("key NEXT\nkey PRIOR\nkey PRIOR\n"), 4u) << "not above the top";
    // The bar's track below its thumb: a page of the seven rows drawn.
    const std::string page = Tap(client.Right() + 6, client.y + client.h - 30);
    EXPECT_EQ(ChosenAfter(page), 3u) << "row 7: the seventh bookmark";
    EXPECT_EQ(ChosenAfter("key DOWN\nkey DOWN\n" + page), 1u) << "row 9: the ninth bookmark";
}

TEST(Bookmarks, AddedInTheOrderFourTwoHeadTheTreeAndSurviveARestart) {
    ReaderFolder folder;
    // Article 4, bookmarked; back twice to article 2, bookmarked.
    RunWith(folder, Registry("\"Lesson\"=dword:00000004\n"),
            "command 123\ncommand 110\ncommand 110\ncommand 123\n");
    // The list keeps the order in which the bookmarks were added, not the articles' order.
    EXPECT_EQ(StoredBookmarks(folder), (std::vector<BYTE>{4, 0, 2, 0, 0, 0}));

    // Runs on the settings left by the first run; RunWith would write them anew and lose the
    // bookmarks.
    const ReaderRun again = folder.Run("command 119\n");
    ASSERT_EQ(again.exitCode, 0);
    const std::vector<Drawn> rows = LastPaint(again.trace);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0].s, BookmarksWord());
    EXPECT_EQ(rows[1].s, Title(4));
    EXPECT_EQ(rows[2].s, Title(2));
    // Looking at the tree leaves the stored list as it was.
    EXPECT_EQ(StoredBookmarks(folder), (std::vector<BYTE>{4, 0, 2, 0, 0, 0}));
}

TEST(Bookmarks, TheQuestionsThreeAnswers) {
    ReaderFolder folder;
    // On article 2 of 4, 2: No keeps it, Yes removes it.
    ReaderRun run = RunWith(folder,
                            Registry("\"Lesson\"=dword:00000002\n"
                                     "\"Bookmarks\"=hex:04,00,02,00,00,00\n"),
                            "command 123\nkey N\ncommand 123\nkey Y\n");
    EXPECT_EQ(e2e::Occurrences(run.trace,
                               "\"caption\":\"Bookmark\",\"text\":\"Remove Bookmark?\\n\\nCancel - "
                               "Don't ask again\",\"buttons\":\"yesnocancel\""),
              4)
        << run.trace; // each box shown and answered
    EXPECT_EQ(e2e::Occurrences(run.trace, "\"answer\":\"no\""), 1);
    EXPECT_EQ(e2e::Occurrences(run.trace, "\"answer\":\"yes\""), 1);
    EXPECT_EQ(StoredBookmarks(folder), (std::vector<BYTE>{4, 0, 0, 0}));

    // On article 4: Cancel removes it and asks no more in this run.
    run = folder.Run("command 109\ncommand 109\ncommand 123\nkey C\ncommand 123\ncommand 123\n");
    EXPECT_EQ(e2e::Occurrences(run.trace, "\"answer\":\"cancel\""), 1);
    EXPECT_EQ(e2e::Occurrences(run.trace, "\"ev\":\"messagebox\""), 2)
        << "one question, shown and answered";
    EXPECT_EQ(StoredBookmarks(folder), (std::vector<BYTE>{0, 0})) << "an empty list";

    // The next start asks again, and the empty list shows no section.
    run = folder.Run("command 123\ncommand 123\nkey N\ncommand 119\n");
    EXPECT_EQ(e2e::Occurrences(run.trace, "\"answer\":\"no\""), 1);
    EXPECT_EQ(StoredBookmarks(folder), (std::vector<BYTE>{4, 0, 0, 0}));
    run = folder.Run("command 123\nkey Y\ncommand 119\n");
    EXPECT_EQ(StoredBookmarks(folder), (std::vector<BYTE>{0, 0}));
    EXPECT_EQ(e2e::Occurrences(run.trace, BookmarksWord()), 0);
    EXPECT_EQ(LastPaint(run.trace).size(), 4u);
}

TEST(Bookmarks, TheCheckMarkFollowsTheArticleChosenInTheTree) {
    const ReaderRun look = LookAtTree(Registry("\"Bookmarks\"=hex:04,00,00,00\n"));
    const Box second = Where(look.trace, Title(2));
    const Box fourth = Where(look.trace, Title(4));
    ReaderFolder folder;
    // Article 4 bookmarked; the tree opens 2, then 4; the Go menu each time.
    const std::string goMenu = "tap 45 307\n";
    const std::string script = "command 109\ncommand 109\ncommand 109\ncommand 123\ncommand 119\n" +
                               Tap(second.x + 2, second.y + second.h / 2) + goMenu + "snap " +
                               folder.Path("two.png") + "\nkey ESCAPE\ncommand 119\n" +
                               Tap(fourth.x + 2, fourth.y + fourth.h / 2) + goMenu + "snap " +
                               folder.Path("four.png") + "\nkey ESCAPE\n";
    const ReaderRun run = RunWith(folder, Registry(), script);
    EXPECT_EQ(Number(folder, u"Lesson"), 4u);
    // The check column lies left of the label "Bookmark".
    std::size_t at = run.trace.rfind("\"s\":\"Bookmark\"");
    ASSERT_NE(at, std::string::npos);
    const std::string line = run.trace.substr(at, run.trace.find('\n', at) - at);
    const int labelX = Field(line, "x");
    const int labelY = Field(line, "y");
    const int labelH = Field(line, "h");
    auto inkInCheckColumn = [&](const std::string& snap) {
        int width = 0;
        const std::vector<std::uint32_t> pixels = e2e::ReadPng(snap, &width);
        int ink = 0;
        for (int y = labelY; y < labelY + labelH && !pixels.empty(); ++y) {
            for (int x = labelX - 14; x < labelX - 2; ++x) {
                ink += pixels[static_cast<std::size_t>(y) * width + x] == 0 ? 1 : 0;
            }
        }
        return ink;
    };
    EXPECT_EQ(inkInCheckColumn(folder.Path("two.png")), 0) << "article 2 is not bookmarked";
    EXPECT_GT(inkInCheckColumn(folder.Path("four.png")), 0) << "article 4 is";
}

// A second copy of the same settings; its script would page down had it run.
int StartSecondCopy(const ReaderFolder& folder) {
    std::string errors;
    std::FILE* script = std::fopen(folder.Path("second.txt").c_str(), "w");
    std::fputs("key NEXT\n", script);
    // The script must be closed before the program starts, so that its text has reached the file.
    std::fclose(script);
    return e2e::RunProgram({e2e::ReaderProgram(), "--headless", "--script",
                            folder.Path("second.txt"), "--registry", folder.Path("registry.reg")},
                           folder.Path("run"), 30, &errors);
}

TEST(SecondStart, WithTheReaderInFrontItsDialogOpensAndTheSecondCopyWaits) {
    const Box third = Where(LookAtTree(Registry()).trace, Title(3));
    ReaderFolder folder;
    folder.WriteRegistry(Registry());
    e2e::RunningReader first(folder);
    ASSERT_TRUE(e2e::TraceShows(folder, "\"ev\":\"text\""));
    int second = -1;
    std::thread start([&] { second = StartSecondCopy(folder); });
    EXPECT_TRUE(e2e::TraceShows(folder, "\"ev\":\"shinitdialog\",\"caption\":\"Choose Section\""));
    first.Send(Tap(third.x + 2, third.y + third.h / 2));
    start.join();
    EXPECT_EQ(second, 0);
    EXPECT_EQ(first.Finish(30), 0);
    EXPECT_EQ(Number(folder, u"Lesson"), 3u);
}

TEST(SecondStart, WhileTheDialogIsOpenNothingVisibleHappens) {
    const Box third = Where(LookAtTree(Registry()).trace, Title(3));
    ReaderFolder folder;
    folder.WriteRegistry(Registry());
    e2e::RunningReader first(folder);
    first.Send("command 119\n");
    ASSERT_TRUE(e2e::TraceShows(folder, "\"ev\":\"shinitdialog\""));
    // The dialog is in front: the second copy ends at once, without a
    // second dialog.
    EXPECT_EQ(StartSecondCopy(folder), 0);
    // Nor does the command itself from outside: it is refused, and the
    // sender says so.
    std::string errors;
    EXPECT_EQ(e2e::RunProgram({e2e::ReaderProgram(), "--headless", "--registry",
                               folder.Path("registry.reg"), "--command", "119"},
                              folder.Path("run"), 30, &errors),
              3)
        << errors;
    first.Send(Tap(third.x + 2, third.y + third.h / 2));
    EXPECT_EQ(first.Finish(30), 0);
    const std::string trace = e2e::ReadFile(folder.Path("trace.jsonl"));
    EXPECT_EQ(e2e::Occurrences(trace, "\"ev\":\"shinitdialog\""), 1);
    EXPECT_EQ(DialogResults(trace), std::vector<int>{1});
    EXPECT_EQ(Number(folder, u"Lesson"), 3u);
}

} // namespace
