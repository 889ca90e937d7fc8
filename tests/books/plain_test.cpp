// The plain form of a book: articles, subtitles, headings and paragraphs,
// the index made from the titles, marks left out and counted, and refusals
// that name their line and column.
#include "tests/books/book_text.h"

#include <gtest/gtest.h>

namespace {

using namespace booktest;

// Checks how plain text becomes a book in memory: which lines turn into titles, subtitles,
// headings and paragraphs, how the index follows from the titles, and which characters are
// encoded, left out or refused. Most tests compile a short text and compare its parts with records
// built by hand, or with the parts of a second text that must give the same bytes. Expected codes
// are written in reading order and passed through Stored where a right-to-left record keeps them
// in display order. Each compiled book is freed by its test; a refused one must have no bytes.
constexpr BYTE Space = ' ';

TEST(PlainBook, TitlesSubtitlesHeadingsAndParagraphs) {
    Compiled c = CompilePlain("# אב\n"
                              "## גד\n"
                              "הו\n"
                              "  זח  \n"
                              "\n"
                              "## טי\n"
                              "כל\n"
                              "# מנ\n"
                              "סע\n");
    ASSERT_TRUE(c.ok) << Message(c.error);
    ASSERT_EQ(c.book.articleCount, 2);
    // Compiling leaves the parts unpacked; packed parts come from a book file.
    EXPECT_FALSE(c.book.packed);
    EXPECT_EQ(c.book.marksLeftOut, 0u);

    const Bytes first = Part(c.book, 1);
    // The two lines after the subtitle join into one paragraph with a single space, their outer
    // blanks dropped. The blank line ends it, and the next "##" no longer follows a title, so it
    // becomes a heading.
    const std::vector<Record> expected = {
        {TitleStyle, 0, Stored({Letter(u'א'), Letter(u'ב')})},
        {SubtitleStyle, 0, Stored({Letter(u'ג'), Letter(u'ד')})},
        {PlainParagraphStyle, 0,
         Stored({Letter(u'ה'), Letter(u'ו'), Space, Letter(u'ז'), Letter(u'ח')})},
        {PlainHeadingStyle, 0, Stored({Letter(u'ט'), Letter(u'י')})},
        {PlainParagraphStyle, 0, Stored({Letter(u'כ'), Letter(u'ל')})},
    };
    EXPECT_EQ(Records(first), expected);
    // The last record's zero byte, then the article's end byte.
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[first.size() - 1], 0);
    EXPECT_EQ(first[first.size() - 2], 0);

    // "##" right after a title is its subtitle only then: the second
    // article's text follows its title directly.
    const std::vector<Record> second = {
        {TitleStyle, 0, Stored({Letter(u'מ'), Letter(u'נ')})},
        {PlainParagraphStyle, 0, Stored({Letter(u'ס'), Letter(u'ע')})},
    };
    EXPECT_EQ(Records(Part(c.book, 2)), second);
    FreeBookContent(&c.book);
}

TEST(PlainBook, TheIndexListsEveryTitle) {
    Compiled c = CompilePlain("# אב\nגד\n# הו\n# זח 12\n");
    ASSERT_TRUE(c.ok) << Message(c.error);
    const Bytes index = Part(c.book, IndexContentNumber);
    // Checked before the walk, because NextEntry steps by what the entries themselves say and a
    // malformed list could lead it out of the buffer.
    ASSERT_TRUE(CheckEntryList(index.data(), static_cast<DWORD>(index.size())));
    const BYTE* entry = index.data();
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        ASSERT_FALSE(IsEndRecord(entry));
        // Article n has the id 0x4000 + n, so the three entries run from 0x4001 to 0x4003 in the
        // order of the titles.
        EXPECT_EQ(EntryId(entry), 0x4000 + n);
        EXPECT_EQ(entry[EntryFlagsOffset], 0x81);
        EXPECT_EQ(entry[EntryLevelOffset], 1);
        entry = NextEntry(entry);
    }
    EXPECT_TRUE(IsEndRecord(entry));
    const std::vector<Bytes> titles = {{Letter(u'א'), Letter(u'ב')},
                                       {Letter(u'ה'), Letter(u'ו')},
                                       {Letter(u'ז'), Letter(u'ח'), Space, '1', '2'}};
    EXPECT_EQ(IndexTitles(index), titles);
    // The index title is stored as the article's title record is.
    EXPECT_EQ(Records(Part(c.book, 3))[0].codes, Stored(titles[2]));
    FreeBookContent(&c.book);
}

