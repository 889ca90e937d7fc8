// Books of your own in the whole program, headless: a hand-written book of
// five chapters opened from the command line, by a drop, from Open Book...
// and from the recent books; read, paged, searched, bookmarked and copied;
// its place kept under its own key and the program's own book untouched;
// a changed book opening at its start; a second start handing its book
// over; and every kind of bad book said in one message, the book shown
// staying as it was.
#include "platform/kernel/kernel.h"
#include "platform/kernel/utf8.h"
#include "tests/e2e/reader_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using e2e::BookKey;
using e2e::ReaderFolder;
using e2e::ReaderRun;

constexpr const char16_t* BooksKey = u"Software\\LumavelHost\\Books";
// The titles of chapters 1 and 4 of the sample, as the reader draws them
// glyph by glyph (each letter, then its points, in reading order).
const std::string FirstTitle = "יוֹם אֶחָד";
const std::string FourthTitle = "יוֹם רְבִיעִי";

std::string SamplePath() {
    return std::string(std::getenv("LUMAVEL_SOURCE_DIR")) + "/tests/e2e/books/genesis.txt";
}

std::string Bookc() {
    return (fs::path(e2e::ReaderProgram()).parent_path() / "bookc").string();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A copy of the sample in the test's folder (its bytes, its fingerprint).
std::string CopyOfSample(const ReaderFolder& folder, const char* name = "genesis.txt") {
    const std::string path = folder.Path(name);
    WriteFile(path, e2e::ReadFile(SamplePath()));
    return path;
}

// The key that keeps the place of the book read from path.
std::u16string PlaceKey(const std::string& path) {
    const std::string bytes = e2e::ReadFile(path);
    BYTE print[FingerprintBytes];
    FingerprintBytesOf(bytes.data(), bytes.size(), print);
    std::u16string key = std::u16string(BooksKey) + u"\\";
    static const char hex[] = "0123456789abcdef";
    for (BYTE b : print) {
        key += static_cast<char16_t>(hex[b >> 4]);
        key += static_cast<char16_t>(hex[b & 0xF]);
    }
    return key;
}

std::uint32_t Number(const ReaderFolder& folder, const std::u16string& key, const char16_t* name) {
    std::uint32_t value = 0xDEADBEEF;
    EXPECT_TRUE(folder.ReadNumber(key.c_str(), name, &value)) << "no number saved";
    return value;
}

std::string Text(const ReaderFolder& folder, const char16_t* key, const char16_t* name) {
    std::vector<BYTE> bytes;
    if (!folder.ReadBytes(key, name, &bytes) || bytes.size() < 2) {
        return "";
    }
    std::u16string units(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2 - 1);
    std::string text;
    platform::Utf16ToUtf8(units, text);
    return text;
}

// Every string drawn, one after another: glyph by glyph, a line reads in
// reading order.
std::string Drawn(const std::string& trace) {
    std::string drawn;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"ev\":\"text\"") == std::string::npos) {
            continue;
        }
        const std::size_t at = line.find("\"s\":\"");
        const std::size_t end = line.find("\",\"x\"", at);
        if (at != std::string::npos && end != std::string::npos) {
            drawn += line.substr(at + 5, end - at - 5);
        }
    }
    return drawn;
}

// The texts of the message boxes shown, in order.
std::vector<std::string> Messages(const std::string& trace) {
    std::vector<std::string> texts;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"ev\":\"messagebox\"") == std::string::npos ||
            line.find("\"answer\"") != std::string::npos) {
            continue;
        }
        const std::size_t at = line.find("\"text\":\"");
        const std::size_t end = line.find("\",\"", at + 8);
        texts.push_back(at == std::string::npos ? line : line.substr(at + 8, end - at - 8));
    }
    return texts;
}

