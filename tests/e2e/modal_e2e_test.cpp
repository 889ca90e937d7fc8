// The reader's modal windows end to end, as the user sees them: the bar
// and its menus take no taps while the Search dialog or a message box is
// up, the edit box gets the keys again after "Not Found!", the dialog keeps
// its caption on short and narrow screens, and commands from another
// process wait for no dialog.
#include "tests/e2e/search_e2e.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace e2e;

constexpr int ResultCancel = 2;
constexpr int TaskBar = 26;
constexpr int RefusedStatus = 3;
constexpr char16_t Alef = u'\u05D0';

// The bottom menu bar of the default screen: where its buttons are.
constexpr const char* FileButton = "tap 10 307\n";
constexpr const char* NextArticleButton = "tap 118 307\n";
constexpr const char* SearchButton = "tap 164 307\n";

int DialogsShown(const std::string& trace) {
    return e2e::Occurrences(trace, "{\"ev\":\"dialog\",\"caption\":\"Lumavel\",\"x\":");
}

// The letters (in the order the keys are tapped) of a word the book lacks.
std::u16string MissingLetters(const Book& book) {
    std::u16string letters;
    const std::vector<BYTE> missing = book.MissingWord();
    for (auto c = missing.rbegin(); c != missing.rend(); ++c) {
        letters.push_back(static_cast<char16_t>(Alef + (*c - 97)));
    }
    return letters;
}

// Under the Search dialog the bar's buttons and menus do nothing: Next
// Article does not turn the page behind it, Search opens no second dialog,
// and the File menu does not open, by a tap or by F10 (so its Exit, chosen
// by its letter, does not destroy the window under the dialog: the key goes
// to the dialog).
TEST(ModalE2E, TheBarTakesNoTapsUnderTheSearchDialog) {
    struct Case {
        const char* name;
        std::string input;
    };
    const Case cases[] = {
        {"Next Article", NextArticleButton},
        {"Search", SearchButton},
        {"File, then Exit", std::string(FileButton) + "key X\n"},
        {"F10, then Exit", "key F10\nkey X\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderFolder folder;
        folder.WriteRegistry(RegistryWith(Lesson(1)));
        const ReaderRun run = folder.Run("command 116\n" + c.input + "key ESCAPE\n");
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(DialogsShown(run.trace), 1);
        EXPECT_EQ(DialogResults(run.trace), std::vector<int>{ResultCancel})
            << "the dialog did not end by its Cancel";
        EXPECT_EQ(e2e::Occurrences(run.trace, "\"s\":\"Exit\""), 0) << "the File menu opened";
        EXPECT_EQ(SavedNumber(folder, u"Lesson"), 1u);
    }
}

// Enter in the reading window with a string the book lacks says "Not
// Found!"; the bar's Search button under that box opens nothing.
TEST(ModalE2E, TheBarTakesNoTapsUnderAMessageBox) {
    const Book book = LoadBook();
    ASSERT_EQ(book.articles.size(), 4u);
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(Lesson(1) + SearchStringValue(book.MissingWord())));
    const ReaderRun run =
        folder.Run("key RETURN\n" + std::string(SearchButton) + NextArticleButton + "key RETURN\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<MessageBoxShown> boxes = MessageBoxes(run.trace);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Not Found!");
    EXPECT_EQ(DialogsShown(run.trace), 0) << "the Search dialog opened over the box";
    EXPECT_EQ(SavedNumber(folder, u"Lesson"), 1u);
}

// After "Not Found!" the edit box has the keys again: what is typed
// replaces the selected text.
TEST(ModalE2E, TheEditBoxHasTheFocusAgainAfterNotFound) {
    const Book book = LoadBook();
    const Keyboard keyboard = FindKeyboard();
    ASSERT_GE(keyboard.left, 0) << "the Search dialog did not open";
    const std::u16string letters = MissingLetters(book);
    ASSERT_FALSE(letters.empty());
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(Lesson(1)));
    const ReaderRun run = folder.Run("command 116\n" + keyboard.TapLetters(letters) +
                                     "key RETURN\nkey RETURN\ntype ab\nkey ESCAPE\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(MessageBoxes(run.trace).size(), 1u);
    const std::vector<EditShown> edits = EditStates(run.trace);
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.back().text, u"ab");
    EXPECT_EQ(edits.back().start, 2) << "the caret follows the typing";
}

