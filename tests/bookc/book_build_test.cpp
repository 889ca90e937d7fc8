// bookc build and bookc dump on the book itself: the containers it writes,
// dumps that build the same bytes, and refusals that write nothing.
#include "books/books.h"
#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "text/text.h"
#include "tools/bookc/book.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Runs the bookc program as a child process on the book's markup and checks the files it leaves
// behind. The fixture gives each test its own temporary folder and keeps the exit status, output
// and error text of the last run. Containers are read back through the program's own UnpackRecord
// and whole book files through ReadBookFile, so writer and reader are held to one format. Tests
// then walk the unpacked bytes, compare files byte for byte, or check that a refused input left no
// output. This list has the four articles in order and then the index, and other tables here are
// paired with it by position.
const char* const Containers[] = {"1001.bin", "1002.bin", "1003.bin", "1004.bin", "32767.bin"};

// Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream closes on return, so a bookc run started afterwards sees
// all the data.
void WriteFile(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
}

// LUMAVEL_SOURCE_DIR must be set for the test run: a null from getenv cannot be made into a path.
fs::path SourceBook() {
    return fs::path(std::getenv("LUMAVEL_SOURCE_DIR")) / "book";
}

// GoogleTest makes a new fixture for each test, so no folder, output or error text passes from one
// test to another.
class BookBuild : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable string, and
        // dir takes it only after the call has succeeded.
        std::string pattern = (fs::temp_directory_path() / "bookc-book-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs bookc with the arguments; returns its exit status, output in out
    // and its error stream in err.
    int Bookc(const std::string& args) {
        // The line goes to the shell unquoted, so the arguments are split at spaces there, and a
        // path with a space would arrive as two.
        const std::string command = std::string(BOOKC_PATH) + " " + args + " >" +
                                    (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
        // Waits for bookc to end. The redirections empty both files first, so what is read next
        // belongs to this run alone.
        const int status = std::system(command.c_str());
        out = ReadFile(dir / "out.txt");
        err = ReadFile(dir / "err.txt");
        // A run ended by a signal gives -1, which matches neither the 0 nor the 1 that the tests
        // expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // copy_file fails on a file that is already there, so a test that wants a second copy has to
    // remove the first one before it calls this again.
    fs::path CopyOfBook() {
        const fs::path copy = dir / "src";
        fs::create_directories(copy);
        for (const char* name :
             {"article1.txt", "article2.txt", "article3.txt", "article4.txt", "index.txt"}) {
            fs::copy_file(SourceBook() / name, copy / name);
        }
        return copy;
    }

    fs::path dir;
    // Overwritten by each Bookc call. Some tests declare a local path also named out, which hides
    // this one there; err stays the member.
    std::string out;
    std::string err;
};

// Unpacks a container to its plain bytes. It reads up to byte 9 before any check of its own, so
// the container must hold at least ten bytes.
Bytes Expand(const std::string& container) {
    int code = 0;
    const auto* data = reinterpret_cast<const BYTE*>(container.data());
    // The packed length is stored high byte first: 0x01 0x2C is 300. BYTE is unsigned, so a byte
    // above 127 does not turn negative here.
    const DWORD length = (DWORD{data[0]} << 8) | data[1];
    BYTE* bytes = UnpackRecord(data + ContainerHeaderSize, length, &code);
    // EXPECT, because ASSERT can only be used in a function returning void; the null case is
    // therefore left by hand just below.
    EXPECT_NE(bytes, nullptr) << "code " << code;
    if (bytes == nullptr) {
        return {};
    }
    // The unpacked size, also high byte first. UnpackRecord returns only a pointer, so the length
    // of the copy comes from here.
    const std::size_t size = (std::size_t{data[8]} << 8) | data[9];
    Bytes result(bytes, bytes + size);
    // The unpacked block belongs to the caller, and it is freed only after its bytes have been
    // copied to the result.
    HeapFree(GetProcessHeap(), 0, bytes);
    return result;
}

// Bytes 2 to 5 of a container are its label: two numbers, high byte first. An article carries its
// own number in both; the index carries 1 and 255.
TEST_F(BookBuild, WritesTheFiveContainersWithTheirLabels) {
    ASSERT_EQ(Bookc("build " + SourceBook().string() + " " + (dir / "out").string()), 0) << err;
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const std::string container = ReadFile(dir / "out" / Containers[n - 1]);
        ASSERT_GT(container.size(), 10u);
        EXPECT_EQ(container[2], 0);
        EXPECT_EQ(container[3], n);
        EXPECT_EQ(container[4], 0);
        EXPECT_EQ(container[5], n);
        const Bytes text = Expand(container);
        ASSERT_GT(text.size(), 4u);
        // Several screens of text, each article opening with its title and
        // subtitle.
        EXPECT_GE(text.size(), 2500u);
        // The size field has two bytes, so 65535 is the largest text it can tell.
        EXPECT_LT(text.size(), 65536u);
        EXPECT_EQ(text[0], TitleStyle);
        // Starts past the first record's style and second byte and stops at the 0 that ends its
        // text; the byte after that 0 is the next record's style.
        std::size_t second = 2;
        while (text[second] != 0) {
            ++second;
        }
        EXPECT_EQ(text[second + 1], SubtitleStyle);
    }
    const std::string index = ReadFile(dir / "out" / "32767.bin");
    ASSERT_GT(index.size(), 10u);
    // The length is given because the string holds zero bytes, at which a plain literal would end.
    EXPECT_EQ(index.substr(2, 4), std::string("\0\x01\0\xFF", 4));
    const Bytes entries = Expand(index);
    // Four entries of 19 bytes and five closing zeros: 4 * 19 + 5 = 81. An entry is a two-byte id,
    // flags, level, 14 title codes and a 0.
    ASSERT_EQ(entries.size(), 81u);
    for (int n = 0; n < 4; ++n) {
        const std::size_t at = static_cast<std::size_t>(n) * 19;
        // The id is stored low byte first, unlike the container's header: 0x4001 is 0x01 0x40.
        EXPECT_EQ(entries[at], n + 1);
        EXPECT_EQ(entries[at + 1], 0x40);
        EXPECT_EQ(entries[at + 2], 0x81);
        EXPECT_EQ(entries[at + 3], 1);
        EXPECT_EQ(entries[at + 18], 0);
        for (std::size_t i = at + 4; i < at + 18; ++i) {
            EXPECT_NE(entries[i], 0);
        }
    }
    EXPECT_EQ(Bytes(entries.end() - 5, entries.end()), Bytes(5, 0));
}

// Guards the book as test material: if an edit drops the last record of some kind, the build and
// dump tests would no longer cover that kind.
TEST_F(BookBuild, TheBookUsesEveryKindOfRecord) {
    ASSERT_EQ(Bookc("build " + SourceBook().string() + " " + (dir / "out").string()), 0) << err;
    std::set<int> styleBits;
    std::set<int> alignments;
    std::set<int> hangs;
    bool indented = false;
    bool fixedRule = false;
    bool relativeRule = false;
    bool blueHeading = false;
    bool continuation = false;
    for (int n = 0; n < 4; ++n) {
        const Bytes text = Expand(ReadFile(dir / "out" / Containers[n]));
        // A 0 where a style should stand ends the article, so no record can have style 0.
        for (std::size_t at = 0; at < text.size() && text[at] != 0;) {
            const std::uint8_t style = text[at];
            const std::uint8_t second = text[at + 1];
            // The second byte depends on the kind of record. For a rule it is the width, relative
            // above 160; otherwise the top two bits are the hang and the low six the indent, so
            // 0x45 is hang 1, indent 5.
            if (IsSeparatorRecord(style)) {
                (second > 160 ? relativeRule : fixedRule) = true;
            } else {
                for (int bit : {StyleSmall, StyleLarge, StyleBold, StyleBlankAfter}) {
                    if ((style & bit) != 0) {
                        styleBits.insert(bit);
                    }
                }
                alignments.insert(style & AlignMask);
                hangs.insert(second >> 6);
                indented = indented || (second & 0x3F) != 0;
                blueHeading = blueHeading || (style & 0x0C) == 0x0C;
                // A hanging record after the first one whose stored text begins with a space.
                continuation =
                    continuation || (at != 0 && (second >> 6) != 0 && text[at + 2] == ' ');
            }
            // Both leading bytes are skipped before looking for the 0, since the second byte may
            // itself be 0 and would be taken for the end of the text.
            at += 2;
            while (text[at] != 0) {
                ++at;
            }
            ++at;
        }
    }
    EXPECT_EQ(styleBits.size(), 4u);
    // An exact set: a record with both alignment bits set would add a fourth value and fail.
    EXPECT_EQ(alignments, (std::set<int>{0, AlignRight, AlignCenter}));
    EXPECT_GE(hangs.size(), 3u);
    EXPECT_TRUE(indented);
    EXPECT_TRUE(fixedRule);
    EXPECT_TRUE(relativeRule);
    EXPECT_TRUE(blueHeading);
    EXPECT_TRUE(continuation);
}

// Compares containers and not markup, because a dump may spell the same record differently from
// the source.
TEST_F(BookBuild, DumpOfEveryContainerBuildsTheSameBytes) {
    const fs::path first = dir / "first";
    ASSERT_EQ(Bookc("build " + SourceBook().string() + " " + first.string()), 0) << err;
    const fs::path dumped = dir / "dumped";
    fs::create_directories(dumped);
    const char* const names[] = {"article1.txt", "article2.txt", "article3.txt", "article4.txt",
                                 "index.txt"};
    // The dump arrives in out and is saved under the source file's name before the next run
    // replaces it.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(Bookc("dump " + (first / Containers[i]).string()), 0) << err;
        EXPECT_FALSE(out.empty());
        WriteFile(dumped / names[i], out);
    }
    const fs::path second = dir / "second";
    ASSERT_EQ(Bookc("build " + dumped.string() + " " + second.string()), 0) << err;
    for (const char* name : Containers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(second / name), ReadFile(first / name));
    }
}

