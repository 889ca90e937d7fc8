// The article as plain text and the rich-text body made from it.
#include "tests/clipboard/clipboard_fixture.h"
#include "tests/support/unicode_data.h"

#include <cstdint>

namespace cliptest {
namespace {

// ---------------------------------------------------------------------------
// Plain text.

struct TextCase {
    const char* what;
    std::vector<Record> records;
    std::u16string expected;
};

TEST_F(ExportTest, PlainTextHasOneLinePerRecord) {
    const TextCase cases[] = {
        {"blank after doubles the line end",
         {{AlignRight | StyleBlankAfter, 0, "ab"}, {AlignRight, 0, "cd"}},
         u"\u05D0\u05D1\r\n\r\n\u05D2\u05D3\r\n"},
        {"rule of 40 pixels", {{Rule, 40, ""}}, std::u16string(40, u'-') + u"\r\n"},
        {"rule of 20 percent", {{Rule, 170, ""}}, std::u16string(20, u'-') + u"\r\n"},
        {"rule of 0", {{Rule, 0, ""}, {AlignRight, 0, "a"}}, u"\r\n\u05D0\r\n"},
        {"rule with blank after", {{Rule | StyleBlankAfter, 3, ""}}, u"---\r\n\r\n"},
        {"indent as trailing spaces", {{AlignRight, 3, "a"}}, u"\u05D0   \r\n"},
        {"hanging class is not indent", {{AlignRight, 0xC3, "a"}}, u"\u05D0   \r\n"},
        {"points and two-unit codes",
         {{AlignRight, 0,
           "\x1D"
           "a\x10"}},
         u"\u05B8\u05D0\u05B8\u05DA"},
        {"presentation forms stay whole", {{AlignRight, 0, "E\x14"}}, u"\uFB31\uFB4A\r\n"},
        {"codes without table entries pass",
         {{AlignRight, 0, "\x01}\x7F\xE0"}},
         u"\u0001}\u007F\u00E0\r\n"},
    };
    for (const TextCase& c : cases) {
        std::u16string expected = c.expected;
        if (expected.size() < 2 || expected.substr(expected.size() - 2) != u"\r\n") {
            expected += u"\r\n";
        }
        EXPECT_EQ(PlainText(c.records), expected) << c.what;
    }
}

TEST_F(ExportTest, EightBitCodingsGiveCodePageLettersAndDropPoints) {
    for (LONG base : {CodePageAsciiBase, NoReverseAsciiBase}) {
        appState.font.asciiBase = base;
        EXPECT_EQ(PlainText({{AlignRight, 0,
                              "\x1D"
                              "aE\x10"}}),
                  u"\u00E0\u00E1\u00EA\r\n")
            << "base " << base;
    }
}

// A reversed paragraph comes out in reading order with its brackets
// mirrored and its numbers still left to right.
TEST_F(ExportTest, ReversedParagraphsKeepTheirNumbers) {
    struct Case {
        const char* stored;
        std::u16string reversed;
    };
    const Case cases[] = {
        {"10 ba", u"\u05D0\u05D1 10"}, {"3.14 a", u"\u05D0 3.14"}, {"12:30,5 a", u"\u05D0 12:30,5"},
        {"a 1,000", u"1,000 \u05D0"},  {"1..2", u"2..1"},          {"(12)a", u"\u05D0(12)"},
        {".1 a", u"\u05D0 1."},        {"1-2 a", u"\u05D0 1-2"},   {"a 3/4", u"3/4 \u05D0"},
    };
    appState.flags = FlagReverse;
    for (const Case& c : cases) {
        EXPECT_EQ(PlainText({{Rtl, 0, c.stored}}), c.reversed + u"\r\n") << c.stored;
    }
    appState.flags = 0;
    EXPECT_EQ(PlainText({{Rtl, 0, "10 ba"}}), u"10 \u05D1\u05D0\r\n");
}

TEST_F(ExportTest, CapacityCountsTextRecordsRulesIndentsAndTheZero) {
    // L = 5 + 3 = 8 bytes before the end byte: 8 + 4, two records 4, one
    // blank after 2, 40 dashes, indent 3 (its hanging class left out), 1.
    std::vector<BYTE> article =
        ArticleBytes({{AlignRight | StyleBlankAfter, 0x43, "ab"}, {Rule, 40, ""}});
    EXPECT_EQ(ArticleTextCapacity(article.data()), 8 + 4 + 4 + 2 + 40 + 3 + 1);
    std::vector<BYTE> percent = ArticleBytes({{Rule, 200, ""}});
    EXPECT_EQ(ArticleTextCapacity(percent.data()), 3 + 1 + 2 + 80 + 1);
}

// The text never passes its capacity: a text that does not fit with its
// zero is refused with the message, however little is missing.
TEST_F(ExportTest, TextBeyondTheCapacityIsRefusedWithTheMessage) {
    std::vector<BYTE> article = ArticleBytes({{AlignRight, 2, "abc"}});
    const int needed = 3 + 2 + 2 + 1; // letters, indent, CR LF, zero
    constexpr WCHAR Untouched = 0xBEEF;
    for (int capacity : {needed + 1, needed, needed - 1, 4, 1, 0}) {
        ShownMessages().clear();
        std::vector<WCHAR> out(32, Untouched);
        const int result = ArticleToText(article.data(), out.data(), capacity);
        const bool fits = capacity >= needed;
        EXPECT_EQ(result, fits ? TextFitted : TextTooLong) << "capacity " << capacity;
        for (std::size_t i = static_cast<std::size_t>(capacity); i < out.size(); ++i) {
            ASSERT_EQ(out[i], Untouched) << "capacity " << capacity << " unit " << i;
        }
        if (fits) {
            EXPECT_TRUE(ShownMessages().empty());
            EXPECT_EQ(std::u16string(out.data()), u"\u05D0\u05D1\u05D2  \r\n");
        } else {
            ASSERT_EQ(ShownMessages().size(), 1u) << "capacity " << capacity;
            EXPECT_EQ(ShownMessages()[0].text, u"(obuf > (start + size))");
            EXPECT_FALSE(ShownMessages()[0].hasCaption);
            EXPECT_EQ(ShownMessages()[0].type, MB_OK);
        }
    }
}

// Codes that become two units each outgrow L + L / 2.
TEST_F(ExportTest, ArticleOfTwoUnitCodesOutgrowsItsCapacity) {
    std::vector<BYTE> article = ArticleBytes({{AlignRight, 0, std::string(1000, '\x10')}});
    const int capacity = ArticleTextCapacity(article.data());
    std::vector<WCHAR> out(static_cast<std::size_t>(capacity));
    EXPECT_EQ(ArticleToText(article.data(), out.data(), capacity), TextTooLong);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].text, u"(obuf > (start + size))");
}

