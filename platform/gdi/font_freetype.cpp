// Real faces: the face file chosen for the family and weight (faces.h:
// kept from an earlier choice, else fontconfig's), opened with FreeType and
// rasterised into anti-aliased coverage that the glyph cache keeps. CFF
// outlines are read by HarfBuzz, with the letters' height on the pixel grid
// and otherwise unhinted; TrueType outlines are loaded by FreeType with
// light hinting. A file that FreeType cannot use (cut short, unreadable)
// gives way to fontconfig's next choice for the same request.
//
// Heights: lfHeight > 0 is the cell height in pixels (ascent + descent, from
// the face's Windows ascent and descent); lfHeight < 0 is the em height;
// lfHeight 0 is a 16-pixel cell. Weights of 600 and more ask for a bold face;
// where the family has none, the regular outlines are emboldened and their
// advances widen with them, in measuring and drawing alike. Advances are the
// hinted advances rounded once to whole pixels.
#include "platform/gdi/faces.h"
#include "platform/gdi/freetype.h"
#include "platform/kernel/utf8.h"

#include FT_ADVANCES_H
#include FT_FONT_FORMATS_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace gdi {

namespace {

constexpr int kDefaultCellHeight = 16;
constexpr int kLargestHeight = 1000;

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            std::fprintf(stderr, "lumavel: FreeType could not start\n");
            l = nullptr;
        }
        return l;
    }();
    return library;
}

// The open faces by file and index, kept for the process; none for a file
// FreeType cannot use.
std::map<std::pair<std::string, int>, FT_Face>& OpenFaces() {
    static std::map<std::pair<std::string, int>, FT_Face> open;
    return open;
}

// Bytes of the font file itself, from offset on; false past its end.
bool ReadFontFile(FT_Face face, FT_ULong offset, FT_Byte* bytes, FT_ULong count) {
    FT_ULong length = count;
    return FT_Load_Sfnt_Table(face, 0, static_cast<FT_Long>(offset), bytes, &length) == 0 &&
           length == count;
}

FT_ULong BigEndian(const FT_Byte* bytes, int count) {
    FT_ULong value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// Every table of an SFNT face lies wholly in its file. A file cut short
// still opens when the tables FreeType needs first are whole (it shortens
// the others to the file's end), and then draws blanks where the glyphs
// past the cut were; so the table directory is read as the file has it.
// Other faces are read whole as they open.
bool TablesInFile(FT_Face face) {
    if (!FT_IS_SFNT(face))
        return true;
    constexpr FT_ULong HeaderBytes = 12, EntryBytes = 16;
    FT_Byte header[HeaderBytes];
    FT_ULong directory = 0;
    if (!ReadFontFile(face, 0, header, HeaderBytes))
        return false;
    if (BigEndian(header, 4) == 0x74746366) { // 'ttcf': a collection, its faces' directories
        FT_Byte place[4];
        const FT_ULong index = static_cast<FT_ULong>(face->face_index & 0xFFFF);
        if (!ReadFontFile(face, HeaderBytes + 4 * index, place, 4))
            return false;
        directory = BigEndian(place, 4);
        if (!ReadFontFile(face, directory, header, HeaderBytes))
            return false;
    }
    const FT_ULong tables = BigEndian(header + 4, 2);
    const FT_ULong size = face->stream->size;
    for (FT_ULong i = 0; i < tables; ++i) {
        FT_Byte entry[EntryBytes];
        if (!ReadFontFile(face, directory + HeaderBytes + EntryBytes * i, entry, EntryBytes))
            return false;
        const FT_ULong offset = BigEndian(entry + 8, 4), length = BigEndian(entry + 12, 4);
        if (offset > size || length > size - offset)
            return false;
    }
    return true;
}

FT_Face OpenFace(const FaceFile& file) {
    auto key = std::make_pair(file.path, file.index);
    auto it = OpenFaces().find(key);
    if (it != OpenFaces().end())
        return it->second;
    FT_Face face = nullptr;
    if (!Library() || FT_New_Face(Library(), file.path.c_str(), file.index, &face) != 0 ||
        !FT_IS_SCALABLE(face) || !TablesInFile(face)) {
        if (face)
            FT_Done_Face(face);
        std::fprintf(stderr, "lumavel: cannot use the font file %s\n", file.path.c_str());
        face = nullptr;
    }
    OpenFaces()[key] = face;
    return face;
}

bool CanOpen(const FaceFile& file) {
    return OpenFace(file) != nullptr;
}

bool FaceHasHebrewLetters(FT_Face face) {
    for (FT_ULong c = 0x05D0; c <= 0x05EA; ++c)
        if (FT_Get_Char_Index(face, c) == 0)
            return false;
    return true;
}

// Family names compare as fontconfig compares them, without case and
// without spaces (ASCII letters only: a name that differs otherwise is
// matched again by fontconfig, never taken for another).
bool SameFamily(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && a[i] == ' ')
            ++i;
        while (j < b.size() && b[j] == ' ')
            ++j;
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        if (lower(a[i++]) != lower(b[j++]))
            return false;
    }
}

