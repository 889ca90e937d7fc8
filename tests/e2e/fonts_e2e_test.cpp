// The Choose Font dialog in the whole reader, headless: the first start's
// dialog after the first frame, a Hebrew family switching the coding to
// "5D0", stored sizes 5, 8 and 30, OK and Cancel, the chosen face and size
// on the next page and after a restart, and the dialog laid out at the
// screen's size.
#include "tests/e2e/reader_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::BookKey;
using e2e::ReaderFolder;
using e2e::ReaderRun;
using e2e::ReadFile;

constexpr const char* ChooseFont = "command 40006\n";

std::string Registry(const std::string& bookValues) {
    return "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n" +
           bookValues + "\n";
}

std::string Face(const std::string& name) {
    return "\"FontName\"=\"" + name + "\"\n";
}

std::string Dword(const std::string& name, unsigned value) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", value);
    return "\"" + name + "\"=dword:" + hex + "\n";
}

std::uint32_t Number(const ReaderFolder& folder, const char16_t* name) {
    std::uint32_t value = 0xDEADBEEF;
    EXPECT_TRUE(folder.ReadNumber(BookKey, name, &value)) << "no number saved";
    return value;
}

bool StoredFace(const ReaderFolder& folder, const std::string& name) {
    return ReadFile(folder.Path("registry.reg")).find(Face(name)) != std::string::npos;
}

struct Box {
    int x = -1, y = -1, w = 0, h = 0;
};

int Field(const std::string& line, const char* name) {
    const std::string key = std::string("\"") + name + "\":";
    const std::size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + key.size()));
}

// Where the text s was drawn first at or after the trace's offset from.
Box TextAt(const std::string& trace, const std::string& s, std::size_t from = 0) {
    const std::size_t at = trace.find("\"ev\":\"text\",\"s\":\"" + s + "\"", from);
    if (at == std::string::npos)
        return {};
    const std::string line = trace.substr(at, trace.find('\n', at) - at);
    return Box{Field(line, "x"), Field(line, "y"), Field(line, "w"), Field(line, "h")};
}

std::string Tap(const Box& box) {
    return "tap " + std::to_string(box.x + 4) + " " + std::to_string(box.y + box.h / 2) + "\n";
}

struct Drawn {
    std::string s;
    Box box;
    bool highlighted; // white on the selection's colour
};

// The texts drawn at x (a list's column) from the trace's offset on, in order.
std::vector<Drawn> Column(const std::string& trace, int x, std::size_t from) {
    std::vector<Drawn> out;
    std::istringstream lines(trace.substr(from));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("{\"ev\":\"text\"", 0) != 0 || Field(line, "x") != x)
            continue;
        const std::size_t start = line.find("\"s\":\"") + 5;
        out.push_back({line.substr(start, line.find('"', start) - start),
                       Box{x, Field(line, "y"), Field(line, "w"), Field(line, "h")},
                       line.find("\"fg\":\"#FFFFFF\"") != std::string::npos});
    }
    return out;
}

// Whether the row of s was drawn as the selected one when it was drawn last.
bool Highlighted(const std::string& trace, const std::string& s) {
    const std::size_t at = trace.rfind("\"ev\":\"text\",\"s\":\"" + s + "\"");
    return at != std::string::npos &&
           trace.substr(at, trace.find('\n', at) - at).find("\"fg\":\"#FFFFFF\"") !=
               std::string::npos;
}

std::size_t Opened(const std::string& trace) {
    return trace.find("\"ev\":\"shinitdialog\"");
}

// The dialog's trace line when it was shown.
std::string DialogLine(const std::string& trace) {
    const std::size_t at = trace.find("{\"ev\":\"dialog\",\"caption\":\"Choose Font\",\"x\"");
    return at == std::string::npos ? "" : trace.substr(at, trace.find('\n', at) - at);
}