// In the first case articles 1 and 2 are good, in the second all four are, so bookc has to accept
// the whole book before it writes the first container.
TEST_F(BookBuild, RefusalWritesNothing) {
    struct Fault {
        const char* file;
        const char* append;
        const char* where; // the expected "FILE:LINE:COLUMN: " without the folder
    };
    // In the article the q is the fifth character of its line. In the index the three letters are
    // no title of 14, and the place named is where the title starts.
    const Fault faults[] = {
        {"article3.txt", "\n.p\nאבג q\n", "article3.txt:LINE:5: "},
        {"index.txt", "\n.entry id=0x4005 flags=0x81 level=1\nאבג\n", "index.txt:LINE:1: "},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.file);
        const fs::path src = CopyOfBook();
        std::string text = ReadFile(src / fault.file);
        // The bad line comes after two of the three newlines appended, so its number is the
        // newlines already there plus 3, whether or not the file ended with one.
        int lines = 0;
        for (char c : text) {
            lines += c == '\n';
        }
        WriteFile(src / fault.file, text + fault.append);
        std::string where = fault.where;
        where.replace(where.find("LINE"), 4, std::to_string(lines + 3));

        // A fresh output folder is not even made.
        const fs::path fresh = dir / "fresh";
        EXPECT_EQ(Bookc("build " + src.string() + " " + fresh.string()), 1);
        // rfind from position 0 can match only at the start, so this asks whether the error text
        // begins with the place.
        EXPECT_EQ(err.rfind((src / where).string(), 0), 0u) << err;
        EXPECT_FALSE(fs::exists(fresh));

        // Containers already there stay as they were.
        const fs::path old = dir / "old";
        fs::create_directories(old);
        WriteFile(old / "1001.bin", "old");
        EXPECT_EQ(Bookc("build " + src.string() + " " + old.string()), 1);
        EXPECT_EQ(ReadFile(old / "1001.bin"), "old");
        EXPECT_FALSE(fs::exists(old / "1002.bin"));
        // Both folders go, so that the next case can copy the book again and start without
        // containers.
        fs::remove_all(src);
        fs::remove_all(old);
    }
}

