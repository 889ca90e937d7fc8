// The Unicode text a copy with Unicode letters places beside the rich text,
// which is also the text the rich text is made from, so that the two never
// disagree.
//
// It is in Unicode's composed normal form (NFC), as other programs compare
// and search text. For the Hebrew the conversion can give that is the
// presentation forms taken apart into their letters and marks (no Hebrew
// letter composes again: the forms are excluded from composition) and every
// letter's marks in canonical order (a vowel before a dagesh, a dagesh
// before a shin dot). Without points every Hebrew mark is left out instead.
//
// Its lines are those a word processor reads back from the rich text: the
// body makes every run of line breaks two paragraph breaks, a paragraph and
// an empty one, and ends with two more, so every run of line breaks here is
// two CR LF, and the text ends with four.
#include "clipboard/clipboard.h"

#include <algorithm>

namespace {

constexpr WCHAR FirstHebrewMark = 0x0591;
constexpr WCHAR LastHebrewMark = 0x05C7;
constexpr WCHAR FirstForm = 0xFB1D;
constexpr WCHAR LastForm = 0xFB4F;
constexpr unsigned FormCount = LastForm - FirstForm + 1;
constexpr int MaxComponents = 3;
constexpr WCHAR Cr = u'\r';
constexpr WCHAR Lf = u'\n';
constexpr DWORD BreakUnits = 4;  // CR LF CR LF
constexpr DWORD EndingUnits = 8; // the last paragraph's and the body's own
constexpr WCHAR EndingBreaks[EndingUnits] = {Cr, Lf, Cr, Lf, Cr, Lf, Cr, Lf};

// Canonical combining classes of U+0591..U+05C7 (Unicode's character
// database); 0 for the punctuation and letters among them.
constexpr BYTE HebrewMarkClasses[LastHebrewMark - FirstHebrewMark + 1] = {
    220, 230, 230, 230, 230, 220, 230, 230, 230, 222, 220, 230, 230, 230, 230, 230, // 0591..05A0
    230, 220, 220, 220, 220, 220, 220, 230, 230, 220, 230, 230, 222, 228, 230,      // 05A1..05AF
    10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  19,  20,  21,  22,  0,   23,  // 05B0..05BF
    0,   24,  25,  0,   230, 220, 0,   18,                                          // 05C0..05C7
};

int CombiningClass(WCHAR unit) {
    const unsigned place = static_cast<unsigned>(unit) - FirstHebrewMark;
    return place < sizeof HebrewMarkClasses ? HebrewMarkClasses[place] : 0;
}

// Each presentation form's letter and marks (none: not a form).
struct FormParts {
    WCHAR parts[FormCount][MaxComponents];
    BYTE count[FormCount];
};

FormParts MakeFormParts() {
    FormParts table = {};
    for (const auto& entry : PresentationDecomposition) {
        const unsigned place = static_cast<unsigned>(entry[0]) - FirstForm;
        if (place >= FormCount) {
            continue;
        }
        for (int i = 0; i < MaxComponents && entry[1 + i] != 0; ++i) {
            table.parts[place][i] = entry[1 + i];
            table.count[place] = static_cast<BYTE>(i + 1);
        }
    }
    return table;
}

const FormParts& Forms() {
    static const FormParts table = MakeFormParts();
    return table;
}

bool IsLineBreak(WCHAR unit) {
    return unit == Cr || unit == Lf;
}

// Whether a unit may be anything but itself in the reading: a line break (or
// another control unit, looked at again), a Hebrew mark, a form. Most units
// are letters and spaces, and pass this one test.
bool NeedsLook(WCHAR unit) {
    return unit < u' ' ||
           static_cast<unsigned>(unit) - FirstHebrewMark <= LastHebrewMark - FirstHebrewMark ||
           static_cast<unsigned>(unit) - FirstForm < FormCount;
}

// Puts a mark after the text so far: back over the marks before it of a
// higher class (a stable insertion, so equal classes keep their order),
// never before first.
WCHAR* InsertMark(WCHAR* out, const WCHAR* first, WCHAR mark, int cls) {
    WCHAR* at = out;
    while (at > first && CombiningClass(at[-1]) > cls) {
        at[0] = at[-1];
        --at;
    }
    *at = mark;
    return out + 1;
}

// The reading as it is written: where it goes, and the class of the unit
// written last (0 for anything but a mark), which decides whether a mark
// can simply follow.
struct ReadingWriter {
    WCHAR* out;
    const WCHAR* first;
    int lastClass;
};

void PutUnit(ReadingWriter* writer, WCHAR unit) {
    *writer->out++ = unit;
    writer->lastClass = 0;
}

void PutMark(ReadingWriter* writer, WCHAR mark, int cls) {
    if (cls >= writer->lastClass) {
        *writer->out++ = mark;
        writer->lastClass = cls;
    } else {
        writer->out = InsertMark(writer->out, writer->first, mark, cls);
    }
}

void PutBreaks(ReadingWriter* writer, DWORD count) {
    writer->out = std::copy_n(EndingBreaks, count, writer->out);
    writer->lastClass = 0;
}

} // namespace

DWORD ReadBackRoom(DWORD textUnits) {
    return MaxReadingUnitsPerUnit * textUnits + EndingUnits + 1;
}

// Every unit is looked at once: most are copied after one test; a form is
// written as its parts, a mark finds its place among the marks before it.
DWORD WriteReadBack(const WCHAR* text, PointsMode points, WCHAR* out) {
    const FormParts& forms = Forms();
    const bool withoutPoints = points == PointsMode::LeaveOut;
    ReadingWriter writer = {out, out, 0};
    for (const WCHAR* at = text;; ++at) {
        const WCHAR c = *at;
        if (!NeedsLook(c)) {
            PutUnit(&writer, c);
            continue;
        }
        if (c == 0) {
            break;
        }
        if (IsLineBreak(c)) {
            while (IsLineBreak(at[1])) {
                ++at;
            }
            if (at[1] != 0) {
                PutBreaks(&writer, BreakUnits); // the ending is written below
            }
            continue;
        }
        if (const int cls = CombiningClass(c); cls != 0) {
            if (!withoutPoints) {
                PutMark(&writer, c, cls);
            }
            continue;
        }
        const unsigned place = static_cast<unsigned>(c) - FirstForm;
        if (place >= FormCount || forms.count[place] == 0) {
            PutUnit(&writer, c);
            continue;
        }
        PutUnit(&writer, forms.parts[place][0]);
        for (int i = 1; i < forms.count[place] && !withoutPoints; ++i) {
            PutMark(&writer, forms.parts[place][i], CombiningClass(forms.parts[place][i]));
        }
    }
    PutBreaks(&writer, EndingUnits);
    *writer.out = 0;
    return static_cast<DWORD>(writer.out - out);
}
