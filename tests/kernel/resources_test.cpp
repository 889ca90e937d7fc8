/*
 * Registers small resource tables for the null module, which stands for the program, and reads
 * them back through the Win32 calls that find, size and load a resource. A second group of checks
 * asks platform::FindScaledBitmap which drawing of a bitmap suits a given screen scale. For the
 * same type and id a later table wins over an earlier one, so the two groups use ids of their own:
 * 1001, and 3001 to 3004.
 */
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

const BYTE first[] = {1, 2, 3};
const BYTE second[] = {9, 8, 7, 6, 5};
const BYTE replacement[] = {42};
// Both items have id 1001 and differ in type (10 is RT_RCDATA, 2 is RT_BITMAP), so a lookup that
// ignored the type could return the wrong bytes.
const platform::ResourceItem table[] = {
    {10, 1001, 1033, first, sizeof first},
    {2, 1001, 1033, second, sizeof second},
};
// Repeats type 10 and id 1001 with one byte in place of three, so the size alone tells which table
// answered.
const platform::ResourceItem laterTable[] = {
    {10, 1001, 1033, replacement, sizeof replacement},
};

TEST(Resources, TheProgramInstanceIsFixedAndNotNone) {
    HMODULE instance = GetModuleHandleW(nullptr);
    EXPECT_NE(instance, nullptr);
    EXPECT_EQ(instance, GetModuleHandleW(nullptr));
    EXPECT_EQ(GetModuleHandleW(u"other.dll"), nullptr);
}

TEST(Resources, FoundByTypeAndIdMissingIsNone) {
    platform::RegisterResources(nullptr, table, 2);
    HMODULE instance = GetModuleHandleW(nullptr);

    HRSRC bitmap = FindResourceW(instance, MAKEINTRESOURCEW(1001), RT_BITMAP);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(SizeofResource(instance, bitmap), 5u);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, bitmap)));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(bytes[4], 5);

    // The same id with another type, an unknown id, a name given as text.
    EXPECT_EQ(FindResourceW(instance, MAKEINTRESOURCEW(1001), RT_ICON), nullptr);
    EXPECT_EQ(FindResourceW(instance, MAKEINTRESOURCEW(1005), RT_RCDATA), nullptr);
    EXPECT_EQ(FindResourceW(instance, u"NAMED", RT_RCDATA), nullptr);
    EXPECT_EQ(SizeofResource(instance, nullptr), 0u);
    EXPECT_EQ(LoadResource(instance, nullptr), nullptr);

    // A module of none means the program; a later table wins.
    HRSRC data = FindResourceW(nullptr, MAKEINTRESOURCEW(1001), RT_RCDATA);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, data), 3u);
    platform::RegisterResources(nullptr, laterTable, 1);
    data = FindResourceW(instance, MAKEINTRESOURCEW(1001), RT_RCDATA);
    EXPECT_EQ(SizeofResource(instance, data), 1u);
    EXPECT_EQ(*static_cast<const BYTE*>(LoadResource(instance, data)), 42);
}

// Bitmaps 3001 (all three drawings), 3002 (1x and 3x), 3003 (1x only),
// 3004 (2x only); each drawing's one byte is its scale.
const BYTE one[] = {1};
const BYTE two[] = {2};
const BYTE three[] = {3};
// Types 0x7F02 and 0x7F03 hold the 2x and 3x drawings under the same id as the 1x one, which has
// the ordinary bitmap type 2.
const platform::ResourceItem scaledTable[] = {
    {2, 3001, 1033, one, 1},      {0x7F02, 3001, 1033, two, 1},   {0x7F03, 3001, 1033, three, 1},
    {2, 3002, 1033, one, 1},      {0x7F03, 3002, 1033, three, 1}, {2, 3003, 1033, one, 1},
    {0x7F02, 3004, 1033, two, 1},
};

TEST(Resources, ScaledBitmapIsTheNearestDrawingTheFinerOnATie) {
    platform::RegisterResources(nullptr, scaledTable, std::size(scaledTable));
    struct Case {
        unsigned id;
        int quarters;
        int artScale;
    };
    // The second number is the scale in quarters. For 3002, 7 means 1.75, which is 0.75 from 1x
    // and 1.25 from 3x, so 1x; 8 means 2, one away from both, so the finer 3x.
    const Case cases[] = {
        {3001, 4, 1},  {3001, 5, 1},  {3001, 6, 2}, // 1.5: as near 1x as 2x, the finer
        {3001, 7, 2},  {3001, 8, 2},  {3001, 9, 2}, {3001, 10, 3}, // 2.5: the finer
        {3001, 12, 3}, {3001, 16, 3}, {3001, 0, 1}, {3001, -8, 1}, // below 1x counts as 1x
        {3002, 4, 1},  {3002, 7, 1},  {3002, 8, 3}, // 2x missing: 1x at 1.75, 3x at 2 (tie)
        {3002, 9, 3},  {3003, 16, 1}, {3004, 4, 2}, {3004, 16, 2},
    };
    for (const Case& c : cases) {
        const platform::ScaledArt art =
            platform::FindScaledBitmap(nullptr, MAKEINTRESOURCEW(c.id), c.quarters);
        ASSERT_NE(art.resource, nullptr) << c.id << " at " << c.quarters;
        EXPECT_EQ(art.artScale, c.artScale) << c.id << " at " << c.quarters;
        // The byte loaded must agree with artScale too, which ties the handle and the reported
        // scale to the same drawing.
        EXPECT_EQ(*static_cast<const BYTE*>(LoadResource(nullptr, art.resource)), c.artScale)
            << c.id << " at " << c.quarters;
    }
    const platform::ScaledArt none = platform::FindScaledBitmap(nullptr, MAKEINTRESOURCEW(3005), 8);
    EXPECT_EQ(none.resource, nullptr);
    EXPECT_EQ(none.artScale, 0);
    EXPECT_EQ(platform::FindScaledBitmap(nullptr, u"NAMED", 8).resource, nullptr);
}

} // namespace
