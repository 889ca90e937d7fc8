// The Search dialog end to end on the real program: keys tapped on the
// keyboard picture going in right to left, OK finding a word of the book or
// saying "Not Found!" and staying open, Cancel, the stored search string
// across a restart, the input panel's button, typing at the desktop
// keyboard, and every word of the book found when typed without points.
#include "tests/e2e/search_e2e.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace e2e;

constexpr char16_t Alef = u'\u05D0';
constexpr char16_t Bet = u'\u05D1';
constexpr char16_t Gimel = u'\u05D2';
constexpr char16_t Tet = u'\u05D8';
constexpr char16_t FinalKaf = u'\u05DA';
constexpr int ResultOk = 1;
constexpr int ResultCancel = 2;

class SearchDialogE2E : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        book = new Book(LoadBook());
        keyboard = new Keyboard(FindKeyboard());
    }
    static void TearDownTestSuite() {
        delete book;
        delete keyboard;
        book = nullptr;
        keyboard = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(book->articles.size(), 4u) << "the book did not load";
        ASSERT_GE(keyboard->left, 0) << "the Search dialog did not open";
    }
    // The search string as the keys put it (stored order) for letters read
    // in order.
    static std::vector<BYTE> Typed(const std::u16string& letters) {
        std::vector<BYTE> codes;
        for (char16_t letter : letters) {
            codes.insert(codes.begin(), static_cast<BYTE>(97 + (letter - Alef)));
        }
        return codes;
    }

    static Book* book;
    static Keyboard* keyboard;
};

Book* SearchDialogE2E::book = nullptr;
Keyboard* SearchDialogE2E::keyboard = nullptr;

TEST_F(SearchDialogE2E, KeysGoInRightToLeftAndOkStoresThemInThatOrder) {
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(""));
    // Keys 1, 2, 3: alef, bet, gimel; then a final form.
    ReaderRun run = folder.Run("command 116\n" + keyboard->TapKey(1) + keyboard->TapKey(2) +
                               keyboard->TapKey(3) + keyboard->TapKey(12) + "key ESCAPE\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<EditShown> edits = EditStates(run.trace);
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.back().text, (std::u16string{FinalKaf, Gimel, Bet, Alef}));
    EXPECT_EQ(edits.back().start, 0) << "the caret is not at the left";
    EXPECT_EQ(edits.back().end, 0);
    EXPECT_EQ(DialogResults(run.trace), std::vector<int>{ResultCancel});
    EXPECT_TRUE(SavedSearchString(folder).empty()) << "Cancel stored the string";

    ReaderFolder stored;
    stored.WriteRegistry(RegistryWith(""));
    ReaderRun ok = stored.Run("command 116\n" + keyboard->TapKey(1) + keyboard->TapKey(2) +
                              keyboard->TapKey(3) + keyboard->TapKey(12) +
                              "key RETURN\nkey RETURN\nkey ESCAPE\n");
    ASSERT_EQ(ok.exitCode, 0) << ok.errors;
    // Stored in the edit box's order: the final kaf's own code first.
    EXPECT_EQ(SavedSearchString(stored), (std::vector<BYTE>{107, 99, 98, 97}));
}

// Taps at the edges of the keys: x 0 of the top row is tet, x 152 alef and
// x 153 (the last grid line) nothing; in the space bar's row x 33 and 119
// are outside it, x 34 and 118 inside. Two spaces are stored as one.
TEST_F(SearchDialogE2E, TapsAtTheEdgesOfTheKeys) {
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(""));
    ReaderRun run = folder.Run("command 116\n" + keyboard->Tap(0, 10) + keyboard->Tap(152, 10) +
                               keyboard->Tap(153, 10) + keyboard->Tap(33, 85) +
                               keyboard->Tap(34, 85) + keyboard->Tap(118, 90) +
                               keyboard->Tap(119, 85) + "key RETURN\nkey RETURN\nkey ESCAPE\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    std::u16string last;
    int changes = 0;
    for (const EditShown& e : EditStates(run.trace)) {
        changes += e.text != last ? 1 : 0;
        last = e.text;
    }
    EXPECT_EQ(last, (std::u16string{u' ', u' ', Alef, Tet}));
    EXPECT_EQ(changes, 4) << "a tap outside the keys changed the text";
    EXPECT_EQ(SavedSearchString(folder), (std::vector<BYTE>{' ', 97, 105}));
}

