// The rich-text body of the plain text, in two passes: an upper bound of its
// length, then the body itself.
//
// Two rules keep what a rich-text reader sees equal to the text. A space
// or a digit right after a \u escape would be taken as the escape's
// delimiter or as more of its number: the escape then gets a space of its
// own as delimiter. And a reader may take two spaces in a row for something
// else than two spaces (LibreOffice makes them U+2006 pairs): every space of
// a run after the first stands behind an empty group "{}".
//
// Each unit below 0x600 (ASCII, the 8-bit letters, the Hebrew block) has
// what it becomes and its bound in one table made at compile time; each
// presentation form has the escapes of its components in another.
#include "clipboard/clipboard.h"
#include "state/state.h"
#include "text/text.h"

#include <cstring>

namespace {

constexpr WCHAR FirstPrintable = 33;
constexpr WCHAR LastPrintable = 126;
constexpr WCHAR FirstDecomposedLookup = 1515; // the letters below it are never forms
constexpr WCHAR FirstForm = 0xFB2A;
constexpr WCHAR LastForm = 0xFB4F;
constexpr int FormCount = LastForm - FirstForm + 1;
constexpr int MaxComponents = 3;
constexpr WCHAR TableUnits = 0x600;

// Bytes of the first pass (an upper bound of each token's bytes).
constexpr DWORD BoundStart = 13; // the closing breaks and room to spare
constexpr DWORD BoundPerSpace = 3;
constexpr DWORD BoundLineBreaks = 12; // a run of them, once
constexpr DWORD BoundComponent = 6;
constexpr DWORD BoundBelow1000 = 5;
constexpr DWORD BoundBelow10000 = 6;
constexpr DWORD BoundLarger = 7;
constexpr DWORD BoundBackslashed = 2;
constexpr DWORD BoundDigit = 2; // it may need a delimiter before it
constexpr WCHAR FourDigits = 1000;
constexpr WCHAR FiveDigits = 10000;

const char ParagraphBreaks[] = "\\par\\par\r\n";
constexpr DWORD ParagraphBreaksLength = sizeof ParagraphBreaks - 1;
static_assert(ParagraphBreaksLength <= BoundLineBreaks && ParagraphBreaksLength < BoundStart);

// Tokens are copied in blocks of a fixed size, which may pass the token's
// end (the next token writes over the rest). The first pass's room to
// spare, BoundStart, is not used until the closing breaks: it keeps even
// the last token's block inside the body.
constexpr DWORD TokenBlock = 8;
constexpr DWORD FormBlock = 20;
static_assert(TokenBlock >= BoundLarger && 1 + BoundStart >= TokenBlock);
static_assert(FormBlock >= MaxComponents * BoundComponent &&
              2 * BoundComponent + BoundStart >= FormBlock); // a form has 2 or 3 parts

enum class Kind : BYTE { Token, Digit, Space, LineBreak, End };

// What a unit of the table becomes: a token's bytes (a character, a
// backslash and a character, or a \u escape), or a treatment of its own
// (length 0). Sixteen bytes, so that finding an entry is one shift.
struct alignas(16) Unit {
    char text[TokenBlock];
    BYTE length;
    BYTE bound;
    Kind kind;
    bool escape; // the token is a \u escape
};
static_assert(sizeof(Unit) == 16);

constexpr BYTE WriteEscape(unsigned value, char* to) {
    char digits[8] = {};
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    to[0] = '\\';
    to[1] = 'u';
    for (int i = 0; i < n; ++i) {
        to[2 + i] = digits[n - 1 - i];
    }
    return static_cast<BYTE>(2 + n);
}

constexpr Unit UnitOf(WCHAR c) {
    Unit unit = {};
    unit.kind = Kind::Token;
    if (c == 0) {
        unit.kind = Kind::End;
    } else if (c == u'\r' || c == u'\n') {
        unit.kind = Kind::LineBreak; // its bound is the run's, BoundLineBreaks
    } else if (c == u' ') {
        unit.kind = Kind::Space;
        unit.bound = BoundPerSpace;
    } else if (c >= u'0' && c <= u'9') {
        unit.kind = Kind::Digit;
        unit.bound = BoundDigit;
        unit.text[0] = static_cast<char>(c);
    } else if (c == u'\\' || c == u'{' || c == u'}') {
        unit.text[0] = '\\';
        unit.text[1] = static_cast<char>(c);
        unit.length = 2;
        unit.bound = BoundBackslashed;
    } else if (c >= FirstPrintable && c <= LastPrintable) {
        unit.text[0] = static_cast<char>(c);
        unit.length = 1;
        unit.bound = 1;
    } else {
        unit.length = WriteEscape(c, unit.text);
        unit.bound = c < FourDigits ? BoundBelow1000 : BoundBelow10000;
        unit.escape = true;
    }
    return unit;
}

struct UnitTable {
    Unit units[TableUnits];
    BYTE bounds[TableUnits]; // the units' bounds again, close together for the first pass
};

constexpr UnitTable MakeUnitTable() {
    UnitTable table = {};
    for (WCHAR c = 0; c < TableUnits; ++c) {
        table.units[c] = UnitOf(c);
        table.bounds[c] = table.units[c].bound;
    }
    return table;
}
constexpr UnitTable Table = MakeUnitTable();

// The escapes of each presentation form's components, base letter first.
struct Form {
    char text[FormBlock];
    BYTE length; // 0: not a form
    BYTE bound;
};

struct FormTable {
    Form forms[FormCount];
};

FormTable MakeFormTable() {
    FormTable table = {};
    for (const auto& entry : PresentationDecomposition) {
        if (entry[0] < FirstForm || entry[0] > LastForm) {
            continue;
        }
        Form& form = table.forms[entry[0] - FirstForm];
        for (int i = 1; i <= MaxComponents && entry[i] != 0; ++i) {
            form.length += WriteEscape(entry[i], form.text + form.length);
            form.bound += BoundComponent;
        }
    }
    return table;
}

const FormTable& Forms() {
    static const FormTable table = MakeFormTable();
    return table;
}

// A presentation form's escapes, or none (only units from
// FirstDecomposedLookup up are looked up: forms are never below).
const Form* FindForm(const FormTable& forms, WCHAR c) {
    static_assert(FirstForm >= FirstDecomposedLookup);
    const unsigned place = static_cast<unsigned>(c) - FirstForm;
    if (place >= FormCount) {
        return nullptr;
    }
    const Form& form = forms.forms[place];
    return form.length != 0 ? &form : nullptr;
}

// The bound of a unit beyond the table.
DWORD OtherBound(const FormTable& forms, WCHAR c) {
    if (const Form* form = FindForm(forms, c)) {
        return form->bound;
    }
    return c < FiveDigits ? BoundBelow10000 : BoundLarger;
}

bool IsLineBreak(WCHAR c) {
    return c == u'\r' || c == u'\n';
}

// Whether a unit is written as a \u escape: every unit beyond the table is.
bool IsEscape(WCHAR c) {
    return c >= TableUnits || Table.units[c].escape;
}

// A unit beyond the table: a form's escapes, or the unit's own.
char* WriteLarge(const FormTable& forms, WCHAR c, char* out) {
    if (const Form* form = FindForm(forms, c)) {
        std::memcpy(out, form->text, FormBlock);
        return out + form->length;
    }
    char escape[TokenBlock] = {};
    const BYTE n = WriteEscape(c, escape);
    std::memcpy(out, escape, TokenBlock);
    return out + n;
}

// A digit, a run of spaces or a run of line breaks, from at; where the
// next unit is. A \u escape just before a digit or a space gets a space of
// its own as delimiter (the unit before at was the last one written).
const WCHAR* WriteOwnKind(const WCHAR* text, const WCHAR* at, char** to) {
    char* out = *to;
    const bool afterEscape = at != text && IsEscape(at[-1]);
    const Unit& unit = Table.units[*at];
    switch (unit.kind) {
    case Kind::Digit:
        if (afterEscape) {
            *out++ = ' ';
        }
        *out++ = unit.text[0];
        ++at;
        break;
    case Kind::Space:
        if (afterEscape) {
            *out++ = ' ';
        }
        *out++ = ' ';
        for (++at; *at == u' '; ++at) {
            std::memcpy(out, "{} ", 3);
            out += 3;
        }
        break;
    case Kind::LineBreak:
        std::memcpy(out, ParagraphBreaks, ParagraphBreaksLength);
        out += ParagraphBreaksLength;
        while (IsLineBreak(*at)) {
            ++at;
        }
        break;
    case Kind::Token:
    case Kind::End:
        ++at; // not reached: tokens and the end are written by the caller
        break;
    }
    *to = out;
    return at;
}

} // namespace

