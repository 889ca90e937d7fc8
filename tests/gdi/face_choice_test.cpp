// The face of a family for a weight is the one fontconfig's own matching
// gives for the same request (fc-match "Family:weight=..:slant=0"): upright
// before italic, the nearest weight, the normal width before a condensed
// face of the same family. Told apart by the advances FreeType gives that
// file, which differ between the faces of each family here.
#include "platform/gdi/gdi.h"
#include "tests/gdi/canvas.h"
#include "tests/gdi/font_match.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <fontconfig/fontconfig.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using gdi_test::MatchedFile;

constexpr int kEm = 20; // pixels: lfHeight -20 is a 20-pixel em
const std::u16string kText = u"\x05D0\x05D1\x05D2\x05D3\x05D4\x05E9\x05EA Hamburgefonstiv 0123";

// The text's width in that file at the em, each advance rounded as drawing
// rounds it.
long WidthInFile(const std::string& file, int index) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    long width = -1;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, file.c_str(), index, &face) == 0 &&
        FT_Set_Char_Size(face, 0, kEm * 64, 72, 72) == 0) {
        width = 0;
        for (char16_t unit : kText) {
            FT_Fixed advance = 0;
            FT_Get_Advance(face, FT_Get_Char_Index(face, unit),
                           FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP, &advance);
            width += (advance + 0x8000) >> 16;
        }
    }
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
    return width;
}

long WidthDrawn(const char16_t* family, int weight) {
    gdi_test::Canvas c(1, 1);
    LOGFONTW lf{};
    lf.lfHeight = -kEm;
    lf.lfWeight = weight;
    std::u16string(family).copy(lf.lfFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(c.dc, font);
    SIZE size{};
    GetTextExtentPoint32W(c.dc, kText.data(), static_cast<int>(kText.size()), &size);
    SelectObject(c.dc, old);
    DeleteObject(font);
    return size.cx;
}

TEST(FaceChoice, EachFamilyAndWeightGetsTheFaceFontconfigMatches) {
    struct Case {
        const char16_t* name;
        const char* family;
    } cases[] = {{u"David CLM", "David CLM"},         // Medium, Bold and their italics
                 {u"DejaVu Sans", "DejaVu Sans"},     // condensed and light faces too
                 {u"Nachlieli CLM", "Nachlieli CLM"}, // Light and Bold
                 {u"dejavu sans", "dejavu sans"}};    // names compare without case
    for (const Case& k : cases) {
        for (int weight : {FW_NORMAL, FW_BOLD}) {
            int index = 0;
            const std::string file = MatchedFile(
                k.family, weight == FW_BOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR, index);
            ASSERT_FALSE(file.empty()) << k.family;
            EXPECT_EQ(WidthDrawn(k.name, weight), WidthInFile(file, index))
                << k.family << " weight " << weight << ": fontconfig matches " << file;
        }
    }
}

// GetTextFaceW names the family the font draws with: the face's own name
// (the family asked for, in the face's own spelling), or the face that
// stands in for a family not installed; the test face's name; and no more
// units than there is room for.
TEST(FaceChoice, TheFaceDrawnWithIsNamed) {
    auto faceOf = [](const char16_t* family, int room) {
        gdi_test::Canvas c(1, 1);
        LOGFONTW lf{};
        lf.lfHeight = -kEm;
        std::u16string(family).copy(lf.lfFaceName, LF_FACESIZE - 1);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(c.dc, font);
        WCHAR name[LF_FACESIZE] = {};
        const int n = GetTextFaceW(c.dc, room, name);
        SelectObject(c.dc, old);
        DeleteObject(font);
        EXPECT_EQ(n, static_cast<int>(std::u16string(name).size()));
        return std::u16string(name);
    };
    EXPECT_EQ(faceOf(u"David CLM", LF_FACESIZE), u"David CLM");
    EXPECT_EQ(faceOf(u"dejavu sans", LF_FACESIZE), u"DejaVu Sans");
    EXPECT_EQ(faceOf(LUMAVEL_TEST_FACE, LF_FACESIZE), LUMAVEL_TEST_FACE);
    EXPECT_EQ(faceOf(u"David CLM", 4), u"Dav");
    const std::u16string standIn = faceOf(u"No Such Family At All", LF_FACESIZE);
    EXPECT_FALSE(standIn.empty());
    EXPECT_NE(standIn, u"No Such Family At All");
    EXPECT_EQ(GetTextFaceW(nullptr, LF_FACESIZE, nullptr), 0);
}

} // namespace
