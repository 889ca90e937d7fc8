// What a word processor reads from the rich text: LibreOffice headless
// turns the clipboard's document back into text, which must be the article
// in reading order with its points, character for character, every
// paragraph right to left; and the Unicode text placed beside it must be
// exactly what it reads back.
#include "tests/clipboard/clipboard_fixture.h"
#include "tests/support/office.h"

#include "platform/kernel/utf8.h"

namespace cliptest {
namespace {

// A case is plain data; its record is made from it as the article is built.
struct OfficeCase {
    BYTE style;
    BYTE indent;
    const char* text;        // stored in display order
    const char16_t* reading; // what the reader must see
};

std::string Utf8(const std::u16string& text) {
    std::string out;
    platform::AppendUtf8Replacing(text, out);
    return out;
}

// Unicode text as the desktop is given it: UTF-8, lines ended by LF alone.
std::string DesktopText(const std::u16string& text) {
    std::u16string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) {
            lines += text[i];
        }
    }
    return Utf8(lines);
}

// The separator line is fixed rich text with two spaces between its
// asterisks, which LibreOffice reads as U+2006 and a space each: it is not
// the article, so only its asterisks and spaces are compared.
std::string WithoutSixPerEmSpaces(std::string line) {
    const std::string pair = "\xE2\x80\x86 ";
    for (std::size_t at = line.find(pair); at != std::string::npos; at = line.find(pair)) {
        line.replace(at, pair.size(), " ");
    }
    return line;
}

class OfficeTest : public ExportTest {
  protected:
    void SetUp() override {
        ExportTest::SetUp();
        if (!office::Available()) {
            GTEST_SKIP() << "soffice is not installed (scripts/dev.sh installs "
                            "libreoffice-writer-nogui)";
        }
    }
};

// Each case is a paragraph of one article; Copy, then Append of a second
// article, so that the separator and the appended document read right too.
TEST_F(OfficeTest, RichTextReadsBackAsTheArticle) {
    const std::u16string longRule(40, u'-');
    const std::u16string shortRule(20, u'-');
    const OfficeCase first[] = {
        {Rtl, 0, "1a", u"\u05D01"},            // a digit after a letter
        {Rtl, 0, "1E", u"\u05D1\u05BC1"},      // ... after a form
        {Rtl, 0, "b ,a", u"\u05D0, \u05D1"},   // a space after a comma
        {Rtl, 0, "b a", u"\u05D0 \u05D1"},     // a space after a letter
        {Rtl, 0, "b   a", u"\u05D0   \u05D1"}, // a run of spaces
        {Rtl, 0, "b  ,a", u"\u05D0,  \u05D1"}, // a run after a comma
        {Rtl, 5, "a", u"\u05D0     "},         // the indent
        {Rtl, 0, "(b)a", u"\u05D0(\u05D1)"},   // brackets
        {Rtl, 0, "}\\a", u"\u05D0\\{"},        // RTF's own characters
        {Rtl, 0,
         "\x1D"
         "a\x15"
         "b",
         u"\u05D1\u05B0\u05D0\u05B8"}, // points
        {Rtl, 0,
         "\x19"
         "E",
         u"\u05D1\u05B4\u05BC"}, // bet with dagesh, hiriq (a vowel before the dagesh)
        {Rtl, 0,
         "\x1D"
         "C",
         u"\u05E9\u05B8\u05BC\u05C1"},         // shin, dagesh, shin dot
        {Rtl, 0, "\x10", u"\u05DA\u05B8"},     // qamats with final kaf
        {Rtl, 0, "Y", u"\u05E9\u05B9\u05C1"},  // holam with shin
        {Rtl, 0, "10 ba", u"\u05D0\u05D1 10"}, // a number
        {Rtl, 0, "3.14 ,a", u"\u05D0, 3.14"},
        {Rule, 40, "", longRule.c_str()},
        {TitleStyle, 0, "{a", u"\u05D0\u05EA"},
    };
    const OfficeCase second[] = {
        {Rtl | StyleBlankAfter, 0, "1 2a", u"\u05D02 1"},
        {Rule | StyleBlankAfter, 170, "", shortRule.c_str()},
        {Rtl, 0,
         "\x1D"
         "a",
         u"\u05D0\u05B8"},
    };
    std::vector<Record> article;
    std::vector<std::string> expected;
    for (const OfficeCase& c : first) {
        article.push_back({c.style, c.indent, c.text});
        expected.push_back(Utf8(c.reading));
    }
    Copy(article, false);
    // The Unicode text beside the rich text is what the word processor
    // reads back from it, line for line, as the desktop is given it.
    office::ReadBack copied;
    ASSERT_TRUE(office::ReadRichText(ClipboardData(RichTextFormat()), &copied)) << copied.error;
    EXPECT_EQ(DesktopText(Units(ClipboardData(CF_UNICODETEXT))), copied.text);
    const std::size_t separator = expected.size();
    expected.push_back("*  *  *  *  *");
    article.clear();
    for (const OfficeCase& c : second) {
        article.push_back({c.style, c.indent, c.text});
        expected.push_back(Utf8(c.reading));
    }
    Copy(article, true);

    office::ReadBack back;
    ASSERT_TRUE(office::ReadRichText(ClipboardData(RichTextFormat()), &back)) << back.error;
    const std::vector<std::string> paragraphs = office::Paragraphs(back.text);
    ASSERT_EQ(paragraphs.size(), expected.size()) << back.text;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(i == separator ? WithoutSixPerEmSpaces(paragraphs[i]) : paragraphs[i],
                  expected[i])
            << "paragraph " << i;
    }
    int all = 0;
    int rightToLeft = 0;
    office::CountParagraphs(back.html, &all, &rightToLeft);
    EXPECT_GE(all, static_cast<int>(expected.size()));
    EXPECT_EQ(rightToLeft, all) << back.html;
}

// A selection's rich text reads back as the Unicode text placed beside it
// too: inside one paragraph, and across a paragraph's end and a rule.
TEST_F(OfficeTest, ASelectionsRichTextReadsBackAsItsText) {
    // Read: "ab c" at places 2..5 (its end 6), the rule at 10, "de" at 13, 14.
    const std::vector<Record> article = {
        {Rtl | StyleBlankAfter, 2, "c ba"}, {Rule, 10, ""}, {Rtl, 0, "ed"}};
    for (const ReadingRange range : {ReadingRange{3, 5}, ReadingRange{4, 14}}) {
        Copy(article, false, range);
        office::ReadBack back;
        ASSERT_TRUE(office::ReadRichText(ClipboardData(RichTextFormat()), &back)) << back.error;
        EXPECT_EQ(DesktopText(Units(ClipboardData(CF_UNICODETEXT))), back.text)
            << range.start << ".." << range.end;
    }
}

} // namespace
} // namespace cliptest
