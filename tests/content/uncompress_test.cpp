// The decoder and the packed record header: the format's tokens, the checks
// on lengths, and the refusal of data that would read outside its buffers.
#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "tests/content/message_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The message record, its responder and the allocation switch are global, so each test starts with
// them reset and leaves no failure armed.
class UncompressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ShownMessages().clear();
        platform::SetMessageBoxResponder(RecordMessage);
        platform::FailAllocation(0, false);
    }
    void TearDown() override {
        platform::SetMessageBoxResponder(nullptr);
        platform::FailAllocation(0, false);
    }

    // Decodes packed (held in a block of exactly its size, so that a read
    // past it is caught) into outputLength bytes; checks the 0 bytes after
    // them, which end a record walk over a text cut anywhere.
    std::optional<Bytes> Decode(const Bytes& packed, DWORD outputLength, int* code) {
        std::vector<BYTE> exact(packed);
        exact.shrink_to_fit();
        // The data pointer of an empty vector may be null, and a null source is refused with
        // another code and no message. RandomTokens can give an empty stream, which has to count
        // as data that ran out, so it gets a non-null pointer.
        PackedStream stream{exact.empty() ? reinterpret_cast<const BYTE*>(u8"") : exact.data(),
                            static_cast<DWORD>(exact.size()), outputLength};
        BYTE* out = UnCompress(&stream, code);
        if (out == nullptr) {
            return std::nullopt;
        }
        Bytes result(out, out + outputLength);
        for (DWORD i = 0; i < TextEndPadding; ++i) {
            EXPECT_EQ(out[outputLength + i], 0) << "padding byte " << i << " after the output";
        }
        HeapFree(GetProcessHeap(), 0, out);
        return result;
    }
};

Bytes Text(const char* s) {
    return Bytes(s, s + std::char_traits<char>::length(s));
}

Bytes Repeat(BYTE b, std::size_t n) {
    return Bytes(n, b);
}

Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(UncompressTest, WorkedExampleDecodesToEightBytesAndAZero) {
    int code = -1;
    // 0x03 copies the next three bytes. 0x80 0x18 is a reference with 3 in its distance bits and 0
    // in its length bits, to which 3 is added, so three bytes repeat from three back. 0xE1 gives a
    // space and 0xE1 ^ 0x80 = 0x61. That is 3 + 3 + 2 = 8 bytes.
    auto out = Decode({0x03, 0x61, 0x62, 0x63, 0x80, 0x18, 0xE1}, 8, &code);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, (Bytes{0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x20, 0x61}));
    EXPECT_EQ(code, -1) << "success stores no code";
    EXPECT_TRUE(ShownMessages().empty());
}

struct GoodCase {
    const char* name;
    Bytes packed;
    Bytes expected;
};

// The output length cuts two tokens short: the run of 3 gives its two bytes, and 0x80 0x1F,
// distance 3 and length 10, gives only "ab". Inside a run 0x80 and 0xFF are plain bytes and begin
// no token.
TEST_F(UncompressTest, TokensDecodeAsTheFormatSays) {
    const Bytes alphabet = Text("abcdefghijklmnopqrstuvwxyz");
    const GoodCase cases[] = {
        {"bytes left over are ignored", {0x61, 0x62, 0x63, 0xFF, 0x80}, Text("abc")},
        {"a space pair whose space fills the output", {0x61, 0xE2}, Text("a ")},
        {"distance 1 length 10 repeats the last byte", {0x61, 0x80, 0x0F}, Repeat('a', 11)},
        {"0x00 is a literal", {0x00, 0x61, 0x00}, {0x00, 0x61, 0x00}},
        {"a run copies any byte",
         {0x04, 0x01, 0xFF, 0x80, 0x08, 0x09},
         {0x01, 0xFF, 0x80, 0x08, 0x09}},
        {"a run stops at the end of the output", {0x03, 0x61, 0x62}, Text("ab")},
        {"a reference stops at the end of the output",
         {0x61, 0x62, 0x63, 0x80, 0x1F},
         Text("abcab")},
        {"space pairs give 0x40..0x7F", {0xC0, 0xFF}, Text(" @ \x7F")},
    };
    for (const GoodCase& c : cases) {
        int code = -1;
        auto out = Decode(c.packed, static_cast<DWORD>(c.expected.size()), &code);
        ASSERT_TRUE(out) << c.name;
        EXPECT_EQ(*out, c.expected) << c.name;
    }
    EXPECT_TRUE(ShownMessages().empty());
}