// A stretch of the article in reading offsets: each record's codes from its
// text's offset (2 for the first record) in reading order, and its end (the
// paragraph's line end) at the text's zero.
TEST_F(ExportTest, RangeTakesThePlacesReadInOrder) {
    // "ab" stored right to left reads b, a: b at 2, a at 3, the end at 4;
    // "cd" left to right: c at 7, d at 8, the end at 9; the rule at 12.
    const std::vector<Record> article = {
        {Rtl | StyleBlankAfter, 2, "ab"}, {AlignRight, 0, "cd"}, {Rule, 3, ""}};
    struct Case {
        const char* what;
        ReadingRange range;
        std::u16string expected;
    };
    const Case cases[] = {
        {"the whole article", WholeArticle, u"\u05D1\u05D0  \r\n\r\n\u05D3\u05D2\r\n---\r\n"},
        {"the first code read", {2, 3}, u"\u05D1"},
        {"the last code read of a record", {3, 4}, u"\u05D0"},
        {"a paragraph's end brings its indent and line ends", {3, 5}, u"\u05D0  \r\n\r\n"},
        {"across paragraphs", {3, 8}, u"\u05D0  \r\n\r\n\u05D2"},
        {"a left-to-right record in stored order", {7, 9}, u"\u05D3\u05D2"},
        {"a rule is taken whole", {12, 13}, u"---\r\n"},
        {"between records", {5, 7}, u""},
        {"nothing", {3, 3}, u""},
    };
    appState.flags = FlagReverse; // reading order, as a copy with Unicode letters makes it
    for (const Case& c : cases) {
        std::vector<BYTE> bytes = ArticleBytes(article);
        const int capacity = ArticleTextCapacity(bytes.data());
        std::vector<WCHAR> out(static_cast<std::size_t>(capacity));
        ASSERT_EQ(RangeToText(bytes.data(), c.range, out.data(), capacity), TextFitted) << c.what;
        EXPECT_EQ(std::u16string(out.data()), c.expected) << c.what;
    }
}

