// What the Choose Font dialog opens on when nothing is stored: the face
// and the size the book reads best in.
#include "fonts/internal.h"

#include "platform/user/user.h"
#include "text/text.h"

namespace {

// A cell of about this many of the window's pixels reads comfortably: on a
// desktop at its usual scale (2 at 96 dpi) it is the 16-pixel cell the
// reader has always drawn by default. On the handheld's own scale a cell
// is never taller than ComfortLargestSize, so that a 240-pixel line still
// holds a sentence's words.
constexpr LONG ComfortWindowPixels = 32;
constexpr LONG ComfortLargestSize = 18;
constexpr UINT DevicePixelsPerInch = 96;
constexpr LONG ProbeHeight = 16;

// A face of the family, made only to ask what it draws.
HFONT ProbeFont(const WCHAR* face, BYTE charSet, BYTE pitchAndFamily) {
    LOGFONTW description = {};
    description.lfHeight = ProbeHeight;
    description.lfCharSet = charSet;
    description.lfPitchAndFamily = pitchAndFamily;
    for (int i = 0; face != nullptr && i < LF_FACESIZE - 1 && face[i] != 0; ++i) {
        description.lfFaceName[i] = face[i];
    }
    return CreateFontIndirectW(&description);
}

// Whether the font draws the book, and its family's name (into face).
bool ProbeDrawsBook(HDC dc, HFONT font, WCHAR* face) {
    if (font == nullptr) {
        return false;
    }
    HGDIOBJ old = SelectObject(dc, font);
    const bool draws = FontDrawsEveryCode(dc);
    if (face != nullptr) {
        GetTextFaceW(dc, FaceNameUnits, face);
    }
    SelectObject(dc, old);
    DeleteObject(font);
    return draws;
}

bool SelectFamily(HWND dialog, const WCHAR* face) {
    const LRESULT row =
        SendDlgItemMessageW(dialog, FontListControl, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(face));
    return row != LB_ERR &&
           SendDlgItemMessageW(dialog, FontListControl, LB_SETCURSEL, row, 0) != LB_ERR;
}

// The first Hebrew family of the list that draws every code of the book.
const FontListNode* FirstFamilyDrawingBook(HDC dc) {
    for (const FontListNode* node = fontDialog.shown;
         node != nullptr && node->charSet == HEBREW_CHARSET; node = node->shownNext) {
        if (ProbeDrawsBook(dc, ProbeFont(node->faceName, DEFAULT_CHARSET, FF_DONTCARE), nullptr)) {
            return node;
        }
    }
    return nullptr;
}

} // namespace

// The platform's serif face for Hebrew text is fontconfig's first; it is
// taken when it draws the whole book and is in the list.
void SelectBookFace(HWND dialog) {
    HDC dc = GetDC(dialog);
    if (dc == nullptr) {
        return;
    }
    WCHAR ranked[FaceNameUnits] = {};
    const bool drawsBook = ProbeDrawsBook(dc, ProbeFont(nullptr, HEBREW_CHARSET, FF_ROMAN), ranked);
    if (!drawsBook || !SelectFamily(dialog, ranked)) {
        const FontListNode* other = FirstFamilyDrawingBook(dc);
        if (other == nullptr || !SelectFamily(dialog, other->faceName)) {
            SelectFamily(dialog, ranked);
        }
    }
    ReleaseDC(dialog, dc);
}

LONG ComfortableSize(HWND dialog) {
    return ComfortableSizeAt(GetDpiForWindow(dialog));
}

LONG ComfortableSizeAt(UINT given) {
    const LONG dpi = static_cast<LONG>(given != 0 ? given : DevicePixelsPerInch);
    LONG wanted = (ComfortWindowPixels * static_cast<LONG>(DevicePixelsPerInch) + dpi / 2) / dpi;
    wanted = wanted > ComfortLargestSize ? ComfortLargestSize : wanted;
    LONG best = SizePresets[0];
    for (LONG size : SizePresets) {
        const LONG nearer = size > wanted ? size - wanted : wanted - size;
        const LONG nearest = best > wanted ? best - wanted : wanted - best;
        if (nearer < nearest) {
            best = size;
        }
    }
    return best;
}