// A family name of the face's name table as UTF-8: UTF-16 for the Unicode
// and Windows platforms, ASCII for the Macintosh one; empty for others.
std::string NameText(const FT_SfntName& name) {
    std::string text;
    if (name.platform_id == TT_PLATFORM_APPLE_UNICODE ||
        name.platform_id == TT_PLATFORM_MICROSOFT) {
        std::u16string units;
        for (FT_UInt i = 0; i + 1 < name.string_len; i += 2)
            units += static_cast<char16_t>((name.string[i] << 8) | name.string[i + 1]);
        platform::AppendUtf8Replacing(units, text);
    } else if (name.platform_id == TT_PLATFORM_MACINTOSH) {
        for (FT_UInt i = 0; i < name.string_len; ++i)
            text += name.string[i] < 0x80 ? static_cast<char>(name.string[i]) : '?';
    }
    return text;
}

// Whether the face is of the family: by FreeType's name for it, or by one
// of the family names of its name table (fontconfig reads every one, in
// every language).
bool OfFamily(FT_Face face, const std::string& family) {
    if (face->family_name && SameFamily(face->family_name, family))
        return true;
    const FT_UInt count = FT_IS_SFNT(face) ? FT_Get_Sfnt_Name_Count(face) : 0;
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name{};
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 ||
            (name.name_id != TT_NAME_ID_FONT_FAMILY &&
             name.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY &&
             name.name_id != TT_NAME_ID_WWS_FAMILY))
            continue;
        if (SameFamily(NameText(name), family))
            return true;
    }
    return false;
}

// A kept face is drawn only when it is what fontconfig could have chosen:
// a face of the family asked, or a stand-in with the Hebrew letters.
bool FitsRequest(FT_Face face, const FaceFile& file, const FaceRequest& request) {
    return file.standIn ? FaceHasHebrewLetters(face)
                        : !request.family.empty() && OfFamily(face, request.family);
}

// The face for the request: the one kept for it, else fontconfig's choice
// (then kept), else, when that file cannot be used, fontconfig's next
// choice that can (not kept: the first choice may be mended).
FT_Face Resolve(const FaceRequest& request, FaceFile& file) {
    static std::map<std::pair<std::string, bool>, FaceFile> known;
    auto key = std::make_pair(request.family, request.bold);
    auto it = known.find(key);
    if (it != known.end()) {
        file = it->second;
        return OpenFace(file);
    }
    FT_Face face = nullptr;
    if (FindKeptFace(request, file) && (face = OpenFace(file)) &&
        FitsRequest(face, file, request)) {
        known[key] = file;
        return face;
    }
    if (!MatchFace(request, file))
        return nullptr;
    if ((face = OpenFace(file))) {
        KeepFace(request, file);
    } else {
        FaceFile failed = file;
        if (!NextUsableMatch(request, failed, CanOpen, file))
            return nullptr;
        file.inPlaceOfUnusable = true;
        face = OpenFace(file);
    }
    known[key] = file;
    return face;
}

