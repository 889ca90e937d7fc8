// The book markup: encoding to content code, the stored order of
// right-to-left records, every style and width, refusals, and dumping back.
#include "text/text.h"
#include "tools/bookc/book.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Calls the markup compiler and dumper directly, on strings and byte vectors, without files or a
// child process. An article is a run of records, each a style byte, a second byte, its codes and a
// 0, and one more 0 ends the article. Encoding tests compile one record, strip that frame and
// compare the codes; right-to-left records come out leftmost code first. Dump tests start from
// bytes, turn them into markup, compile that and expect the same bytes back. Refusal tests check
// the line, the column and a piece of the message.
Bytes Compile(const std::string& markup) {
    Bytes text;
    MarkupError error;
    EXPECT_TRUE(CompileArticle("t.txt", markup, &text, &error)) << FormatMarkupError(error);
    return text;
}

// The text of the first record of a compiled article.
Bytes FirstText(const std::string& markup) {
    // The smallest article with a record is four bytes: style, second byte, the record's 0 and the
    // article's 0. Anything shorter means that Compile has already reported a failure.
    const Bytes text = Compile(markup);
    if (text.size() < 4) {
        return {};
    }
    // Right for a single record only; with more, the later records would stay in the result with
    // their frames.
    Bytes codes(text.begin() + 2, text.end());
    codes.resize(codes.size() - 2); // the record's 0 and the article's 0
    return codes;
}

// The way back starts from bytes, so a caller can test codes that no written markup produced. A
// failure prints the dump, which shows what was misread.
Bytes RoundTrip(const Bytes& text) {
    std::string markup;
    std::string reason;
    EXPECT_TRUE(DumpArticle(text, &markup, &reason)) << reason;
    Bytes again;
    MarkupError error;
    EXPECT_TRUE(CompileArticle("dump.txt", markup, &again, &error))
        << FormatMarkupError(error) << "\n"
        << markup;
    return again;
}

// Letter codes: alef is 97, each letter after it one more.
constexpr std::uint8_t Letter(char16_t u) {
    // Final mem, U+05DD, is 97 + 13 = 110 and tav, U+05EA, is 123. The argument must be a letter
    // from alef to tav.
    return static_cast<std::uint8_t>(97 + (u - 0x05D0));
}

// The reading order is 65, 29, lamed, vav, 31, final mem, and the record stores it reversed, so
// each point comes before its letter. Of the two zeros at the end, one closes the record and one
// the article.
TEST(BookMarkup, RightToLeftRecordIsStoredInDisplayOrder) {
    // shalom: shin with shin dot + qamats, lamed, vav + holam, final mem
    const Bytes stored = Compile(".p\n\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD\n");
    const Bytes expected = {StyleRtl,     0,  Letter(u'ם'), 31, Letter(u'ו'),
                            Letter(u'ל'), 29, 65,           0,  0};
    EXPECT_EQ(stored, expected);

    // The same text left to right keeps reading order, points after letters.
    const Bytes ltr = FirstText(".p ltr small\n\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD\n");
    // Here the shin dot comes before the qamats, in the markup above after it, and both give 65
    // and 29.
    EXPECT_EQ(ltr, (Bytes{65, 29, Letter(u'ל'), Letter(u'ו'), 31, Letter(u'ם')}));
}

// A letter and its mark can share one code: 16 and 17 are final kaf with qamats and with sheva, 89
// and 90 shin and sin with holam. So the four characters of the first word become three codes. The
// records are left to right to keep the codes in reading order.
TEST(BookMarkup, PairAndHolamCodesJoinTheirLetters) {
    // lekha (final kaf + qamats), melekh (final kaf + sheva), shomer (shin
    // dot + holam), sin dot + holam; read in reading order.
    EXPECT_EQ(FirstText(".p ltr small\n"
                        "\u05DC\u05B0\u05DA\u05B8 "
                        "\u05DE\u05B6\u05DC\u05B6\u05DA\u05B0 "
                        "\u05E9\u05C1\u05B9\u05DE\u05B5\u05E8 "
                        "\u05E9\u05C2\u05B9\u05D1\u05B7\u05E2\n"),
              (Bytes{Letter(u'ל'), 21, 16, ' ', Letter(u'מ'), 27, Letter(u'ל'), 27, 17, ' ', 89,
                     Letter(u'מ'), 26, Letter(u'ר'), ' ', 90, Letter(u'ב'), 28, Letter(u'ע')}));
}