TEST(OwnBook, OpensFromTheCommandLineReadsAndKeepsItsPlace) {
    ReaderFolder folder;
    const std::string book = CopyOfSample(folder);
    // The marks left out are said once; then three chapters on, a page
    // down, and a bookmark.
    ReaderRun run =
        folder.Run("key RETURN\nkey RIGHT\nkey RIGHT\nkey RIGHT\nkey NEXT\ncommand 123\n", {book});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(Drawn(run.trace).find(FirstTitle), std::string::npos);
    EXPECT_NE(Drawn(run.trace).find(FourthTitle), std::string::npos);
    const std::vector<std::string> messages = Messages(run.trace);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("7 marks of this book", 0), 0u) << messages[0];

    const std::u16string place = PlaceKey(book);
    EXPECT_EQ(Number(folder, place, u"Lesson"), 4u);
    EXPECT_GT(Number(folder, place, u"LastPosition"), 0u);
    std::vector<BYTE> bookmarks;
    ASSERT_TRUE(folder.ReadBytes(place.c_str(), u"Bookmarks", &bookmarks));
    EXPECT_EQ(bookmarks, (std::vector<BYTE>{4, 0, 0, 0}));
    EXPECT_EQ(Text(folder, BooksKey, u"Open"), book);
    EXPECT_EQ(Text(folder, BooksKey, u"Recent1"), book);
    // The program's own book keeps its own values: none were written.
    EXPECT_FALSE(folder.HasValue(BookKey, u"Lesson"));
    EXPECT_FALSE(folder.HasValue(BookKey, u"Bookmarks"));

    // The next start opens the book again, where it was, without a word.
    ReaderRun again = folder.Run("key LEFT\n");
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_TRUE(Messages(again.trace).empty());
    EXPECT_NE(Drawn(again.trace).find(FourthTitle), std::string::npos);
    EXPECT_EQ(Number(folder, place, u"Lesson"), 3u);
}

TEST(OwnBook, TheRingTheIndexSearchAndCopyWorkOnIt) {
    ReaderFolder folder;
    const std::string book = CopyOfSample(folder);
    // Left from the first chapter is the last; the index lists the five
    // titles; a search for "מַבְדִּיל" from there wraps to chapter 2; Copy
    // puts the article on the clipboard.
    ReaderRun run = folder.Run("key RETURN\nkey LEFT\ncommand 119\nkey ESCAPE\ncommand 116\n"
                               "type מבדיל\nkey RETURN\ncommand 40007\n",
                               {book});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(Number(folder, PlaceKey(book), u"Lesson"), 2u);
    EXPECT_NE(run.trace.find("\"ev\":\"clipboard\""), std::string::npos);
    EXPECT_NE(Drawn(run.trace).find("יוֹם חֲ"), std::string::npos) << "chapter 5 not shown";
    // The index's rows: each title whole, as stored (in display order), one
    // for each of the five chapters.
    EXPECT_NE(run.trace.find("\"s\":\"דָחֶא םֹוי\""), std::string::npos);
    EXPECT_NE(run.trace.find("\"s\":\"יִעיִבְר םֹוי\""), std::string::npos);
    EXPECT_GE(e2e::Occurrences(run.trace, " םֹוי\","), 5);
    // The search string is the book's own.
    std::vector<BYTE> search;
    EXPECT_TRUE(folder.ReadBytes(PlaceKey(book).c_str(), u"SearchString", &search));
    EXPECT_FALSE(folder.HasValue(BookKey, u"SearchString"));
}

TEST(OwnBook, TheBuiltInBookComesBackAtItsPlace) {
    ReaderFolder folder;
    folder.WriteRegistry(std::string(e2e::FaceChosenRegistry) +
                         "\"Lesson\"=dword:00000003\n\"LastPosition\"=dword:00000002\n");
    const std::string book = CopyOfSample(folder);
    // The program's own book at article 3; the sample dropped on it, then
    // the File menu's The Built-in Book.
    ReaderRun run = folder.Run("key DOWN\ndrop " + book + "\nkey RETURN\nkey RIGHT\ncommand 139\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.trace.find("\"ev\":\"drop\""), std::string::npos);
    EXPECT_EQ(Number(folder, PlaceKey(book), u"Lesson"), 2u);
    EXPECT_EQ(Number(folder, BookKey, u"Lesson"), 3u);
    EXPECT_EQ(Number(folder, BookKey, u"LastPosition"), 3u);
    EXPECT_EQ(Text(folder, BooksKey, u"Open"), "");
    EXPECT_EQ(Text(folder, BooksKey, u"Recent1"), book);
}

