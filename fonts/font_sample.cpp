// The Choose Font dialog's sample, which the dialog draws itself: the
// alphabet as a Hebrew reader reads it and one pointed word of the book as
// the book draws it, so that the points can be judged before choosing; or,
// for a face and coding that draw no Hebrew letters, a line saying so.
#include "fonts/internal.h"

#include "platform/user/user.h"
#include "text/text.h"

// "הַנִּקּוּד" (the pointing) from the book's fourth article, stored as the
// book stores it, in display order: dalet, vav with dagesh, qof with
// dagesh, hiriq, nun with dagesh, patah, he.
const ContentCode SamplePointedWord[SamplePointedWordCodes + 1] = {100, 73, 86, 25, 81, 28, 101, 0};

namespace {

constexpr WCHAR NoHebrewNote[] = u"This face draws no Hebrew letters in this letter coding.";
constexpr WCHAR UnicodeAlef = 0x05D0;
constexpr int SampleMargin = 2;
constexpr int NoteUnits = 64;

// The coding the sample shows: the code of its alef, its last unit.
LONG SampleCoding() {
    return sampleText[SampleLetters - 1];
}

bool HasGlyphs(HDC dc, const WCHAR* units, int count) {
    WORD glyphs[SampleLetters];
    if (count > SampleLetters ||
        GetGlyphIndicesW(dc, units, count, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (glyphs[i] == 0xFFFF) {
            return false;
        }
    }
    return true;
}

// The 27 letters of the coding are glyphs of the face; in an 8-bit coding
// they are Hebrew letters only in a face without the Unicode ones (a face
// with them has other letters, or none, at those codes).
bool DrawsHebrewLetters(HDC dc, LONG coding) {
    WCHAR letters[SampleLetters];
    WCHAR unicode[SampleLetters];
    for (int i = 0; i < SampleLetters; ++i) {
        letters[i] = static_cast<WCHAR>(coding + i);
        unicode[i] = static_cast<WCHAR>(UnicodeAlef + i);
    }
    if (!HasGlyphs(dc, letters, SampleLetters)) {
        return false;
    }
    return coding == UnicodeAsciiBase || !HasGlyphs(dc, unicode, SampleLetters);
}

int Width(HDC dc, const WCHAR* units, int count) {
    SIZE size = {};
    GetTextExtentPoint32W(dc, units, count, &size);
    return size.cx;
}

// The alphabet from alef at the right, a line at a time: each line takes
// from where the last one stopped as many letters as fit, so that a reader
// reading from the top right meets them in order. Returns the y below.
int DrawAlphabet(HDC dc, const RECT& box, int lineHeight) {
    const int room = box.right - box.left;
    int end = SampleLetters;
    int y = box.top;
    while (end > 0 && y + lineHeight <= box.bottom) {
        int start = end - 1;
        while (start > 0 && Width(dc, sampleText + start - 1, end - start + 1) <= room) {
            --start;
        }
        const int width = Width(dc, sampleText + start, end - start);
        ExtTextOutW(dc, box.right - width, y, 0, nullptr, sampleText + start,
                    static_cast<UINT>(end - start), nullptr);
        y += lineHeight;
        end = start;
    }
    return y;
}

// Words in the dialog's own face, at the right.
void DrawNote(HDC dc, const WCHAR* note, RECT box) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DrawTextW(dc, note, -1, &box, DT_RIGHT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
}

} // namespace

void DrawFontSample(HWND, const DRAWITEMSTRUCT* item) {
    if (item == nullptr || item->CtlID != static_cast<UINT>(SampleControl)) {
        return;
    }
    HDC dc = item->hDC;
    FillRect(dc, &item->rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ old =
        fontDialog.sampleFont != nullptr ? SelectObject(dc, fontDialog.sampleFont) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    const int lineHeight = metrics.tmHeight > 0 ? metrics.tmHeight : 1;
    RECT box = {item->rcItem.left + SampleMargin, item->rcItem.top + SampleMargin,
                item->rcItem.right - SampleMargin, item->rcItem.bottom - SampleMargin};
    if (fontDialog.sampleSaysUndrawable) {
        // The face's file cannot be drawn: the control's text says so.
        WCHAR words[NoteUnits] = {};
        GetWindowTextW(item->hwndItem, words, NoteUnits);
        DrawNote(dc, words, box);
    } else {
        box.top = DrawAlphabet(dc, box, lineHeight);
        if (DrawsHebrewLetters(dc, SampleCoding())) {
            const RECT word = {box.left, box.top, box.right, box.top + lineHeight};
            DrawRunAlone(dc, SamplePointedWord, SamplePointedWordCodes, &word, SampleCoding());
        } else {
            DrawNote(dc, NoHebrewNote, box);
        }
    }
    if (old != nullptr) {
        SelectObject(dc, old);
    }
}

bool SampleDrawsHebrew(HWND dialog) {
    if (fontDialog.sampleSaysUndrawable) {
        return true; // nothing to tell of a face that is not drawn at all
    }
    HDC dc = fontDialog.sampleFont != nullptr ? GetDC(dialog) : nullptr;
    if (dc == nullptr) {
        return true;
    }
    HGDIOBJ old = SelectObject(dc, fontDialog.sampleFont);
    const bool draws = DrawsHebrewLetters(dc, SampleCoding());
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    return draws;
}
