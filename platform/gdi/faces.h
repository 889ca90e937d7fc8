// Inside the drawing layer: which face file draws a font. fontconfig
// chooses it (font_match.cpp); the choice is kept in the registry
// (kept_faces.cpp), so that a later start opens the same file with FreeType
// alone and fontconfig never starts unless something needs it: listing the
// families, a request not kept yet, a kept file that changed. Nothing here
// shows a FreeType or fontconfig type. Nothing outside platform/gdi
// includes this.
#pragma once

#include "platform/types.h"

#include <string>

namespace gdi {

// What a font asks of the faces: a family as its LOGFONTW names it (UTF-8;
// empty for the best Hebrew face) and bold or not.
struct FaceRequest {
    std::string family;
    bool bold = false;
};

// A face in a font file, as FreeType opens it. standIn: the face is of
// another family than the one asked (fontconfig's substitute for a family
// it does not have, or the best Hebrew face). inPlaceOfUnusable: the face
// fontconfig chose could not be drawn, and this one, its next choice, is
// drawn instead.
struct FaceFile {
    std::string path;
    int index = 0;
    bool standIn = false;
    bool inPlaceOfUnusable = false;
};

// The family name of a LOGFONTW as UTF-8, at most LF_FACESIZE units.
std::string FaceName(const WCHAR* name);

// fontconfig's choice for the request (font_match.cpp): the family's own
// face for the weight; for a family it does not have, its stand-in when
// that has the Hebrew letters, else the best Hebrew face. False when there
// is no face at all. Starts fontconfig.
bool MatchFace(const FaceRequest& request, FaceFile& face);
// fontconfig's next choices for the request, best first, after `failed`
// (its first choice) could not be drawn: the first that `usable` accepts.
// A stand-in is taken only with the Hebrew letters, as MatchFace takes one.
// False when none is usable.
bool NextUsableMatch(const FaceRequest& request, const FaceFile& failed,
                     bool (*usable)(const FaceFile& face), FaceFile& face);
// Whether fontconfig has been started in this process.
bool FontLibraryStarted();
// The family of the face fontconfig ranks first for Hebrew text of the
// kind pitchAndFamily names (FF_SWISS sans-serif, FF_MODERN monospace, any
// other serif) among the faces that draw every Hebrew letter and point
// (U+05B0..U+05BC, U+05C1, U+05C2, U+05D0..U+05EA); empty for none (the
// request is then the best Hebrew face's). Found once per kind; starts
// fontconfig.
std::string RankedHebrewFamily(BYTE pitchAndFamily);

// The kept choices (kept_faces.cpp), under HKEY_CURRENT_USER of the
// registry, only once the host has asked for them
// (platform::KeepFacesInRegistry). FindKeptFace: the face kept for the
// request, when its file is still the one fontconfig chose (same size and
// modification time, a regular file) and the fonts' set-up has not changed
// since; the caller still checks that the file is that face. KeepFace:
// keeps fontconfig's choice (nothing is written when it is kept already).
bool FindKeptFace(const FaceRequest& request, FaceFile& face);
void KeepFace(const FaceRequest& request, const FaceFile& face);

} // namespace gdi
