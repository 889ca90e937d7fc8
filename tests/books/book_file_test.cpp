// Book files: what bookc writes reads back part for part; every cut, every
// lying length and every broken index is refused with its reason, and the
// bytes are adopted only when the whole file is sound.
#include "platform/user/user.h"
#include "tests/books/book_text.h"
#include "tools/bookc/book.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace booktest;

// Checks the book file reader against files written from one small sample. The tests compile the
// sample, write it to bytes and read those back, either sound or damaged at a chosen offset;
// ReadCopy hands the reader a heap copy and checks who owns it afterwards. The offsets rest on
// this layout: a 16-byte header, a table of big-endian 32-bit offsets with the index last, then
// the containers. The function here answers a message box with IDOK, for the test in which an
// article fails to decode.
int CountMessage(HWND, LPCWSTR, LPCWSTR, UINT) {
    return IDOK;
}

// Three articles, a number the offsets below depend on: the table has 4 entries of 4 bytes, so the
// index's offset stands at 28 and the first container begins at 32. The accent U+0591 in the
// second article has no content code, which makes the count of marks left out 1.
const char* const Sample = "# אב\n## גד\nהו זח.\n\n"
                           "טי כל: 12\n"
                           "# מנ\nסע\u0591 פצ\n"
                           "# קר\nשת\n";

// The book file of the sample text, as bookc book writes it; a change to
// the compiled book, when given, is made before it is written.
Bytes SampleFile(void (*change)(BookContent*) = nullptr) {
    Compiled c = CompilePlain(Sample);
    EXPECT_TRUE(c.ok) << Message(c.error);
    // The book is still unpacked here, so a change edits plain bytes and the writer then packs the
    // altered content into well-formed containers.
    if (change != nullptr) {
        change(&c.book);
    }
    Bytes file;
    std::string reason;
    EXPECT_TRUE(WriteBookFile(c.book, &file, &reason)) << reason;
    FreeBookContent(&c.book);
    return file;
}

// Reads a copy of the bytes; the result owns its copy on success.
struct Read {
    bool ok;
    BookContent book;
    BookError error;
};

Read ReadCopy(const Bytes& file) {
    Read r{};
    // The spare byte keeps the request above zero for an empty file, which is the first cut tried
    // below.
    auto* copy = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, file.size() + 1));
    if (!file.empty()) {
        std::memcpy(copy, file.data(), file.size());
    }
    r.ok = ReadBookFile(copy, static_cast<DWORD>(file.size()), &r.book, &r.error);
    if (!r.ok) {
        // After a refusal the bytes stay with the caller: the book must not point at them, and
        // they are freed here. After a success the book holds them, and the test has to call
        // FreeBookContent.
        EXPECT_EQ(r.book.bytes, nullptr);
        HeapFree(GetProcessHeap(), 0, copy);
    } else {
        EXPECT_EQ(r.book.bytes, copy);
    }
    return r;
}

// Stores v high byte first, as the file keeps its offsets: 40 becomes 00 00 00 28 in hex. Nothing
// checks the range, so all four bytes must lie inside the vector.
void Put32(Bytes* file, std::size_t at, std::uint32_t v) {
    (*file)[at] = static_cast<std::uint8_t>(v >> 24);
    (*file)[at + 1] = static_cast<std::uint8_t>(v >> 16);
    (*file)[at + 2] = static_cast<std::uint8_t>(v >> 8);
    (*file)[at + 3] = static_cast<std::uint8_t>(v);
}

std::uint32_t Get32(const Bytes& file, std::size_t at) {
    return (std::uint32_t{file[at]} << 24) | (std::uint32_t{file[at + 1]} << 16) |
           (std::uint32_t{file[at + 2]} << 8) | file[at + 3];
}

TEST(BookFile, ReadsBackWhatWasCompiled) {
    const Bytes file = SampleFile();
    ASSERT_GT(file.size(), BookFileHeaderSize);
    // Eight bytes of magic, then version 1, 3 articles and 1 mark left out, each number high byte
    // first. A length is given because the string holds zero bytes.
    EXPECT_EQ(std::memcmp(file.data(), "\x89LUMAVEL\0\x01\0\x03\0\0\0\x01", 16), 0);
    EXPECT_TRUE(IsBookFile(file.data(), static_cast<DWORD>(file.size())));

    Read r = ReadCopy(file);
    ASSERT_TRUE(r.ok) << Message(r.error);
    Compiled c = CompilePlain(Sample);
    ASSERT_TRUE(c.ok);
    EXPECT_TRUE(r.book.packed);
    EXPECT_EQ(r.book.articleCount, 3);
    EXPECT_EQ(r.book.marksLeftOut, 1u);
    for (int n : {1, 2, 3, IndexContentNumber}) {
        SCOPED_TRACE(n);
        // One book is packed and the other is not. Part takes the length from the container or
        // from the part table accordingly, so both sides compare as plain bytes.
        EXPECT_EQ(Part(r.book, n), Part(c.book, n));
        EXPECT_FALSE(Part(r.book, n).empty());
    }
    int code = 0;
    // One past the last article: nothing is returned, and the code tells why.
    EXPECT_EQ(LoadBookPart(&r.book, 4, &code), nullptr);
    EXPECT_EQ(code, ContentNoResource);
    FreeBookContent(&r.book);
    FreeBookContent(&c.book);
}