// A book file bookc book wrote, read as the reader reads it.
struct ReadBook {
    bool ok;
    // Holds the file's bytes when ok is true; the test then releases them with FreeBookContent.
    BookContent book;
    std::string reason;
};

ReadBook ReadBookAt(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    ReadBook r{};
    // The book goes on pointing into this heap block after a successful read, so it is freed here
    // only on refusal. The extra byte keeps the request above zero for an empty file.
    auto* copy = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, bytes.size() + 1));
    std::memcpy(copy, bytes.data(), bytes.size());
    BookError error{};
    r.ok = ReadBookFile(copy, static_cast<DWORD>(bytes.size()), &r.book, &error);
    if (!r.ok) {
        HeapFree(GetProcessHeap(), 0, copy);
        r.reason = error.message;
    }
    return r;
}

// Each "# " line starts an article, so this text makes two. U+0591 has no content code: it is
// dropped and counted, and the run still succeeds.
TEST_F(BookBuild, BookWritesAFileOfAPlainText) {
    const fs::path text = dir / "psalm.txt";
    WriteFile(text, "# \u05EA\u05B0\u05BC\u05D4\u05B4\u05DC\u05B4\u05BC\u05D9\u05DD\n"
                    "\u05D0\u05B7\u05E9\u05B0\u05C1\u05E8\u05B5\u05D9\u0591 "
                    "\u05D4\u05B8\u05D0\u05B4\u05D9\u05E9\u05C1\n"
                    "# \u05D1\n\u05D2\n");
    const fs::path out = dir / "psalm.lumavel";
    ASSERT_EQ(Bookc("book " + text.string() + " " + out.string()), 0) << err;
    EXPECT_NE(err.find("1 mark the content code cannot hold left out"), std::string::npos) << err;
    ReadBook r = ReadBookAt(out);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.book.articleCount, 2);
    EXPECT_EQ(r.book.marksLeftOut, 1u);
    // Each article's container carries its own number, the index 1 and 255.
    const BYTE* second = r.book.bytes + r.book.parts[1].offset;
    EXPECT_EQ(second[3], 2);
    EXPECT_EQ(second[5], 2);
    const BYTE* index = r.book.bytes + r.book.parts[2].offset;
    EXPECT_EQ(index[3], 1);
    EXPECT_EQ(index[5], 255);
    FreeBookContent(&r.book);
}