// Latin-1 letters pass through the conversion; inside a reversed paragraph
// each run of them reads left to right again, numbers inside it too.
TEST_F(ExportTest, ReversedParagraphsKeepTheirLatinRuns) {
    struct Case {
        const char* stored;
        std::u16string reversed;
    };
    const Case cases[] = {
        {"a \xC9\xE9", u"\u00C9\u00E9 \u05D0"},
        {"\xE0\xE1 \xE2 b", u"\u05D1 \u00E0\u00E1 \u00E2"},
        {"\xC0 10 \xC1 a 12", u"12 \u05D0 \u00C0 10 \u00C1"},
    };
    appState.flags = FlagReverse;
    for (const Case& c : cases) {
        EXPECT_EQ(PlainText({{Rtl, 0, c.stored}}), c.reversed + u"\r\n") << c.stored;
    }
}

// ---------------------------------------------------------------------------
// The Unicode text beside the rich text, which the rich text is made from.

// Up to 60 units of every kind the body and the reading treat apart, in
// runs of every length, from a seed that moves on.
std::u16string MixedText(std::uint32_t* seed) {
    const WCHAR kinds[] = {u' ', u'\r', u'\n', u'7',   u'a',   u'\\',  u'{',   9,
                           0x7F, 0x5D0, 0x5B8, 0xFB2C, 0xFB31, 0x3A21, 0xFFFF, 0xFB1E};
    std::u16string text;
    const int length = static_cast<int>(*seed % 60);
    for (int i = 0; i < length; ++i) {
        *seed = *seed * 1103515245u + 12345u;
        text += kinds[(*seed >> 16) % (sizeof kinds / sizeof kinds[0])];
    }
    *seed = *seed * 1103515245u + 12345u;
    return text;
}

// The reading of a text, in the room it is given: exactly that room's
// units are written, the zero included, or fewer.
std::u16string Reading(const std::u16string& text, PointsMode points = PointsMode::Keep) {
    const DWORD room = ReadBackRoom(static_cast<DWORD>(text.size()));
    std::vector<WCHAR> out(room + 1, 0xBEEF);
    const DWORD units = WriteReadBack(text.c_str(), points, out.data());
    EXPECT_LT(units, room);
    EXPECT_EQ(out[units], 0);
    EXPECT_EQ(out.back(), 0xBEEF) << "the reading stays in its room";
    return std::u16string(out.data(), units);
}

const std::u16string Ending = u"\r\n\r\n\r\n\r\n";

TEST_F(ExportTest, ReadingTakesFormsApartAndOrdersMarks) {
    struct Case {
        const char* what;
        std::u16string text;
        std::u16string normal;
        std::u16string withoutPoints;
    };
    const Case cases[] = {
        {"a form with dagesh", u"\uFB31", u"\u05D1\u05BC", u"\u05D1"},
        {"a vowel goes before the dagesh", u"\uFB31\u05B4", u"\u05D1\u05B4\u05BC", u"\u05D1"},
        {"shin: vowel, dagesh, shin dot", u"\uFB2C\u05B8", u"\u05E9\u05B8\u05BC\u05C1", u"\u05E9"},
        {"marks in order stay", u"\u05D0\u05B0\u05D1\u05B8", u"\u05D0\u05B0\u05D1\u05B8",
         u"\u05D0\u05D1"},
        {"vav with holam", u"\uFB4B", u"\u05D5\u05B9", u"\u05D5"},
        {"a mark with no letter", u"\u05B8\u05B0a", u"\u05B0\u05B8a", u"a"},
        {"other text as it is", u"1, (x) \u00E0\uFB50\uFB1E", u"1, (x) \u00E0\uFB50\uFB1E",
         u"1, (x) \u00E0\uFB50\uFB1E"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Reading(c.text), c.normal + Ending) << c.what;
        EXPECT_EQ(Reading(c.text, PointsMode::LeaveOut), c.withoutPoints + Ending) << c.what;
    }
}