TEST(PlainBook, ALongTitleIsCutInTheIndexBetweenLetters) {
    // 59 letters, a space, then a letter with two points: the cut at 60
    // codes would part the last letter from its points, and the space then
    // ends the title.
    std::string title;
    for (int i = 0; i < 59; ++i) {
        title += "ב";
    }
    // Four characters but three codes. With the 59 letters and the space the title comes to 63
    // codes, 3 over what an index title may hold.
    title += " \u05E9\u05C1\u05B8\u05B0";
    Compiled c = CompilePlain("# " + title + "\n");
    ASSERT_TRUE(c.ok) << Message(c.error);
    const std::vector<Bytes> titles = IndexTitles(Part(c.book, IndexContentNumber));
    ASSERT_EQ(titles.size(), 1u);
    // Only the 59 letters remain: the space would be code 60, but a title does not end in one.
    EXPECT_EQ(titles[0], Bytes(59, Letter(u'ב')));
    // The article's own title keeps everything.
    EXPECT_EQ(Records(Part(c.book, 1))[0].codes.size(), 59u + 1 + 3);
    FreeBookContent(&c.book);
}

TEST(PlainBook, LineEndsByteOrderMarkAndBlanksDoNotMatter) {
    const std::string plain = "# אב\n## גד\nהו\nזח\n\nטי\n";
    // The same text with a byte order mark, CRLF line ends, tabs and blanks around the words, a
    // separating line that holds only blanks, and no line end after the last word.
    const std::string windows = "\xEF\xBB\xBF# אב \r\n##\tגד\r\n\tהו\r\nזח\r\n \t\r\nטי";
    Compiled a = CompilePlain(plain);
    Compiled b = CompilePlain(windows);
    ASSERT_TRUE(a.ok) << Message(a.error);
    ASSERT_TRUE(b.ok) << Message(b.error);
    EXPECT_EQ(Part(a.book, 1), Part(b.book, 1));
    EXPECT_EQ(Part(a.book, IndexContentNumber), Part(b.book, IndexContentNumber));
    FreeBookContent(&a.book);
    FreeBookContent(&b.book);
}

