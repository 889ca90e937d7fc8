// The search engine's matching: keys, the backward matcher with "?" and
// "*", and the walk over an article's records from a start offset.
//
// Texts are written in stored order with the ASCII letters standing for the
// content code's letters (a = alef 97 ... z = 122), capitals for the codes
// 65..90 (E is bet with dagesh, Y shin with holam), '~' for a vowel point
// (patah) and '|' for holam.
#include "platform/kernel/kernel.h"
#include "search/internal.h"
#include "search/search.h"
#include "state/state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr BYTE Patah = 28;
constexpr BYTE Holam = 31;
constexpr BYTE Alef = 97;
constexpr BYTE Bet = 98;
constexpr BYTE BetDagesh = 69;
constexpr BYTE RtlStyle = 0x30;

std::string Codes(const std::string& notation) {
    std::string out;
    for (char c : notation) {
        out.push_back(c == '~'   ? static_cast<char>(Patah)
                      : c == '|' ? static_cast<char>(Holam)
                                 : c);
    }
    return out;
}

void SetPattern(const std::string& notation) {
    const std::string codes = Codes(notation);
    ASSERT_LE(codes.size(), static_cast<std::size_t>(SearchStringCodes));
    std::memset(appState.searchString, 0, sizeof appState.searchString);
    std::memcpy(appState.searchString, codes.data(), codes.size());
}

struct Paragraph {
    std::string text; // notation
    BYTE style = RtlStyle;
};

// An article in a plain-heap block of exactly its size, as the loader gives
// it: records, then the 0 where the next style byte would be.
class Article {
  public:
    explicit Article(const std::vector<Paragraph>& paragraphs) {
        std::vector<BYTE> bytes;
        for (const Paragraph& p : paragraphs) {
            starts_.push_back(bytes.size() + 2);
            bytes.push_back(p.style);
            bytes.push_back(0);
            const std::string codes = Codes(p.text);
            bytes.insert(bytes.end(), codes.begin(), codes.end());
            bytes.push_back(0);
        }
        bytes.push_back(0);
        size_ = bytes.size();
        text_ = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, bytes.size()));
        std::memcpy(text_, bytes.data(), bytes.size());
    }
    ~Article() { HeapFree(GetProcessHeap(), 0, text_); }
    Article(const Article&) = delete;
    Article& operator=(const Article&) = delete;

    const BYTE* Text() const { return text_; }
    std::size_t Size() const { return size_; }
    // Offset of a paragraph's text byte (index = its length: the 0 after it;
    // -2: the record's style byte).
    WORD At(int paragraph, int index) const {
        return static_cast<WORD>(starts_[static_cast<std::size_t>(paragraph)] + index);
    }

  private:
    BYTE* text_ = nullptr;
    std::size_t size_ = 0;
    std::vector<std::size_t> starts_;
};

TEST(SearchKey, LettersWithMarksShareTheirLettersKeyAndPointsAreSkipped) {
    struct Case {
        BYTE code;
        BYTE sameAs;
    } cases[] = {
        {BetDagesh, Bet},   // a letter with dagesh
        {65, 122},          // shin with shin dot
        {66, 122},          // shin with sin dot
        {89, 122},          // holam with shin
        {16, 107},          // qamats with final kaf
        {19, 107},          // sheva with final kaf with dagesh
        {20, 123},          // tav with dagesh
        {SearchAnyRun, 42}, // punctuation is itself
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SearchKey(c.code), SearchKey(c.sameAs)) << int{c.code};
        EXPECT_NE(SearchKey(c.code), 0) << int{c.code};
    }
    EXPECT_EQ(SearchKey(0), 0);
    for (int point = 21; point <= 31; ++point) {
        EXPECT_EQ(SearchKey(static_cast<BYTE>(point)), 0) << point;
    }
    for (int code = 32; code <= 64; ++code) {
        EXPECT_EQ(SearchKey(static_cast<BYTE>(code)), code);
    }
    // Every letter has a key of its own.
    std::set<WORD> letters;
    for (int code = Alef; code < Alef + 27; ++code) {
        letters.insert(SearchKey(static_cast<BYTE>(code)));
    }
    EXPECT_EQ(letters.size(), 27u);
}