// One glyph is rasterised at a time, so one raster serves every font.
GlyphRaster& SharedRaster() {
    static GlyphRaster raster;
    return raster;
}

// CFF outlines are read by HarfBuzz (see OutlineReader); FreeType loads
// TrueType outlines, hinted lightly, and emboldens outlines for a bold it
// synthesises, advances included.
bool ReadsOutlinesThroughHarfBuzz(FT_Face face, bool synthesiseBold) {
    const char* format = FT_Get_Font_Format(face);
    return !synthesiseBold && FT_IS_SFNT(face) && format && std::strcmp(format, "CFF") == 0;
}

struct FreeTypeFont : FontImpl {
    static constexpr FT_Int32 LoadFlags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;
    FT_Face face = nullptr;
    FT_Size size = nullptr;
    LOGFONTW logical{};
    int quarters = platform::UnitScale; // the size is the logical one times quarters / 4
    bool synthesiseBold = false;
    long scale = 0;                          // pixels per em, in 64ths
    Shaper* shaper = nullptr;                // none: the face has no layout tables
    std::unique_ptr<OutlineReader> outlines; // none: FreeType loads them

    // The advance from the font's metrics, without loading the outline;
    // false when the face cannot tell it that way (then the outline's).
    bool FastAdvance(FT_UInt index, Glyph& g) {
        FT_Fixed advance = 0;
        if (synthesiseBold || FT_Get_Advance(face, index, LoadFlags, &advance) != 0)
            return false;
        g.advance = static_cast<int>((advance + 0x8000) >> 16);
        return true;
    }

    ~FreeTypeFont() override {
        DestroyShaper(shaper);
        if (size)
            FT_Done_Size(size);
    }

    unsigned GlyphIndex(WCHAR unit) override { return FT_Get_Char_Index(face, unit); }

    const ShapedCluster* Shape(const WCHAR* units, int count) override {
        return shaper ? &ShapeCluster(*shaper, *this, units, count) : nullptr;
    }

    FontImpl* MakeScaled(int scale) override;

    void Load(WCHAR unit, Glyph& g, bool ink) override {
        FT_Activate_Size(size);
        Rasterise(FT_Get_Char_Index(face, unit), g, ink);
    }
    void LoadIndex(unsigned index, Glyph& g) override {
        FT_Activate_Size(size);
        Rasterise(index, g, true);
    }

    void Rasterise(FT_UInt index, Glyph& g, bool ink) {
        bool fast = FastAdvance(index, g);
        if (fast && !ink)
            return;
        GlyphRaster& raster = SharedRaster();
        if (outlines && fast) {
            FT_Outline* outline = outlines->Read(index);
            if (!outline)
                return;
            raster.Render(Library(), *outline);
        } else if (!RenderSlot(index, g, fast, raster)) {
            return;
        }
        if (std::size_t bytes = raster.Bytes())
            raster.Store(g, Keep(bytes), metrics.tmAscent);
    }

    // FreeType's own loading into the glyph slot, the advance from it when
    // the metrics could not tell it.
    bool RenderSlot(FT_UInt index, Glyph& g, bool fast, GlyphRaster& raster) {
        if (FT_Load_Glyph(face, index, LoadFlags) != 0)
            return false;
        FT_GlyphSlot slot = face->glyph;
        if (synthesiseBold)
            FT_GlyphSlot_Embolden(slot);
        if (!fast)
            g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        if (!(slot->outline.flags & FT_OUTLINE_OVERLAP)) {
            raster.Render(Library(), slot->outline);
            return true;
        }
        // Overlapping contours: FreeType's renderer samples them finer.
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 ||
            slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            return false;
        raster.Take(slot->bitmap, slot->bitmap_left, slot->bitmap_top);
        return true;
    }
};

