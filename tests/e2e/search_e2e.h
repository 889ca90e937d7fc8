// Helpers of the search's end-to-end tests: the book as the program carries
// it (read from the same compiled resources), its words, a plain model of a
// search without "*", and what a run's trace shows of a hit.
#pragma once

#include "platform/types.h"
#include "tests/e2e/reader_run.h"

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// One occurrence of a word: a run of letters and their points between
// spaces, punctuation and hyphens.
struct BookWord {
    std::u16string letters;  // its letters in reading order, without points or dagesh
    std::vector<BYTE> typed; // the letter codes as the keys put them: stored order
    bool pointed;            // it carries vowel points
    int article;             // 1 to 4
    std::size_t position;    // the stored offset of its highest code
};

struct ArticleText {
    std::vector<BYTE> text; // the decoded article and the 0 after it
    std::u16string title;   // the title as the banner draws it
};

// Where a search from the top of an article would stop, by the model.
struct ModelHit {
    bool found = false;
    int article = 0;
    std::u16string letters; // the letters matched, in reading order
    std::u16string text;    // every character matched, points left out
};

struct HangingWord {
    bool found = false;
    int article = 0;
    std::vector<BYTE> typed; // its codes in stored order, points left out
    std::u16string text;     // its characters in reading order
};

struct Repeated {
    const BookWord* word = nullptr;
    int inFirst = 0;     // hits in the article
    int nextArticle = 0; // the next article of the ring that holds the word
};

struct Book {
    std::vector<ArticleText> articles;
    std::vector<BookWord> words; // every occurrence, article by article, in reading order

    // The first word of the article with at least minLetters letters and
    // points, whose first hit by the model from the article's top is itself.
    const BookWord* FirstPointedWord(int article, std::size_t minLetters) const;
    // The hanging word of a right-to-left paragraph (up to its first space,
    // points left out) whose first hit from its article's top is itself.
    HangingWord FindHangingWord() const;
    // A word of two to six hits in the article that other articles hold too.
    Repeated RepeatedWord(int article) const;
    // A word of the article whose letters only the given articles hold; with
    // firstHalfOnly, all its hits in the article lie in its first half.
    const BookWord* WordOnlyIn(int article, const std::vector<int>& holders,
                               bool firstHalfOnly = false) const;
    // Letter codes (stored order) of a word found nowhere in the book.
    std::vector<BYTE> MissingWord() const;
    // The first hit of a pattern (stored order) searching from the top of
    // the article, then around the ring.
    ModelHit FirstHit(const std::vector<BYTE>& pattern, int fromArticle) const;
    int CountIn(const std::vector<BYTE>& pattern, int article) const;
    bool FirstHitHangs(const std::vector<BYTE>& pattern, int article) const;
    // One occurrence of every distinct word (by its letters).
    std::vector<const BookWord*> DistinctWords() const;
};

Book LoadBook();

// What a trace shows of the last search step in it.
struct Shown {
    bool hasBanner = false; // the heading banner was drawn
    std::u16string banner;  // its text
    bool hit = false;       // a highlight was drawn
    std::u16string letters; // its letters in reading order
    std::u16string text;    // everything highlighted but the points
    bool points = false;    // the highlight carried points
    int y = -1;             // its top
    bool onTopLine = false; // on the view's first line
};

Shown LastShown(const std::string& trace);
// One Shown per snap line: what each step before it showed.
std::vector<Shown> ShownPerSnap(const std::string& trace);

struct MessageBoxShown {
    std::string caption;
    std::string text;
    std::string buttons;
};
// The message boxes as they opened.
std::vector<MessageBoxShown> MessageBoxes(const std::string& trace);

// The edit box as the trace reports it after each change.
struct EditShown {
    std::u16string text;
    int start = 0;
    int end = 0;
};
std::vector<EditShown> EditStates(const std::string& trace);
// The results the dialogs ended with, in order.
std::vector<int> DialogResults(const std::string& trace);
// The input panel's button as each change left it.
std::vector<bool> InputPanelButtons(const std::string& trace);

// The Search dialog's keyboard on the screen: where the dialog's client
// area is (found by opening it once), and script lines that tap keys.
struct Keyboard {
    int left = -1; // the picture's left top on the screen
    int top = -1;
    // A tap at (x, y) of the picture.
    std::string Tap(int x, int y) const;
    // Key 0 is the space bar, 1 to 27 the letters in key order.
    std::string TapKey(int key) const;
    // The letters (reading order) tapped one after the other.
    std::string TapLetters(const std::u16string& letters) const;
};
Keyboard FindKeyboard();
// The key that shows a letter; -1 for a character that is not a letter.
int KeyOfLetter(char16_t letter);

// A registry file with the book key's values (and the reading face, so that
// no font dialog opens).
std::string RegistryWith(const std::string& values, const std::string& makerValues = "");
std::string SearchStringValue(const std::vector<BYTE>& codes);
std::string Lesson(int n);
std::string Position(int row);
std::uint32_t SavedNumber(const ReaderFolder& folder, const char16_t* name);
// The saved search string's codes; empty when none is saved.
std::vector<BYTE> SavedSearchString(const ReaderFolder& folder);

} // namespace e2e