TEST(BookMarkup, MarkOrderDoesNotMatter) {
    // Two spellings of one letter with its marks, which must compile to the same codes.
    struct Variant {
        std::u8string a;
        std::u8string b;
    };
    const Variant variants[] = {
        {u8"\u05E9\u05C1\u05B8", u8"\u05E9\u05B8\u05C1"},             // shin dot, qamats
        {u8"\u05D1\u05BC\u05B7", u8"\u05D1\u05B7\u05BC"},             // dagesh, patah
        {u8"\uFB31\u05B7", u8"\u05D1\u05B7\u05BC"},                   // the presentation form
        {u8"\u05DA\u05BC\u05B8", u8"\u05DA\u05B8\u05BC"},             // final kaf, dagesh, qamats
        {u8"\u05E9\u05BC\u05C2\u05B4", u8"\u05E9\u05B4\u05C2\u05BC"}, // dagesh, sin dot, hiriq
        {u8"\u05E9\u05C1\u05B9", u8"\u05E9\u05B9\u05C1"},             // shin dot, holam
        {u8"\u05D0\u05B2\u05B4", u8"\u05D0\u05B4\u05B2"},             // two points
    };
    for (const Variant& v : variants) {
        // The u8 literals are of char8_t, while the markup is a std::string, so the bytes are
        // copied over.
        const std::string a(v.a.begin(), v.a.end());
        const std::string b(v.b.begin(), v.b.end());
        SCOPED_TRACE(a);
        EXPECT_EQ(FirstText(".p\n" + a + "\n"), FirstText(".p\n" + b + "\n"));
    }
    // The loop shows only that both spellings agree; these two lines pin the codes. Final kaf with
    // dagesh and qamats is the single code 18; shin with dagesh and sin dot is 68, with the hiriq
    // after it as 25.
    EXPECT_EQ(FirstText(".p ltr font1\n\u05DA\u05BC\u05B8\n"), (Bytes{18}));
    EXPECT_EQ(FirstText(".p ltr font1\n\u05E9\u05BC\u05C2\u05B4\n"), (Bytes{68, 25}));
}

TEST(BookMarkup, NumbersAndBracketsInRightToLeftText) {
    // Reading order: ( alef bet ) space 1 2 . 5 -> stored: 12.5 keeps its
    // order, the brackets are mirrored.
    EXPECT_EQ(FirstText(".p\n(אב) 12.5\n"),
              (Bytes{'1', '2', '.', '5', ' ', '(', Letter(u'ב'), Letter(u'א'), ')'}));
    // The step is its own inverse.
    const Bytes codes = {'(', 97, '1', ',', '2', ':', ' ', '3', '.', ']', 29};
    // One pass gives 29 [ . 3 space : 1,2 97 ) and a second pass the first order again. The colon
    // and the full stop have a digit on one side only, so they move alone, while 1,2 moves as a
    // whole.
    EXPECT_EQ(ToDisplayOrder(ToDisplayOrder(codes)), codes);
}