TEST(BookFile, EveryCutIsRefused) {
    const Bytes file = SampleFile();
    for (std::size_t size = 0; size < file.size(); ++size) {
        SCOPED_TRACE(size);
        Read r = ReadCopy(Bytes(file.begin(), file.begin() + static_cast<long>(size)));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.message[0], 0);
    }
}

TEST(BookFile, LiesAreRefusedWithTheirReason) {
    const Bytes good = SampleFile();
    // Read from the sound file, because a change may overwrite the table.
    const std::uint32_t indexAt = Get32(good, 16 + 3 * 4);
    struct Case {
        const char* label;
        void (*change)(Bytes*, std::uint32_t indexAt);
        const char* message;
    };
    // Some of the numbers: 1000 articles is one over the limit; 200 articles would need 201
    // offsets, 804 bytes, more than this small file has; the table ends at 32, so a first
    // container at 40 leaves a gap. Within a container the packed length is at 6 and the unpacked
    // length at 8, two bytes each.
    const Case cases[] = {
        {"magic", [](Bytes* f, std::uint32_t) { (*f)[1] = 'l'; }, "not a book file"},
        {"version 2", [](Bytes* f, std::uint32_t) { (*f)[9] = 2; }, "version 2, newer"},
        {"version 0", [](Bytes* f, std::uint32_t) { (*f)[9] = 0; }, "version 0"},
        {"no articles", [](Bytes* f, std::uint32_t) { (*f)[11] = 0; }, "says 0"},
        {"a thousand articles",
         [](Bytes* f, std::uint32_t) {
             (*f)[10] = 0x03;
             (*f)[11] = 0xE8;
         },
         "says 1000"},
        {"more articles than the table holds", [](Bytes* f, std::uint32_t) { (*f)[11] = 200; },
         "cut short inside its table"},
        {"first container elsewhere", [](Bytes* f, std::uint32_t) { Put32(f, 16, 40); },
         "does not follow its table"},
        {"out of order", [](Bytes* f, std::uint32_t) { Put32(f, 20, Get32(*f, 24) + 1); },
         "out of order"},
        {"past the end",
         [](Bytes* f, std::uint32_t) { Put32(f, 28, static_cast<std::uint32_t>(f->size()) + 9); },
         "reaches past its end"},
        {"a container's length", [](Bytes* f, std::uint32_t) { (*f)[Get32(*f, 20) + 1] ^= 1; },
         "the container of article 2"},
        {"packed length 0",
         [](Bytes* f, std::uint32_t at) {
             (*f)[at + 6] = 0;
             (*f)[at + 7] = 0;
         },
         "the container of the index has lengths"},
        {"unpacked length 0",
         [](Bytes* f, std::uint32_t) {
             (*f)[Get32(*f, 16) + 8] = 0;
             (*f)[Get32(*f, 16) + 9] = 0;
         },
         "the container of article 1 has lengths"},
        {"index that does not decode",
         [](Bytes* f, std::uint32_t at) {
             (*f)[at + 8] = 0x7F; // far more bytes than the packed data gives
         },
         "index does not decode"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Bytes file = good;
        k.change(&file, indexAt);
        Read r = ReadCopy(file);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(Message(r.error).find(k.message), std::string::npos) << Message(r.error);
        if (r.ok) {
            FreeBookContent(&r.book);
        }
    }
}

TEST(BookFile, AnIndexThatNamesAMissingArticleIsRefused) {
    const Bytes file = SampleFile([](BookContent* book) {
        // The index part follows the articles, so its place in the zero-based table is
        // articleCount.
        BYTE* index = book->bytes + book->parts[book->articleCount].offset;
        index[0] = 7; // the first entry names article 7
    });
    Read r = ReadCopy(file);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(Message(r.error), "the index names article 7, and the book has 3");
}

TEST(BookFile, TooLargeIsRefusedUnread) {
    BYTE byte = 0;
    BookContent book{};
    BookError error{};
    // Only one byte stands behind the pointer, so the length must be refused before the bytes are
    // looked at.
    EXPECT_FALSE(ReadBookFile(&byte, MaxBookFileSize + 1, &book, &error));
    EXPECT_NE(Message(error).find("larger than any book file"), std::string::npos);
}

TEST(BookFile, AnArticleThatDoesNotDecodeFailsWhenItIsRead) {
    // The articles are decoded as they are read: the file opens, and the
    // broken article alone gives nothing, with the decoder's own message.
    Bytes file = SampleFile();
    // Entry 1 of the table, at 16 + 4, is the offset of article 2.
    const std::uint32_t second = Get32(file, 20);
    file[second + 9] = 0xFF; // far more bytes than its packed data gives
    Read r = ReadCopy(file);
    ASSERT_TRUE(r.ok) << Message(r.error);
    platform::SetMessageBoxResponder(CountMessage);
    int code = 0;
    EXPECT_EQ(LoadBookPart(&r.book, 2, &code), nullptr);
    platform::SetMessageBoxResponder(nullptr);
    EXPECT_EQ(code, ContentDataRanOut);
    EXPECT_FALSE(Part(r.book, 1).empty());
    FreeBookContent(&r.book);
}

} // namespace