struct Placed {
    int x = 0, y = 0, w = 0, h = 0;
    int okLeft = 0, okTop = 0, okRight = 0;
};

int NumberAfter(const std::string& line, const std::string& key, std::size_t from = 0) {
    const std::size_t at = line.find("\"" + key + "\":", from);
    return at == std::string::npos ? -9999 : std::stoi(line.substr(at + key.size() + 3));
}

// Where the first dialog of the trace was shown, and its caption's OK button.
Placed FirstDialog(const std::string& trace) {
    Placed p;
    const std::size_t at = trace.find("{\"ev\":\"dialog\",\"caption\":\"Lumavel\",\"x\":");
    if (at == std::string::npos) {
        return p;
    }
    const std::string line = trace.substr(at, trace.find('\n', at) - at);
    p.x = NumberAfter(line, "x");
    p.y = NumberAfter(line, "y");
    p.w = NumberAfter(line, "w");
    p.h = NumberAfter(line, "h");
    const std::size_t ok = line.find("\"ok\":");
    p.okLeft = NumberAfter(line, "x", ok);
    p.okTop = NumberAfter(line, "y", ok);
    p.okRight = p.okLeft + NumberAfter(line, "w", ok);
    return p;
}

// The Search dialog on screens it fits into in one direction only, or not
// at all: centred where it fits, from the top left of the work area (below
// the task bar) where it does not, so that its caption can be reached.
TEST(ModalE2E, TheSearchDialogKeepsItsCaptionOnTheWorkArea) {
    struct Case {
        int width, height;
        int x, y;
    };
    const Case cases[] = {
        {240, 320, 24, 53},
        {320, 240, 64, TaskBar},
        {240, 64, 24, TaskBar},
        {100, 100, 0, TaskBar},
    };
    for (const Case& c : cases) {
        const std::string screen = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(screen);
        ReaderFolder folder;
        folder.WriteRegistry(RegistryWith(""));
        const ReaderRun run = folder.Run("command 116\nkey ESCAPE\n", {"--screen", screen});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const Placed p = FirstDialog(run.trace);
        ASSERT_GT(p.w, 0) << "no dialog shown";
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_GE(p.okTop, TaskBar) << "the OK button is under the task bar";
        if (p.w <= c.width) {
            EXPECT_LE(p.okRight, c.width) << "the OK button is off the screen";
        }
    }
}

// --command is answered once the running copy has taken the command, while
// the dialog it opened is still open; a second one is refused (the window
// is disabled under the dialog), and says so; the close message still
// closes the reader, with its settings saved.
TEST(ModalE2E, CommandsFromOutsideWaitForNoDialog) {
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(Lesson(2)));
    RunningReader reader(folder);
    ASSERT_TRUE(e2e::TraceShows(folder, "\"ev\":\"text\""));
    std::string errors;
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(e2e::SendToReader(folder, "--command", "116", &errors), 0) << errors;
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10))
        << "the sender waited for the dialog";
    ASSERT_TRUE(e2e::TraceShows(folder, "{\"ev\":\"dialog\",\"caption\":\"Lumavel\",\"x\":"));
    EXPECT_EQ(DialogResults(ReadFile(folder.Path("trace.jsonl"))), std::vector<int>{})
        << "the dialog is still open";

    errors.clear();
    EXPECT_EQ(e2e::SendToReader(folder, "--command", "116", &errors), RefusedStatus);
    EXPECT_EQ(errors,
              "lumavel: the running copy did not take command 116: a dialog is open there\n");
    errors.clear();
    EXPECT_EQ(e2e::SendToReader(folder, "--command", "109", &errors), RefusedStatus) << errors;

    errors.clear();
    EXPECT_EQ(e2e::SendToReader(folder, "--send", "1023", &errors), 0) << errors;
    EXPECT_EQ(reader.Wait(30), 0);
    const std::string trace = ReadFile(folder.Path("trace.jsonl"));
    EXPECT_EQ(DialogsShown(trace), 1);
    EXPECT_EQ(SavedNumber(folder, u"Lesson"), 2u) << "Next Article ran under the dialog";
}

} // namespace
