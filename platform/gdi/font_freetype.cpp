// Real faces: matched by family name through fontconfig, rasterised by
// FreeType into anti-aliased coverage that the glyph cache keeps. CFF
// outlines are read by HarfBuzz, with the letters' height on the pixel grid
// and otherwise unhinted; TrueType outlines are loaded by FreeType with
// light hinting.
//
// Heights: lfHeight > 0 is the cell height in pixels (ascent + descent, from
// the face's Windows ascent and descent); lfHeight < 0 is the em height;
// lfHeight 0 is a 16-pixel cell. Weights of 600 and more ask for a bold face;
// where the family has none, the regular outlines are emboldened and their
// advances widen with them, in measuring and drawing alike. Advances are the
// hinted advances rounded once to whole pixels. An empty face name gives the
// best Hebrew face: one that has every letter U+05D0..U+05EA, Culmus faces
// first (David CLM, Frank Ruehl CLM, Miriam CLM, then any). An unknown name
// gives fontconfig's stand-in for it when that has the Hebrew letters, else
// the best Hebrew face.
#include "platform/gdi/freetype.h"
#include "platform/kernel/utf8.h"

#include FT_ADVANCES_H
#include FT_FONT_FORMATS_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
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

FcConfig* Fonts() {
    static FcConfig* config = [] {
        if (!FcInit())
            std::fprintf(stderr, "lumavel: fontconfig could not start\n");
        // fontconfig's start-up leaves blocks that only FcFini releases; no
        // fontconfig object is kept beyond a call, so it can run at exit.
        std::atexit([] { FcFini(); });
        return FcConfigGetCurrent();
    }();
    return config;
}

std::string Utf8(const WCHAR* text) {
    std::string out;
    int n = 0;
    while (n < LF_FACESIZE && text[n])
        ++n;
    AppendUtf8(out, text, n);
    return out;
}

bool SameName(const char* a, const std::string& b) {
    return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a),
                              reinterpret_cast<const FcChar8*>(b.c_str())) == 0;
}

bool CoversHebrewLetters(FcCharSet* set) {
    if (!set)
        return false;
    for (FcChar32 c = 0x05D0; c <= 0x05EA; ++c)
        if (!FcCharSetHasChar(set, c))
            return false;
    return true;
}

// Lists of faces by family, destroyed at exit before fontconfig stops.
struct FamilyLists {
    std::map<std::string, FcFontSet*> sets;
    ~FamilyLists() {
        for (auto& [family, set] : sets)
            if (set)
                FcFontSetDestroy(set);
    }
};

// The scalable faces of a family (by any of its names, as fontconfig
// compares them), listed once and kept.
FcFontSet* FacesOf(const std::string& family) {
    Fonts(); // started before the lists are made, so that it stops after they go
    static FamilyLists listed;
    auto [it, added] = listed.sets.try_emplace(family, nullptr);
    if (!added)
        return it->second;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    it->second = FcFontList(Fonts(), pattern, nullptr);
    FcPatternDestroy(pattern);
    if (it->second && it->second->nfont == 0) {
        FcFontSetDestroy(it->second);
        it->second = nullptr;
    }
    return it->second;
}

bool CoversHebrew(FcPattern* font) {
    FcCharSet* chars = nullptr;
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch &&
           CoversHebrewLetters(chars);
}

bool AnyHebrew(FcFontSet* faces) {
    for (int i = 0; faces && i < faces->nfont; ++i)
        if (CoversHebrew(faces->fonts[i]))
            return true;
    return false;
}

// The family of the best Hebrew face, found once: the preferred families
// are asked for by name, and only without them is every face listed.
const std::string& BestHebrewFamily() {
    static const std::string best = [] {
        for (const char* preferred :
             {"David CLM", "Frank Ruehl CLM", "Miriam CLM", "Nachlieli CLM"})
            if (AnyHebrew(FacesOf(preferred)))
                return std::string(preferred);
        FcPattern* all = FcPatternCreate();
        FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_CHARSET, nullptr);
        FcFontSet* set = FcFontList(Fonts(), all, fields);
        std::string culmus, any;
        for (int i = 0; set && i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcCharSet* chars = nullptr;
            FcChar8 *family = nullptr, *file = nullptr;
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch ||
                !CoversHebrewLetters(chars) ||
                FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch)
                continue;
            std::string name = reinterpret_cast<const char*>(family);
            bool isCulmus = FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch &&
                            std::strstr(reinterpret_cast<const char*>(file), "culmus");
            if (isCulmus && (culmus.empty() || name < culmus))
                culmus = name;
            if (any.empty() || name < any)
                any = name;
        }
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(fields);
        FcPatternDestroy(all);
        return !culmus.empty() ? culmus : any;
    }();
    return best;
}

struct Match {
    std::string file;
    int index = 0;
};

// A family and weight as fontconfig asks for them.
FcPattern* Request(const std::string& family, bool bold) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    return pattern;
}