// Tokens far from both ends go through the decoder's fast path; each segment
// is a token and what it gives, worked out by hand from the format.
TEST_F(UncompressTest, TokensInTheMiddleOfLongData) {
    const Bytes alphabet = Text("abcdefghijklmnopqrstuvwxyz");
    // A reference copies from what earlier segments gave, so moving or changing one alters the
    // bytes expected after it. 0x81 0x07 comes when 71 bytes are out: 71 - 32 = 39 lands on the
    // "f" of the third segment. The alphabets at both ends keep the tokens between them away from
    // the start and the end.
    const std::pair<Bytes, Bytes> segments[] = {
        {alphabet, alphabet},
        {{0x80, 0xD7}, Text("abcdefghij")}, // distance 26, length 10
        {{0x80, 0x47}, Text("cdefghijcd")}, // distance 8, length 10
        {{0x80, 0x1A}, Text("jcdjc")},      // distance 3, length 5
        {{0x80, 0x0F}, Text("cccccccccc")}, // distance 1, length 10
        {{0x08, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, Text("ABCDEFGH")},
        {{0xE1}, Text(" a")},               // space pair
        {{0x81, 0x07}, Text("fghijcdjcd")}, // distance 32, length 10
        {{0x02, 0xFE, 0x01}, {0xFE, 0x01}},
        {{0x00, 0x7F, 0x09}, {0x00, 0x7F, 0x09}},
        {alphabet, alphabet},
    };
    Bytes packed;
    Bytes expected;
    for (const auto& [tokens, bytes] : segments) {
        packed = Join(packed, tokens);
        expected = Join(expected, bytes);
    }
    int code = -1;
    auto out = Decode(packed, static_cast<DWORD>(expected.size()), &code);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, expected);
}

struct BadCase {
    const char* name;
    Bytes packed;
    DWORD outputLength;
};

// Data that runs out, and data that would make the decoder read outside the
// packed bytes or before the output, near the end and in the middle of long
// data: no buffer, code 5 and the message, every time.
TEST_F(UncompressTest, DataThatCannotFillTheOutputIsRefusedWithTheMessage) {
    const Bytes lead = Repeat('a', 40); // puts the bad token on the fast path
    // Asked for 3 bytes, the run 0x03 0x61 0x62 is refused, while TokensDecodeAsTheFormatSays asks
    // for 2 and gets them: the missing byte counts only when the output still needs it. 0x80 0x10
    // means distance 2 with one byte out, 0x81 0x48 distance 41 with 40 out.
    const BadCase cases[] = {
        {"data that decodes to fewer bytes", {0x61, 0x62}, 3},
        {"a run passing the end of the data", {0x03, 0x61, 0x62}, 3},
        {"distance 0", {0x61, 0x80, 0x00}, 4},
        {"a distance beyond the bytes produced", {0x61, 0x80, 0x10}, 4},
        {"a reference without its second byte", {0x61, 0x80}, 4},
        {"a reference as the first token", {0x80, 0x08, 0x61}, 4},
        {"distance 0 in long data", Join(lead, Join({0x80, 0x00}, lead)), 100},
        {"a distance beyond the bytes produced in long data", Join(lead, Join({0x81, 0x48}, lead)),
         100}, // distance 41
        {"a run passing the end of long data", Join(lead, {0x08, 0x61, 0x62}), 60},
    };
    for (const BadCase& c : cases) {
        // ShowedBufferError wants exactly one message, so the record is emptied for each case.
        ShownMessages().clear();
        int code = -1;
        EXPECT_FALSE(Decode(c.packed, c.outputLength, &code)) << c.name;
        EXPECT_EQ(code, ContentDataRanOut) << c.name;
        EXPECT_TRUE(ShowedBufferError()) << c.name;
    }
}

TEST_F(UncompressTest, ADistanceOfExactlyTheBytesProducedIsAllowed) {
    // 0x81 0x47 is distance 40 and length 10, one step below the refused 41 above, so this pins
    // the limit; 40 + 10 + 40 = 90 bytes.
    const Bytes lead = Repeat('a', 40);
    int code = -1;
    // distance 40 reaches the first byte
    auto out = Decode(Join(lead, Join({0x81, 0x47}, lead)), 90, &code);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, Repeat('a', 90));
}

