// Finding and unpacking content by number, on the placeholder containers
// that the program carries until the book exists.
#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "tests/content/message_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The path starts at the directory named by the environment, or at the current one when that is
// unset. A file that cannot be opened fails the check, but the function still returns, with no
// bytes.
Bytes ReadShipped(int id) {
    const char* root = std::getenv("LUMAVEL_SOURCE_DIR");
    std::string path =
        std::string(root ? root : ".") + "/resources/content/" + std::to_string(id) + ".bin";
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The container's header numbers are stored high byte first: 0x00 0x64 is 100. The caller must
// make sure that at + 1 is inside the bytes.
unsigned Big16(const Bytes& b, std::size_t at) {
    return (unsigned{b[at]} << 8) | b[at + 1];
}

// The containers, and a few broken resources, as RCDATA of the program.
class LoadArticleTest : public ::testing::Test {
  protected:
    // The resource items hold bare pointers into Shipped() and Broken(), so both lists are filled
    // before their data() is taken and must not change afterwards. They are function statics so
    // that they outlive this setup.
    static void SetUpTestSuite() {
        for (int id : {1001, 1002, 1003, 1004, 32767}) {
            Shipped().push_back(ReadShipped(id));
        }
        // The cases rest on this layout: recordLength at 0, packedLength at 6, unpacked length at
        // 8, packed bytes from 10, then four zeros. In 1012 packedLength says 100 where one byte
        // is left. In 1013 the recordLength that fits 5 packed bytes would be 13.
        Broken() = {
            Bytes{},                             // 1010: empty
            Bytes{0x00, 0x05, 0x00, 0x00, 0x00}, // 1011: shorter than its header
            Bytes{0x00, 0x64, 0, 0, 0, 0, 0x00, 0x64, 0x00, 0x05, 0x61}, // 1012: truncated
            // 1013: recordLength 5, less than the packed record that follows
            Bytes{0x00, 0x05, 0, 0, 0, 0, 0x00, 0x05, 0x00, 0x04, 0x04, 'w', 'x', 'y', 'z', 0, 0, 0,
                  0},
            // 1014: the same record under a recordLength below 5
            Bytes{0x00, 0x04, 0, 0, 0, 0, 0x00, 0x05, 0x00, 0x04, 0x04, 'w', 'x', 'y', 'z', 0, 0, 0,
                  0},
        };
        static std::vector<platform::ResourceItem> items;
        const WORD ids[] = {1001, 1002, 1003, 1004, 32767};
        for (std::size_t i = 0; i < 5; ++i) {
            items.push_back(
                {10, ids[i], 0, Shipped()[i].data(), static_cast<DWORD>(Shipped()[i].size())});
        }
        // The id follows from the position, and an article's number is its id less 1000, so the
        // third entry is number 12. A case inserted in the middle would shift the later ones
        // against the expected codes.
        for (std::size_t i = 0; i < Broken().size(); ++i) {
            items.push_back({10, static_cast<WORD>(1010 + i), 0, Broken()[i].data(),
                             static_cast<DWORD>(Broken()[i].size())});
        }
        items.push_back({2, 1020, 0, Shipped()[0].data(), 10}); // a bitmap, not RCDATA
        platform::RegisterResources(nullptr, items.data(), items.size());
    }
    static std::vector<Bytes>& Shipped() {
        static std::vector<Bytes> shipped;
        return shipped;
    }
    static std::vector<Bytes>& Broken() {
        static std::vector<Bytes> broken;
        return broken;
    }

    void SetUp() override {
        appState.instance = GetModuleHandleW(nullptr);
        ShownMessages().clear();
        platform::SetMessageBoxResponder(RecordMessage);
    }
    void TearDown() override { platform::SetMessageBoxResponder(nullptr); }

    // Use this only for numbers 1 to 4 and the index: any other number that loads would index
    // outside Shipped(). The size comes from the container, as LoadArticle reports none. One more
    // zero follows the content, and the caller frees the buffer on the process heap.
    Bytes Load(int n, int* code) {
        BYTE* out = LoadArticle(n, code);
        if (out == nullptr) {
            return {};
        }
        const Bytes& container = Shipped()[n == IndexContentNumber ? 4 : n - 1];
        std::size_t size = Big16(container, 8);
        Bytes result(out, out + size);
        EXPECT_EQ(out[size], 0);
        HeapFree(GetProcessHeap(), 0, out);
        return result;
    }
};

TEST_F(LoadArticleTest, NumbersBelowOneGiveNothingAndNoCode) {
    for (int n : {0, -3}) {
        // 77 is a marker: for a number below one the code is not written at all, unlike the
        // failures in the next test.
        int code = 77;
        EXPECT_EQ(LoadArticle(n, &code), nullptr);
        EXPECT_EQ(code, 77);
    }
}

TEST_F(LoadArticleTest, MissingAndBrokenResourcesGiveTheirCodes) {
    // Number 31766 becomes id 32766, right below the index. Number 13 is left out because it
    // loads, and of these failures only data that runs out shows a message.
    struct Case {
        int n;
        int code;
        bool message;
    } cases[] = {
        {5, ContentNoResource, false},  // one past the four articles
        {20, ContentNoResource, false}, // a bitmap 1020 exists, no RCDATA
        {31766, ContentNoResource, false}, {10, ContentNoData, false}, // size 0
        {11, ContentBadRecord, false},                                 // no room for a record
        {12, ContentDataRanOut, true}, // packedLength past the resource: never read
        {14, ContentBadRecord, false}, // recordLength below 5
    };
    for (const Case& c : cases) {
        ShownMessages().clear();
        int code = -1;
        EXPECT_EQ(LoadArticle(c.n, &code), nullptr) << c.n;
        EXPECT_EQ(code, c.code) << c.n;
        EXPECT_EQ(!ShownMessages().empty(), c.message) << c.n;
    }
    EXPECT_EQ(LoadArticle(5, nullptr), nullptr) << "the code is optional";
}

// An article's text the heap has no room for is the program's end for want
// of memory: its message, then the hook (the program's ends the run), once;
// never a missing or broken article. Also for a book of your own, packed or
// plain, quiet or not.
TEST_F(LoadArticleTest, ATextTheHeapHasNoRoomForIsSaidAsMemory) {
    static int ends = 0;
    SetExhaustionHook([] { ++ends; });
    BYTE plain[] = {0x80, 0, 'a', 'b', 0, 0, 0};
    BookContent book = {};
    book.bytes = plain;
    book.size = sizeof plain;
    BookPart parts[] = {{0, sizeof plain}, {0, 0}};
    book.parts = parts;
    book.articleCount = 1;
    struct Case {
        const char* what;
        std::function<BYTE*(int*)> load;
        bool givesCode;
    } cases[] = {
        {"article", [](int* code) { return LoadArticle(1, code); }, true},
        {"index", [](int* code) { return LoadArticle(IndexContentNumber, code); }, true},
        {"plain book part", [&](int* code) { return LoadBookPart(&book, 1, code); }, true},
        {"plain book article", [&](int*) { return LoadBookArticleQuietly(&book, 1); }, false},
    };
    for (const Case& c : cases) {
        ShownMessages().clear();
        appState.heapExhausted = FALSE; // told once a run: each case is a run
        ends = 0;
        int code = -1;
        platform::FailAllocation(1, false);
        BYTE* text = c.load(&code);
        platform::FailAllocation(0, false);
        EXPECT_EQ(text, nullptr) << c.what;
        if (c.givesCode) {
            EXPECT_EQ(code, ContentNoData) << c.what;
        }
        ASSERT_EQ(ShownMessages().size(), 1u) << c.what;
        EXPECT_EQ(ShownMessages()[0].text, u"There is not enough memory, aborting") << c.what;
        EXPECT_EQ(ends, 1) << c.what;
    }
    SetExhaustionHook(nullptr);
    appState.heapExhausted = FALSE;
}

// The packed data is bounded by the resource's size only: recordLength is
// not held against packedLength.
TEST_F(LoadArticleTest, ARecordLengthBelowThePackedDataIsNotHeldAgainstIt) {
    int code = -1;
    BYTE* out = LoadArticle(13, &code);
    ASSERT_NE(out, nullptr) << "code " << code;
    // The unpacked length is 4, so the fifth byte is the zero behind the content. The explicit
    // length is needed because a plain C string would stop before it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), 5), std::string("wxyz\0", 5));
    EXPECT_TRUE(ShownMessages().empty());
    HeapFree(GetProcessHeap(), 0, out);
}

TEST_F(LoadArticleTest, IdsAreSixteenBits) {
    int code = -1;
    BYTE* out = LoadArticle(1 + 65536, &code); // resource (65537 + 1000) & 0xFFFF = 1001
    ASSERT_NE(out, nullptr);
    HeapFree(GetProcessHeap(), 0, out);
}

// Each article is ParagraphRecords: a title record (0xDC) and a subtitle
// (0xD1) first, every style byte non-zero, every text ended by 0, and one 0
// where the next style byte would stand, as the last byte.
TEST_F(LoadArticleTest, TheFourArticlesAreWellFormedParagraphRecords) {
    for (int n = 1; n <= 4; ++n) {
        int code = -1;
        Bytes text = Load(n, &code);
        ASSERT_FALSE(text.empty()) << n;
        std::vector<BYTE> styles;
        std::size_t at = 0;
        // On each turn at stands on a style byte. The text begins two bytes on, and the indent
        // between is not scanned, since an indent of 0 would look like the end of the text.
        while (at < text.size() && text[at] != 0) {
            styles.push_back(text[at]);
            std::size_t end = at + 2;
            while (end < text.size() && text[end] != 0) {
                ASSERT_TRUE(text[end] >= 21 && text[end] <= 123) << n << " at " << end;
                ++end;
            }
            // The inner loop also stops when the bytes run out, so this tells a text that was
            // ended by its zero from one that was not.
            ASSERT_LT(end, text.size()) << n;
            EXPECT_GT(end, at + 2) << "empty text in article " << n;
            at = end + 1;
        }
        EXPECT_EQ(at + 1, text.size()) << "one final 0 in article " << n;
        ASSERT_GE(styles.size(), 4u);
        EXPECT_EQ(styles[0], 0xDC);
        EXPECT_EQ(styles[1], 0xD1);
        for (std::size_t i = 2; i < styles.size(); ++i) {
            EXPECT_TRUE(styles[i] == 0x90 || styles[i] == 0x91) << n;
        }
    }
}

TEST_F(LoadArticleTest, ContainersCarryTheirLabelsAndLengths) {
    for (std::size_t i = 0; i < 5; ++i) {
        const Bytes& c = Shipped()[i];
        // Ten header bytes, at least one packed byte and the four of the trailer make 15, which
        // keeps the reads below inside the container.
        ASSERT_GE(c.size(), 15u);
        unsigned label = i < 4 ? static_cast<unsigned>(i + 1) : 1;
        EXPECT_EQ(Big16(c, 2), label);
        EXPECT_EQ(Big16(c, 4), i < 4 ? label : 255u);
        // recordLength counts from byte 6 to the end. Together with the next check this makes the
        // size packedLength + 14, with nothing between data and trailer: 5 packed bytes give 19
        // bytes and a recordLength of 13.
        EXPECT_EQ(Big16(c, 0), c.size() - 6);
        EXPECT_EQ(Big16(c, 0), Big16(c, 6) + 8) << "recordLength = packedLength + 8";
        EXPECT_EQ(Bytes(c.end() - 4, c.end()), Bytes(4, 0)) << "the trailer";
    }
}

TEST_F(LoadArticleTest, ContentNumber31767IsTheIndex) {
    int code = -1;
    Bytes index = Load(IndexContentNumber, &code);
    // Four entries of 19 bytes, each with 4 header bytes, 14 of title and a zero, and an end
    // record of 5 make 81.
    ASSERT_EQ(index.size(), 81u);
    for (unsigned k = 0; k < 4; ++k) {
        const BYTE* e = index.data() + 19 * k;
        EXPECT_EQ(e[0] | (e[1] << 8), 0x4001 + k) << "id, little-endian";
        EXPECT_EQ(e[2], 0x81);
        EXPECT_EQ(e[3], 1);
        // No zero may stand inside the title, so the one at 18 is the first that a reader meets
        // and the next entry begins right behind it.
        for (int t = 0; t < 14; ++t) {
            EXPECT_NE(e[4 + t], 0);
        }
        EXPECT_EQ(e[18], 0);
    }
    EXPECT_EQ(Bytes(index.begin() + 76, index.end()), Bytes(5, 0)) << "the end record";
}

} // namespace