TEST_F(SearchDialogE2E, OkFindsAWordInTheCurrentArticleAndClosesTheDialog) {
    const BookWord* word = book->FirstPointedWord(1, 4);
    ASSERT_NE(word, nullptr);
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(Lesson(1)));
    ReaderRun run = folder.Run("command 116\n" + keyboard->TapLetters(word->letters) +
                               "key RETURN\nsnap " + folder.Path("hit.png") + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(DialogResults(run.trace), std::vector<int>{ResultOk});
    const Shown shown = LastShown(run.trace);
    ASSERT_TRUE(shown.hit);
    EXPECT_EQ(shown.letters, word->letters);
    EXPECT_TRUE(shown.points);
    EXPECT_TRUE(shown.onTopLine);
    EXPECT_NE(shown.banner.find(book->articles[0].title), std::u16string::npos);
    EXPECT_EQ(SavedSearchString(folder), word->typed);
}

TEST_F(SearchDialogE2E, OkFindsAWordOfAnotherArticle) {
    const BookWord* word = book->WordOnlyIn(3, {3});
    ASSERT_NE(word, nullptr);
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(Lesson(1)));
    ReaderRun run =
        folder.Run("command 116\n" + keyboard->TapLetters(word->letters) + "key RETURN\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(DialogResults(run.trace), std::vector<int>{ResultOk});
    const Shown shown = LastShown(run.trace);
    ASSERT_TRUE(shown.hit);
    EXPECT_EQ(shown.letters, word->letters);
    EXPECT_NE(shown.banner.find(book->articles[2].title), std::u16string::npos);
    EXPECT_EQ(SavedNumber(folder, u"Lesson"), 3u);
}

// After "Not Found!" the dialog stays open with its text selected, so the
// next tap replaces it; the view and the place are as they were.
TEST_F(SearchDialogE2E, NotFoundKeepsTheDialogOpenWithTheTextSelected) {
    const std::vector<BYTE> missing = book->MissingWord();
    ASSERT_FALSE(missing.empty());
    std::u16string letters;
    for (auto c = missing.rbegin(); c != missing.rend(); ++c) {
        letters.push_back(static_cast<char16_t>(Alef + (*c - 97)));
    }
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(Lesson(2) + Position(3)));
    ReaderRun run = folder.Run("command 116\n" + keyboard->TapLetters(letters) +
                               "key RETURN\nkey RETURN\n" + keyboard->TapKey(2) + "key ESCAPE\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<MessageBoxShown> boxes = MessageBoxes(run.trace);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Not Found!");
    EXPECT_EQ(boxes[0].caption, "Lumavel");
    const std::vector<EditShown> edits = EditStates(run.trace);
    bool selected = false;
    for (const EditShown& e : edits) {
        selected = selected ||
                   (e.text == letters && e.start == 0 && e.end == static_cast<int>(letters.size()));
    }
    EXPECT_TRUE(selected) << "the text was not selected after Not Found";
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.back().text, std::u16string{Bet}) << "the tap did not replace the text";
    EXPECT_EQ(DialogResults(run.trace), std::vector<int>{ResultCancel});
    EXPECT_FALSE(LastShown(run.trace).hit);
    EXPECT_EQ(SavedNumber(folder, u"Lesson"), 2u);
    EXPECT_EQ(SavedNumber(folder, u"LastPosition"), 3u);
    // The string of the last OK is kept.
    EXPECT_EQ(SavedSearchString(folder), missing);
}

TEST_F(SearchDialogE2E, AltF3OpensTheDialogAndEscapeCancelsIt) {
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(SearchStringValue({97, 98})));
    ReaderRun run = folder.Run("key alt+F3\n" + keyboard->TapKey(5) + "key ESCAPE\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(DialogResults(run.trace), std::vector<int>{ResultCancel});
    // The stored string was shown (selected) and the tap replaced it; Cancel
    // keeps what was stored.
    const std::vector<EditShown> edits = EditStates(run.trace);
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.back().text, std::u16string{u'\u05D4'});
    EXPECT_EQ(SavedSearchString(folder), (std::vector<BYTE>{97, 98}));
}

TEST_F(SearchDialogE2E, OkOnAnEmptyBoxStoresNothingAndSearchAgainThenDoesNothing) {
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(Lesson(1)));
    ReaderRun run = folder.Run("command 116\nkey RETURN\ncommand 117\nkey RETURN\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(DialogResults(run.trace), std::vector<int>{ResultOk});
    EXPECT_TRUE(MessageBoxes(run.trace).empty());
    EXPECT_FALSE(LastShown(run.trace).hit);
    EXPECT_TRUE(SavedSearchString(folder).empty());
}

