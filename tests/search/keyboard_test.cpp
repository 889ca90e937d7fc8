// The keyboard picture's keys and the characters they type.
#include "search/search.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>

namespace {

// key is the expected result: 1..27 for a letter, 0 for the space bar, KeyNone where no key lies.
struct Tap {
    const char* name;
    int x;
    int y;
    int key;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const Tap& t, std::ostream* out) {
    *out << t.name;
}

// Cells are 17 wide and 25 high. The tap at 105, 30 falls in column 6 of row 1, which is key 9 * 1
// + (9 - 6) = 12. Nine columns end at x 152, so 153 is already outside, and the space bar covers x
// 34..118.
const Tap taps[] = {
    {"left edge of the top row: tet", 0, 0, 9},    {"right edge of the top row: alef", 152, 0, 1},
    {"the right-hand grid line", 153, 0, KeyNone}, {"the last pixel of tet's cell", 16, 24, 9},
    {"the first pixel of het's cell", 17, 0, 8},   {"middle row, rightmost: yod", 152, 25, 10},
    {"middle row, leftmost: samekh", 0, 49, 18},   {"bottom row, rightmost: ayin", 140, 74, 19},
    {"bottom row, leftmost: tav", 5, 60, 27},      {"final kaf", 6 * 17 + 3, 30, 12},
    {"left of the space bar", 33, 80, KeyNone},    {"the space bar's left end", 34, 80, 0},
    {"the space bar's right end", 118, 94, 0},     {"right of the space bar", 119, 80, KeyNone},
    {"below the picture", 60, 95, KeyNone},        {"left of the picture", -1, 10, KeyNone},
    {"above the picture", 10, -1, KeyNone},
};

class KeyAtPictureCases : public ::testing::TestWithParam<Tap> {};

TEST_P(KeyAtPictureCases, FindsTheKeyUnderATap) {
    const Tap& t = GetParam();
    EXPECT_EQ(KeyAtPicture(t.x, t.y), t.key) << t.name;
}

INSTANTIATE_TEST_SUITE_P(Table, KeyAtPictureCases, ::testing::ValuesIn(taps),
                         [](const ::testing::TestParamInfo<Tap>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // index is used rather than the descriptive name.
                             return "tap" + std::to_string(info.index);
                         });

TEST(KeyAtPicture, EveryLetterKeyHasOneCellAndTheRowsRunRightToLeft) {
    std::set<int> keys;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 9; ++col) {
            // Taps near the middle of each cell, leaving the exact borders to the table above.
            const int key = KeyAtPicture(col * 17 + 8, row * 25 + 12);
            keys.insert(key);
            EXPECT_EQ(key, 9 * row + (9 - col)) << row << "," << col;
        }
    }
    // No key was returned twice, so the 27 cells cover 27 different keys.
    EXPECT_EQ(keys.size(), 27u);
}

// Each key types the letter shown on it in the font's coding, and what it
// types is stored as that letter's code: a final form as the final form.
TEST(KeyCharacter, TypesTheKeysLetterInEveryCodingAndEncodesBackToIt) {
    for (LONG base : {LONG{UnicodeAsciiBase}, LONG{CodePageAsciiBase}, LONG{NoReverseAsciiBase}}) {
        std::set<WCHAR> typed;
        for (int key = 1; key < KeyCount; ++key) {
            const WCHAR c = KeyCharacter(key, base);
            // The letters fill the 27 characters from the base upward, in Unicode order and not in
            // key order.
            ASSERT_GE(c, base);
            ASSERT_LT(c, base + 27);
            typed.insert(c);
            const WCHAR text[] = {c, 0};
            BYTE codes[SearchStringCodes + 1] = {};
            EncodeSearchText(text, base, codes);
            // The table is indexed from 0 while letter keys start at 1, hence key - 1.
            EXPECT_EQ(codes[0], KeyLetterTable[key - 1]) << "key " << key << " base " << base;
            EXPECT_EQ(codes[1], 0);
        }
        EXPECT_EQ(typed.size(), 27u);
        EXPECT_EQ(KeyCharacter(0, base), u' ');
        // Keys outside 0..KeyCount - 1 type nothing, reported as character 0.
        EXPECT_EQ(KeyCharacter(KeyCount, base), 0);
        EXPECT_EQ(KeyCharacter(-1, base), 0);
    }
    // The keys in Unicode: alef first, the final forms right after their
    // regular forms, tav last.
    EXPECT_EQ(KeyCharacter(1, UnicodeAsciiBase), u'\u05D0');
    EXPECT_EQ(KeyCharacter(11, UnicodeAsciiBase), u'\u05DB'); // kaf
    // Unicode puts a final form before its regular form, so key 12 yields a lower character than
    // key 11; base + key - 1 would be wrong here.
    EXPECT_EQ(KeyCharacter(12, UnicodeAsciiBase), u'\u05DA'); // final kaf
    EXPECT_EQ(KeyCharacter(23, UnicodeAsciiBase), u'\u05E5'); // final tsadi
    EXPECT_EQ(KeyCharacter(27, UnicodeAsciiBase), u'\u05EA');
    // Final kaf lies 10 above alef in either coding: 0x5D0 + 10 = 0x5DA, and 0xE0 + 10 = 0xEA.
    EXPECT_EQ(KeyCharacter(12, CodePageAsciiBase), 0xEA);
    // One entry past the 27 letters, a 0 ends the table.
    EXPECT_EQ(KeyLetterTable[KeyCount - 1], 0);
}

} // namespace