// The dialog's client area on the screen.
Box DialogClient(const std::string& trace) {
    const std::string line = DialogLine(trace);
    if (line.empty())
        return {};
    const std::string client = line.substr(line.find("\"client\":"));
    return Box{Field(client, "x"), Field(client, "y"), Field(client, "w"), Field(client, "h")};
}

// Where the rows' texts start: inside the list's border, after the row's
// margin.
constexpr int RowTextInset = 1 + 2;

// The size list's column: two thirds across the dialog's client area,
// which less its margins of 7 is W wide.
int SizeColumn(const std::string& trace) {
    const Box client = DialogClient(trace);
    return client.x + 2 * (client.w - 14) / 3 + 7 + RowTextInset;
}

std::string Utf8Letters(unsigned first);

// The code points of UTF-8 text of one- and two-byte sequences.
std::u32string CodePoints(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xC0 && i + 1 < utf8.size()) {
            out += static_cast<char32_t>((c & 0x1F) << 6 | (utf8[++i] & 0x3F));
        } else {
            out += static_cast<char32_t>(c);
        }
    }
    return out;
}

// The alphabet the sample drew last, as UTF-8 and as it is stored (its
// letters from the last to the first), of the codings 224 and 5D0; empty
// for none. The sample draws it a line at a time, each line a run of the
// stored letters, from alef's line down.
std::string SampleText(const std::string& trace) {
    std::string found;
    std::istringstream lines(trace);
    std::u32string reading; // the group of lines being read, in reading order
    unsigned coding = 0;
    // The lines read from alef to tav; a letter of the word drawn below
    // may follow them.
    auto close = [&] {
        bool alphabet = reading.size() >= 27;
        for (std::size_t i = 0; alphabet && i < 27; ++i)
            alphabet = reading[i] == coding + i;
        if (alphabet) {
            found = Utf8Letters(coding);
        }
        reading.clear();
        coding = 0;
    };
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("{\"ev\":\"text\"", 0) != 0) {
            continue;
        }
        const std::size_t start = line.find("\"s\":\"") + 5;
        const std::u32string s = CodePoints(line.substr(start, line.find('"', start) - start));
        unsigned of = 0;
        for (unsigned c : {224u, 0x5D0u}) {
            // A line of one letter only goes on a group begun.
            bool all = s.size() > 1 || (coding == c && !s.empty());
            for (char32_t u : s)
                all = all && u >= c && u <= c + 26;
            of = all ? c : of;
        }
        if (of == 0 || (coding != 0 && of != coding)) {
            close();
        }
        if (of != 0) {
            coding = of;
            reading.append(s.rbegin(), s.rend());
        }
    }
    close();
    return found;
}

// The family list scrolled to its top by its scroll bar's up arrow (a
// stored family without the Hebrew letters shows the list's end).
std::string FamiliesScrolledToTheTop(const std::string& trace) {
    const Box client = DialogClient(trace);
    const int right = client.x + 2 * (client.w - 14) / 3; // the list's right edge
    std::string taps;
    for (int i = 0; i < 40; ++i)
        taps += "tap " + std::to_string(right - 6) + " " + std::to_string(client.y + 7 + 6) + "\n";
    return taps;
}

