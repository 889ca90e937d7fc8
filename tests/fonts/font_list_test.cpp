// The Choose Font dialog's family list: nodes in enumeration order from
// blocks of 25, a failed block ending the enumeration with what was
// collected, freeing every block, and the families of the machine.
#include "fonts/internal.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string Name(int n) {
    std::u16string name = u"Family ";
    for (char c : std::to_string(n)) {
        name.push_back(static_cast<char16_t>(c));
    }
    return name;
}

// Feeds CollectFontFamily as the enumeration would; returns how many calls
// it accepted before it asked to stop.
int Collect(int families) {
    for (int n = 0; n < families; ++n) {
        LOGFONTW font{};
        Name(n).copy(font.lfFaceName, LF_FACESIZE - 1);
        TEXTMETRICW metrics{};
        metrics.tmCharSet = n % 2 ? HEBREW_CHARSET : ANSI_CHARSET;
        if (CollectFontFamily(&font, &metrics, TRUETYPE_FONTTYPE, 0) == 0) {
            return n;
        }
    }
    return families;
}

std::vector<const FontListNode*> Nodes() {
    std::vector<const FontListNode*> nodes;
    for (const FontListNode* node = fontDialog.first; node; node = node->next) {
        nodes.push_back(node);
    }
    return nodes;
}

class FontListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fontDialog.font = &spec;
        ResetFontList();
    }
    void TearDown() override {
        platform::FailAllocation(0, false);
        FreeFontList();
    }
    FontSpec spec{};
};

TEST_F(FontListTest, KeepsEnumerationOrderAcrossBlocks) {
    for (int families : {0, 1, 25, 26, 60}) {
        SCOPED_TRACE(families);
        ResetFontList();
        EXPECT_EQ(fontDialog.font, &spec) << "the FontSpec pointer survives a reset";
        ASSERT_EQ(Collect(families), families);
        std::vector<const FontListNode*> nodes = Nodes();
        ASSERT_EQ(nodes.size(), std::size_t(families));
        for (int n = 0; n < families; ++n) {
            EXPECT_EQ(std::u16string(nodes[n]->faceName), Name(n));
            EXPECT_EQ(nodes[n]->charSet, n % 2 ? HEBREW_CHARSET : ANSI_CHARSET);
            EXPECT_EQ(nodes[n]->blockStart, n % FontNodeBlock == 0 ? 1 : 0) << n;
        }
        FreeFontList();
        EXPECT_EQ(fontDialog.first, nullptr);
        EXPECT_EQ(fontDialog.freeCount, 0);
    }
}

TEST_F(FontListTest, ANameOfThirtyTwoUnitsOrMoreIsCutToThirtyOne) {
    LOGFONTW font{};
    for (WCHAR& unit : font.lfFaceName) {
        unit = u'x'; // no terminator at all
    }
    TEXTMETRICW metrics{};
    ASSERT_EQ(CollectFontFamily(&font, &metrics, TRUETYPE_FONTTYPE, 0), 1);
    EXPECT_EQ(std::u16string(fontDialog.first->faceName), std::u16string(31, u'x'));
}

TEST_F(FontListTest, AFailedBlockEndsTheEnumerationWithWhatWasCollected) {
    // The first block comes, the second does not.
    platform::FailAllocation(2, true);
    EXPECT_EQ(Collect(40), FontNodeBlock);
    platform::FailAllocation(0, false);
    EXPECT_EQ(Nodes().size(), std::size_t(FontNodeBlock));
    // No block at all: nothing collected, the list stays empty.
    FreeFontList();
    platform::FailAllocation(1, true);
    EXPECT_EQ(Collect(3), 0);
    platform::FailAllocation(0, false);
    EXPECT_EQ(fontDialog.first, nullptr);
}

TEST_F(FontListTest, FindsAFamilyOnlyByItsExactName) {
    Collect(12);
    ASSERT_NE(FindFontFamily(u"Family 11"), nullptr);
    EXPECT_EQ(FindFontFamily(u"Family 11")->charSet, HEBREW_CHARSET);
    EXPECT_EQ(FindFontFamily(u"Family 1"), Nodes()[1]);
    EXPECT_EQ(FindFontFamily(u"family 1"), nullptr);
    EXPECT_EQ(FindFontFamily(u"Family"), nullptr);
}

// Every family fontconfig knows is collected, those without the Hebrew
// letters too; the Hebrew ones carry charset 177.
TEST_F(FontListTest, CollectsEveryInstalledFamily) {
    platform::Surface* surface = platform::CreateSurface(1, 1);
    HDC dc = platform::CreateSurfaceDC(surface, 0, 0, nullptr);
    EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, CollectFontFamily, 0), 1);
    DeleteDC(dc);
    platform::DestroySurface(surface);
    ASSERT_NE(FindFontFamily(u"David CLM"), nullptr);
    EXPECT_EQ(FindFontFamily(u"David CLM")->charSet, HEBREW_CHARSET);
    ASSERT_NE(FindFontFamily(u"DejaVu Sans"), nullptr);
    EXPECT_EQ(FindFontFamily(u"DejaVu Sans")->charSet, HEBREW_CHARSET);
    ASSERT_NE(FindFontFamily(u"Caladings CLM"), nullptr);
    EXPECT_NE(FindFontFamily(u"Caladings CLM")->charSet, HEBREW_CHARSET);
    EXPECT_GT(Nodes().size(), std::size_t(FontNodeBlock)) << "more than one block was used";
}

} // namespace
