// bookc pack and unpack as a user runs them: every byte comes back, the
// containers follow the format (checked by a decoder written here from the
// format's table), the packing is as small as the format allows, and bad
// input gives one line naming the file, status 1 and no output file.
#include "tools/bookc/pack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The format's table, one byte at a time; none where it cannot decode.
std::optional<Bytes> DecodeByTheTable(const Bytes& container) {
    // The ten bytes read as a header below must exist before big16 looks at them.
    if (container.size() < 10) {
        return std::nullopt;
    }
    // Numbers in the container are two bytes, high byte first.
    auto big16 = [&](std::size_t at) {
        return (std::size_t{container[at]} << 8) | container[at + 1];
    };
    std::size_t packedLength = big16(6);
    std::size_t n = big16(8);
    // The first number covers the packed data and the 8 header bytes after itself, and the file
    // has 4 more bytes behind the data. With 100 packed bytes it must be 108 and the file 114
    // bytes long.
    if (big16(0) != packedLength + 8 || container.size() != packedLength + 14) {
        return std::nullopt;
    }
    const std::uint8_t* p = container.data() + 10;
    Bytes out;
    std::size_t i = 0;
    // A token is written out whole even if it passes n, so out can end up longer than asked. The
    // check after the loop refuses that, as well as packed bytes left over.
    while (out.size() < n && i < packedLength) {
        unsigned c = p[i++];
        // A byte from 1 to 8 is a count, and that many bytes follow to be copied as they are.
        // Values with no code of their own, such as 0x80 or 1 to 8 themselves, can be stored this
        // way.
        if (c >= 0x01 && c <= 0x08) {
            for (unsigned k = 0; k < c; ++k) {
                if (i >= packedLength) {
                    return std::nullopt;
                }
                out.push_back(p[i++]);
            }
        } else if (c <= 0x7F) {
            // Reached for 0 and for 9 to 0x7F, which stand for themselves.
            out.push_back(static_cast<std::uint8_t>(c));
        } else if (c <= 0xBF) {
            if (i >= packedLength) {
                return std::nullopt;
            }
            // The mask below drops the two top bits that mark a reference, leaving 11 bits of
            // distance and 3 of length. The bytes 0x80 0x08 give v = 0x8008, so distance 1 and
            // length 3. Distances reach 2,047 and lengths run from 3 to 10.
            unsigned v = c * 256 + p[i++];
            std::size_t distance = (v >> 3) & 0x7FF;
            std::size_t length = (v & 7) + 3;
            if (distance == 0 || distance > out.size()) {
                return std::nullopt;
            }
            // Goes byte by byte because a reference may overlap what it writes: out.size() grows
            // with each step, so distance 1 repeats the last byte length times.
            for (std::size_t k = 0; k < length; ++k) {
                out.push_back(out[out.size() - distance]);
            }
        } else {
            // One byte for a space and the character after it: 0xC1 gives 0x20 and 0x41.
            out.push_back(0x20);
            out.push_back(static_cast<std::uint8_t>(c ^ 0x80));
        }
    }
    // bookc's tokens never run past the output.
    if (out.size() != n || i != packedLength) {
        return std::nullopt;
    }
    return out;
}

