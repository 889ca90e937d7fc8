// A book folder in the markup: its articles and index, the index made from
// the titles when there is none, marks left out, and refusals that name the
// file of the folder.
#include "tests/books/book_text.h"

#include <gtest/gtest.h>

namespace {

using namespace booktest;

// Compiles small book folders held in memory and checks the parts that come out, or the exact line
// a refusal gives. CompileFolder turns a Folder's strings into sources and makes the one call to
// the compiler; the tests then read the articles as records and the index as titles. The index may
// be written out or absent, and an absent one is made from the articles. A test whose compile
// succeeds frees the book itself, while a refused one has no bytes to free.
struct Folder {
    std::vector<std::string> articles;
    const char* index; // none: no index.txt
};

Compiled CompileFolder(const Folder& folder) {
    std::vector<BookSource> sources;
    for (const std::string& a : folder.articles) {
        // The source only points into the string, so the folder has to outlive the compile.
        sources.push_back({reinterpret_cast<const BYTE*>(a.data()), static_cast<DWORD>(a.size())});
    }
    // A std::string cannot be built from a null pointer, hence the empty text. Whether there is an
    // index is told by the null pointer passed below, not by an empty source.
    const std::string index = folder.index != nullptr ? folder.index : "";
    const BookSource indexSource{reinterpret_cast<const BYTE*>(index.data()),
                                 static_cast<DWORD>(index.size())};
    Compiled c{};
    c.ok = CompileMarkupBook(sources.data(), static_cast<int>(sources.size()),
                             folder.index != nullptr ? &indexSource : nullptr, &c.book, &c.error);
    return c;
}

TEST(FolderBook, ArticlesAndTheirIndex) {
    // The entries are out of article order, 2 before 1 with a section between them, to show that
    // the index keeps the order it is written in.
    Compiled c = CompileFolder({{".title\nאב\n\n.p\nגד\n", ".p ltr font1\nהו\n"},
                                ".entry id=0x4002 flags=0x81 level=1\nזחט\n"
                                ".entry id=0x8001 flags=0xC1 level=0\nיכ\n"
                                ".entry id=0x4001 flags=0x81 level=1\nלמ\n"});
    ASSERT_TRUE(c.ok) << Message(c.error);
    ASSERT_EQ(c.book.articleCount, 2);
    const std::vector<Record> first = {{TitleStyle, 0, Stored({Letter(u'א'), Letter(u'ב')})},
                                       {StyleRtl, 0, Stored({Letter(u'ג'), Letter(u'ד')})}};
    EXPECT_EQ(Records(Part(c.book, 1)), first);
    // A left-to-right paragraph keeps its codes in reading order, so Stored is not applied here.
    const std::vector<Record> second = {{0x01, 0, {Letter(u'ה'), Letter(u'ו')}}};
    EXPECT_EQ(Records(Part(c.book, 2)), second);
    // An index of any title lengths, sections included, as written.
    const std::vector<Bytes> titles = {{Letter(u'ז'), Letter(u'ח'), Letter(u'ט')},
                                       {Letter(u'י'), Letter(u'כ')},
                                       {Letter(u'ל'), Letter(u'מ')}};
    EXPECT_EQ(IndexTitles(Part(c.book, IndexContentNumber)), titles);
    FreeBookContent(&c.book);
}

TEST(FolderBook, WithoutAnIndexTheTitlesMakeOne) {
    // The first article puts its subtitle before its title, so taking the first record would give
    // the wrong name; the third has no text at all.
    Compiled c = CompileFolder(
        {{".subtitle\nאב\n\n.title\nגד 7\n", ".p ltr font1\nהו\n", ".rule 50%\n"}, nullptr});
    ASSERT_TRUE(c.ok) << Message(c.error);
    const Bytes index = Part(c.book, IndexContentNumber);
    // The title record, else the first text (read left to right when it is
    // stored so), else the article's number.
    const std::vector<Bytes> titles = {
        {Letter(u'ג'), Letter(u'ד'), ' ', '7'}, {Letter(u'ה'), Letter(u'ו')}, {'3'}};
    EXPECT_EQ(IndexTitles(index), titles);
    EXPECT_EQ(EntryId(index.data()), FirstArticleEntry);
    FreeBookContent(&c.book);
}

TEST(FolderBook, MarksAreLeftOutAndCountedInEveryFile) {
    Compiled c = CompileFolder({{".title\nבְּרֵא\u0596שִׁית\n", ".p\nהָ\u05BDאָרֶץ\u05BEא\n"},
                                ".entry id=0x4001 flags=0x81 level=1\nא\u0591\n"});
    ASSERT_TRUE(c.ok) << Message(c.error);
    // One from each file: U+0596 in article 1, U+05BD in article 2 and U+0591 in the index. The
    // maqaf U+05BE in article 2 is encoded, so it does not count.
    EXPECT_EQ(c.book.marksLeftOut, 3u);
    FreeBookContent(&c.book);
}

TEST(FolderBook, RefusalsNameTheFile) {
    struct Case {
        Folder folder;
        const char* message; // the whole line FormatBookError writes
    };
    // Columns count characters, not bytes: in the first case four letters and a space put the 'a'
    // at column 6, though it is the tenth byte. Entry 0x4002 stands for article 2, which a book of
    // one article lacks. A fault of the whole index has no line, and a folder without articles has
    // no file to name.
    const Case cases[] = {
        {{{".title\nא\n", ".p\nאב\nשלום a\n"}, nullptr},
         "article2.txt:3:6: the character U+0061 cannot be encoded"},
        {{{".title\nא\n"}, ".entry id=0x4002 flags=0x81 level=1\nא\n"},
         "index.txt: the index names article 2, and the book has 1"},
        {{{".title\nא\n"}, ".entry id=0x4001 flags=0x81 level=1\n"},
         "index.txt:1:1: an index title is 1 to 60 codes long; this one has 0"},
        {{{".q\nא\n"}, nullptr},
         "article1.txt:1:1: unknown directive '.q' (use .title, "
         ".subtitle, .p or .rule)"},
        {{{}, nullptr}, "a book folder holds article1.txt to article999.txt"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        Compiled c = CompileFolder(k.folder);
        EXPECT_FALSE(c.ok);
        EXPECT_EQ(c.book.bytes, nullptr);
        // The whole line is compared, so any change of wording, file name or position fails here.
        EXPECT_EQ(Message(c.error), k.message);
    }
}

} // namespace
