/*
 * Checks resource lookup in the platform layer: tables of static items are registered for the
 * program itself, then looked up by type and id, measured and read back as bytes. Registrations
 * add up, so the second table takes effect over the first and the order of the steps matters.
 */
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

namespace {

// The arrays differ in length and content, so a size or a first byte is enough to tell which item
// a lookup returned.
const BYTE first[] = {1, 2, 3};
const BYTE second[] = {9, 8, 7, 6, 5};
const BYTE replacement[] = {42};
const platform::ResourceItem table[] = {
    {10, 1001, 1033, first, sizeof first},
    {2, 1001, 1033, second, sizeof second},
};
// Repeats type 10 and id 1001 with a single byte, so registering it has to change the size found
// from 3 to 1.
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
    // RT_BITMAP is type 2, so this is the second item and not the first, which shares its id.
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

} // namespace