// Runs the real program through the shell in a directory of its own for each test, so the fixed
// file names used in the tests do not collide.
class BookcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/bookc_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        bookc_ = BOOKC_PATH;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Replaces a file that already exists, which lets the tests reuse one name for many inputs.
    static void Write(const std::string& path, const Bytes& data) {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<long>(data.size()));
    }
    // A file that can't be opened reads as empty, so check the exit status or Exists where that
    // difference matters.
    static Bytes Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    static bool Exists(const std::string& path) {
        struct stat s {};
        return stat(path.c_str(), &s) == 0;
    }

    // Runs bookc with arguments; returns the exit status, the error text in
    // *error.
    int Run(const std::string& arguments, std::string* error = nullptr) {
        std::string errors = Path("stderr.txt");
        int status = std::system((bookc_ + " " + arguments + " 2>'" + errors + "'").c_str());
        if (error != nullptr) {
            Bytes text = Read(errors);
            *error = std::string(text.begin(), text.end());
        }
        // A shell that did not exit normally gives -1, which no test expects, so it can't pass for
        // a refusal with status 1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Packs data, checks the container by the table and unpacks it again.
    void RoundTrip(const Bytes& data, const char* what) {
        Write(Path("in"), data);
        // A failed ASSERT leaves only this helper, and the calling test goes on with its next
        // input.
        ASSERT_EQ(Run("pack '" + Path("in") + "' '" + Path("box") + "'"), 0) << what;
        Bytes container = Read(Path("box"));
        // Decoding here as well as with unpack catches a mistake that pack and unpack share, which
        // a plain round trip would let through.
        auto decoded = DecodeByTheTable(container);
        ASSERT_TRUE(decoded) << what << ": the container does not follow the format";
        EXPECT_EQ(*decoded, data) << what;
        ASSERT_EQ(Run("unpack '" + Path("box") + "' '" + Path("out") + "'"), 0) << what;
        EXPECT_EQ(Read(Path("out")), data) << what;
    }

    // Expects a one-line error naming file, status 1 and no output file.
    void ExpectRefused(const std::string& arguments, const std::string& file,
                       const std::string& output, const char* reason) {
        std::string error;
        EXPECT_EQ(Run(arguments, &error), 1) << reason;
        EXPECT_NE(error.find(file), std::string::npos) << error;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        // The first newline must also be the last character, so the text is one finished line.
        EXPECT_EQ(error.find('\n'), error.size() - 1) << "one line: " << error;
        // Holds only if the output did not exist before the command, so callers name a file that
        // no earlier step made.
        EXPECT_FALSE(Exists(output)) << reason;
        // grep succeeds when it finds a match, so a status other than 0 means no file name
        // contains tmp. ls prints names without the directory, so the /tmp in the path does not
        // count. Test files must not have tmp in their names.
        EXPECT_EQ(std::system(("ls '" + dir_ + "' | grep -q tmp").c_str()) != 0, true)
            << "a temporary file was left behind";
    }

    std::string dir_;
    std::string bookc_;
};

// Both bounds are included: 0x01 and 0x08 give 1 + random() % 8. A given seed repeats the same
// bytes in every run.
Bytes RandomBytes(std::size_t n, unsigned seed, unsigned low = 0, unsigned high = 255) {
    std::mt19937 random(seed);
    Bytes b(n);
    for (auto& x : b) {
        x = static_cast<std::uint8_t>(low + random() % (high - low + 1));
    }
    return b;
}

Bytes SomeText(std::size_t n) {
    const std::string words[] = {"the ", "reader ", "shows ", "one ",    "article ", "at ",
                                 "a ",   "time, ",  "with ",  "points ", "and ",     "rules. "};
    std::mt19937 random(7);
    std::string s;
    while (s.size() < n) {
        // The 12 must match the number of words above. The last word may run past n and is cut off
        // after the loop.
        s += words[random() % 12];
    }
    s.resize(n);
    return Bytes(s.begin(), s.end());
}

TEST_F(BookcTest, PackThenUnpackGivesBackEveryByte) {
    RoundTrip(RandomBytes(5000, 1), "random data");
    RoundTrip(RandomBytes(58000, 2), "random data near the largest that fits");
    RoundTrip(SomeText(65535), "65,535 bytes of text");
    // These bytes have no code of their own, so they go mostly into runs, 9 bytes for 8: about
    // 56,250 packed bytes, still within a two-byte length.
    RoundTrip(RandomBytes(50000, 3, 0x80, 0xFF), "all 0x80..0xFF data");
    RoundTrip(RandomBytes(3000, 4, 0x01, 0x08), "all 0x01..0x08 data");
    Bytes ramp;
    for (int i = 0; i < 20000; ++i) {
        // Repeats after 128 bytes, well within the reach of a reference.
        ramp.push_back(static_cast<std::uint8_t>(0x80 + i % 128));
    }
    RoundTrip(ramp, "a repeating 0x80..0xFF ramp");
    RoundTrip(Bytes(65535, 'a'), "a long run");
    RoundTrip(Bytes(40000, 0xFF), "a long run of 0xFF");
    RoundTrip(Bytes(4096, 0x00), "a long run of 0x00");
    // The values lie at the edges of the token ranges, where an off-by-one in pack or unpack would
    // show.
    for (std::uint8_t b : {0x00, 0x01, 0x08, 0x20, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xFF}) {
        RoundTrip(Bytes{b}, "one byte");
    }
    RoundTrip(Bytes{0x20, 0x41}, "a space pair");
    // The first two bytes fit in one token, and the last space has no partner and must be stored
    // alone.
    RoundTrip(Bytes{0x20, 0x41, 0x20}, "a space pair and a space");
}

