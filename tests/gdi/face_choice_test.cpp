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
#include <vector>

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

// A font of a family (none: an empty name) selected in a canvas of its own,
// for asking what it draws with.
struct SelectedFont {
    explicit SelectedFont(const char16_t* family, BYTE charSet = DEFAULT_CHARSET,
                          BYTE pitchAndFamily = FF_DONTCARE)
        : canvas(1, 1) {
        LOGFONTW lf{};
        lf.lfHeight = -kEm;
        lf.lfCharSet = charSet;
        lf.lfPitchAndFamily = pitchAndFamily;
        if (family != nullptr)
            std::u16string(family).copy(lf.lfFaceName, LF_FACESIZE - 1);
        font = CreateFontIndirectW(&lf);
        old = SelectObject(canvas.dc, font);
    }
    ~SelectedFont() {
        SelectObject(canvas.dc, old);
        DeleteObject(font);
    }
    std::u16string Face(int room = LF_FACESIZE) const {
        WCHAR name[LF_FACESIZE] = {};
        const int n = GetTextFaceW(canvas.dc, room, name);
        EXPECT_EQ(n, static_cast<int>(std::u16string(name).size()));
        return name;
    }
    gdi_test::Canvas canvas;
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
};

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
    auto faceOf = [](const char16_t* family, int room) { return SelectedFont(family).Face(room); };
    EXPECT_EQ(faceOf(u"David CLM", LF_FACESIZE), u"David CLM");
    EXPECT_EQ(faceOf(u"dejavu sans", LF_FACESIZE), u"DejaVu Sans");
    EXPECT_EQ(faceOf(LUMAVEL_TEST_FACE, LF_FACESIZE), LUMAVEL_TEST_FACE);
    EXPECT_EQ(faceOf(u"David CLM", 4), u"Dav");
    const std::u16string standIn = faceOf(u"No Such Family At All", LF_FACESIZE);
    EXPECT_FALSE(standIn.empty());
    EXPECT_NE(standIn, u"No Such Family At All");
    EXPECT_EQ(GetTextFaceW(nullptr, LF_FACESIZE, nullptr), 0);
}

// The family fontconfig's sort for a generic family in the Hebrew language
// ranks first among the faces that have every Hebrew letter and point.
std::u16string RankedPointedHebrew(const char* generic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("he"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    std::u16string family;
    for (int i = 0; sorted && i < sorted->nfont && family.empty(); ++i) {
        FcCharSet* chars = nullptr;
        FcChar8* name = nullptr;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch)
            continue;
        bool all = FcCharSetHasChar(chars, 0x05C1) && FcCharSetHasChar(chars, 0x05C2);
        for (FcChar32 c = 0x05B0; c <= 0x05EA && all; ++c)
            all = (c > 0x05BC && c < 0x05D0) || FcCharSetHasChar(chars, c);
        if (all && FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch)
            family.assign(reinterpret_cast<const char*>(name),
                          reinterpret_cast<const char*>(name) +
                              std::char_traits<char>::length(reinterpret_cast<const char*>(name)));
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    return family;
}

// No name and the Hebrew character set: the face fontconfig ranks first for
// Hebrew text of the kind the pitch and family ask for, among the faces that
// draw pointed Hebrew (Frank Ruehl CLM for serif, with Culmus); with another
// character set an empty name keeps the best Hebrew face.
TEST(FaceChoice, NoNameInTheHebrewCharacterSetIsFontconfigsFirstPointedFace) {
    auto faceOf = [](BYTE charSet, BYTE pitchAndFamily) {
        return SelectedFont(nullptr, charSet, pitchAndFamily).Face();
    };
    const std::pair<BYTE, const char*> kinds[] = {{FF_ROMAN, "serif"},
                                                  {FF_DONTCARE, "serif"},
                                                  {FF_SWISS, "sans-serif"},
                                                  {FF_MODERN, "monospace"}};
    for (const auto& [pitch, generic] : kinds) {
        SCOPED_TRACE(generic);
        EXPECT_EQ(faceOf(HEBREW_CHARSET, pitch), RankedPointedHebrew(generic));
    }
    EXPECT_EQ(faceOf(HEBREW_CHARSET, FF_ROMAN), u"Frank Ruehl CLM");
    EXPECT_EQ(faceOf(DEFAULT_CHARSET, FF_ROMAN), u"David CLM") << "the best Hebrew face";
}

// Glyph indices: the face's own, 0xFFFF where it has none when asked to
// mark them (else 0); the test face has every unit but the controls.
TEST(FaceChoice, GlyphIndicesTellWhatAFaceDraws) {
    const WCHAR units[] = {0x05D0, 0x05BC, 0xFB31, 0x00E0, u'a'};
    auto indices = [&](const char16_t* family, DWORD flags) {
        const SelectedFont selected(family);
        std::vector<WORD> out(5, 0x1234);
        EXPECT_EQ(GetGlyphIndicesW(selected.canvas.dc, units, 5, out.data(), flags), 5u);
        return out;
    };
    const std::vector<WORD> frank = indices(u"Frank Ruehl CLM", GGI_MARK_NONEXISTING_GLYPHS);
    EXPECT_NE(frank[0], 0xFFFF);
    EXPECT_NE(frank[1], 0xFFFF);
    EXPECT_NE(frank[2], 0xFFFF);
    EXPECT_EQ(frank[3], 0xFFFF) << "Frank Ruehl CLM has no Latin-1 letters";
    EXPECT_NE(frank[4], 0xFFFF);
    EXPECT_EQ(indices(u"Frank Ruehl CLM", 0)[3], 0);
    const std::vector<WORD> nimbus = indices(u"Nimbus Sans", GGI_MARK_NONEXISTING_GLYPHS);
    EXPECT_EQ(nimbus[0], 0xFFFF) << "no Hebrew letters";
    EXPECT_NE(nimbus[3], 0xFFFF);
    for (WORD index : indices(LUMAVEL_TEST_FACE, GGI_MARK_NONEXISTING_GLYPHS))
        EXPECT_NE(index, 0xFFFF);
    WORD one = 0;
    EXPECT_EQ(GetGlyphIndicesW(nullptr, units, 1, &one, 0), GDI_ERROR);
}

} // namespace