void FillMetrics(FreeTypeFont& font, const LOGFONTW& lf) {
    FT_Face face = font.face;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    double upem = face->units_per_EM ? face->units_per_EM : 1000;
    double ascentUnits = face->ascender, descentUnits = -face->descender;
    if (os2 && os2->version != 0xFFFFu && os2->usWinAscent + os2->usWinDescent > 0) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
    }
    if (ascentUnits + descentUnits <= 0) {
        ascentUnits = upem * 0.8;
        descentUnits = upem * 0.2;
    }
    // Clamped before it is narrowed: the magnitude of the most negative
    // height does not fit an int.
    const long magnitude = std::abs(static_cast<long>(lf.lfHeight));
    const int requested = lf.lfHeight == 0             ? kDefaultCellHeight
                          : magnitude > kLargestHeight ? kLargestHeight
                                                       : static_cast<int>(magnitude);
    double ppem;
    int height;
    if (lf.lfHeight >= 0) {
        height = requested;
        ppem = height * upem / (ascentUnits + descentUnits);
    } else {
        ppem = requested;
        height = static_cast<int>(std::lround((ascentUnits + descentUnits) * ppem / upem));
    }
    // A face drawn at a scale is the logical face's em times the scale.
    if (font.quarters != platform::UnitScale) {
        ppem = ppem * font.quarters / platform::UnitScale;
        height = static_cast<int>(std::lround((ascentUnits + descentUnits) * ppem / upem));
    }
    double scale = ppem / upem;
    FT_Activate_Size(font.size);
    font.scale = std::lround(ppem * 64);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(font.scale), 72, 72);

    TEXTMETRICW& tm = font.metrics;
    tm.tmHeight = height;
    tm.tmAscent = static_cast<LONG>(std::lround(ascentUnits * scale));
    if (tm.tmAscent > height)
        tm.tmAscent = height;
    tm.tmDescent = height - tm.tmAscent;
    tm.tmInternalLeading = height - static_cast<LONG>(std::lround(ppem));
    if (tm.tmInternalLeading < 0)
        tm.tmInternalLeading = 0;
    tm.tmExternalLeading = 0;
    if (os2 && os2->version != 0xFFFFu) {
        tm.tmExternalLeading = static_cast<LONG>(
            std::lround(std::max(0.0, double(os2->sTypoLineGap) -
                                          ((ascentUnits + descentUnits) -
                                           (os2->sTypoAscender - os2->sTypoDescender))) *
                        scale));
    }
    int weight = os2 && os2->version != 0xFFFFu
                     ? os2->usWeightClass
                     : ((face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
    tm.tmWeight = font.synthesiseBold ? FW_BOLD : weight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = platform::Device().dpi;
    tm.tmDigitizedAspectY = platform::Device().dpi;
    tm.tmFirstChar = os2 && os2->version != 0xFFFFu ? os2->usFirstCharIndex : 0x20;
    tm.tmLastChar = os2 && os2->version != 0xFFFFu ? os2->usLastCharIndex : 0xFFFF;
    tm.tmDefaultChar = 0x20;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = 0;
    tm.tmPitchAndFamily = static_cast<BYTE>((FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH) |
                                            TMPF_VECTOR | (FT_IS_SFNT(face) ? TMPF_TRUETYPE : 0));
    tm.tmCharSet = FaceHasHebrewLetters(face) ? HEBREW_CHARSET : ANSI_CHARSET;
    // The face's own average (else the advance of 'x') and widest advance;
    // emboldening widens advances by an em / 24.
    tm.tmMaxCharWidth = static_cast<LONG>(std::lround(face->max_advance_width * scale));
    if (os2 && os2->version != 0xFFFFu && os2->xAvgCharWidth > 0)
        tm.tmAveCharWidth = static_cast<LONG>(std::lround(os2->xAvgCharWidth * scale));
    else
        tm.tmAveCharWidth = font.Advance(u'x');
    if (font.synthesiseBold)
        tm.tmMaxCharWidth += std::max(1L, std::lround(ppem / 24));

    font.underline = lf.lfUnderline != 0;
    int thickness = static_cast<int>(std::lround(face->underline_thickness * scale));
    font.underlineThickness = thickness < 1 ? 1 : thickness;
    int below = static_cast<int>(std::lround(-face->underline_position * scale));
    int top = tm.tmAscent + (below > 0 ? below : 1) - font.underlineThickness / 2;
    if (top + font.underlineThickness > height)
        top = height - font.underlineThickness;
    font.underlineTop = top < 0 ? 0 : top;
}

// The typeface name GetTextFaceW gives: FreeType's name of the family
// drawn (the family asked for in the face's own spelling, or the one that
// stands in for it), or the name asked when it is another name of that
// family (a localised one); with the style too ("David CLM Bold") when the
// face chosen could not be drawn, so that the name never reads as the face
// asked for.
std::u16string FamilyDrawn(const std::string& asked, FT_Face face, const FaceFile& file) {
    std::u16string family;
    if (!file.standIn && !file.inPlaceOfUnusable &&
        !(face->family_name && SameFamily(face->family_name, asked))) {
        platform::AppendUtf16Replacing(asked, family); // another name of the family (localised)
    } else if (face->family_name) {
        std::string name = face->family_name;
        if (file.inPlaceOfUnusable && face->style_name)
            name += std::string(" ") + face->style_name;
        platform::AppendUtf16Replacing(name, family);
    }
    if (family.size() >= LF_FACESIZE)
        family.resize(LF_FACESIZE - 1);
    return family;
}

// The face at a size: the logical size times quarters / 4; none when
// FreeType cannot make the size.
FreeTypeFont* MakeFont(FT_Face face, const LOGFONTW& lf, int quarters) {
    auto* font = new FreeTypeFont;
    font->face = face;
    font->logical = lf;
    font->quarters = quarters;
    // The matched pattern reports the weight asked for, so the face itself
    // says whether it is bold.
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    bool faceBold = (face->style_flags & FT_STYLE_FLAG_BOLD) ||
                    (os2 && os2->version != 0xFFFFu && os2->usWeightClass >= 600);
    font->synthesiseBold = lf.lfWeight >= 600 && !faceBold;
    if (FT_New_Size(face, &font->size) != 0) {
        font->size = nullptr;
        delete font;
        return nullptr;
    }
    FillMetrics(*font, lf);
    if (ReadsOutlinesThroughHarfBuzz(face, font->synthesiseBold)) {
        font->outlines = std::make_unique<OutlineReader>(face, font->scale);
        if (!font->outlines->Usable())
            font->outlines.reset();
    }
    font->shaper = CreateShaper(face, font->scale);
    font->shapesClusters = font->shaper != nullptr;
    font->holdsText = font->shapesClusters && !font->underline;
    return font;
}

FontImpl* FreeTypeFont::MakeScaled(int scaled) {
    FreeTypeFont* twin = MakeFont(face, logical, scaled);
    if (twin) {
        twin->family = family;
        twin->facePath = facePath;
        twin->faceIndex = faceIndex;
    }
    return twin;
}

} // namespace

FontImpl* CreateFreeTypeFont(const LOGFONTW& lf) {
    // No name in the Hebrew character set asks for fontconfig's first face
    // for pointed Hebrew text of the kind named, by its family.
    const bool ranked = lf.lfFaceName[0] == 0 && lf.lfCharSet == HEBREW_CHARSET;
    const FaceRequest request{ranked ? RankedHebrewFamily(lf.lfPitchAndFamily)
                                     : FaceName(lf.lfFaceName),
                              lf.lfWeight >= 600};
    FaceFile file;
    FT_Face face = Resolve(request, file);
    if (!face)
        return nullptr;
    FreeTypeFont* font = MakeFont(face, lf, platform::UnitScale);
    if (!font)
        return nullptr;
    font->facePath = file.path;
    font->faceIndex = file.index;
    font->family = FamilyDrawn(request.family, face, file);
    return font;
}

} // namespace gdi
