// The program's own resource script compiles, and carries what the reader
// looks up at start: the containers, the tree glyphs and the bar captions.
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