// A number is digits joined by single separators, which may be of different kinds, as in
// 9:00-12:30. It moves as one block when the record is reversed, and its digits keep their order.
TEST(BookMarkup, DigitsJoinedBySeparatorsStayLeftToRight) {
    const std::uint8_t alef = Letter(u'א');
    const std::uint8_t bet = Letter(u'ב');
    struct Case {
        const char* markup; // reading order, right to left
        Bytes stored;       // display order, leftmost first
    };
    const Case cases[] = {
        {"א 1-2", {'1', '-', '2', ' ', alef}},
        {"א 3/4", {'3', '/', '4', ' ', alef}},
        {"א 10:30", {'1', '0', ':', '3', '0', ' ', alef}},
        {"א 1,000.5", {'1', ',', '0', '0', '0', '.', '5', ' ', alef}},
        {"א 1-2-3", {'1', '-', '2', '-', '3', ' ', alef}},
        {"א 9:00-12:30", {'9', ':', '0', '0', '-', '1', '2', ':', '3', '0', ' ', alef}},
        // A separator that does not stand between two digits is no part of
        // the number and takes its place in the right-to-left order.
        {"א 1--2", {'2', '-', '-', '1', ' ', alef}},
        {"1. א", {alef, ' ', '.', '1'}},
        {"א 7.", {'.', '7', ' ', alef}},
        {"א-1", {'1', '-', alef}},
        {"1-א", {alef, '-', '1'}},
        {"א 1 - 2 ב", {bet, ' ', '2', ' ', '-', ' ', '1', ' ', alef}},
        {"א -5", {'5', '-', ' ', alef}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        const Bytes stored = FirstText(std::string(".p\n") + c.markup + "\n");
        EXPECT_EQ(stored, c.stored);
        // Back to reading order, which a left-to-right record keeps.
        const Bytes reading = FirstText(std::string(".p ltr small\n") + c.markup + "\n");
        // The left-to-right record gives the reading order independently, so the step is checked
        // in both directions against codes it did not make itself.
        EXPECT_EQ(ToDisplayOrder(stored), reading);
        EXPECT_EQ(ToDisplayOrder(reading), stored);
    }
}

TEST(BookMarkup, AttributesGiveTheirStyleAndIndentBytes) {
    // The directive and the first two bytes of the record it must give.
    struct Case {
        const char* directive;
        std::uint8_t style;
        std::uint8_t second;
    };
    // A .p starts from 0x10, right to left, and the attributes set bits: 0x0C for large and bold,
    // 0x20 for right and 0x80 for the blank after make 0xBC. A style= value replaces that start. A
    // rule always has the bits 0x07. A width in percent is stored as 160 plus half of it: 50% is
    // 185, and 190% reaches the limit of 255.
    const Case cases[] = {
        {".title", TitleStyle, 0},
        {".subtitle", SubtitleStyle, 0},
        {".p", 0x10, 0},
        {".p ltr small", 0x02, 0},
        {".p large bold align=right blank-after", 0xBC, 0},
        {".p font1 align=center", 0x51, 0},
        {".p align=3 ltr font1", 0x61, 0},
        {".p style=0x60 ltr", 0x60, 0},
        {".p style=200", 200, 0},
        {".p indent=63 hang=3", 0x10, 0xFF},
        {".p indent=5 hang=1", 0x10, 0x45},
        {".rule 0", 0x07, 0},
        {".rule 1", 0x07, 1},
        {".rule 160 align=center blank-after", 0xC7, 160},
        {".rule 2%", 0x07, 161},
        {".rule 50% rtl bold", 0x1F, 185},
        {".rule 190%", 0x07, 255},
        {".rule 100 style=0xF0", 0xF7, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directive);
        const Bytes text = Compile(std::string(c.directive) + "\nא\n");
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text[0], c.style);
        EXPECT_EQ(text[1], c.second);
    }
}

TEST(BookMarkup, EveryStyleIndentAndRuleWidthSurvivesADump) {
    Bytes text;
    // Starts at 1, since a style of 0 would end the article.
    for (int style = 1; style < 256; ++style) {
        text.push_back(static_cast<std::uint8_t>(style));
        text.push_back(static_cast<std::uint8_t>(style)); // also every indent byte
        // A rule has no text, so its 0 follows the width directly.
        if (!IsSeparatorRecord(static_cast<BYTE>(style))) {
            text.insert(text.end(), {98, 29, ' ', 97});
        }
        text.push_back(0);
    }
    // Gives the second byte 0 as well, which the loop never reaches because it starts at 1.
    text.insert(text.end(), {0x10, 0, 0}); // also an empty paragraph
    text.push_back(0);
    EXPECT_EQ(RoundTrip(text), text);
}