TEST_F(BookBuild, BookWritesAFileOfAMarkupFolder) {
    const fs::path out = dir / "guide.lumavel";
    ASSERT_EQ(Bookc("book " + SourceBook().string() + " " + out.string()), 0) << err;
    // With no mark left out there is nothing to report, so the error stream stays empty.
    EXPECT_EQ(err, "");
    ASSERT_EQ(Bookc("build " + SourceBook().string() + " " + (dir / "built").string()), 0) << err;
    ReadBook r = ReadBookAt(out);
    ASSERT_TRUE(r.ok) << r.reason;
    ASSERT_EQ(r.book.articleCount, 4);
    // The same containers as the program's own book.
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const BookPart& part = r.book.parts[n];
        // Built from pointer and length, as a container is binary and may hold zero bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.book.bytes) + part.offset,
                              part.length),
                  ReadFile(dir / "built" / Containers[n]));
    }
    FreeBookContent(&r.book);
}

TEST_F(BookBuild, BookRefusalNamesThePlaceAndWritesNothing) {
    const fs::path text = dir / "bad.txt";
    WriteFile(text, "# \u05D0\n\u05D1\u05D2\nab\n");
    const fs::path out = dir / "bad.lumavel";
    EXPECT_EQ(Bookc("book " + text.string() + " " + out.string()), 1);
    EXPECT_EQ(err, "bookc book: " + text.string() +
                       ":3:1: the character U+0061 cannot be encoded\n");
    EXPECT_FALSE(fs::exists(out));

    // The same for a folder, where the message has to name the faulty file inside it and not just
    // the folder.
    const fs::path src = CopyOfBook();
    WriteFile(src / "article2.txt", ReadFile(src / "article2.txt") + "\n.p\nq\n");
    EXPECT_EQ(Bookc("book " + src.string() + " " + out.string()), 1);
    EXPECT_NE(err.find((src / "article2.txt:").string()), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(out));
    // An input that does not exist and a missing output argument end with the same status as bad
    // markup.
    EXPECT_EQ(Bookc("book " + (dir / "none").string() + " " + out.string()), 1);
    EXPECT_EQ(Bookc("book " + text.string()), 1);
}

TEST_F(BookBuild, DumpRefusesWhatIsNoContainer) {
    // Three bytes do not even reach the end of the label in bytes 2 to 5.
    WriteFile(dir / "short.bin", "abc");
    EXPECT_EQ(Bookc("dump " + (dir / "short.bin").string()), 1);
    EXPECT_NE(err.find("short.bin"), std::string::npos);
    EXPECT_EQ(Bookc("dump " + (dir / "missing.bin").string()), 1);
    // No argument for dump, and on the next line build without its output folder.
    EXPECT_EQ(Bookc("dump"), 1);
    EXPECT_EQ(Bookc("build " + dir.string()), 1);
}

} // namespace