// Every mark of the Hebrew block orders by its class in Unicode's own
// database, and every Hebrew mark is left out without points.
TEST_F(ExportTest, ReadingFollowsTheCharacterDatabase) {
    std::vector<std::pair<WCHAR, int>> marks;
    for (const std::vector<std::string>& fields : testing_unicode::UnicodeDataLines()) {
        const unsigned long code = std::stoul(fields[0], nullptr, 16);
        if (code >= 0x0591 && code <= 0x05C7 && std::stoi(fields[3]) != 0) {
            marks.emplace_back(static_cast<WCHAR>(code), std::stoi(fields[3]));
        }
    }
    if (marks.empty()) {
        GTEST_SKIP() << "no Unicode character database (scripts/dev.sh installs unicode-data)";
    }
    for (const auto& [a, classA] : marks) {
        for (const auto& [b, classB] : marks) {
            const std::u16string text = {u'\u05D0', a, b};
            const std::u16string ordered = {u'\u05D0', classB < classA ? b : a,
                                            classB < classA ? a : b};
            ASSERT_EQ(Reading(text), ordered + Ending) << std::hex << int{a} << " " << int{b};
            ASSERT_EQ(Reading(text, PointsMode::LeaveOut), u"\u05D0" + Ending);
        }
    }
}

// What a word processor reads back: a paragraph and an empty one for every
// run of line breaks, and four line ends at the end, whether the text ends
// with a line break or not.
TEST_F(ExportTest, ReadingDoublesEveryParagraphBreak) {
    struct Case {
        std::u16string text;
        std::u16string reading;
    };
    const Case cases[] = {
        {u"a\r\n", u"a" + Ending},
        {u"a\r\n\r\nb\r\n", u"a\r\n\r\nb" + Ending},
        {u"a", u"a" + Ending},
        {u"", Ending},
        {u"\n a\rb\n\n\r", u"\r\n\r\n a\r\n\r\nb" + Ending},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Reading(c.text), c.reading);
    }
}

// The body of a reading in room of its bound alone, without the first
// pass. The room is exactly that (the sanitizers see any byte beyond).
std::string ReadingBody(const std::u16string& reading) {
    const DWORD bound = ReadingBodyBound(static_cast<DWORD>(reading.size()));
    std::vector<char> room(bound + 1);
    const DWORD length = WriteRtfBody(reading.c_str(), room.data());
    EXPECT_LE(length, bound);
    EXPECT_EQ(std::strlen(room.data()), length);
    return std::string(room.data(), length);
}

// The rich text made from the reading is the same as if it were made from
// the text itself (a text that ends with a line break), and stays within
// the reading's bound for a reading of any units.
TEST_F(ExportTest, RichTextOfTheReadingIsTheTextsOwn) {
    for (const std::u16string text : {u"\u05D0\r\n\r\n\u05D1 \r\n", u"\u05D0\r\n"}) {
        DWORD ownLength = 0;
        char* own = BuildRtfBody(text.c_str(), &ownLength);
        EXPECT_EQ(ReadingBody(Reading(text)), std::string(own, ownLength));
        LocalFree(own);
    }
    std::uint32_t seed = 54321;
    for (int round = 0; round < 500; ++round) {
        const std::u16string text = MixedText(&seed);
        for (PointsMode points : {PointsMode::Keep, PointsMode::LeaveOut}) {
            ReadingBody(Reading(text, points));
        }
    }
}

// ---------------------------------------------------------------------------
// The rich-text body.