// The dump has to find an escape for each code that would not come back by itself, whatever the
// text looks like.
TEST(BookMarkup, AnyCodesSurviveADump) {
    // Codes no markup would produce by itself: lone points, a point after
    // final kaf that has its own pair code, points out of order, control
    // and high codes, spaces at both ends, escapes' own characters.
    const Bytes odd = {29,   ' ', 107, 29, 97, 28,  21, 5,  200, 124, 125,
                       '\\', '.', '#', 32, 32, 123, 16, 21, 21,  0};
    // Once right to left and once left to right, because the dump undoes the stored order only for
    // the first, and other codes then stand at the start of the line.
    for (std::uint8_t style : {std::uint8_t{0x10}, std::uint8_t{0x02}}) {
        Bytes text(odd.size() + 2);
        text[0] = style;
        text[1] = 0x40;
        std::copy(odd.begin(), odd.end(), text.begin() + 2);
        text.push_back(0);
        EXPECT_EQ(RoundTrip(text), text);
    }
    // A line that begins with a full stop or # would be read as a directive or a comment, so the
    // dump must escape it. 'x' - 20 is 100, the code of dalet.
    Bytes dots = {0x10, 0, '.', 'x' - 20, ' ', 0, 0x10, 0, '#', 0, 0x02, 0, '.', 97, 0, 0};
    EXPECT_EQ(RoundTrip(dots), dots);

    // The fixed seed gives the same articles on each run, so the round number in a failure message
    // is enough to find the article again.
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        Bytes text;
        const int records = 1 + static_cast<int>(random() % 6);
        for (int r = 0; r < records; ++r) {
            // Random are only the alignment, bold and blank-after bits. With 0x10 and 1 always set
            // the style is never 0, and with 0x02 and 0x04 always clear it never has a rule's
            // 0x07.
            text.push_back(static_cast<std::uint8_t>(0x10 | (random() % 256 & 0xE8) | 1));
            text.push_back(static_cast<std::uint8_t>(random() % 256));
            const int n = 1 + static_cast<int>(random() % 30);
            for (int i = 0; i < n; ++i) {
                // From 1 to 255: a 0 would end the text early.
                text.push_back(static_cast<std::uint8_t>(1 + random() % 255));
            }
            text.push_back(0);
        }
        text.push_back(0);
        ASSERT_EQ(RoundTrip(text), text) << "round " << round;
    }
}

// Plain spaces at both ends of a line are dropped and the lines are joined with one space, so a
// space wanted at an end is written \s. Spaces inside a line are kept as they are.
TEST(BookMarkup, EscapesAndLineJoining) {
    EXPECT_EQ(FirstText(".p ltr font1\n  \\sא  ב \\xFF\\\\ \n   ג\\s\n"),
              (Bytes{' ', 97, ' ', ' ', 98, ' ', 0xFF, '\\', ' ', 99, ' '}));
    // The comment line leaves no trace: there is one space between # and alef, not two.
    EXPECT_EQ(FirstText(".p ltr font1\n\\. \\#\n# a comment inside\nא\n"),
              (Bytes{'.', ' ', '#', ' ', 97}));
}

// Shared by the article and the index refusals.
struct ErrorCase {
    const char* markup;
    int line;
    // Counts characters from 1, not bytes: in "אב a" the a is at 4, although it is the sixth byte.
    int column;
    // Only a part of the message, so that its wording around this may change.
    const char* message;
};