// The string of an OK is saved at exit, shown again when the dialog opens,
// and found by Search Again after a restart.
TEST_F(SearchDialogE2E, TheSearchStringSurvivesARestart) {
    const BookWord* word = book->FirstPointedWord(2, 4);
    ASSERT_NE(word, nullptr);
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(Lesson(2)));
    ASSERT_EQ(
        folder.Run("command 116\n" + keyboard->TapLetters(word->letters) + "key RETURN\n").exitCode,
        0);
    EXPECT_EQ(SavedSearchString(folder), word->typed);
    ReaderRun again = folder.Run("key HOME\ncommand 117\ncommand 116\nkey ESCAPE\n");
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    const Shown shown = LastShown(again.trace);
    ASSERT_TRUE(shown.hit);
    EXPECT_EQ(shown.letters, word->letters);
    // The edit box shows the stored letters, the first one read rightmost.
    const std::u16string expected(word->letters.rbegin(), word->letters.rend());
    bool shownAgain = false;
    for (const EditShown& e : EditStates(again.trace)) {
        shownAgain = shownAgain || e.text == expected;
    }
    EXPECT_TRUE(shownAgain) << "the dialog did not show the stored string";
}

TEST_F(SearchDialogE2E, TheInputPanelButtonShowsWhileTheDialogIsOpenUnlessTurnedOff) {
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(""));
    ReaderRun run = folder.Run("command 116\nkey ESCAPE\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // Hidden at start, shown with the dialog, hidden again when it closes.
    const std::vector<bool> shown = InputPanelButtons(run.trace);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_NE(std::find(shown.begin(), shown.end(), true), shown.end());
    EXPECT_FALSE(shown.back());

    ReaderFolder off;
    off.WriteRegistry(RegistryWith("", "\"AllowSipInHebrewSearch\"=dword:00000000\n"));
    ReaderRun hidden = off.Run("command 116\nkey ESCAPE\n");
    ASSERT_EQ(hidden.exitCode, 0) << hidden.errors;
    for (bool button : InputPanelButtons(hidden.trace)) {
        EXPECT_FALSE(button) << "the button showed with AllowSipInHebrewSearch 0";
    }
}

// A word typed at the desktop keyboard lands right to left as the taps put
// it, and finds the same place.
TEST_F(SearchDialogE2E, TypingAWordFindsWhatTappingItFinds) {
    const BookWord* word = book->FirstPointedWord(1, 4);
    ASSERT_NE(word, nullptr);
    std::string utf8;
    for (char16_t letter : word->letters) {
        // Hebrew letters are two bytes in UTF-8.
        utf8.push_back(static_cast<char>(0xC0 | (letter >> 6)));
        utf8.push_back(static_cast<char>(0x80 | (letter & 0x3F)));
    }
    ReaderFolder typed;
    typed.WriteRegistry(RegistryWith(Lesson(1)));
    ReaderRun byTyping = typed.Run("command 116\ntype " + utf8 + "\nkey RETURN\n");
    ASSERT_EQ(byTyping.exitCode, 0) << byTyping.errors;
    ReaderFolder tapped;
    tapped.WriteRegistry(RegistryWith(Lesson(1)));
    ReaderRun byTaps =
        tapped.Run("command 116\n" + keyboard->TapLetters(word->letters) + "key RETURN\n");
    ASSERT_EQ(byTaps.exitCode, 0) << byTaps.errors;

    EXPECT_EQ(SavedSearchString(typed), SavedSearchString(tapped));
    const Shown a = LastShown(byTyping.trace);
    const Shown b = LastShown(byTaps.trace);
    ASSERT_TRUE(a.hit);
    EXPECT_EQ(a.letters, b.letters);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(SavedNumber(typed, u"LastPosition"), SavedNumber(tapped, u"LastPosition"));
}