// Takes a matched face; false for none. With `hebrewOnly`, only a face
// with the Hebrew letters is taken.
bool Take(FcPattern* font, Match& match, bool hebrewOnly) {
    FcChar8* file = nullptr;
    bool ok = font && (!hebrewOnly || CoversHebrew(font)) &&
              FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch;
    if (ok) {
        match.file = reinterpret_cast<const char*>(file);
        match.index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &match.index);
    }
    if (font)
        FcPatternDestroy(font);
    return ok;
}

// The family's face for the weight, ranked by fontconfig among the family's
// own faces: a tenth of the cost of matching against every face of the
// machine, which the configuration's rules would not change for a family
// that is there. False when there is no such family.
bool MatchFamily(const std::string& family, bool bold, Match& match) {
    FcFontSet* faces = FacesOf(family);
    if (!faces)
        return false;
    FcPattern* pattern = Request(family, bold);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* font = FcFontSetMatch(Fonts(), &faces, 1, pattern, &result);
    FcPatternDestroy(pattern);
    return Take(font, match, false);
}

// fontconfig's stand-in for a family it does not have, taken when it has
// the Hebrew letters: "Tahoma" or "System" become a sans face of this
// machine.
bool Substitute(const std::string& family, bool bold, Match& match) {
    FcPattern* pattern = Request(family, bold);
    FcConfigSubstitute(Fonts(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* font = FcFontMatch(Fonts(), pattern, &result);
    FcPatternDestroy(pattern);
    return Take(font, match, true);
}

// Every Hebrew letter and the points of pointed text: the vowels, dagesh,
// and the shin and sin dots.
bool CoversPointedHebrew(FcPattern* font) {
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch ||
        !CoversHebrewLetters(chars))
        return false;
    for (FcChar32 c = 0x05B0; c <= 0x05BC; ++c)
        if (!FcCharSetHasChar(chars, c))
            return false;
    return FcCharSetHasChar(chars, 0x05C1) && FcCharSetHasChar(chars, 0x05C2);
}

// The generic family an empty name of the Hebrew character set asks for.
const char* GenericFamily(BYTE pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
    case FF_SWISS:
        return "sans-serif";
    case FF_MODERN:
        return "monospace";
    default:
        return "serif";
    }
}