// A fault in the text is placed at its character; a mark that is doubled or misplaced has its own
// column, but a pair without a code is placed at the letter. A fault of the whole record, such as
// a missing width or a style of 0, is placed at its directive. Invalid UTF-8 is reported ahead of
// encoding faults: the line with U+1F600, which has no code either, is refused for the byte after
// it.
TEST(BookMarkup, RefusalsNameLineAndColumn) {
    const ErrorCase cases[] = {
        {".title\nאב a\n", 2, 4, "U+0061 cannot be encoded"},
        {".p\n\u05D0\u05BC\n", 2, 1, "has no code"},
        {".p\n\u05B8א\n", 2, 1, "follows no letter"},
        {".p\nא\u05BD\n", 2, 2, "U+05BD cannot be encoded"},
        {".p\n\u05D1\u05BC\u05BC\n", 2, 3, "dagesh twice"},
        {".p\n\u05D1\u05C1\n", 2, 2, "shin or sin dot"},
        {".p\nא\u05BEב\n", 2, 2, "U+05BE cannot be encoded"},
        {"# c\n.q bold\nא\n", 2, 1, "unknown directive"},
        {".p\nא\n\nב\n", 4, 1, "text outside a record"},
        {"  ב\n", 1, 3, "text outside a record"},
        {".p indent=64\nא\n", 1, 4, "bad attribute"},
        {".p hang=4\nא\n", 1, 4, "bad attribute"},
        {".p shiny\nא\n", 1, 4, "unknown attribute"},
        {".rule 25%\n", 1, 7, "steps of 2"},
        {".rule 161\n", 1, 7, "0..160"},
        {".rule\n", 1, 1, "needs a width"},
        {".p ltr\nא\n", 1, 1, "style of 0"},
        {".p style=0x17\nא\n", 1, 1, "make a rule"},
        {".p\nא\\q\n", 2, 2, "unknown escape"},
        {".p\n\\x00\n", 2, 1, "code 0"},
        {".p\nא\xFF\n", 2, 2, "UTF-8"},
        {".p\nאב\xC0\xAF\n", 2, 3, "UTF-8"},           // overlong
        {".p\nא\xED\xA0\x80\n", 2, 2, "UTF-8"},        // a surrogate
        {".p\n\xF0\x9F\x98\x80\xFF\n", 2, 2, "UTF-8"}, // one column past U+1F600
        {".p\nא\xD7", 2, 2, "UTF-8"},                  // cut at the file's end
        {".p\n\n", 1, 1, "first record"},
        {"# nothing\n", 1, 1, "at least one record"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.markup);
        Bytes text;
        MarkupError error;
        EXPECT_FALSE(CompileArticle("a.txt", c.markup, &text, &error));
        EXPECT_EQ(error.file, "a.txt");
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
}

TEST(BookMarkup, ArticleOf65536BytesIsRefused) {
    std::string markup;
    // Each record: 2 bytes, 1,000 codes, the 0 byte.
    std::string line(1000, '-');
    for (int r = 0; r < 65; ++r) {
        markup += ".p ltr small\n" + line + "\n";
    }
    Bytes text;
    MarkupError error;
    ASSERT_TRUE(CompileArticle("big.txt", markup, &text, &error)) << FormatMarkupError(error);
    // The article's own 0 is the 1 added to the 65 records.
    EXPECT_EQ(text.size(), 65u * 1003 + 1);

    // 65 * 1003 + 1 = 65,196; one more record of 336 codes makes 65,535 bytes.
    Bytes exact;
    const std::string fits = markup + ".p ltr small\n" + std::string(336, '-') + "\n";
    EXPECT_TRUE(CompileArticle("big.txt", fits, &exact, &error)) << FormatMarkupError(error);
    EXPECT_EQ(exact.size(), 65535u);

    // One code more makes 65,536, a size that the container's two-byte field cannot hold.
    const std::string tooBig = markup + ".p ltr small\n" + std::string(337, '-') + "\n";
    EXPECT_FALSE(CompileArticle("big.txt", tooBig, &text, &error));
    EXPECT_EQ(error.line, 131);
    EXPECT_EQ(error.column, 1);
    EXPECT_EQ(FormatMarkupError(error).rfind("big.txt:131:1: the article reaches 65536", 0), 0u)
        << FormatMarkupError(error);
}

// An entry is the id low byte first, flags, level, 14 title codes and a 0, and five more zeros end
// the index: 19 + 5 = 24 bytes here.
TEST(BookIndex, EntriesAndTitles) {
    Bytes index;
    MarkupError error;
    ASSERT_TRUE(CompileIndex("i.txt", ".entry id=0x4001 flags=0x81 level=1\nאבגדהוזחטיכלמנ\n",
                             &index, &error))
        << FormatMarkupError(error);
    Bytes expected = {0x01, 0x40, 0x81, 1};
    const std::u16string title = u"אבגדהוזחטיכלמנ";
    // Titles are stored leftmost letter first, like right-to-left records, so the expected codes
    // are taken from the end of the title.
    for (auto it = title.rbegin(); it != title.rend(); ++it) {
        expected.push_back(Letter(*it));
    }
    expected.push_back(0);
    expected.insert(expected.end(), 5, 0);
    EXPECT_EQ(index, expected);

    std::string markup;
    std::string reason;
    ASSERT_TRUE(DumpIndex(index, &markup, &reason)) << reason;
    Bytes again;
    ASSERT_TRUE(CompileIndex("dump.txt", markup, &again, &error)) << FormatMarkupError(error);
    EXPECT_EQ(again, index);
}

// A title is measured in codes, not letters: the second case has 14 letters, but its qamats is a
// code of its own and makes 15. The column is where the title starts, 3 after two spaces of
// indent, or the directive when there is no title.
TEST(BookIndex, RefusesTitlesOfAnotherLengthAndBadEntries) {
    const ErrorCase cases[] = {
        {".entry id=0x4001 flags=0x81 level=1\n  אבגדהוזחטיכלמ\n", 2, 3, "has 13"},
        {".entry id=0x4001 flags=0x81 level=1\n\u05D0\u05B8בגדהוזחטיכלמנ\n", 2, 1, "has 15"},
        {".entry id=0x4001 flags=0x81 level=1\n", 1, 1, "has 0"},
        {".entry id=0x4001 flags=0 level=1\nאבגדהוזחטיכלמנ\n", 1, 18, "bad attribute"},
        {".entry id=0x4001 level=1\nאבגדהוזחטיכלמנ\n", 1, 1, "needs id="},
        {".p\nא\n", 1, 1, "an index has .entry"},
        {"\n", 1, 1, "at least one .entry"},
    };
    // The file name is not compared here; the place and the message are enough to tell the
    // refusals apart.
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.markup);
        Bytes index;
        MarkupError error;
        EXPECT_FALSE(CompileIndex("index.txt", c.markup, &index, &error));
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
}

TEST(BookDump, RefusesBytesThatAreNoArticle) {
    const Bytes bad[] = {
        {0x10},                 // no indent byte
        {0x10, 0, 97},          // no end of text
        {0x10, 0, 97, 0},       // no end byte
        {0x10, 0, 97, 0, 0, 5}, // bytes after the end
    };
    // Each one breaks the frame at another point, and the dump must say why and not only fail.
    for (const Bytes& text : bad) {
        std::string markup;
        std::string reason;
        EXPECT_FALSE(DumpArticle(text, &markup, &reason));
        EXPECT_FALSE(reason.empty());
    }
    std::string markup;
    std::string reason;
    // The frame is whole, with the entry's 0 and the closing zeros, but the title has one code
    // where 14 are needed.
    EXPECT_FALSE(DumpIndex(Bytes{0x01, 0x40, 0x81, 1, 97, 0, 0, 0, 0, 0}, &markup, &reason));
}

} // namespace