TEST(OwnBook, OpenBookAsksForAPathAndTheRecentBooksFollow) {
    ReaderFolder folder;
    const std::string first = CopyOfSample(folder);
    const std::string file = folder.Path("genesis.lumavel");
    std::string errors;
    ASSERT_EQ(e2e::RunProgram({Bookc(), "book", first, file}, folder.Path("run"), 30, &errors), 0)
        << errors;
    // Headless there is no file chooser: Open Book... asks in its own dialog.
    ReaderRun run = folder.Run("command 133\ntype " + first + "\nkey RETURN\nkey RETURN\n" +
                               "key RIGHT\ncommand 133\ntype " + file +
                               "\nkey RETURN\nkey RETURN\ncommand 135\nkey RETURN\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.trace.find("\"caption\":\"Open Book\""), std::string::npos);
    // The book file was opened second, so the text is the older recent book
    // (135): it was open at chapter 2.
    EXPECT_EQ(Text(folder, BooksKey, u"Recent1"), first);
    EXPECT_EQ(Text(folder, BooksKey, u"Recent2"), file);
    EXPECT_EQ(Text(folder, BooksKey, u"Open"), first);
    EXPECT_EQ(Number(folder, PlaceKey(first), u"Lesson"), 2u);
    // The book file keeps a place of its own: the same text, other bytes.
    EXPECT_EQ(Number(folder, PlaceKey(file), u"Lesson"), 1u);
}

TEST(OwnBook, AChangedBookOpensAtItsStart) {
    ReaderFolder folder;
    const std::string book = CopyOfSample(folder);
    ASSERT_EQ(folder.Run("key RETURN\nkey RIGHT\nkey RIGHT\n", {book}).exitCode, 0);
    const std::u16string before = PlaceKey(book);
    EXPECT_EQ(Number(folder, before, u"Lesson"), 3u);
    WriteFile(book, e2e::ReadFile(SamplePath()) + "\n# עוֹד\nאבג\n");
    ReaderRun run = folder.Run("key RETURN\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(Number(folder, PlaceKey(book), u"Lesson"), 1u);
    EXPECT_EQ(Number(folder, before, u"Lesson"), 3u) << "the old place stays as it was";
}

TEST(OwnBook, BadBooksAreSaidOnceAndTheBookShownStays) {
    ReaderFolder folder;
    const std::string book = CopyOfSample(folder);
    const std::string file = folder.Path("good.lumavel");
    std::string errors;
    ASSERT_EQ(e2e::RunProgram({Bookc(), "book", book, file}, folder.Path("run"), 30, &errors), 0);
    const std::string bytes = e2e::ReadFile(file);
    WriteFile(folder.Path("cut.lumavel"), bytes.substr(0, bytes.size() - 9));
    std::string lying = bytes;
    lying[11] = 9; // nine articles in a table of six
    WriteFile(folder.Path("lying.lumavel"), lying);
    WriteFile(folder.Path("latin.txt"), "# א\nב\nשלום world\n");
    WriteFile(folder.Path("untitled.txt"), "אבג\n");
    fs::create_directories(folder.Path("empty"));
    struct Bad {
        std::string path;
        const char* reason;
    };
    const Bad bad[] = {
        {folder.Path("cut.lumavel"), "cut short: it ends inside its index"},
        {folder.Path("lying.lumavel"), "does not follow its table"},
        {folder.Path("latin.txt"), "3:6: the character U+0077 cannot be encoded"},
        {folder.Path("untitled.txt"), "1:1: text before the first title"},
        {folder.Path("empty"), "no article1.txt"},
        {folder.Path("missing.txt"), "no such file or folder"},
    };
    std::string script = "key RETURN\nkey RIGHT\n";
    for (const Bad& b : bad) {
        script += "drop " + b.path + "\nkey RETURN\n";
    }
    ReaderRun run = folder.Run(script + "key RIGHT\n", {book});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<std::string> messages = Messages(run.trace);
    ASSERT_EQ(messages.size(), 1u + std::size(bad)); // the marks, then one each
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        SCOPED_TRACE(bad[i].path);
        EXPECT_EQ(messages[i + 1].rfind("The book cannot be opened:", 0), 0u) << messages[i + 1];
        EXPECT_NE(messages[i + 1].find(bad[i].reason), std::string::npos) << messages[i + 1];
    }
    // The book stayed open throughout: chapter 2, then 3.
    EXPECT_EQ(Number(folder, PlaceKey(book), u"Lesson"), 3u);
    EXPECT_EQ(Text(folder, BooksKey, u"Open"), book);
}

