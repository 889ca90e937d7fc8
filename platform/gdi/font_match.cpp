// fontconfig's side of the faces: matching a family and weight to a face
// file, the next choices when that file cannot be drawn, and the listing of
// families for EnumFontFamiliesW. fontconfig starts on the first call that
// needs it, and stops at exit only if it started.
//
// An empty face name gives the best Hebrew face: one that has every letter
// U+05D0..U+05EA, Culmus faces first (David CLM, Frank Ruehl CLM, Miriam
// CLM, then any); in the Hebrew character set, the face fontconfig ranks
// first for pointed Hebrew (RankedHebrewFamily). An unknown name gives
// fontconfig's stand-in for it when that has the Hebrew letters, else the
// best Hebrew face.
#include "platform/gdi/faces.h"
#include "platform/gdi/internal.h"
#include "platform/kernel/utf8.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gdi {

namespace {

bool started = false;

FcConfig* Fonts() {
    static FcConfig* config = [] {
        if (!FcInit())
            std::fprintf(stderr, "lumavel: fontconfig could not start\n");
        started = true;
        // fontconfig's start-up leaves blocks that only FcFini releases; no
        // fontconfig object is kept beyond a call, so it can run at exit.
        std::atexit([] { FcFini(); });
        return FcConfigGetCurrent();
    }();
    return config;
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

// The file and index of a face fontconfig gave; false without a file.
bool FileOf(FcPattern* font, FaceFile& face) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
        return false;
    face.path = reinterpret_cast<const char*>(file);
    face.index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &face.index);
    return true;
}

// Puts listed faces in the order of fontconfig's own set of fonts: between
// faces that match equally well (one face in two formats) a match takes
// the first of that set.
void PutInSetOrder(FcFontSet* faces) {
    FcFontSet* all = FcConfigGetFonts(Fonts(), FcSetSystem);
    const int listed = all ? all->nfont : 0;
    std::map<std::pair<std::string, int>, int> place;
    for (int i = 0; i < listed; ++i) {
        FaceFile face;
        if (FileOf(all->fonts[i], face))
            place.try_emplace(std::make_pair(face.path, face.index), i);
    }
    // Each face's place in the set (faces not in it last, as listed).
    std::vector<std::pair<int, FcPattern*>> order;
    for (int i = 0; i < faces->nfont; ++i) {
        FaceFile face;
        auto it = FileOf(faces->fonts[i], face) ? place.find(std::make_pair(face.path, face.index))
                                                : place.end();
        order.emplace_back(it != place.end() ? it->second : listed + i, faces->fonts[i]);
    }
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < faces->nfont; ++i)
        faces->fonts[i] = order[static_cast<std::size_t>(i)].second;
}

// The scalable faces of a family (by any of its names, as fontconfig
// compares them), listed once and kept, in the order of fontconfig's set.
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
    if (it->second && it->second->nfont > 1)
        PutInSetOrder(it->second);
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

// A family and weight as fontconfig asks for them.
FcPattern* Request(const std::string& family, bool bold) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    return pattern;
}

// Takes a matched face (and destroys the pattern); false for none. With
// `hebrewOnly`, only a face with the Hebrew letters is taken.
bool Take(FcPattern* font, FaceFile& face, bool hebrewOnly) {
    bool ok = font && (!hebrewOnly || CoversHebrew(font)) && FileOf(font, face);
    if (font)
        FcPatternDestroy(font);
    return ok;
}

// The family's face for the weight, ranked by fontconfig among the family's
// own faces: a tenth of the cost of matching against every face of the
// machine. The request is edited by the configuration's rules as a whole
// match edits it, which decide between faces the family has twice (one
// face in two formats). False when there is no such family.
bool RankFamily(const std::string& family, bool bold, FaceFile& face) {
    FcFontSet* faces = FacesOf(family);
    if (!faces)
        return false;
    FcPattern* pattern = Request(family, bold);
    FcConfigSubstitute(Fonts(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* font = FcFontSetMatch(Fonts(), &faces, 1, pattern, &result);
    FcPatternDestroy(pattern);
    return Take(font, face, false);
}

// A family's file and index, ranked once per weight: the family's faces are
// listed once (FacesOf), so the ranking among them gives the same face each
// time, and the configuration's editing of the request is what costs.
struct RankedFace {
    bool found = false;
    std::string path;
    int index = 0;
};

bool MatchFamily(const std::string& family, bool bold, FaceFile& face) {
    static std::map<std::pair<std::string, bool>, RankedFace> ranked;
    auto [it, added] = ranked.try_emplace(std::make_pair(family, bold));
    RankedFace& known = it->second;
    if (added) {
        FaceFile found;
        known.found = RankFamily(family, bold, found);
        known.path = found.path;
        known.index = found.index;
    }
    if (!known.found)
        return false;
    face.path = known.path;
    face.index = known.index;
    return true;
}

// fontconfig's stand-in for a family it does not have, taken when it has
// the Hebrew letters: "Tahoma" or "System" become a sans face of this
// machine.
bool Substitute(const std::string& family, bool bold, FaceFile& face) {
    FcPattern* pattern = Request(family, bold);
    FcConfigSubstitute(Fonts(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* font = FcFontMatch(Fonts(), pattern, &result);
    FcPatternDestroy(pattern);
    return Take(font, face, true);
}

bool OfFamily(FcPattern* font, const std::string& family) {
    FcChar8* name = nullptr;
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &name) == FcResultMatch; ++n)
        if (SameName(reinterpret_cast<const char*>(name), family))
            return true;
    return false;
}

} // namespace

std::string FaceName(const WCHAR* name) {
    std::string out;
    int n = 0;
    while (n < LF_FACESIZE && name[n])
        ++n;
    AppendUtf8(out, name, n);
    return out;
}

bool MatchFace(const FaceRequest& request, FaceFile& face) {
    face.standIn = false;
    if (!request.family.empty() && MatchFamily(request.family, request.bold, face))
        return true;
    face.standIn = true;
    if (!request.family.empty() && Substitute(request.family, request.bold, face))
        return true;
    const std::string& best = BestHebrewFamily();
    return !best.empty() && MatchFamily(best, request.bold, face);
}

bool NextUsableMatch(const FaceRequest& request, const FaceFile& failed,
                     bool (*usable)(const FaceFile& face), FaceFile& face) {
    const std::string& family = request.family.empty() ? BestHebrewFamily() : request.family;
    FcPattern* pattern = Request(family, request.bold);
    FcConfigSubstitute(Fonts(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcFontSet* sorted = FcFontSort(Fonts(), pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    bool found = false;
    for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
        FcPattern* font = sorted->fonts[i];
        FaceFile next;
        if (!FileOf(font, next) || (next.path == failed.path && next.index == failed.index))
            continue;
        next.standIn = request.family.empty() || !OfFamily(font, request.family);
        if (next.standIn && !CoversHebrew(font))
            continue;
        if (usable(next)) {
            face = next;
            found = true;
        }
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    return found;
}

bool FontLibraryStarted() {
    return started;
}

namespace {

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

} // namespace

std::string RankedHebrewFamily(BYTE pitchAndFamily) {
    static std::map<std::string, std::string> ranked;
    const char* generic = GenericFamily(pitchAndFamily);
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
    for (const auto& [name, facts] : ListFamilies(family ? FaceName(family) : std::string())) {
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
