// The search, end to end on the real program: Search Again, F3 and Enter
// from a stored search string, the ring of articles and the final pass,
// "Not Found!", the wildcards, and what the screen shows of a hit: the hit
// highlighted with its points on the top line and the article's heading
// banner.
//
// What the tests expect comes from the book the program carries, read here
// from the same compiled resources, and from a plain model of a search
// without "*": in every record, from its last stored code to its first,
// the letters of the pattern must follow one another once the points are
// taken out, "?" standing for any one character.
#include "tests/e2e/search_e2e.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace e2e;

class SearchE2E : public testing::Test {
  protected:
    static void SetUpTestSuite() { book = new Book(LoadBook()); }
    static void TearDownTestSuite() {
        delete book;
        book = nullptr;
    }
    void SetUp() override { ASSERT_EQ(book->articles.size(), 4u) << "the book did not load"; }

    static Book* book;
};

Book* SearchE2E::book = nullptr;

// The reader run in folder on script, the pattern stored as its search
// string with the other values given.
ReaderRun RunSearching(ReaderFolder& folder, const std::vector<BYTE>& pattern,
                       const std::string& values, const std::string& script) {
    folder.WriteRegistry(RegistryWith(SearchStringValue(pattern) + values));
    return folder.Run(script);
}

// The last hit shown in a trace: its letters in reading order, whether it
// carried points, and the banner's text.
TEST_F(SearchE2E, SearchAgainShowsTheHitWithItsPointsOnTheTopLineUnderTheBanner) {
    const BookWord* word = book->FirstPointedWord(1, 4);
    ASSERT_NE(word, nullptr);
    ReaderFolder folder;
    ReaderRun run = RunSearching(folder, word->typed, Lesson(1),
                                 "command 117\nsnap " + folder.Path("hit.png") + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const Shown shown = LastShown(run.trace);
    ASSERT_TRUE(shown.hit) << "no hit was highlighted";
    EXPECT_EQ(shown.letters, word->letters);
    EXPECT_TRUE(shown.points) << "the hit was drawn without its points";
    EXPECT_TRUE(shown.onTopLine) << "the hit is not on the top line";
    EXPECT_NE(shown.banner.find(book->articles[0].title), std::u16string::npos)
        << "the banner does not show the article's title";
    EXPECT_EQ(run.trace.find("Not Found!"), std::string::npos);
}

// A hit in the hanging word of a right-to-left paragraph: the paragraph's
// first line comes to the top with the word lit in the hanging area, and
// Search Again goes on below it.
TEST_F(SearchE2E, AHitInAHangingWordIsShownAndSearchAgainGoesOn) {
    const HangingWord word = book->FindHangingWord();
    ASSERT_TRUE(word.found) << "the book has no paragraph with a hanging word of its own";
    ReaderFolder folder;
    ReaderRun run = RunSearching(folder, word.typed, Lesson(word.article),
                                 "command 117\nsnap " + folder.Path("one.png") +
                                     "\ncommand 117\nsnap " + folder.Path("two.png") + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<Shown> steps = ShownPerSnap(run.trace);
    ASSERT_EQ(steps.size(), 2u);
    ASSERT_TRUE(steps[0].hit) << "the hanging word was not lit";
    EXPECT_EQ(steps[0].text, word.text);
    EXPECT_TRUE(steps[0].onTopLine);
    // The next step finds another hit or says there is none; it does not
    // show the same one again.
    EXPECT_NE(ReadFile(folder.Path("one.png")), ReadFile(folder.Path("two.png")));
}

// Each press finds the next hit in the article; after the last one the
// search goes on in the next article of the ring that holds the word.
TEST_F(SearchE2E, SearchAgainGoesFromHitToHitAndOnAroundTheRing) {
    const Repeated r = book->RepeatedWord(1);
    ASSERT_NE(r.word, nullptr) << "no word occurs twice in article 1 and elsewhere too";
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(SearchStringValue(r.word->typed) + Lesson(1)));
    std::string script;
    std::vector<std::string> snaps;
    for (int i = 0; i <= r.inFirst; ++i) {
        snaps.push_back(folder.Path(("step" + std::to_string(i) + ".png").c_str()));
        script += "command 117\nsnap " + snaps.back() + "\n";
    }
    ReaderRun run = folder.Run(script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<Shown> steps = ShownPerSnap(run.trace);
    ASSERT_EQ(steps.size(), static_cast<std::size_t>(r.inFirst + 1));
    for (int i = 0; i < r.inFirst; ++i) {
        SCOPED_TRACE(testing::Message() << "press " << i + 1);
        ASSERT_TRUE(steps[i].hit);
        EXPECT_EQ(steps[i].letters, r.word->letters);
        EXPECT_NE(steps[i].banner.find(book->articles[0].title), std::u16string::npos);
        // Each press shows another hit: the screen changes.
        EXPECT_NE(ReadFile(snaps[i]), ReadFile(snaps[i + 1]));
    }
    const Shown& last = steps.back();
    ASSERT_TRUE(last.hit);
    EXPECT_EQ(last.letters, r.word->letters);
    EXPECT_NE(last.banner.find(book->articles[r.nextArticle - 1].title), std::u16string::npos)
        << "the hit after the last one in article 1 is not in article " << r.nextArticle;
    EXPECT_EQ(SavedNumber(folder, u"Lesson"), static_cast<std::uint32_t>(r.nextArticle));
    EXPECT_EQ(run.trace.find("Not Found!"), std::string::npos);
}

TEST_F(SearchE2E, FromTheLastArticleTheSearchGoesOnWithArticleOne) {
    const BookWord* word = book->WordOnlyIn(1, {1});
    ASSERT_NE(word, nullptr);
    ReaderFolder folder;
    ReaderRun run = RunSearching(folder, word->typed, Lesson(4), "command 117\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const Shown shown = LastShown(run.trace);
    ASSERT_TRUE(shown.hit);
    EXPECT_EQ(shown.letters, word->letters);
    EXPECT_EQ(SavedNumber(folder, u"Lesson"), 1u);
    EXPECT_NE(shown.banner.find(book->articles[0].title), std::u16string::npos);
}

// A word found only above the place on screen, in the current article, is
// found by the final pass after every other article has been searched.
TEST_F(SearchE2E, AWordOnlyAboveThePlaceOnScreenIsFoundByTheFinalPass) {
    const BookWord* word = book->WordOnlyIn(2, {2}, /*firstHalfOnly=*/true);
    ASSERT_NE(word, nullptr);
    ReaderFolder folder;
    ReaderRun run = RunSearching(folder, word->typed, Lesson(2), "key END\ncommand 117\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const Shown shown = LastShown(run.trace);
    ASSERT_TRUE(shown.hit);
    EXPECT_EQ(shown.letters, word->letters);
    EXPECT_EQ(SavedNumber(folder, u"Lesson"), 2u);
    EXPECT_EQ(run.trace.find("Not Found!"), std::string::npos);

    ReaderFolder atEnd;
    atEnd.WriteRegistry(RegistryWith(Lesson(2)));
    ASSERT_EQ(atEnd.Run("key END\n").exitCode, 0);
    EXPECT_LT(SavedNumber(folder, u"LastPosition"), SavedNumber(atEnd, u"LastPosition"));
}

TEST_F(SearchE2E, F3AndEnterSearchAgainAndEnterWithoutAStringDoesNothing) {
    const BookWord* word = book->FirstPointedWord(1, 3);
    ASSERT_NE(word, nullptr);
    for (const char* key : {"key F3\n", "key RETURN\n"}) {
        SCOPED_TRACE(key);
        ReaderFolder folder;
        ReaderRun run = RunSearching(folder, word->typed, Lesson(1), key);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const Shown shown = LastShown(run.trace);
        ASSERT_TRUE(shown.hit);
        EXPECT_EQ(shown.letters, word->letters);
    }
    ReaderFolder empty;
    empty.WriteRegistry(RegistryWith(Lesson(1)));
    ReaderRun run = empty.Run("key DOWN\nkey RETURN\ncommand 117\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_FALSE(LastShown(run.trace).hit);
    EXPECT_EQ(run.trace.find("\"ev\":\"messagebox\""), std::string::npos);
    EXPECT_EQ(SavedNumber(empty, u"LastPosition"), 1u);
}

TEST_F(SearchE2E, AWordThatIsNotInTheBookShowsNotFoundAndChangesNothing) {
    const std::vector<BYTE> missing = book->MissingWord();
    ASSERT_FALSE(missing.empty());
    ReaderFolder folder;
    ReaderRun run =
        RunSearching(folder, missing, Lesson(3) + Position(4), "command 117\nkey RETURN\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<MessageBoxShown> boxes = MessageBoxes(run.trace);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text, "Not Found!");
    EXPECT_EQ(boxes[0].caption, "Lumavel");
    EXPECT_EQ(boxes[0].buttons, "ok");
    EXPECT_FALSE(LastShown(run.trace).hit);
    EXPECT_EQ(SavedNumber(folder, u"Lesson"), 3u);
    EXPECT_EQ(SavedNumber(folder, u"LastPosition"), 4u);
}

// "?" stands for one character inside the pattern; as the pattern's first
// character in reading order (its last byte) it is the character itself.
// The hit is the one the model finds first.
TEST_F(SearchE2E, AQuestionMarkStandsForOneCharacterExceptInFront) {
    const BookWord* word = book->FirstPointedWord(1, 4);
    ASSERT_NE(word, nullptr);
    std::vector<BYTE> pattern = word->typed;
    pattern[1] = '?'; // the letter before the last in reading order
    const ModelHit expected = book->FirstHit(pattern, 1);
    ASSERT_TRUE(expected.found);
    ReaderFolder folder;
    ReaderRun run = RunSearching(folder, pattern, Lesson(1), "command 117\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const Shown shown = LastShown(run.trace);
    ASSERT_TRUE(shown.hit);
    EXPECT_EQ(shown.letters, expected.letters);
    EXPECT_EQ(SavedNumber(folder, u"Lesson"), static_cast<std::uint32_t>(expected.article));

    // "?" alone is a question mark of the text, if the book has one.
    ReaderFolder literal;
    ReaderRun asked = RunSearching(literal, {'?'}, Lesson(1), "command 117\nkey RETURN\n");
    ASSERT_EQ(asked.exitCode, 0) << asked.errors;
    const ModelHit question = book->FirstHit({'?'}, 1);
    EXPECT_EQ(LastShown(asked.trace).hit, question.found);
    EXPECT_EQ(asked.trace.find("Not Found!") == std::string::npos, question.found);
    if (question.found) {
        EXPECT_EQ(LastShown(asked.trace).text, u"?");
    }
}

// "*" between two letters matches any run between them within a paragraph;
// alone it is an asterisk of the text.
TEST_F(SearchE2E, AStarMatchesARunBetweenTwoLetters) {
    const BookWord* word = book->FirstPointedWord(1, 5);
    ASSERT_NE(word, nullptr);
    const std::u16string& letters = word->letters;
    // Reading order: the word's first letter, any run, its last letter.
    const std::vector<BYTE> pattern = {word->typed.front(), '*', word->typed.back()};
    ReaderFolder folder;
    ReaderRun run = RunSearching(folder, pattern, Lesson(1), "command 117\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const Shown shown = LastShown(run.trace);
    ASSERT_TRUE(shown.hit);
    ASSERT_GE(shown.letters.size(), 1u);
    EXPECT_EQ(shown.letters.front(), letters.front());
    EXPECT_EQ(shown.letters.back(), letters.back());

    ReaderFolder star;
    ReaderRun asked = RunSearching(star, {'*'}, Lesson(1), "command 117\nkey RETURN\n");
    ASSERT_EQ(asked.exitCode, 0) << asked.errors;
    const ModelHit asterisk = book->FirstHit({'*'}, 1);
    EXPECT_EQ(LastShown(asked.trace).hit, asterisk.found);
    EXPECT_EQ(asked.trace.find("Not Found!") == std::string::npos, asterisk.found);
}

} // namespace