TEST(SearchKey, CodesOutsideTheTableMatchOnlyThemselves) {
    std::set<WORD> tableKeys;
    for (int code = FirstTableCode; code <= LastTableCode; ++code) {
        tableKeys.insert(SearchKey(static_cast<BYTE>(code)));
    }
    std::set<WORD> outside;
    for (int code = 1; code < 256; ++code) {
        if (code < FirstTableCode || code > LastTableCode) {
            const WORD key = SearchKey(static_cast<BYTE>(code));
            EXPECT_EQ(tableKeys.count(key), 0u) << code;
            outside.insert(key);
        }
    }
    EXPECT_EQ(outside.size(), 255u - TableCodeCount);
}

struct Where {
    int paragraph; // -1: offset 0
    int index;
};

struct MatchCase {
    const char* name;
    std::vector<Paragraph> paragraphs;
    const char* pattern;
    Where start;
    int hitParagraph; // -1: no hit
    int hitFirst;     // index of the hit's lowest byte in its paragraph
    int hitLength;
};

// Failures name the case rather than printing its bytes.
void PrintTo(const MatchCase& c, std::ostream* out) {
    *out << c.name;
}

const Where Whole = {-1, 0};

const MatchCase matchCases[] = {
    {"one letter with the points below it", {{"x~ay~a"}}, "a", Whole, 0, 4, 2},
    {"one letter at or below the start", {{"x~ay~a"}}, "a", {0, 4}, 0, 1, 2},
    {"dagesh in the text matches the plain letter", {{"xEy"}}, "b", Whole, 0, 1, 1},
    {"the plain letter matches dagesh in the pattern", {{"xby"}}, "E", Whole, 0, 1, 1},
    {"shin with holam matches shin", {{"aYb"}}, "z", Whole, 0, 1, 1},
    {"points between letters are skipped", {{"a~|b"}}, "ab", Whole, 0, 0, 4},
    {"the hit keeps the points below it, not above", {{"~a~b~"}}, "ab", Whole, 0, 0, 4},
    {"a letter sequence out of order is no hit", {{"ba"}}, "ab", Whole, -1, 0, 0},
    {"? is one character, points around it skipped", {{"a~x~b"}}, "a?b", Whole, 0, 0, 5},
    {"? needs a character", {{"ab"}}, "a?b", Whole, -1, 0, 0},
    {"? is not two characters", {{"axyb"}}, "a?b", Whole, -1, 0, 0},
    {"? is not a point", {{"a~b"}}, "a?b", Whole, -1, 0, 0},
    {"* matches a run", {{"a xy b"}}, "a*b", Whole, 0, 0, 6},
    {"* matches an empty run", {{"ab"}}, "a*b", Whole, 0, 0, 2},
    {"* takes the nearest part in front", {{"a a b"}}, "a*b", Whole, 0, 2, 3},
    {"* stays within its paragraph", {{"a"}, {"b"}}, "a*b", Whole, -1, 0, 0},
    {"no part in front below the rest: the paragraph yields nothing",
     {{"b xb"}, {"ab"}},
     "a*b",
     Whole,
     1,
     0,
     2},
    {"* as the last byte is the character", {{"b*a"}}, "b*", Whole, 0, 0, 2},
    {"* as the last byte matches no letter", {{"bxa"}}, "b*", Whole, -1, 0, 0},
    {"? as the last byte is the character", {{"a?b"}}, "?", Whole, 0, 1, 1},
    {"? as the last byte matches no letter", {{"ab"}}, "?", Whole, -1, 0, 0},
    {"* in front matches the empty run below", {{"x~ab"}}, "*ab", Whole, 0, 1, 3},
    {"* in front at the paragraph's start", {{"ab"}}, "*ab", Whole, 0, 0, 2},
    {"a second * in front is the character", {{"x*ab"}}, "**ab", Whole, 0, 1, 3},
    {"a second * in front needs the character", {{"xyab"}}, "**ab", Whole, -1, 0, 0},
    {"several stars", {{"ab cd ef"}}, "a*d*f", Whole, 0, 0, 8},
    {"a code outside the table is not a letter", {{"x\xE0"}}, "a", Whole, -1, 0, 0},
    {"a letter is not a code outside the table", {{"xa"}}, "\xE0", Whole, -1, 0, 0},
    {"a code outside the table matches itself", {{"x\xE0y\x05"}}, "\xE0y\x05", Whole, 0, 1, 3},
    {"the first paragraph's hit comes first", {{"ab"}, {"ab"}}, "ab", Whole, 0, 0, 2},
    {"a start in a later paragraph skips the earlier ones",
     {{"ab"}, {"ab"}},
     "ab",
     {1, 0},
     -1,
     0,
     0},
    {"a start inside a paragraph", {{"ab"}, {"ab"}}, "ab", {1, 1}, 1, 0, 2},
    {"a start on a record's style byte searches it whole",
     {{"ab"}, {"ab"}},
     "ab",
     {1, -2},
     1,
     0,
     2},
    {"a start on the 0 after a text", {{"ab"}}, "ab", {0, 2}, 0, 0, 2},
    {"the 0 after a text is never part of a hit", {{"a~"}}, "a~", Whole, 0, 0, 2},
    {"a start past the article", {{"ab"}}, "ab", {0, 40}, -1, 0, 0},
    {"rules and empty texts are skipped", {{"", 0x07}, {""}, {"ab"}}, "ab", Whole, 2, 0, 2},
    {"titles are searched too", {{"ab", TitleStyle}, {"cd"}}, "b", Whole, 0, 1, 1},
};