// "?" and "*" typed in the box: the first letter of a word, "?" for its
// second and "*" for the rest up to its last letter, typed in reading order
// (each character lands to the left of the one before).
TEST_F(SearchDialogE2E, WildcardsTypedInTheBoxAreWildcards) {
    const BookWord* word = book->FirstPointedWord(1, 5);
    ASSERT_NE(word, nullptr);
    const std::u16string& w = word->letters;
    const std::u16string pattern = {w[0], u'?', u'*', w.back()};
    std::string utf8;
    for (auto c = pattern.begin(); c != pattern.end(); ++c) {
        if (*c < 0x80) {
            utf8.push_back(static_cast<char>(*c));
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (*c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (*c & 0x3F)));
        }
    }
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(Lesson(1)));
    ReaderRun run = folder.Run("command 116\ntype " + utf8 + "\nkey RETURN\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<BYTE> saved = SavedSearchString(folder);
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[1], '*');
    EXPECT_EQ(saved[2], '?');
    const Shown shown = LastShown(run.trace);
    ASSERT_TRUE(shown.hit);
    ASSERT_GE(shown.letters.size(), 3u);
    EXPECT_EQ(shown.letters.front(), w.front());
    EXPECT_EQ(shown.letters.back(), w.back());
}

// The box is right to left from its first character: a "?" or "*" typed
// before the letters stays rightmost, the string's last code, and finds
// what the same pattern tapped finds (a letter before the word's first).
TEST_F(SearchDialogE2E, AWildcardTypedFirstStaysRightmost) {
    const BookWord* word = book->FirstPointedWord(1, 4);
    ASSERT_NE(word, nullptr);
    for (char wildcard : {'?', '*'}) {
        SCOPED_TRACE(std::string(1, wildcard));
        std::string utf8(1, wildcard);
        for (char16_t letter : word->letters) {
            utf8.push_back(static_cast<char>(0xC0 | (letter >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (letter & 0x3F)));
        }
        ReaderFolder folder;
        folder.WriteRegistry(RegistryWith(Lesson(1)));
        ReaderRun run = folder.Run("command 116\ntype " + utf8 + "\nkey RETURN\nkey ESCAPE\n");
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        std::vector<BYTE> expected = word->typed;
        expected.push_back(static_cast<BYTE>(wildcard));
        EXPECT_EQ(SavedSearchString(folder), expected);
    }
}

// The box's 33-unit limit never splits a character: an emoji typed as
// the 33rd unit is refused whole, and OK searches the 32 letters typed
// ("Not Found!", as no such run of letters is in the book).
TEST_F(SearchDialogE2E, TheLimitNeverSplitsACharacter) {
    std::string alefs;
    for (int i = 0; i < 32; ++i) {
        alefs += "\xD7\x90";
    }
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(Lesson(1)));
    ReaderRun run =
        folder.Run("command 116\ntype " + alefs + "\xF0\x9F\x98\x80\nkey RETURN\nkey ESCAPE\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The box's text as it last changed: the letters alone.
    const std::string edit = "{\"ev\":\"edit\",\"id\":1013,\"text\":\"";
    const std::size_t at = run.trace.rfind(edit);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(run.trace.substr(at + edit.size(), alefs.size() + 1), alefs + "\"")
        << "half of the emoji is in the box";
    EXPECT_EQ(SavedSearchString(folder).size(), 32u);
    EXPECT_NE(run.trace.find("\"text\":\"Not Found!\""), std::string::npos) << "no search ran";
}

// Every distinct word of the book, tapped without its points, is found:
// no "Not Found!", and each hit shows the word's letters. The words are
// shared among a few runs.
class EveryWord : public SearchDialogE2E, public testing::WithParamInterface<int> {};

constexpr int WordShards = 6;

TEST_P(EveryWord, TappedWithoutPointsIsFound) {
    const std::vector<const BookWord*> words = book->DistinctWords();
    ASSERT_GT(words.size(), 50u);
    std::vector<const BookWord*> mine;
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < words.size(); i += WordShards) {
        mine.push_back(words[i]);
    }
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(Lesson(1)));
    std::string script;
    for (const BookWord* w : mine) {
        // The dialog opens with the last string selected: the first tap
        // replaces it. Escape twice closes a "Not Found!" and the dialog.
        script += "command 116\n" + keyboard->TapLetters(w->letters) + "key RETURN\nsnap " +
                  folder.Path("step.png") + "\nkey ESCAPE\nkey ESCAPE\n";
    }
    ReaderRun run = folder.Run(script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<Shown> steps = ShownPerSnap(run.trace);
    ASSERT_EQ(steps.size(), mine.size());
    EXPECT_TRUE(MessageBoxes(run.trace).empty()) << "a word of the book was not found";
    for (std::size_t i = 0; i < mine.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "word " << i);
        EXPECT_TRUE(steps[i].hasBanner);
        ASSERT_TRUE(steps[i].hit);
        EXPECT_NE(steps[i].letters.find(mine[i]->letters), std::u16string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, EveryWord, testing::Range(0, WordShards));

} // namespace