DWORD RtfBodyBound(const WCHAR* text) {
    const FormTable& forms = Forms();
    DWORD bound = BoundStart;
    for (const WCHAR* at = text;; ++at) {
        const WCHAR c = *at;
        if (c >= TableUnits) {
            bound += OtherBound(forms, c);
            continue;
        }
        if (const BYTE unitBound = Table.bounds[c]; unitBound != 0) {
            bound += unitBound;
            continue;
        }
        if (c == 0) {
            return bound;
        }
        if (at == text || !IsLineBreak(at[-1])) {
            bound += BoundLineBreaks; // a run of line breaks starts
        }
    }
}

// The second pass, into a buffer of the first pass's bound, which no token
// writes more than its own bound of (its block aside, see TokenBlock).
// The second pass, into room of a bound, which no token writes more than
// its own bound of (its block aside, see TokenBlock).
DWORD WriteRtfBody(const WCHAR* text, char* body) {
    const FormTable& forms = Forms();
    char* out = body;
    for (const WCHAR* at = text;;) {
        const std::size_t c = *at;
        if (c >= TableUnits) {
            out = WriteLarge(forms, static_cast<WCHAR>(c), out);
            ++at;
            continue;
        }
        const Unit& unit = Table.units[c];
        if (const std::size_t n = unit.length; n != 0) { // most units
            std::memcpy(out, unit.text, TokenBlock);
            out += n;
            ++at;
            continue;
        }
        if (c == 0) {
            break;
        }
        at = WriteOwnKind(text, at, &out);
    }
    std::memcpy(out, ParagraphBreaks, ParagraphBreaksLength);
    out += ParagraphBreaksLength;
    *out = 0;
    return static_cast<DWORD>(out - body);
}

char* BuildRtfBody(const WCHAR* text, DWORD* length) {
    auto* body = static_cast<char*>(AllocOrQuit(RtfBodyBound(text) + 1));
    if (!body) {
        return nullptr;
    }
    const DWORD written = WriteRtfBody(text, body);
    if (length) {
        *length = written;
    }
    return body;
}

// In a reading no unit takes more than BoundLarger bytes: there are no forms,
// and a run of line breaks (BoundLineBreaks once) is four units or more.
DWORD ReadingBodyBound(DWORD units) {
    static_assert(BoundLineBreaks <= 4 * BoundLarger && BoundPerSpace <= BoundLarger &&
                  BoundBelow10000 <= BoundLarger && BoundDigit <= BoundLarger);
    return BoundStart + BoundLarger * units;
}