// After the literal, 65,534 bytes remain: 6,553 references of 10 and one of 4, at 2 bytes each.
// With the 14 bytes around the packed data the bound is 13,123.
TEST_F(BookcTest, LongRunsPackToTenBytesPerReference) {
    Write(Path("in"), Bytes(65535, 'a'));
    ASSERT_EQ(Run("pack '" + Path("in") + "' '" + Path("box") + "'"), 0);
    // one literal, then references of 10 bytes; the last 4 bytes as a
    // reference too: 1 + 2 * 6554
    EXPECT_LE(Read(Path("box")).size(), 14u + 1 + 2 * 6554);
}

TEST_F(BookcTest, LabelsAreZeroUnlessGiven) {
    Write(Path("in"), SomeText(100));
    ASSERT_EQ(Run("pack '" + Path("in") + "' '" + Path("box") + "'"), 0);
    Bytes plain = Read(Path("box"));
    EXPECT_EQ(Bytes(plain.begin() + 2, plain.begin() + 6), (Bytes{0, 0, 0, 0}));
    ASSERT_EQ(Run("pack '" + Path("in") + "' '" + Path("box") + "' --labels 1 255"), 0);
    Bytes labelled = Read(Path("box"));
    EXPECT_EQ(Bytes(labelled.begin() + 2, labelled.begin() + 6), (Bytes{0, 1, 0, 255}));
    // Labels touch bytes 2 to 5 and nothing after them.
    EXPECT_EQ(Bytes(labelled.begin() + 6, labelled.end()), Bytes(plain.begin() + 6, plain.end()));
    std::string error;
    // 65,536 needs a third byte, and a label has two.
    EXPECT_EQ(Run("pack '" + Path("in") + "' '" + Path("x") + "' --labels 1 65536", &error), 1);
    EXPECT_FALSE(Exists(Path("x")));
}

TEST_F(BookcTest, InputsThatNoContainerHoldsAreRefused) {
    Write(Path("empty"), {});
    ExpectRefused("pack '" + Path("empty") + "' '" + Path("box") + "'", Path("empty"), Path("box"),
                  "empty");
    // One byte more than the two-byte unpacked length can state.
    Write(Path("big"), Bytes(65536, 'a'));
    ExpectRefused("pack '" + Path("big") + "' '" + Path("box") + "'", Path("big"), Path("box"),
                  "too large");
    // Random high bytes need runs: 9 packed bytes for 8, more than fits.
    Write(Path("dense"), RandomBytes(65535, 5, 0x80, 0xFF));
    // Stored in runs alone the data takes 8,191 * 9 + 8 = 73,727 bytes, and the packed length is a
    // two-byte number.
    ExpectRefused("pack '" + Path("dense") + "' '" + Path("box") + "'", Path("dense"), Path("box"),
                  "more than");
    ExpectRefused("pack '" + Path("missing") + "' '" + Path("box") + "'", Path("missing"),
                  Path("box"), "No such file");
}

