// The program's own resource script compiles, and carries what the reader
// looks up at start: the containers, the tree glyphs and the bar captions.
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const BYTE* Data(unsigned type, unsigned id, DWORD& size) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
    size = SizeofResource(nullptr, found);
    return static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
}

unsigned Le(const BYTE* p, int bytes) {
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

TEST(ProgramResources, TreeGlyphsAreNineByNineOneBit) {
    for (unsigned id : {201u, 202u, 203u}) {
        DWORD size = 0;
        const BYTE* info = Data(2, id, size);
        ASSERT_NE(info, nullptr) << id;
        ASSERT_EQ(size, 40u + 8u + 9u * 4u) << id; // header, two colours, nine padded rows
        EXPECT_EQ(Le(info, 4), 40u);
        EXPECT_EQ(Le(info + 4, 4), 9u);
        EXPECT_EQ(Le(info + 8, 4), 9u);
        EXPECT_EQ(Le(info + 14, 2), 1u); // bits per pixel
    }
    // The plus and the minus differ only in the vertical bar.
    DWORD size = 0;
    const BYTE* plus = Data(2, 201, size);
    const BYTE* minus = Data(2, 202, size);
    EXPECT_NE(std::memcmp(plus, minus, size), 0);
}

// Every picture of the program comes drawn at 1x, 2x and 3x: the finer
// drawings twice and three times as wide and high, in 256 greys for the
// one-bit pictures and in 24-bit colour for the button strip.
TEST(ProgramResources, EveryBitmapHasItsTwiceAndThriceDrawings) {
    struct Case {
        unsigned id;
        unsigned width, height, bits; // of the 1x picture
        unsigned finerBits;
    };
    const Case cases[] = {
        {113, 29, 33, 1, 8},                                        // the About box's logo
        {114, 96, 16, 4, 24},                                       // the button strip
        {119, 154, 95, 1, 8},                                       // the Search keyboard
        {201, 9, 9, 1, 8},    {202, 9, 9, 1, 8}, {203, 9, 9, 1, 8}, // the tree's glyphs
    };
    for (const Case& c : cases) {
        for (unsigned scale = 1; scale <= 3; ++scale) {
            SCOPED_TRACE("bitmap " + std::to_string(c.id) + " at " + std::to_string(scale) + "x");
            DWORD size = 0;
            const BYTE* info = Data(scale == 1 ? 2 : 0x7F00 + scale, c.id, size);
            ASSERT_NE(info, nullptr);
            ASSERT_GE(size, 40u);
            const unsigned bits = Le(info + 14, 2);
            EXPECT_EQ(Le(info + 4, 4), c.width * scale);
            EXPECT_EQ(Le(info + 8, 4), c.height * scale);
            EXPECT_EQ(bits, scale == 1 ? c.bits : c.finerBits);
            const unsigned stride = (c.width * scale * bits + 31) / 32 * 4;
            const unsigned colours =
                bits == 24 ? 0 : (Le(info + 32, 4) ? Le(info + 32, 4) : 1u << bits);
            EXPECT_EQ(size, 40 + 4 * colours + stride * c.height * scale);
        }
    }
}

// The lightness (0 to 255) of each pixel of a BITMAP resource of 1, 4, 8
// or 24 bits per pixel, rows top to bottom.
struct Lightness {
    unsigned width = 0, height = 0;
    std::vector<int> pixels;
    int At(unsigned x, unsigned y) const { return pixels[y * width + x]; }
};

Lightness LightnessOf(const BYTE* info) {
    Lightness out;
    out.width = Le(info + 4, 4);
    out.height = Le(info + 8, 4);
    const unsigned bits = Le(info + 14, 2);
    const unsigned used = Le(info + 32, 4);
    const unsigned colours = bits == 24 ? 0 : (used ? used : 1u << bits);
    const BYTE* palette = info + 40;
    const BYTE* rows = palette + 4 * colours;
    const unsigned stride = (out.width * bits + 31) / 32 * 4;
    for (unsigned y = 0; y < out.height; ++y) {
        const BYTE* row = rows + (out.height - 1 - y) * stride; // stored bottom-up
        for (unsigned x = 0; x < out.width; ++x) {
            const BYTE* bgr = row + 3 * x;
            if (bits != 24) {
                const unsigned perByte = 8 / bits;
                const unsigned shift = 8 - bits * (1 + x % perByte);
                bgr = palette + 4 * ((row[x / perByte] >> shift) & ((1u << bits) - 1));
            }
            out.pixels.push_back((bgr[2] * 299 + bgr[1] * 587 + bgr[0] * 114) / 1000);
        }
    }
    return out;
}

// Each finer drawing is the 1x picture drawn again, not enlarged: shrunk
// back to 1x (the mean of each scale x scale block) nine pixels in ten are
// within half the range of the 1x pixel; yet many of those blocks are not
// of one colour (an enlarged pixel would be), and tones between its
// colours smooth its edges.
TEST(ProgramResources, FinerDrawingsAreThePicturesDrawnAgainNotEnlarged) {
    for (unsigned id : {113u, 114u, 119u, 201u, 202u, 203u}) {
        DWORD size = 0;
        const Lightness one = LightnessOf(Data(2, id, size));
        for (unsigned scale = 2; scale <= 3; ++scale) {
            SCOPED_TRACE("bitmap " + std::to_string(id) + " at " + std::to_string(scale) + "x");
            const BYTE* info = Data(0x7F00 + scale, id, size);
            ASSERT_NE(info, nullptr);
            const Lightness finer = LightnessOf(info);
            ASSERT_EQ(finer.width, one.width * scale);
            ASSERT_EQ(finer.height, one.height * scale);
            unsigned close = 0, mixed = 0;
            for (unsigned y = 0; y < one.height; ++y) {
                for (unsigned x = 0; x < one.width; ++x) {
                    int sum = 0, low = 255, high = 0;
                    for (unsigned j = 0; j < scale; ++j) {
                        for (unsigned i = 0; i < scale; ++i) {
                            const int v = finer.At(x * scale + i, y * scale + j);
                            sum += v;
                            low = std::min(low, v);
                            high = std::max(high, v);
                        }
                    }
                    const int mean = sum / static_cast<int>(scale * scale);
                    close += std::abs(mean - one.At(x, y)) <= 128 ? 1 : 0;
                    mixed += high - low > 8 ? 1 : 0;
                }
            }
            const unsigned blocks = one.width * one.height;
            EXPECT_GE(close * 10, blocks * 9);
            EXPECT_GE(mixed * 100, blocks * 3);
            // Tones the 1x picture does not have: the blends at smooth edges.
            bool known[256] = {};
            for (int v : one.pixels) {
                known[v] = true;
            }
            const auto smoothing = std::count_if(finer.pixels.begin(), finer.pixels.end(),
                                                 [&](int v) { return !known[v]; });
            EXPECT_GE(smoothing, 10);
        }
    }
}

TEST(ProgramResources, BarCaptionsAreStrings302And303) {
    DWORD size = 0;
    const BYTE* block = Data(6, 302 / 16 + 1, size);
    ASSERT_NE(block, nullptr);
    const BYTE* p = block;
    std::u16string strings[16];
    for (auto& s : strings) {
        const unsigned length = Le(p, 2);
        p += 2;
        for (unsigned i = 0; i < length; ++i, p += 2) {
            s.push_back(static_cast<char16_t>(Le(p, 2)));
        }
    }
    EXPECT_EQ(p, block + size);
    EXPECT_EQ(strings[302 % 16], u"Go");
    EXPECT_EQ(strings[303 % 16], u"File");
}

TEST(ProgramResources, IconGroup101NamesImages1To3) {
    DWORD size = 0;
    const BYTE* group = Data(14, 101, size);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(size, 6u + 3u * 14u);
    EXPECT_EQ(Le(group + 4, 2), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        const BYTE* entry = group + 6 + 14 * i;
        EXPECT_EQ(Le(entry + 12, 2), i + 1);
        DWORD imageSize = 0;
        const BYTE* image = Data(3, i + 1, imageSize);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(imageSize, Le(entry + 8, 4)); // dwBytesInRes
    }
}

TEST(ProgramResources, ContainersArePresentWithTheirHeader) {
    for (unsigned id : {1001u, 1002u, 1003u, 1004u, 32767u}) {
        DWORD size = 0;
        const BYTE* data = Data(10, id, size);
        ASSERT_NE(data, nullptr) << id;
        ASSERT_GE(size, 11u) << id;
        // recordLength, big-endian, counts the bytes after the 6-byte header.
        EXPECT_EQ((data[0] << 8 | data[1]) + 6u, size) << id;
    }
}

} // namespace