TEST(PlainBook, MarksTheCodeCannotHoldAreLeftOutAndCounted) {
    struct Case {
        const char* label;
        const char* text;
        const char* same; // the text the result equals
        DWORD leftOut;
    };
    // A count above zero means that marks were dropped. The rows with 0 hold characters that are
    // replaced instead: a maqaf becomes a hyphen, a no-break space a space, and a letter joined
    // with its point becomes the two apart. Nothing is lost there, so nothing is counted.
    const Case cases[] = {
        {"cantillation", "בְּרֵא\u0596שִׁ\u05A5ית", "בְּרֵאשִׁית", 2},
        {"meteg", "הָ\u05BDאָרֶץ", "הָאָרֶץ", 1},
        {"dagesh on alef", "\u05D0\u05BCב", "אב", 1},
        {"a point twice", "בָ\u05B8", "בָ", 1},
        {"dagesh twice", "בּ\u05BC", "בּ", 1},
        {"a dot on a letter other than shin", "ב\u05C1", "ב", 1},
        {"a mark after a space", "א \u05B8ב", "א ב", 1},
        {"format characters", "א\u200Fב\u200D\u034Fג", "אבג", 3},
        {"maqaf, sof pasuq, paseq, geresh", "עַל\u05BEפְּנֵי\u05C3 א\u05C0ב\u05F3", "עַל-פְּנֵי: א|ב'", 0},
        {"holam haser and qamats qatan", "ל\u05BA כ\u05C7", "לֹ כָ", 0},
        {"alef with patah, yod with hiriq", "\uFB2E\uFB1D", "אַיִ", 0},
        {"tab and no-break space", "א\tב\u00A0ג", "א ב ג", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Compiled c = CompilePlain(std::string("# א\n") + k.text + "\n");
        Compiled same = CompilePlain(std::string("# א\n") + k.same + "\n");
        ASSERT_TRUE(c.ok) << Message(c.error);
        ASSERT_TRUE(same.ok) << Message(same.error);
        EXPECT_EQ(c.book.marksLeftOut, k.leftOut);
        // The title is the same on both sides, so a difference can only come from the text under
        // test.
        EXPECT_EQ(Part(c.book, 1), Part(same.book, 1));
        FreeBookContent(&c.book);
        FreeBookContent(&same.book);
    }
}

TEST(PlainBook, EncodesAsTheMarkupDoes) {
    // Genesis 1:2, pointed, with its maqafs written as hyphens.
    const std::string verse = "וְהָאָרֶץ הָיְתָה תֹהוּ וָבֹהוּ, וְחֹשֶׁךְ עַל-פְּנֵי תְהוֹם; "
                              "וְרוּחַ אֱלֹהִים, מְרַחֶפֶת עַל-פְּנֵי הַמָּיִם.";
    Compiled plain = CompilePlain("# בְּרֵאשִׁית\n" + verse + "\n");
    ASSERT_TRUE(plain.ok) << Message(plain.error);
    // These paragraph options spell out what a plain paragraph gets by itself; with others the
    // style byte would differ and the comparison would fail.
    const std::string markup = ".title\nבְּרֵאשִׁית\n\n.p align=right blank-after\n" + verse + "\n";
    BookBuffer text{};
    BookError error{};
    // Under this rule a mark without a code is an error instead of being dropped, so success also
    // shows that the verse holds none.
    ASSERT_TRUE(CompileMarkupArticle(reinterpret_cast<const BYTE*>(markup.data()),
                                     static_cast<DWORD>(markup.size()), MarkRule::Refuse, &text,
                                     nullptr, &error))
        << Message(error);
    // Both sides take in the closing zero bytes, so the ends of the two articles are compared too.
    EXPECT_EQ(Part(plain.book, 1), Bytes(text.bytes, text.bytes + text.size));
    FreeBookBuffer(&text);
    FreeBookContent(&plain.book);
}

// A text that must be refused, with the position reported for it. Lines and columns count from 1,
// and the message need only be part of the full line.
struct Refusal {
    std::string text;
    int line;
    int column;
    const char* message;
};

TEST(PlainBook, RefusalsNameTheirLineAndColumn) {
    std::string thousand;
    for (int i = 0; i < 1000; ++i) {
        thousand += "# א\n";
    }
    // Each line of 999 codes and its space; the article passes 65,535
    // bytes on the 66th line (the title record takes 4).
    std::string long_article = "# א\n";
    for (int i = 0; i < 70; ++i) {
        long_article += std::string(999, '-') + "\n";
    }
    // Columns count characters of the line as written, leading blanks included: "  ## " is
    // reported at 3, and the brace after "# " and one letter at 4, although that letter takes two
    // bytes. Broken UTF-8 is reported where the bad sequence begins.
    const Refusal cases[] = {
        {"# אב\nשלום a\n", 2, 6, "U+0061 cannot be encoded"},
        {"# א{\n", 1, 4, "U+007B cannot be encoded"},
        {"# א\nב\u0600\n", 2, 2, "U+0600 cannot be encoded"},
        {"אב\n# א\n", 1, 1, "text before the first title"},
        {"  ## א\n", 1, 3, "text before the first title"},
        {"", 1, 1, "at least one article"},
        {"\n \n", 1, 1, "at least one article"},
        {"# \n", 1, 1, "a title needs text"},
        {"#\n", 1, 1, "a title needs text"},
        {"# \u0591\n", 1, 3, "a title needs text the content code holds"},
        {"# א\xFF\n", 1, 4, "not valid UTF-8"},
        {"# א\nב\xE2\x82\n", 2, 2, "not valid UTF-8"},
        {thousand, 1000, 1, "at most 999 articles"},
        {long_article, 67, 1, "the article that begins at line 1 holds more than 65,535"},
    };
    for (const Refusal& k : cases) {
        // Cut to 40 bytes because two of the texts run to thousands of bytes.
        SCOPED_TRACE(k.text.substr(0, 40));
        Compiled c = CompilePlain(k.text);
        EXPECT_FALSE(c.ok);
        EXPECT_EQ(c.book.bytes, nullptr);
        EXPECT_EQ(c.error.line, k.line);
        EXPECT_EQ(c.error.column, k.column);
        EXPECT_NE(Message(c.error).find(k.message), std::string::npos) << Message(c.error);
    }
}

TEST(PlainBook, NineHundredNinetyNineArticles) {
    std::string text;
    for (int i = 0; i < MaxBookArticles; ++i) {
        // The number makes each title different, so the last article can be told from its
        // neighbours.
        text += "# אבג " + std::to_string(i + 1) + "\nדה\n";
    }
    Compiled c = CompilePlain(text);
    ASSERT_TRUE(c.ok) << Message(c.error);
    EXPECT_EQ(c.book.articleCount, MaxBookArticles);
    const Bytes index = Part(c.book, IndexContentNumber);
    // The largest index the article limit allows must still be a well-formed list.
    ASSERT_TRUE(CheckEntryList(index.data(), static_cast<DWORD>(index.size())));
    EXPECT_EQ(IndexTitles(index).size(), 999u);
    EXPECT_EQ(Records(Part(c.book, 999))[0].codes,
              Stored({Letter(u'א'), Letter(u'ב'), Letter(u'ג'), Space, '9', '9', '9'}));
    int code = 0;
    // Articles are numbered from 1 to 999, so the numbers on either side, 1000 and 0, must both
    // give nothing.
    EXPECT_EQ(LoadBookPart(&c.book, 1000, &code), nullptr);
    EXPECT_EQ(code, ContentNoResource);
    EXPECT_EQ(LoadBookPart(&c.book, 0, &code), nullptr);
    FreeBookContent(&c.book);
}

} // namespace