// The family of the face fontconfig ranks first for Hebrew text of a
// generic family, among those that draw pointed Hebrew; empty for none.
// Found once per generic family.
const std::string& RankedHebrewFamily(const char* generic) {
    static std::map<std::string, std::string> ranked;
    auto [it, added] = ranked.try_emplace(generic);
    if (!added)
        return it->second;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("he"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(Fonts(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcFontSet* sorted = FcFontSort(Fonts(), pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        FcChar8* family = nullptr;
        if (CoversPointedHebrew(sorted->fonts[i]) &&
            FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
            it->second = reinterpret_cast<const char*>(family);
            break;
        }
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    return it->second;
}

bool Resolve(const LOGFONTW& lf, bool bold, Match& match) {
    static std::map<std::pair<std::string, bool>, Match> known;
    std::string family = Utf8(lf.lfFaceName);
    if (family.empty() && lf.lfCharSet == HEBREW_CHARSET)
        family = RankedHebrewFamily(GenericFamily(lf.lfPitchAndFamily));
    auto key = std::make_pair(family, bold);
    auto it = known.find(key);
    if (it != known.end()) {
        match = it->second;
        return true;
    }
    if (family.empty() || (!MatchFamily(family, bold, match) && !Substitute(family, bold, match))) {
        const std::string& best = BestHebrewFamily();
        if (best.empty() || !MatchFamily(best, bold, match))
            return false;
    }
    known[key] = match;
    return true;
}

FT_Face OpenFace(const Match& match) {
    static std::map<std::pair<std::string, int>, FT_Face> open;
    auto key = std::make_pair(match.file, match.index);
    auto it = open.find(key);
    if (it != open.end())
        return it->second;
    FT_Face face = nullptr;
    if (!Library() || FT_New_Face(Library(), match.file.c_str(), match.index, &face) != 0 ||
        !FT_IS_SCALABLE(face)) {
        if (face)
            FT_Done_Face(face);
        std::fprintf(stderr, "lumavel: cannot use the font file %s\n", match.file.c_str());
        face = nullptr;
    }
    open[key] = face;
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

bool FaceHasHebrewLetters(FT_Face face) {
    for (FT_ULong c = 0x05D0; c <= 0x05EA; ++c)
        if (FT_Get_Char_Index(face, c) == 0)
            return false;
    return true;
}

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

} // namespace

FontImpl* CreateFreeTypeFont(const LOGFONTW& lf) {
    bool bold = lf.lfWeight >= 600;
    Match match;
    if (!Resolve(lf, bold, match))
        return nullptr;
    FT_Face face = OpenFace(match);
    if (!face)
        return nullptr;
    auto* font = new FreeTypeFont;
    font->face = face;
    if (face->family_name)
        platform::AppendUtf16Replacing(face->family_name, font->family);
    // The matched pattern reports the weight asked for, so the face itself
    // says whether it is bold.
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    bool faceBold = (face->style_flags & FT_STYLE_FLAG_BOLD) ||
                    (os2 && os2->version != 0xFFFFu && os2->usWeightClass >= 600);
    font->synthesiseBold = bold && !faceBold;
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

namespace {

// What the enumeration says of a family, gathered from its faces.
struct FamilyFacts {
    bool hebrew = false;  // one of its faces has the Hebrew letters
    bool sfnt = false;    // one of its faces is TrueType or OpenType
    bool fixed = true;    // every face is monospaced
    bool upright = false; // one of its faces is not italic or oblique
    int weight = -1;      // fontconfig weight of the face nearest to regular
};

void AddFace(FamilyFacts& facts, FcPattern* face) {
    FcCharSet* chars = nullptr;
    FcPatternGetCharSet(face, FC_CHARSET, 0, &chars);
    facts.hebrew = facts.hebrew || CoversHebrewLetters(chars);
    FcChar8* format = nullptr;
    if (FcPatternGetString(face, FC_FONTFORMAT, 0, &format) == FcResultMatch) {
        const char* f = reinterpret_cast<const char*>(format);
        facts.sfnt = facts.sfnt || std::strcmp(f, "TrueType") == 0 || std::strcmp(f, "CFF") == 0;
    }
    int spacing = FC_PROPORTIONAL, slant = FC_SLANT_ROMAN, weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(face, FC_SPACING, 0, &spacing);
    FcPatternGetInteger(face, FC_SLANT, 0, &slant);
    FcPatternGetInteger(face, FC_WEIGHT, 0, &weight);
    facts.fixed = facts.fixed && spacing >= FC_MONO;
    facts.upright = facts.upright || slant == FC_SLANT_ROMAN;
    if (facts.weight < 0 ||
        std::abs(weight - FC_WEIGHT_REGULAR) < std::abs(facts.weight - FC_WEIGHT_REGULAR))
        facts.weight = weight;
}

// Every family name of the scalable faces fontconfig knows (localised names
// too), or only those equal to `only`.
std::map<std::string, FamilyFacts> ListFamilies(const std::string& only) {
    FcPattern* scalable = FcPatternCreate();
    FcPatternAddBool(scalable, FC_SCALABLE, FcTrue);
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, FC_FONTFORMAT, FC_SPACING,
                                           FC_SLANT, FC_WEIGHT, nullptr);
    FcFontSet* set = FcFontList(Fonts(), scalable, fields);
    std::map<std::string, FamilyFacts> families;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &name) == FcResultMatch;
             ++n) {
            const char* family = reinterpret_cast<const char*>(name);
            if (only.empty() || SameName(family, only))
                AddFace(families[family], set->fonts[i]);
        }
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(scalable);
    return families;
}

// The metrics fontconfig can tell without opening a face: the sizes stay 0.
TEXTMETRICW MetricsOf(const FamilyFacts& facts) {
    TEXTMETRICW tm{};
    tm.tmWeight = FcWeightToOpenType(facts.weight < 0 ? FC_WEIGHT_REGULAR : facts.weight);
    tm.tmItalic = facts.upright ? 0 : 1;
    tm.tmPitchAndFamily = static_cast<BYTE>((facts.fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR |
                                            (facts.sfnt ? TMPF_TRUETYPE : 0));
    tm.tmCharSet = facts.hebrew ? HEBREW_CHARSET : ANSI_CHARSET;
    tm.tmDigitizedAspectX = platform::Device().dpi;
    tm.tmDigitizedAspectY = platform::Device().dpi;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFF;
    tm.tmDefaultChar = 0x20;
    tm.tmBreakChar = 0x20;
    return tm;
}

} // namespace

} // namespace gdi

using namespace gdi;

// One call per family name of the scalable faces fontconfig knows, in the
// order of the names; a family has charset 177 when one of its faces has the
// Hebrew letters U+05D0..U+05EA. The faces are not opened, so that listing
// every installed face costs little more than fontconfig's own listing: the
// metrics give the character set, weight, italic and pitch, and their sizes
// are 0. Names of LF_FACESIZE units or more cannot be selected and are left
// out. Every name listed can be given to CreateFontIndirectW.
int EnumFontFamiliesW(HDC, LPCWSTR family, FONTENUMPROCW callback, LPARAM data) {
    if (!callback)
        return 0;
    int result = 1;
    for (const auto& [name, facts] : ListFamilies(family ? Utf8(family) : std::string())) {
        std::u16string wide;
        if (!platform::Utf8ToUtf16(name, wide) || wide.size() >= LF_FACESIZE)
            continue;
        const TEXTMETRICW tm = MetricsOf(facts);
        LOGFONTW lf{};
        wide.copy(lf.lfFaceName, wide.size());
        lf.lfWeight = tm.tmWeight;
        lf.lfItalic = tm.tmItalic;
        lf.lfCharSet = tm.tmCharSet;
        lf.lfPitchAndFamily = tm.tmPitchAndFamily;
        result = callback(&lf, &tm, facts.sfnt ? TRUETYPE_FONTTYPE : 0, data);
        if (result == 0)
            break;
    }
    return result;
}