class SearchArticleCases : public ::testing::TestWithParam<MatchCase> {};

TEST_P(SearchArticleCases, FindsTheHighestHitAtOrBelowTheStart) {
    const MatchCase& c = GetParam();
    Article article(c.paragraphs);
    SetPattern(c.pattern);
    const WORD start = c.start.paragraph < 0 ? 0 : article.At(c.start.paragraph, c.start.index);
    int length = -1;
    const WORD hit = SearchArticle(article.Text(), start, &length);
    if (c.hitParagraph < 0) {
        EXPECT_EQ(hit, 0) << c.name;
        return;
    }
    EXPECT_EQ(hit, article.At(c.hitParagraph, c.hitFirst + c.hitLength - 1)) << c.name;
    EXPECT_EQ(length, c.hitLength) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, SearchArticleCases, ::testing::ValuesIn(matchCases),
                         [](const ::testing::TestParamInfo<MatchCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(SearchArticle, NothingToSearchWithAnEmptyPatternOrNoText) {
    Article article({{"ab"}});
    SetPattern("");
    int length = 0;
    EXPECT_EQ(SearchArticle(article.Text(), 0, &length), 0);
    SetPattern("a");
    EXPECT_EQ(SearchArticle(nullptr, 0, &length), 0);
}

TEST(SearchArticle, AFullSearchStringIsUsedWhole) {
    const std::string word(SearchStringCodes, 'a');
    Article article({{word}, {"b" + word}});
    SetPattern(word);
    int length = 0;
    EXPECT_EQ(SearchArticle(article.Text(), 0, &length), article.At(0, SearchStringCodes - 1));
    EXPECT_EQ(length, SearchStringCodes);
    // One letter more than the text holds is not found.
    Article shorter({{word.substr(1)}});
    EXPECT_EQ(SearchArticle(shorter.Text(), 0, &length), 0);
}

// The search's last pass over the article it started in stops after the
// record it started from (the first whose text ends at or after stopAfter).
TEST(SearchArticleRange, StopsAfterTheRecordWhereTheFirstPassStarted) {
    Article article({{"ab"}, {"xy"}, {"ab xy"}});
    SetPattern("xy");
    int length = 0;
    EXPECT_EQ(SearchArticleRange(article.Text(), {0, NoStop}, &length), article.At(1, 1));
    EXPECT_EQ(SearchArticleRange(article.Text(), {0, article.At(0, 1)}, &length), 0)
        << "only the first record";
    EXPECT_EQ(SearchArticleRange(article.Text(), {0, article.At(1, 0)}, &length), article.At(1, 1));
    SetPattern("ab");
    EXPECT_EQ(SearchArticleRange(article.Text(), {article.At(1, 1), article.At(2, 0)}, &length),
              article.At(2, 1))
        << "from the second record through the third";
    EXPECT_EQ(SearchArticleRange(article.Text(), {article.At(1, 1), article.At(1, 0)}, &length), 0);
}

TEST(MatchBackward, ReadsNothingBelowBeginOrAboveFrom) {
    const std::string codes = Codes("abab");
    const auto* bytes = reinterpret_cast<const BYTE*>(codes.data());
    const BYTE pattern[] = {Alef, Bet};
    int length = 0;
    // begin at the first b: the a below it is outside the paragraph.
    EXPECT_EQ(MatchBackward(bytes + 1, pattern, 2, bytes + 1, &length), nullptr);
    // from at the second a: the b above it is not a candidate.
    EXPECT_EQ(MatchBackward(bytes, pattern, 2, bytes + 2, &length), bytes + 1);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(MatchBackward(bytes + 2, pattern, 2, bytes + 1, &length), nullptr);
    EXPECT_EQ(MatchBackward(bytes, pattern, 0, bytes + 3, &length), nullptr);
}

// Without "*", a hit is where the pattern's keys meet consecutive letters of
// the text once the points are taken out; checked against that on random
// texts of letters, a letter with dagesh, points and spaces.
TEST(MatchBackward, AgreesWithMatchingOnTheTextWithoutItsPoints) {
    std::mt19937 random(7);
    const char textAlphabet[] = {'a', 'b', 'E', '~', '|', ' '};
    const char patternAlphabet[] = {'a', 'b', 'E', '?', ' '};
    for (int round = 0; round < 6000; ++round) {
        std::string text;
        // Up to a few blocks of sixteen codes, so that the scan's quick skip
        // over whole blocks and its last, partial block take part.
        for (unsigned i = 0, n = 1 + random() % (round % 2 == 0 ? 14 : 70); i < n; ++i) {
            text.push_back(textAlphabet[random() % sizeof textAlphabet]);
        }
        std::string pattern;
        for (unsigned i = 0, n = 1 + random() % 4; i < n; ++i) {
            pattern.push_back(patternAlphabet[random() % sizeof patternAlphabet]);
        }
        const std::string t = Codes(text);
        const std::string p = Codes(pattern);
        const auto from = static_cast<int>(random() % t.size());

        std::vector<int> letters; // positions of the text's non-point codes
        for (int i = 0; i < static_cast<int>(t.size()); ++i) {
            if (SearchKey(static_cast<BYTE>(t[static_cast<std::size_t>(i)])) != 0) {
                letters.push_back(i);
            }
        }
        const int n = static_cast<int>(p.size());
        int expectedHit = -1;
        int expectedLength = 0;
        for (int i = static_cast<int>(letters.size()) - 1; i >= n - 1 && expectedHit < 0; --i) {
            if (letters[static_cast<std::size_t>(i)] > from) {
                continue;
            }
            bool all = true;
            for (int m = 0; m < n && all; ++m) {
                const BYTE pc = static_cast<BYTE>(p[static_cast<std::size_t>(n - 1 - m)]);
                const BYTE tc = static_cast<BYTE>(t[static_cast<std::size_t>(letters[i - m])]);
                all = (m > 0 && pc == SearchAnyOne) || SearchKey(pc) == SearchKey(tc);
            }
            if (all) {
                expectedHit = letters[static_cast<std::size_t>(i)];
                const int below = i - n >= 0 ? letters[static_cast<std::size_t>(i - n)] : -1;
                expectedLength = expectedHit - below;
            }
        }
        const auto* bytes = reinterpret_cast<const BYTE*>(t.data());
        int length = 0;
        const BYTE* hit =
            MatchBackward(bytes, reinterpret_cast<const BYTE*>(p.data()), n, bytes + from, &length);
        const int got = hit == nullptr ? -1 : static_cast<int>(hit - bytes);
        ASSERT_EQ(got, expectedHit)
            << "text \"" << text << "\" pattern \"" << pattern << "\" from " << from;
        if (hit != nullptr) {
            ASSERT_EQ(length, expectedLength) << text << " / " << pattern;
        }
    }
}

} // namespace