std::string Utf8Letters(unsigned first) {
    std::string out;
    for (int i = 26; i >= 0; --i) {
        const unsigned c = first + i;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool DialogShown(const std::string& trace) {
    return trace.find("{\"ev\":\"dialog\",\"caption\":\"Choose Font\",\"x\"") != std::string::npos;
}

// Where the family rows are: the dialog once opened and closed unchanged.
std::string LookAtTheDialog(const std::string& registry) {
    ReaderFolder folder;
    folder.WriteRegistry(registry);
    ReaderRun run = folder.Run(std::string(ChooseFont) + "key ESCAPE\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return run.trace;
}

TEST(FirstStart, TheDialogFollowsTheFirstFrameAndOkStoresTheChoice) {
    ReaderFolder folder;
    folder.StartEmpty();
    ReaderRun look = folder.Run("key ESCAPE\n");
    ASSERT_EQ(look.exitCode, 0) << look.errors;
    ASSERT_TRUE(DialogShown(look.trace)) << "no Choose Font dialog at the first start";
    const std::size_t dialogAt = look.trace.find("\"ev\":\"shinitdialog\"");
    const std::size_t firstText = look.trace.find("\"ev\":\"text\"");
    EXPECT_LT(firstText, dialogAt) << "the book is drawn before the dialog opens";
    // No face stored: the book's face (fontconfig's serif face for Hebrew,
    // Frank Ruehl CLM with Culmus) and a comfortable size are selected.
    EXPECT_TRUE(Highlighted(look.trace, "Frank Ruehl CLM"));
    EXPECT_TRUE(Highlighted(look.trace, "18"));
    // Cancelled: nothing stored, so the next start asks again.
    EXPECT_FALSE(folder.HasValue(BookKey, u"FontName"));
    ReaderRun again = folder.Run("key ESCAPE\n");
    EXPECT_TRUE(DialogShown(again.trace)) << "a cancelled first start asks again";

    // A family tapped and OK: stored, and the next start opens on the book.
    const Box david = TextAt(look.trace, "David CLM", dialogAt);
    ASSERT_GE(david.x, 0) << "David CLM is not in the list";
    ReaderRun chosen = folder.Run(Tap(david) + "key RETURN\n");
    ASSERT_EQ(chosen.exitCode, 0) << chosen.errors;
    EXPECT_TRUE(StoredFace(folder, "David CLM"));
    EXPECT_EQ(Number(folder, u"FontAsciiBase"), 0x5D0u);
    ReaderRun later = folder.Run("");
    EXPECT_FALSE(DialogShown(later.trace)) << "a chosen face is not asked for again";
}

// Enter at the first start takes the book's face and the comfortable
// size: the book is drawn in them, with its points.
TEST(FirstStart, EnterTakesTheBooksFaceAndAComfortableSize) {
    ReaderFolder folder;
    folder.StartEmpty();
    ReaderRun run = folder.Run("key RETURN\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(StoredFace(folder, "Frank Ruehl CLM"));
    EXPECT_EQ(Number(folder, u"FontSize"), 18u);
    EXPECT_EQ(Number(folder, u"FontAsciiBase"), 0x5D0u);
    const std::size_t closed = run.trace.find("\"caption\":\"Choose Font\",\"result\":1");
    ASSERT_NE(closed, std::string::npos);
    // After the dialog the page is drawn again in that face, points and all:
    // a qamats (U+05B8, UTF-8 D6 B8) drawn over its letter's cell.
    EXPECT_NE(run.trace.find("\"s\":\"\xD6\xB8\"", closed), std::string::npos)
        << "the points are drawn";
}

TEST(Coding, AHebrewFamilySwitches224To5D0) {
    const std::string registry = Registry(Face("Caladings CLM") + Dword("FontAsciiBase", 224));
    const std::string look = LookAtTheDialog(registry);
    EXPECT_EQ(SampleText(look), Utf8Letters(224)) << "the codes 250 down to 224";
    const std::string scrolled = FamiliesScrolledToTheTop(look);
    const ReaderRun atTop = [&] {
        ReaderFolder folder;
        folder.WriteRegistry(registry);
        return folder.Run(std::string(ChooseFont) + scrolled + "key ESCAPE\n");
    }();
    const Box david = TextAt(atTop.trace, "David CLM", atTop.trace.rfind("\"s\":\"Aharoni CLM\""));
    ASSERT_GE(david.x, 0);

    ReaderFolder folder;
    folder.WriteRegistry(registry);
    ReaderRun run = folder.Run(std::string(ChooseFont) + scrolled + Tap(david) + "key RETURN\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(SampleText(run.trace), Utf8Letters(0x5D0));
    EXPECT_TRUE(StoredFace(folder, "David CLM"));
    EXPECT_EQ(Number(folder, u"FontAsciiBase"), 0x5D0u);
}

TEST(Sizes, FiveAndEightHeadTheListAndThirtyIsKept) {
    struct Case {
        unsigned size;
        const char* firstRow; // nullptr: scrolled to the selection
        const char* selected; // nullptr: none
    };
    const Case cases[] = {{5, "5", "5"}, {8, "8", "8"}, {30, "10", nullptr}, {52, nullptr, "52"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ReaderFolder folder;
        folder.WriteRegistry(Registry(Face("David CLM") + Dword("FontSize", c.size)));
        ReaderRun run = folder.Run(std::string(ChooseFont) + "key RETURN\n");
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const std::vector<Drawn> rows = Column(run.trace, SizeColumn(run.trace), Opened(run.trace));
        ASSERT_FALSE(rows.empty());
        if (c.firstRow) {
            EXPECT_EQ(rows.front().s, c.firstRow);
        }
        int highlighted = 0;
        for (const Drawn& row : rows) {
            highlighted += row.highlighted ? 1 : 0;
        }
        if (c.selected) {
            EXPECT_TRUE(Highlighted(run.trace, c.selected));
            EXPECT_FALSE(c.size == 5 && Highlighted(run.trace, "52")) << "5 is not 52";
        } else {
            EXPECT_EQ(highlighted, 0) << "no size is selected";
        }
        EXPECT_EQ(Number(folder, u"FontSize"), c.size) << "OK without a pick keeps the size";
    }
}

// The page after OK shows the chosen face and size exactly as a reader
// started with them stored; the choice and the place are there after a
// restart.
TEST(Choice, TheNextPageAndARestartShowTheNewFaceAndSize) {
    ReaderFolder reference;
    reference.WriteRegistry(Registry(Face("Frank Ruehl CLM") + Dword("FontSize", 20)));
    ReaderRun expected = reference.Run("key NEXT\nsnap " + reference.Path("page.png") + "\n");
    ASSERT_EQ(expected.exitCode, 0) << expected.errors;
    const std::string page = ReadFile(reference.Path("page.png"));
    ASSERT_FALSE(page.empty());

    ReaderFolder folder;
    folder.WriteRegistry(Registry(Face("David CLM")));
    // "f" picks the first family beginning with it; Tab goes on to the sizes,
    // where "2" picks "20".
    ReaderRun chose = folder.Run(std::string(ChooseFont) + "type f\nkey TAB\ntype 2\nkey RETURN\n" +
                                 "key NEXT\nsnap " + folder.Path("page.png") + "\n");
    ASSERT_EQ(chose.exitCode, 0) << chose.errors;
    EXPECT_TRUE(Highlighted(chose.trace, "Frank Ruehl CLM"));
    EXPECT_TRUE(Highlighted(chose.trace, "20"));
    EXPECT_EQ(ReadFile(folder.Path("page.png")), page)
        << "the next page differs from the reference";
    EXPECT_TRUE(StoredFace(folder, "Frank Ruehl CLM"));
    EXPECT_EQ(Number(folder, u"FontSize"), 20u);
    EXPECT_EQ(Number(folder, u"LastPosition"), Number(reference, u"LastPosition"));

    ReaderRun restart = folder.Run("snap " + folder.Path("restart.png") + "\n");
    ASSERT_EQ(restart.exitCode, 0) << restart.errors;
    EXPECT_EQ(ReadFile(folder.Path("restart.png")), page) << "the restart shows another page";
}

TEST(Choice, CancelChangesNeitherTheScreenNorTheSettings) {
    ReaderFolder folder;
    folder.WriteRegistry(Registry(Face("David CLM") + Dword("FontSize", 16)));
    ReaderRun run =
        folder.Run("snap " + folder.Path("before.png") + "\n" + ChooseFont +
                   "type f\nkey TAB\ntype 7\nkey ESCAPE\nsnap " + folder.Path("after.png") + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(Highlighted(run.trace, "Frank Ruehl CLM")) << "the family was picked before Cancel";
    EXPECT_EQ(ReadFile(folder.Path("after.png")), ReadFile(folder.Path("before.png")));
    EXPECT_TRUE(StoredFace(folder, "David CLM"));
    EXPECT_EQ(Number(folder, u"FontSize"), 16u);
}

// The dialog fills screens of other sizes, its controls placed for its
// client area: the size list's rows start two thirds across.
TEST(Layout, TheDialogIsLaidOutForTheScreensSize) {
    for (const char* screen : {"240x320", "320x240", "480x640"}) {
        SCOPED_TRACE(screen);
        ReaderFolder folder;
        folder.WriteRegistry(Registry(Face("David CLM") + Dword("FontSize", 10)));
        ReaderRun run = folder.Run(std::string(ChooseFont) + "key ESCAPE\n", {"--screen", screen});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const Box client = DialogClient(run.trace);
        ASSERT_GT(client.w, 0);
        EXPECT_EQ(Field(DialogLine(run.trace), "w"), std::stoi(screen)) << "across the screen";
        const Box ten = TextAt(run.trace, "10", Opened(run.trace));
        EXPECT_EQ(ten.x, SizeColumn(run.trace));
        EXPECT_EQ(ten.y, client.y + 59 + 1);
        const Box family = TextAt(run.trace, "David CLM", Opened(run.trace));
        EXPECT_EQ(family.x, client.x + 7 + RowTextInset);
    }
}

// An OK button of the dialog's trace line: "ok" in its caption, "taskbarOk"
// in the task bar.
Box OkButton(const std::string& trace, const char* field) {
    const std::string line = DialogLine(trace);
    const std::size_t at = line.find(std::string("\"") + field + "\":");
    if (at == std::string::npos)
        return {};
    const std::string box = line.substr(at);
    return Box{Field(box, "x"), Field(box, "y"), Field(box, "w"), Field(box, "h")};
}

// Under the task bar the dialog has no caption and its OK is the task bar's;
// in full-screen mode, with the task bar hidden, it keeps its caption and
// the caption's OK. Either OK stores the family tapped.
TEST(Buttons, TheTaskBarsOkOrInFullScreenTheCaptionsOkStoresTheChoice) {
    struct Case {
        const char* what;
        std::string makerValues;
        const char* shown;
        const char* absent;
    };
    const Case cases[] = {
        {"under the task bar", "", "taskbarOk", "ok"},
        {"full screen", "[HKEY_CURRENT_USER\\software\\Orvanet]\n\"FullScreen\"=dword:00000001\n\n",
         "ok", "taskbarOk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string registry = "Windows Registry Editor Version 5.00\n\n" + c.makerValues +
                                     "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n" +
                                     Face("Caladings CLM") + "\n";
        const std::string look = LookAtTheDialog(registry);
        const Box ok = OkButton(look, c.shown);
        ASSERT_GT(ok.w, 0) << look;
        EXPECT_EQ(OkButton(look, c.absent).w, 0);
        EXPECT_GE(DialogClient(look).y, ok.y + ok.h) << "the client area starts below the OK";
        const std::string scrolled = FamiliesScrolledToTheTop(look);
        ReaderFolder atTop;
        atTop.WriteRegistry(registry);
        const std::string top =
            atTop.Run(std::string(ChooseFont) + scrolled + "key ESCAPE\n").trace;
        const Box david = TextAt(top, "David CLM", top.rfind("\"s\":\"Aharoni CLM\""));
        ASSERT_GE(david.x, 0);

        ReaderFolder folder;
        folder.WriteRegistry(registry);
        const Box okMiddle{ok.x + ok.w / 2 - 4, ok.y, 0, ok.h};
        ReaderRun run = folder.Run(std::string(ChooseFont) + scrolled + Tap(david) + Tap(okMiddle));
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_NE(run.trace.find("{\"ev\":\"dialog\",\"caption\":\"Choose Font\",\"result\":1}"),
                  std::string::npos);
        EXPECT_TRUE(StoredFace(folder, "David CLM"));
    }
}

} // namespace
