// fontconfig's own choice of a face file, with the whole configuration, for
// the tests that check the drawing layer's faces against it.
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>

namespace gdi_test {

// The file fontconfig matches for the family at the weight (upright,
// scalable), and the face's index in it in index (0 when none matches).
inline std::string MatchedFile(const std::string& family, int weight, int& index) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    FcChar8* path = nullptr;
    index = 0;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        file = reinterpret_cast<const char*>(path);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
    }
    if (match)
        FcPatternDestroy(match);
    return file;
}

} // namespace gdi_test