struct BodyCase {
    const char* what;
    std::u16string text;
    std::string body; // without the closing paragraph breaks
};

const char Breaks[] = "\\par\\par\r\n";

TEST_F(ExportTest, BodyEscapesEachUnit) {
    const BodyCase cases[] = {
        {"a letter", u"\u05D0", "\\u1488"},
        {"a point", u"\u05B8", "\\u1464"},
        {"a form with dagesh", u"\uFB31", "\\u1489\\u1468"},
        {"a form with two marks", u"\uFB2C", "\\u1513\\u1468\\u1473"},
        {"a vav with holam", u"\uFB4B", "\\u1493\\u1465"},
        {"printable ASCII", u"a-(x)!~", "a-(x)!~"},
        {"backslash and braces", u"\\{}", "\\\\\\{\\}"},
        {"controls and 8-bit units", u"\t\u007F\u00E0", "\\u9\\u127\\u224"},
        {"a unit above 9999", u"\u3A21", "\\u14881"},
        {"a unit that is not a form", u"\uFB50", "\\u64336"},
        {"line breaks collapse", u"a\r\n\r\n\n\rb", "a\\par\\par\r\nb"},
        // A digit after an escape gets a delimiter; one before it does not.
        {"a digit after a letter", u"\u05D01", "\\u1488 1"},
        {"a digit before a letter", u"1\u05D0", "1\\u1488"},
        {"a digit after a form", u"\uFB3119", "\\u1489\\u1468 19"},
        // One space after an escape is the escape's delimiter and the space.
        {"a space after a letter", u"\u05D0 \u05D1", "\\u1488  \\u1489"},
        {"a space after a comma", u"\u05D0, \u05D1", "\\u1488, \\u1489"},
        {"a space at the start", u" \u05D0", " \\u1488"},
        {"a space after line breaks", u"a\r\n b", "a\\par\\par\r\n b"},
        // Every further space of a run stands behind an empty group.
        {"two spaces after a letter", u"\u05D0  \u05D1", "\\u1488  {} \\u1489"},
        {"three spaces after a comma", u",   a", ", {} {} a"},
        {"trailing indent", u"\u05D0   \r\n", "\\u1488  {} {} \\par\\par\r\n"},
    };
    for (const BodyCase& c : cases) {
        DWORD length = 0;
        char* body = BuildRtfBody(c.text.c_str(), &length);
        ASSERT_NE(body, nullptr) << c.what;
        const std::string expected = c.body + Breaks;
        EXPECT_EQ(std::string(body), expected) << c.what;
        EXPECT_EQ(length, expected.size()) << c.what;
        EXPECT_GE(RtfBodyBound(c.text.c_str()), length) << c.what;
        LocalFree(body);
    }
}

// The Part's own case: two paragraphs, the first with a blank row after.
TEST_F(ExportTest, BodyOfTwoParagraphsEndsWithAnExtraPairOfBreaks) {
    const std::u16string text = PlainText({{Rtl | StyleBlankAfter, 0, "a"}, {Rtl, 0, "b"}});
    ASSERT_EQ(text, u"\u05D0\r\n\r\n\u05D1\r\n");
    DWORD length = 0;
    char* body = BuildRtfBody(text.c_str(), &length);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(std::string(body), "\\u1488\\par\\par\r\n\\u1489\\par\\par\r\n\\par\\par\r\n");
    LocalFree(body);
}

// The first pass is an upper bound for any text: units of every kind in
// runs of every length.
TEST_F(ExportTest, BodyBoundHoldsForAnyText) {
    std::uint32_t seed = 12345;
    for (int round = 0; round < 500; ++round) {
        const std::u16string text = MixedText(&seed);
        DWORD written = 0;
        char* body = BuildRtfBody(text.c_str(), &written);
        ASSERT_NE(body, nullptr);
        ASSERT_GE(RtfBodyBound(text.c_str()), written) << "round " << round;
        ASSERT_EQ(std::strlen(body), written);
        LocalFree(body);
    }
}

} // namespace
} // namespace cliptest