TEST_F(UncompressTest, MissingStreamOrLengthsGiveCode4WithoutMessage) {
    const BYTE data[] = {0x61};
    const PackedStream noOutput{data, 1, 0};
    const PackedStream noSource{nullptr, 1, 1};
    for (const PackedStream* s :
         {static_cast<const PackedStream*>(nullptr), &noOutput, &noSource}) {
        int code = -1;
        EXPECT_EQ(UnCompress(s, &code), nullptr);
        EXPECT_EQ(code, ContentNothingPacked);
    }
    EXPECT_EQ(UnCompress(nullptr, nullptr), nullptr) << "the code is optional";
    EXPECT_TRUE(ShownMessages().empty());
}

TEST_F(UncompressTest, NoMemoryForTheOutputGivesCode2WithoutMessage) {
    const BYTE data[] = {0x61};
    const PackedStream stream{data, 1, 1};
    // The stream is a valid one, so the missing memory is the only reason left for a refusal.
    platform::FailAllocation(1, false);
    int code = -1;
    EXPECT_EQ(UnCompress(&stream, &code), nullptr);
    EXPECT_EQ(code, ContentNoData);
    EXPECT_TRUE(ShownMessages().empty());
}

// A plain decoder of the format, one byte at a time, refusing what the
// reader refuses; the reader's fast decoder must agree with it on anything.
std::optional<Bytes> PlainDecode(const Bytes& p, std::size_t n) {
    Bytes out;
    std::size_t i = 0;
    while (out.size() < n && i < p.size()) {
        unsigned c = p[i++];
        if (c >= 1 && c <= 8) {
            // The output is checked before the input, so a run cut by the end of the output is
            // accepted even when its last bytes are missing.
            for (unsigned k = 0; k < c && out.size() < n; ++k) {
                if (i >= p.size()) {
                    return std::nullopt;
                }
                out.push_back(p[i++]);
            }
        } else if (c < 0x80) {
            out.push_back(static_cast<BYTE>(c));
        } else if (c >= 0xC0) {
            out.push_back(' ');
            if (out.size() < n) {
                out.push_back(static_cast<BYTE>(c ^ 0x80));
            }
        } else {
            if (i >= p.size()) {
                return std::nullopt;
            }
            // Two bytes, high one first: the top bits 10 mark the reference, the next eleven hold
            // the distance, up to 2047, and the last three the length less 3. The mask drops the
            // marker bits.
            unsigned v = (c << 8) | p[i++];
            std::size_t d = (v >> 3) & 0x7FF;
            // Checked before copying, because with d beyond the size the index out.size() - d
            // would wrap round, and with d = 0 it would point past the last byte.
            if (d == 0 || d > out.size()) {
                return std::nullopt;
            }
            for (unsigned k = 0; k < (v & 7) + 3 && out.size() < n; ++k) {
                // The size grows with each byte, so the source moves along and a distance shorter
                // than the length repeats bytes just written: "a" followed by distance 1 and
                // length 10 gives eleven.
                out.push_back(out[out.size() - d]);
            }
        }
    }
    if (out.size() != n) {
        return std::nullopt;
    }
    return out;
}

// Random token streams: mostly valid ones of every token kind and distance
// class, some with a byte changed, with output lengths around what they give.
Bytes RandomTokens(std::mt19937& random, std::size_t* produced) {
    Bytes p;
    std::size_t made = 0;
    std::size_t tokens = random() % 120;
    for (std::size_t t = 0; t < tokens; ++t) {
        unsigned kind = random() % 8;
        // A reference has nothing to copy from at the start, so the first token is always a
        // literal.
        if (kind < 3 || made == 0) {
            p.push_back(static_cast<BYTE>(0x20 + random() % 0x60));
            made += 1;
        } else if (kind == 3) {
            unsigned n = 1 + random() % 8;
            p.push_back(static_cast<BYTE>(n));
            for (unsigned k = 0; k < n; ++k) {
                p.push_back(static_cast<BYTE>(random()));
            }
            made += n;
        } else if (kind == 4) {
            p.push_back(static_cast<BYTE>(0xC0 + random() % 0x40));
            made += 2;
        } else {
            std::size_t most = made < 2047 ? made : 2047;
            // Half of the draws stay within 16, where copies often overlap themselves; the rest
            // spread over the whole reach.
            std::size_t d =
                random() % 2 ? 1 + random() % (most < 16 ? most : 16) : 1 + random() % most;
            unsigned extra = random() % 8;
            // The distance takes at most 0x3FF8 here, so the first byte lies between 0x80 and 0xBF
            // and cannot turn into a space pair.
            unsigned v = 0x8000u | static_cast<unsigned>(d << 3) | extra;
            p.push_back(static_cast<BYTE>(v >> 8));
            p.push_back(static_cast<BYTE>(v));
            made += extra + 3;
        }
    }
    if (!p.empty() && random() % 4 == 0) {
        p[random() % p.size()] = static_cast<BYTE>(random());
    }
    *produced = made;
    return p;
}

