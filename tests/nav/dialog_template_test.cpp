// Dialog 118 as the program carries it: the documented DLGTEMPLATE layout
// with its caption and font, and no controls.
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ChooseSectionTemplate, IsAPopUpWithACaptionOkButtonAndNoControls) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(118), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const BYTE*>(LoadResource(nullptr, found));
    DLGTEMPLATE header;
    std::memcpy(&header, bytes, sizeof header);
    EXPECT_EQ(header.style, 0x90C80840u);
    EXPECT_EQ(header.dwExtendedStyle, 0x80000000u);
    EXPECT_EQ(header.cdit, 0);
    EXPECT_EQ(header.x, 0);
    EXPECT_EQ(header.y, 0);
    EXPECT_EQ(header.cx, 160);
    EXPECT_EQ(header.cy, 160);

    // No menu, the default class, the caption, then the point size and face.
    std::u16string units(SizeofResource(nullptr, found) / 2 - sizeof header / 2, u'\0');
    std::memcpy(units.data(), bytes + sizeof header, units.size() * 2);
    const std::u16string expected =
        std::u16string(u"\0\0Choose Section\0", 17) + u'\x08' + std::u16string(u"System\0", 7);
    EXPECT_EQ(units.substr(0, expected.size()), expected);
}

} // namespace
