// The article record format: walking records, their text, indent, hanging
// class and rule length, and the reading-order copy of a text.
#include "tests/text/view_fixture.h"

#include <string>
#include <vector>

namespace {

// What a walk saw of one record. The offset and the copied text hold no pointer into the article,
// so the values outlive it.
struct Walked {
    std::size_t start; // of the style byte, from the article's first byte
    BYTE style;
    int indent;
    int hangClass;
    std::string text;
};

// Steps from record to record until ReadRecord returns false, which it does at a 0 where a style
// byte would be. NextRecord works from the record just read, so the read has to come first in each
// round.
std::vector<Walked> Walk(const BYTE* article) {
    std::vector<Walked> walked;
    ArticleRecord record;
    for (const BYTE* at = article; ReadRecord(at, &record); at = NextRecord(record)) {
        EXPECT_EQ(record.text, record.start + 2);
        // The text starts after the style and indent bytes and ends in a 0 that its length leaves
        // out; EndOfText must stop on that same 0.
        EXPECT_EQ(record.text[record.length], 0);
        EXPECT_EQ(EndOfText(record.text), record.text + record.length);
        walked.push_back({static_cast<std::size_t>(record.start - article), record.style,
                          RecordIndent(record), HangClass(record),
                          std::string(reinterpret_cast<const char*>(record.text),
                                      static_cast<std::size_t>(record.length))});
    }
    return walked;
}

TEST(ArticleRecords, AWalkVisitsEveryRecordInOrderAndStopsAtTheEnd) {
    BYTE* article = MakeArticle({{TitleStyle, 0, "ab"},
                                 {0x07, 200, ""},
                                 {0x11, MakeIndentByte(5, 2), "cd ef"},
                                 {0x11, MakeIndentByte(MaxIndent, MaxHangClass), ""}});
    const std::vector<Walked> walked = Walk(article);
    // Fatal on a mismatch, because the loop below indexes expected by the walked count.
    ASSERT_EQ(walked.size(), 4u);
    // A record takes its text plus three bytes: "ab" fills 0 to 4, the empty rule 5 to 7, "cd ef"
    // 8 to 15. The rule's 200 is 0xC8, which read as an indent byte gives indent 8 and class 3.
    const Walked expected[] = {{0, TitleStyle, 0, 0, "ab"},
                               {5, 0x07, 200 & MaxIndent, 3, ""},
                               {8, 0x11, 5, 2, "cd ef"},
                               {16, 0x11, 63, 3, ""}};
    for (std::size_t i = 0; i < walked.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "record " << i);
        EXPECT_EQ(walked[i].start, expected[i].start);
        EXPECT_EQ(walked[i].style, expected[i].style);
        EXPECT_EQ(walked[i].indent, expected[i].indent);
        EXPECT_EQ(walked[i].hangClass, expected[i].hangClass);
        EXPECT_EQ(walked[i].text, expected[i].text);
    }
    HeapFree(GetProcessHeap(), 0, article);

    // An article with no records is the end byte alone.
    const BYTE empty[] = {0};
    EXPECT_TRUE(Walk(empty).empty());
}

TEST(ArticleRecords, IndentBytesHoldTheIndentAndTheHangingClass) {
    for (int indent : {0, 1, 17, MaxIndent}) {
        for (int hangClass = 0; hangClass <= MaxHangClass; ++hangClass) {
            const BYTE byte = MakeIndentByte(indent, hangClass);
            EXPECT_EQ(IndentOfByte(byte), indent);
            EXPECT_EQ(HangClassOfByte(byte), hangClass);
        }
    }
    // The class sits in the top two bits: 1 << 6 | 8 is 0x48.
    EXPECT_EQ(MakeIndentByte(8, 1), 0x48);
}

TEST(ArticleRecords, RuleLengthsArePixelsUpTo160AndPercentagesAbove) {
    struct Case {
        BYTE lengthByte;
        int fullLength;
        int length;
    };
    // Above 160 each step adds two percent of the full length, rounded down: 161 of 240 is 4.8, so
    // 4; 210 is the whole length and 255 is 190 percent, 456.
    const Case cases[] = {{0, 240, 0},     {100, 240, 100}, {160, 240, 160},
                          {161, 240, 4},   {200, 240, 192}, {210, 240, 240},
                          {255, 240, 456}, {161, 100, 2},   {210, 100, 100}};
    for (const Case& c : cases) {
        // The cast prints the byte as a number, not as a character.
        SCOPED_TRACE(testing::Message() << "byte " << int(c.lengthByte) << " of " << c.fullLength);
        const BYTE bytes[] = {0x07, c.lengthByte, 0, 0};
        ArticleRecord rule;
        ASSERT_TRUE(ReadRecord(bytes, &rule));
        EXPECT_EQ(RuleLength(rule, c.fullLength), c.length);
    }
}

// Lengths around the sixteen bytes the copy takes at a time.
TEST(ArticleRecords, ReverseCodesWritesReadingOrderAndAZero) {
    for (int length : {0, 1, 3, 15, 16, 17, 31, 32, 33, 70}) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        std::string stored;
        for (int i = 0; i < length; ++i) {
            // Codes run from 16 to 215 and none repeats within 70, so a misplaced byte shows and
            // no 0 cuts the comparison short.
            stored.push_back(static_cast<char>(16 + i * 7 % 200));
        }
        // Room for the codes, the closing 0 and one guard byte that must keep its 1.
        std::vector<BYTE> reading(static_cast<std::size_t>(length) + 2, 1);
        ReverseCodes(reinterpret_cast<const BYTE*>(stored.data()), length, reading.data());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(reading.data())),
                  std::string(stored.rbegin(), stored.rend()));
        EXPECT_EQ(reading[static_cast<std::size_t>(length) + 1], 1) << "nothing after the 0";
    }
}

} // namespace