TEST_F(BookcTest, BrokenContainersAreRefused) {
    Write(Path("in"), SomeText(3000));
    ASSERT_EQ(Run("pack '" + Path("in") + "' '" + Path("box") + "'"), 0);
    const Bytes good = Read(Path("box"));

    struct Case {
        const char* name;
        Bytes container;
        const char* reason;
    };
    // The header still states the full lengths, so the file ends before they are used up.
    Bytes cut(good.begin(), good.end() - 100);
    Bytes header(good.begin(), good.begin() + 7);
    Bytes longer = good;
    longer.push_back(0);
    Bytes wrongPacked = good; // packedLength larger than the record
    // This is the high byte of the packed length, which becomes at least 65,280. The first number
    // then no longer agrees with it either, yet the reason expected is the truncation.
    wrongPacked[6] = 0xFF;
    Bytes shortData = good; // unpackedLength larger than the data gives
    shortData[8] = 0xFF;
    Bytes badReference = good; // a back-reference as the first token
    // Distance 1 and length 3 while nothing has been written yet, so there is no byte to copy
    // from.
    badReference[10] = 0x80;
    badReference[11] = 0x08;
    Bytes noUnpacked = good;
    noUnpacked[8] = noUnpacked[9] = 0;
    const Case cases[] = {
        {"truncated", cut, "truncated"},
        {"only a header", header, "truncated"},
        {"a byte too many", longer, "corrupt"},
        {"packed length past the record", wrongPacked, "truncated"},
        {"data ends early", shortData, "corrupt packed data"},
        {"reference before the start", badReference, "corrupt packed data"},
        {"unpacked length 0", noUnpacked, "unpacked length is 0"},
    };
    for (const Case& c : cases) {
        Write(Path("bad"), c.container);
        ExpectRefused("unpack '" + Path("bad") + "' '" + Path("out") + "'", Path("bad"),
                      Path("out"), c.reason);
    }
    ExpectRefused("unpack '" + Path("none") + "' '" + Path("out") + "'", Path("none"), Path("out"),
                  "No such file");
}

// The input is shorter than a header. The old output must keep its bytes, so it can't be opened
// for writing before the input has proved good.
TEST_F(BookcTest, AFailedCommandLeavesAnExistingOutputAlone) {
    Write(Path("out"), Bytes{1, 2, 3});
    Write(Path("bad"), Bytes{0, 1, 2});
    EXPECT_EQ(Run("unpack '" + Path("bad") + "' '" + Path("out") + "'"), 1);
    EXPECT_EQ(Read(Path("out")), (Bytes{1, 2, 3}));
}

// The fewest packed bytes the format allows for data, by brute force: every
// token at every position, every distance.
std::size_t SmallestPacking(const Bytes& d) {
    const std::size_t n = d.size();
    // cost[i] is the fewest packed bytes for the data from i to its end, filled from the back so
    // that the cost after every token is known. For aaaa it becomes 3, 2, 2, 1, 0: a literal and
    // then a reference of 3.
    std::vector<std::size_t> cost(n + 1, 0);
    auto single = [](std::uint8_t b) { return b == 0 || (b >= 9 && b <= 0x7F); };
    for (std::size_t i = n; i-- > 0;) {
        // Starts as the largest value, and the run of one byte below lowers it at every position.
        std::size_t best = static_cast<std::size_t>(-1);
        if (single(d[i])) {
            best = 1 + cost[i + 1];
        }
        if (d[i] == 0x20 && i + 1 < n && d[i + 1] >= 0x40 && d[i + 1] <= 0x7F) {
            best = std::min(best, 1 + cost[i + 2]);
        }
        for (std::size_t k = 1; k <= 8 && i + k <= n; ++k) {
            best = std::min(best, 1 + k + cost[i + k]);
        }
        for (std::size_t dist = 1; dist <= 2047 && dist <= i; ++dist) {
            // The source may reach into the bytes being matched, just as the decoder's copy may.
            // Every length from 3 to 10 is tried, not only the longest, because a shorter
            // reference can leave a cheaper rest.
            for (std::size_t m = 0; m < 10 && i + m < n && d[i + m - dist] == d[i + m]; ++m) {
                if (m + 1 >= 3) {
                    best = std::min(best, 2 + cost[i + m + 1]);
                }
            }
        }
        cost[i] = best;
    }
    return cost[0];
}

TEST(PackBytesTest, PacksAsSmallAsTheFormatAllows) {
    Bytes mixed = SomeText(2500);
    for (std::size_t i = 0; i < mixed.size(); i += 37) {
        // Every 37th byte becomes one without a code of its own, which breaks up matches and
        // forces short runs into the text.
        mixed[i] = static_cast<std::uint8_t>(0x80 + i % 50);
    }
    const Bytes inputs[] = {SomeText(3000), mixed, RandomBytes(2000, 9, 'a', 'd'),
                            RandomBytes(1500, 10)};
    for (const Bytes& data : inputs) {
        // Compares sizes only; that the packed bytes decode correctly is checked by the round
        // trips above. The inputs are short because the brute force tries up to 2,047 distances at
        // each position.
        EXPECT_EQ(PackBytes(data.data(), data.size()).size(), SmallestPacking(data));
    }
}

} // namespace