TEST(OwnBook, ABadBookAtStartIsSaidAndTheBuiltInBookOpens) {
    ReaderFolder folder;
    WriteFile(folder.Path("latin.txt"), "# book\n");
    ReaderRun run = folder.Run("key RETURN\nkey RIGHT\n", {folder.Path("latin.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<std::string> messages = Messages(run.trace);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("1:3: the character U+0062 cannot be encoded"), std::string::npos)
        << messages[0];
    std::uint32_t lesson = 0;
    EXPECT_TRUE(folder.ReadNumber(BookKey, u"Lesson", &lesson));
    EXPECT_EQ(lesson, 2u);
    EXPECT_FALSE(folder.HasValue(BooksKey, u"Open"));
}

TEST(OwnBook, ASecondStartHandsItsBookToTheRunningCopy) {
    ReaderFolder folder;
    const std::string book = CopyOfSample(folder);
    e2e::RunningReader first(folder);
    ASSERT_TRUE(e2e::TraceShows(folder, "\"ev\":\"text\""));
    std::string errors;
    const int second = e2e::RunProgram({e2e::ReaderProgram(), "--headless", "--registry",
                                        folder.Path("registry.reg"), "--script", "/dev/null", book},
                                       folder.Path("run"), 30, &errors);
    EXPECT_EQ(second, 0) << errors;
    // The running copy says what it left out, then shows the book.
    EXPECT_TRUE(e2e::TraceShows(folder, "7 marks of this book"));
    first.Send("key RETURN\nkey RIGHT\n");
    EXPECT_EQ(first.Finish(30), 0);
    EXPECT_EQ(Number(folder, PlaceKey(book), u"Lesson"), 2u);
    EXPECT_EQ(Text(folder, BooksKey, u"Open"), book);
}

// The window manager's titles given, in order ("s" of each desktop-title).
std::vector<std::string> DesktopTitles(const std::string& trace) {
    std::vector<std::string> titles;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("{\"ev\":\"desktop-title\",\"s\":\"");
        if (at != std::string::npos) {
            const std::size_t from = at + 27;
            titles.push_back(line.substr(from, line.rfind('"') - from));
        }
    }
    return titles;
}

// A book of two articles whose titles have no marks the reader leaves out.
constexpr const char* TwoArticles = "# בְּרֵאשִׁית\nבְּרֵאשִׁית בָּרָא.\n\n# נֹחַ\nאֵלֶּה תּוֹלְדֹת נֹחַ.\n";

// The titles of its two articles as a start with the book on the command
// line gives them (the book's letters as the reader converts them), from a
// run in a folder of its own.
std::vector<std::string> TitlesOfTwo() {
    ReaderFolder folder;
    const std::string book = folder.Path("two.txt");
    WriteFile(book, TwoArticles);
    const ReaderRun run = folder.Run("key RIGHT\n", {book});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::vector<std::string> titles = DesktopTitles(run.trace);
    EXPECT_EQ(titles.size(), 2u);
    titles.resize(2);
    EXPECT_EQ(titles[0].rfind("Lumavel — ", 0), 0u) << titles[0];
    EXPECT_NE(titles[0], titles[1]);
    return titles;
}

// Every switch of book titles the window with the article it shows: a
// book opened with Open Book..., one of the recent books (at its kept
// article), and the program's own book again (at its kept article, the
// title it had before).
TEST(OwnBook, TheWindowTitleFollowsEveryBookSwitch) {
    ReaderFolder folder;
    const std::string book = folder.Path("two.txt");
    WriteFile(book, TwoArticles);
    const std::vector<std::string> two = TitlesOfTwo();
    const std::string& FirstOfTwo = two[0];
    const std::string& SecondOfTwo = two[1];
    const std::string open = "key ctrl+o\ntype " + book + "\nkey RETURN\n";
    struct Case {
        const char* name;
        std::string script;
        std::vector<int> built; // which of the built-in titles come where (-1: none)
        std::vector<std::string> own;
    };
    // The built-in book's titles are those its own articles showed first
    // (index n: the n-th title of the run): the run shows articles 1, 2, 3.
    const std::string start = "key RIGHT\nkey RIGHT\n";
    const Case cases[] = {
        {"Open Book..., the next article, the built-in book",
         start + open + "key RIGHT\ncommand 139\n",
         {0, 1, 2, -1, -1, 2},
         {"", "", "", FirstOfTwo, SecondOfTwo, ""}},
        {"the recent book, at the article it was left at",
         start + open + "key RIGHT\ncommand 139\ncommand 134\nkey LEFT\n",
         {0, 1, 2, -1, -1, 2, -1, -1},
         {"", "", "", FirstOfTwo, SecondOfTwo, "", SecondOfTwo, FirstOfTwo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.WriteRegistry(e2e::FaceChosenRegistry);
        const ReaderRun run = folder.Run(c.script);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const std::vector<std::string> titles = DesktopTitles(run.trace);
        ASSERT_EQ(titles.size(), c.own.size());
        for (std::size_t i = 0; i < titles.size(); ++i) {
            const std::string& expected =
                c.built[i] >= 0 ? titles[static_cast<std::size_t>(c.built[i])] : c.own[i];
            EXPECT_EQ(titles[i], expected) << "title " << i;
        }
        EXPECT_NE(titles[0], titles[1]);
        EXPECT_NE(titles[1], titles[2]);
    }
}

// A second start's book, handed over to a copy showing its second
// article, titles the window with the book's first.
TEST(OwnBook, TheWindowTitleNamesTheBookAHandOverOpened) {
    ReaderFolder folder;
    const std::string book = folder.Path("two.txt");
    WriteFile(book, TwoArticles);
    const std::vector<std::string> two = TitlesOfTwo();
    e2e::RunningReader first(folder);
    first.Send("key RIGHT\n");
    ASSERT_TRUE(e2e::TraceShows(folder, "\"ev\":\"desktop-title\"", 2));
    std::string errors;
    const int second = e2e::RunProgram({e2e::ReaderProgram(), "--headless", "--registry",
                                        folder.Path("registry.reg"), "--script", "/dev/null", book},
                                       folder.Path("run"), 30, &errors);
    EXPECT_EQ(second, 0) << errors;
    EXPECT_TRUE(e2e::TraceShows(folder, "\"ev\":\"desktop-title\"", 3));
    first.Send("key RIGHT\n");
    EXPECT_TRUE(e2e::TraceShows(folder, "\"ev\":\"desktop-title\"", 4));
    EXPECT_EQ(first.Finish(30), 0);
    const std::vector<std::string> titles =
        DesktopTitles(e2e::ReadFile(folder.Path("trace.jsonl")));
    ASSERT_EQ(titles.size(), 4u);
    EXPECT_EQ(titles[2], two[0]);
    EXPECT_EQ(titles[3], two[1]);
}

// The File menu holds the last five books in the desktop window from its
// default size (240 x 320 device pixels, no task bar) and on a tall
// handheld screen, every row of it on the screen; the handheld's own
// 240 x 320 screen, under its task bar, keeps two.
TEST(OwnBook, TheFileMenuListsTheLastFiveBooksWhereTheyFit) {
    ReaderFolder folder;
    std::string opens;
    for (int i = 1; i <= 7; ++i) {
        const std::string book = folder.Path(("r" + std::to_string(i) + ".txt").c_str());
        WriteFile(book, TwoArticles + std::string(static_cast<std::size_t>(i), '\n'));
        opens += "key ctrl+o\ntype " + book + "\nkey RETURN\n";
    }
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int height;
        int shown;
    };
    const Case cases[] = {
        {"the desktop window", {"--desktop"}, 320, 5},
        {"a tall handheld screen", {"--screen", "240x600"}, 600, 5},
        {"the handheld", {}, 320, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.WriteRegistry(e2e::FaceChosenRegistry);
        const ReaderRun run = folder.Run(opens + "key F10\nkey ESCAPE\n", c.options);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const std::string menu = run.trace.substr(run.trace.rfind("\"s\":\"Open Book...\""));
        std::vector<std::string> rows;
        for (int i = 1; i <= 5; ++i) {
            const std::string item =
                "\"s\":\"" + std::to_string(i) + " r" + std::to_string(8 - i) + ".txt\"";
            const std::size_t at = menu.find(item);
            if (at == std::string::npos) {
                continue;
            }
            rows.push_back(item);
            const std::size_t y = menu.find("\"y\":", at) + 4;
            const std::size_t h = menu.find("\"h\":", at) + 4;
            EXPECT_LE(std::stoi(menu.substr(y)) + std::stoi(menu.substr(h)), c.height)
                << item << " is off the screen";
        }
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(c.shown));
        const std::size_t builtIn = menu.find("\"s\":\"The Built-in Book\"");
        ASSERT_NE(builtIn, std::string::npos);
        const std::size_t y = menu.find("\"y\":", builtIn) + 4;
        const std::size_t h = menu.find("\"h\":", builtIn) + 4;
        EXPECT_LE(std::stoi(menu.substr(y)) + std::stoi(menu.substr(h)), c.height);
    }
}

// Open Book's own path dialog takes "~" alone and a leading "~/" as the
// home folder, as a terminal does, and nothing else: "~name" is a name.
TEST(OwnBook, OpenBookTakesALeadingTildeAsTheHomeFolder) {
    ReaderFolder folder;
    const std::string home = folder.Path("home");
    fs::create_directory(home);
    WriteFile(home + "/two.txt", TwoArticles);
    const char* saved = std::getenv("HOME");
    const std::string kept = saved != nullptr ? saved : "";
    setenv("HOME", home.c_str(), 1); // the runs take the tests' environment
    struct Case {
        const char* typed;
        std::string opened;  // the book opened, or none
        std::string refused; // the path the message names, or none
    };
    const std::string here = fs::current_path().string();
    const Case cases[] = {
        {"~/two.txt", home + "/two.txt", ""},
        {"~/missing.txt", "", home + "/missing.txt"},
        {"~", "", home + "\n"},
        {"~two.txt", "", here + "/~two.txt"},
        {"two~/x.txt", "", here + "/two~/x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        folder.WriteRegistry(e2e::FaceChosenRegistry);
        const ReaderRun run =
            folder.Run("key ctrl+o\ntype " + std::string(c.typed) + "\nkey RETURN\nkey RETURN\n");
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const std::vector<std::string> messages = Messages(run.trace);
        if (!c.opened.empty()) {
            EXPECT_TRUE(messages.empty()) << messages[0];
            EXPECT_EQ(Text(folder, BooksKey, u"Recent1"), c.opened);
        } else {
            ASSERT_EQ(messages.size(), 1u);
            std::string said = messages[0];
            for (std::size_t at; (at = said.find("\\n")) != std::string::npos;) {
                said.replace(at, 2, "\n");
            }
            EXPECT_NE(said.find("\n" + c.refused), std::string::npos) << said;
        }
    }
    if (saved != nullptr) {
        setenv("HOME", kept.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

TEST(OwnBook, AWordThatIsNoBookIsRefusedAtStart) {
    ReaderFolder folder;
    std::string errors;
    EXPECT_EQ(e2e::RunProgram({e2e::ReaderProgram(), "--headless", "--registry",
                               folder.Path("registry.reg"), folder.Path("nothing-here")},
                              folder.Path("run"), 30, &errors),
              2);
    EXPECT_NE(errors.find("no such book file or folder"), std::string::npos) << errors;
}

} // namespace