TEST_F(UncompressTest, AgreesWithAPlainDecoderOnRandomData) {
    // The fixed seed makes a failing round repeat. The streams follow from the order of the draws,
    // so adding or removing one changes the later rounds.
    std::mt19937 random(12345);
    int decoded = 0;
    for (int round = 0; round < 4000; ++round) {
        std::size_t made = 0;
        Bytes packed = RandomTokens(random, &made);
        // From 4 bytes less than the tokens give to 2 more: shorter lengths cut the last tokens,
        // longer ones make sound data run out.
        long n = static_cast<long>(made) + static_cast<long>(random() % 7) - 4;
        // A length of 0 would be refused with ContentNothingPacked and no message, which is not
        // what the checks below expect.
        if (n < 1) {
            n = 1;
        }
        auto expected = PlainDecode(packed, static_cast<std::size_t>(n));
        ShownMessages().clear();
        int code = -1;
        auto out = Decode(packed, static_cast<DWORD>(n), &code);
        // Must be an ASSERT, since the lines below read expected whenever out holds a value.
        ASSERT_EQ(out.has_value(), expected.has_value()) << "round " << round;
        if (out) {
            ASSERT_EQ(*out, *expected) << "round " << round;
            ++decoded;
        } else {
            EXPECT_EQ(code, ContentDataRanOut);
            EXPECT_TRUE(ShowedBufferError());
        }
    }
    // If nearly all streams were refused, both decoders would agree and little would be tested.
    EXPECT_GT(decoded, 1000) << "most streams are valid";
}

// The packed record: packedLength and unpackedLength, big-endian, then data.
class UnpackRecordTest : public UncompressTest {
  protected:
    std::optional<Bytes> Unpack(const Bytes& record, DWORD length, int* code) {
        std::vector<BYTE> exact(record);
        exact.shrink_to_fit();
        BYTE* out = UnpackRecord(exact.data(), length, code);
        if (out == nullptr) {
            return std::nullopt;
        }
        // Bytes 2 and 3 hold the unpacked length, high byte first; they are read only after a
        // success, so the record has its header by then.
        DWORD n = (DWORD{record[2]} << 8) | record[3];
        Bytes result(out, out + n);
        HeapFree(GetProcessHeap(), 0, out);
        return result;
    }
};

TEST_F(UnpackRecordTest, ReadsBothLengthsAndDecodes) {
    // Four bytes of header, seven packed bytes and four zeros, 15 in all. packedLength is 7, so
    // the zeros are not part of the packed data.
    const Bytes record = {0x00, 0x07, 0x00, 0x08, 0x03, 0x61, 0x62, 0x63,
                          0x80, 0x18, 0xE1, 0,    0,    0,    0};
    int code = -1;
    auto out = Unpack(record, 15, &code);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, Text("abcabc a"));
}

TEST_F(UnpackRecordTest, ShortRecordsAndZeroLengthsAreRefusedWithTheirCodes) {
    // The first record has only its header and no data. A zero in unpackedLength gets the same
    // code UnCompress gives for an output length of 0, not the one for a bad record.
    struct Case {
        const char* name;
        Bytes record;
        DWORD length;
        int code;
    } cases[] = {
        {"a record of 4 bytes", {0x00, 0x01, 0x00, 0x01}, 4, ContentBadRecord},
        {"packedLength 0", {0x00, 0x00, 0x00, 0x01, 0x61}, 5, ContentBadRecord},
        {"unpackedLength 0", {0x00, 0x01, 0x00, 0x00, 0x61}, 5, ContentNothingPacked},
    };
    for (const Case& c : cases) {
        int code = -1;
        EXPECT_FALSE(Unpack(c.record, c.length, &code)) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
    EXPECT_TRUE(ShownMessages().empty());
}

TEST_F(UnpackRecordTest, APackedLengthBeyondTheRecordIsNeverRead) {
    // packedLength says 200 bytes, the record holds 3 after its header.
    int code = -1;
    // The three bytes are literals and the output needs five, so the decoder must run out at the
    // end of the record, hence ContentDataRanOut and not ContentBadRecord.
    EXPECT_FALSE(Unpack({0x00, 0xC8, 0x00, 0x05, 0x61, 0x62, 0x63}, 7, &code));
    EXPECT_EQ(code, ContentDataRanOut);
    EXPECT_TRUE(ShowedBufferError());
}

} // namespace
