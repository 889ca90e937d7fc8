// UTF-8 text to content code, with tables built once from the reader's own
// (DisplayPairTable, PresentationDecomposition): a letter's marks gather in
// a cluster, whatever their order, and the cluster becomes the code of its
// letter or presentation form (or a point joined with it) and then its point
// codes in ascending order of the points.
#include "books/books.h"
#include "books/internal.h"
#include "text/text.h"

#include <bit>
#include <cstring>

namespace {

constexpr char32_t FirstLetter = 0x05D0;
constexpr int LetterCount = 27;
constexpr char32_t FirstPoint = 0x05B0;
constexpr int PointCount = 12; // U+05B0..U+05BB; U+05BA has no code
constexpr char32_t Dagesh = 0x05BC;
constexpr char32_t ShinDot = 0x05C1;
constexpr char32_t SinDot = 0x05C2;
constexpr char32_t Holam = 0x05B9;
constexpr char32_t Shin = 0x05E9;
constexpr char32_t FirstForm = 0xFB1D;
constexpr char32_t LastForm = 0xFB4F;
constexpr int FormCount = LastForm - FirstForm + 1;
constexpr BYTE NoCode = 0;
constexpr BYTE NoLetter = 0xFF;

// A letter with or without dagesh and with no dot, a shin dot or a sin dot.
constexpr int DotKinds = 3;
constexpr int UnitKeys = LetterCount * 2 * DotKinds;
int UnitKey(int letter, bool dagesh, int dot) {
    return (letter * 2 + (dagesh ? 1 : 0)) * DotKinds + dot;
}

// A point that joins a unit into one code.
struct PointPair {
    BYTE point; // its bit, or NoPairPoint
    BYTE code;
};
constexpr BYTE NoPairPoint = 0xFF;

// A presentation form read as its letter and marks.
struct FormMarks {
    BYTE letter; // NoLetter: not a form the code reads
    bool dagesh;
    BYTE dot;
    BYTE point;        // a point bit, or NoPairPoint
    bool leaveOutOnly; // a form read only when marks may be left out
};

// What a character of U+0580..U+05FF is to the encoder.
enum class Kind : BYTE { Other, Letter, Point, Dagesh, Dot };
struct HebrewKind {
    Kind kind;
    BYTE value; // the letter, the point's bit, or the dot
};
constexpr char32_t FirstHebrew = 0x0580;
constexpr int HebrewCount = 0x80;

struct EncodeTables {
    BYTE ascii[128];
    HebrewKind hebrew[HebrewCount];
    BYTE pointCode[PointCount];
    BYTE unitCode[UnitKeys];
    WORD pairMask[UnitKeys]; // the points that join each unit
    PointPair pairs[UnitKeys][2];
    FormMarks forms[FormCount];
    // Display order: each code mirrored (brackets), and whether it is a
    // digit, which ReverseNumbers then has to turn round.
    BYTE mirror[256];
    bool digit[256];
};

BYTE CodeFor(char32_t first, char32_t second) {
    for (int code = FirstTableCode; code <= LastTableCode; ++code) {
        const WCHAR* pair = DisplayPairTable[code - FirstTableCode];
        if (pair[0] == first && pair[1] == second) {
            return static_cast<BYTE>(code);
        }
    }
    return NoCode;
}

int DotOf(char32_t mark) {
    return mark == ShinDot ? 1 : mark == SinDot ? 2 : 0;
}

// The presentation form of a letter with exactly these non-vowel marks.
char32_t FormFor(char32_t letter, bool dagesh, int dot) {
    for (const auto& entry : PresentationDecomposition) {
        if (entry[1] != letter) {
            continue;
        }
        const bool hasDagesh = entry[2] == Dagesh || entry[3] == Dagesh;
        const int hasDot = DotOf(entry[2]) != 0 ? DotOf(entry[2]) : DotOf(entry[3]);
        const bool onlyThose = (entry[2] == Dagesh || DotOf(entry[2]) != 0) &&
                               (entry[3] == 0 || entry[3] == Dagesh || DotOf(entry[3]) != 0);
        if (onlyThose && hasDagesh == dagesh && hasDot == dot) {
            return entry[0];
        }
    }
    return 0;
}

void AddForm(EncodeTables* t, const WCHAR* entry) {
    FormMarks& form = t->forms[entry[0] - FirstForm];
    form.letter = static_cast<BYTE>(entry[1] - FirstLetter);
    for (int m = 2; m < 4 && entry[m] != 0; ++m) {
        if (entry[m] == Dagesh) {
            form.dagesh = true;
        } else if (DotOf(entry[m]) != 0) {
            form.dot = static_cast<BYTE>(DotOf(entry[m]));
        } else {
            form.point = static_cast<BYTE>(entry[m] - FirstPoint);
        }
    }
}

void BuildUnits(EncodeTables* t) {
    for (int letter = 0; letter < LetterCount; ++letter) {
        for (int d = 0; d < 2; ++d) {
            for (int dot = 0; dot < DotKinds; ++dot) {
                const char32_t base = FirstLetter + static_cast<char32_t>(letter);
                const char32_t unit = d == 0 && dot == 0 ? base : FormFor(base, d != 0, dot);
                const int key = UnitKey(letter, d != 0, dot);
                t->unitCode[key] = unit == 0 ? NoCode : CodeFor(unit, 0);
                t->pairs[key][0] = {NoPairPoint, NoCode};
                t->pairs[key][1] = {NoPairPoint, NoCode};
                t->pairMask[key] = 0;
                int found = 0;
                for (int p = 0; p < PointCount && unit != 0 && found < 2; ++p) {
                    if (BYTE code = CodeFor(FirstPoint + static_cast<char32_t>(p), unit)) {
                        t->pairs[key][found++] = {static_cast<BYTE>(p), code};
                        t->pairMask[key] = static_cast<WORD>(t->pairMask[key] | 1u << p);
                    }
                }
            }
        }
    }
}

void BuildHebrewKinds(EncodeTables* t) {
    for (int i = 0; i < HebrewCount; ++i) {
        const char32_t c = FirstHebrew + static_cast<char32_t>(i);
        HebrewKind& k = t->hebrew[i];
        k = {Kind::Other, 0};
        if (c >= FirstLetter && c < FirstLetter + LetterCount) {
            k = {Kind::Letter, static_cast<BYTE>(c - FirstLetter)};
        } else if (c >= FirstPoint && c < FirstPoint + PointCount && t->pointCode[c - FirstPoint]) {
            k = {Kind::Point, static_cast<BYTE>(c - FirstPoint)};
        } else if (c == Dagesh) {
            k = {Kind::Dagesh, 0};
        } else if (DotOf(c) != 0) {
            k = {Kind::Dot, static_cast<BYTE>(DotOf(c))};
        }
    }
}

EncodeTables BuildTables() {
    EncodeTables t{};
    for (int c = 0; c < 128; ++c) {
        t.ascii[c] = (c >= 32 && c <= 64) || (c >= 91 && c <= 96) || (c >= 124 && c <= 126)
                         ? static_cast<BYTE>(c)
                         : NoCode;
    }
    for (int p = 0; p < PointCount; ++p) {
        t.pointCode[p] = CodeFor(FirstPoint + static_cast<char32_t>(p), 0);
    }
    BuildHebrewKinds(&t);
    BuildUnits(&t);
    for (FormMarks& form : t.forms) {
        form = {NoLetter, false, 0, NoPairPoint, false};
    }
    for (const auto& entry : PresentationDecomposition) {
        AddForm(&t, entry);
    }
    // Forms outside the table that name a letter and a point plainly:
    // yod with hiriq, alef with patah and with qamats.
    static const WCHAR extra[][4] = {
        {0xFB1D, 0x05D9, 0x05B4, 0}, {0xFB2E, 0x05D0, 0x05B7, 0}, {0xFB2F, 0x05D0, 0x05B8, 0}};
    for (const auto& entry : extra) {
        AddForm(&t, entry);
        t.forms[entry[0] - FirstForm].leaveOutOnly = true;
    }
    for (int c = 0; c < 256; ++c) {
        t.mirror[c] = c == '(' ? ')' : c == ')' ? '(' : c == '[' ? ']' : c == ']' ? '[' : c;
        t.digit[c] = IsNumberDigit(static_cast<unsigned>(c));
    }
    return t;
}

// The reader's tables are constant data, ready before any of this runs.
const EncodeTables tables = BuildTables();

// ---------------------------------------------------------------------------
// Characters.

// What a character outside the letters and the code's marks becomes when
// marks may be left out: a look-alike the code holds, or nothing.
constexpr char32_t LeftOut = 0xFFFFFFFF;
constexpr char32_t NotHeld = 0;

char32_t Substitute(char32_t c) {
    switch (c) {
    case '\t':
    case 0x00A0: // no-break space
        return ' ';
    case 0x05BE: // maqaf
        return '-';
    case 0x05C0: // paseq
        return '|';
    case 0x05C3: // sof pasuq
        return ':';
    case 0x05F3: // geresh
        return '\'';
    case 0x05F4: // gershayim
        return '"';
    case 0x05BA: // holam haser for vav is a holam
        return Holam;
    case 0x05C7: // qamats qatan is written as qamats
        return 0x05B8;
    default:
        break;
    }
    const bool accent = c >= 0x0591 && c <= 0x05AF;
    const bool otherMark = c == 0x05BD || c == 0x05BF || c == 0x05C4 || c == 0x05C5 || c == 0x05C6;
    const bool format = c == 0x034F || (c >= 0x200B && c <= 0x200F) ||
                        (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
    return accent || otherMark || format ? LeftOut : NotHeld;
}

bool IsHebrewMark(char32_t c) {
    return c >= 0x0591 && c <= 0x05C7 && c != 0x05BE && c != 0x05C0 && c != 0x05C3 && c != 0x05C6;
}

bool IsCodeMark(char32_t c) {
    return c == Dagesh || c == ShinDot || c == SinDot ||
           (c >= FirstPoint && c < FirstPoint + PointCount && tables.pointCode[c - FirstPoint]);
}

// ---------------------------------------------------------------------------
// The encoder.

struct Cluster {
    BYTE letter; // NoLetter: none open
    bool dagesh;
    BYTE dot;
    WORD points; // bit p: U+05B0 + p
    int column;
};

struct Encoder {
    TextRule rule;
    int line;
    BYTE* out; // room enough was reserved
    DWORD* marksLeftOut;
    BookError* error;
    Cluster cluster;
};

bool Fail(Encoder* e, int column, const char* message, char32_t c = 0) {
    e->error->line = e->line;
    e->error->column = column;
    SetBookErrorMessage(e->error, message, c);
    return false;
}

// A mark that the rule refuses stops with message; otherwise it is counted.
bool LeaveOutOrFail(Encoder* e, int column, const char* message, char32_t c = 0) {
    if (e->rule.marks == MarkRule::Refuse) {
        return Fail(e, column, message, c);
    }
    ++*e->marksLeftOut;
    return true;
}

bool AddMark(Encoder* e, char32_t c, int column) {
    Cluster& cluster = e->cluster;
    if (cluster.letter == NoLetter) {
        return LeaveOutOrFail(e, column, "the mark % follows no letter", c);
    }
    if (c == Dagesh) {
        if (cluster.dagesh) {
            return LeaveOutOrFail(e, column, "dagesh twice on one letter");
        }
        cluster.dagesh = true;
        return true;
    }
    if (c == ShinDot || c == SinDot) {
        if (FirstLetter + cluster.letter != Shin) {
            return LeaveOutOrFail(e, column, "a shin or sin dot on a letter other than shin");
        }
        if (cluster.dot != 0) {
            return LeaveOutOrFail(e, column, "two shin or sin dots on one letter");
        }
        cluster.dot = static_cast<BYTE>(DotOf(c));
        return true;
    }
    const WORD bit = static_cast<WORD>(1u << (c - FirstPoint));
    if ((cluster.points & bit) != 0) {
        return LeaveOutOrFail(e, column, "the point % twice on one letter", c);
    }
    cluster.points |= bit;
    return true;
}

// The open cluster's codes, in reading order; the cluster is closed. A
// point that has a code of its own together with the letter joins it (the
// lowest such point), the others follow in ascending order.
bool EmitCluster(Encoder* e) {
    Cluster& cluster = e->cluster;
    if (cluster.letter == NoLetter) {
        return true;
    }
    int key = UnitKey(cluster.letter, cluster.dagesh, cluster.dot);
    if (tables.unitCode[key] == NoCode) {
        const char32_t letter = FirstLetter + cluster.letter;
        const char* message = cluster.dagesh ? "the letter % with dagesh has no code"
                                             : "the letter % with its dot has no code";
        if (!LeaveOutOrFail(e, cluster.column, message, letter)) {
            return false;
        }
        // Only dagesh can lack a form: every shin dot and sin dot has one.
        key = UnitKey(cluster.letter, false, cluster.dot);
    }
    BYTE base = tables.unitCode[key];
    unsigned points = cluster.points;
    if (const unsigned joins = points & tables.pairMask[key]) {
        const int p = std::countr_zero(joins);
        const PointPair* pairs = tables.pairs[key];
        base = pairs[0].point == p ? pairs[0].code : pairs[1].code;
        points &= ~(1u << p);
    }
    *e->out++ = base;
    for (; points != 0; points &= points - 1) {
        *e->out++ = tables.pointCode[std::countr_zero(points)];
    }
    cluster.letter = NoLetter;
    return true;
}

bool OpenCluster(Encoder* e, int letter, int column) {
    if (!EmitCluster(e)) {
        return false;
    }
    e->cluster = {static_cast<BYTE>(letter), false, 0, 0, column};
    return true;
}

bool EncodeForm(Encoder* e, char32_t c, int column) {
    const FormMarks& form = tables.forms[c - FirstForm];
    if (form.letter == NoLetter || (form.leaveOutOnly && e->rule.marks == MarkRule::Refuse)) {
        return Fail(e, column, "the character % cannot be encoded", c);
    }
    if (!OpenCluster(e, form.letter, column)) {
        return false;
    }
    e->cluster.dagesh = form.dagesh;
    e->cluster.dot = form.dot;
    if (form.point != NoPairPoint) {
        e->cluster.points = static_cast<WORD>(1u << form.point);
    }
    return true;
}

bool EncodeAscii(Encoder* e, char32_t c, int column) {
    if (!EmitCluster(e)) {
        return false;
    }
    const BYTE code = c < 128 ? tables.ascii[c] : NoCode;
    if (code == NoCode) {
        return Fail(e, column, "the character % cannot be encoded", c);
    }
    *e->out++ = code;
    return true;
}

// A character that is not a letter, a code mark, a form or ASCII held by
// the code.
bool EncodeOther(Encoder* e, char32_t c, int column) {
    const char32_t stand = e->rule.marks == MarkRule::LeaveOut ? Substitute(c) : NotHeld;
    if (stand == LeftOut) {
        ++*e->marksLeftOut;
        return true;
    }
    if (stand != NotHeld && IsCodeMark(stand)) {
        return AddMark(e, stand, column);
    }
    if (stand != NotHeld) {
        return EncodeAscii(e, stand, column);
    }
    if (IsHebrewMark(c)) {
        return Fail(e, column, "the mark % cannot be encoded", c);
    }
    return Fail(e, column, "the character % cannot be encoded", c);
}

bool EncodeCharacter(Encoder* e, char32_t c, int column) {
    if (c >= FirstLetter && c < FirstLetter + LetterCount) {
        return OpenCluster(e, static_cast<int>(c - FirstLetter), column);
    }
    if (c < 128 && tables.ascii[c] != NoCode) {
        return EncodeAscii(e, c, column);
    }
    if (IsCodeMark(c)) {
        return AddMark(e, c, column);
    }
    if (c >= FirstForm && c <= LastForm) {
        return EncodeForm(e, c, column);
    }
    return EncodeOther(e, c, column);
}

// A character of U+0580..U+05FF: letters and points take the short way.
bool EncodeHebrew(Encoder* e, char32_t c, int column) {
    const HebrewKind k = tables.hebrew[c - FirstHebrew];
    if (k.kind == Kind::Letter) {
        return OpenCluster(e, k.value, column);
    }
    const auto bit = static_cast<WORD>(1u << k.value);
    if (k.kind == Kind::Point && e->cluster.letter != NoLetter && (e->cluster.points & bit) == 0) {
        e->cluster.points |= bit;
        return true;
    }
    return EncodeCharacter(e, c, column);
}

// A line that is not UTF-8 is refused for that, wherever else it fails.
bool Refused(Encoder* e, const BYTE* text, const BYTE* end, LinePlace place) {
    const int bad = FirstBadCharacter(text, end);
    if (bad >= 0) {
        return FailAt(e->error, place.line, place.column + bad, "not valid UTF-8");
    }
    return false;
}

// The escape at p (a backslash): its character, or a raw code stored as it
// is. Returns the bytes it takes, 0 when it is not an escape.
int ReadEscape(const BYTE* p, const BYTE* end, char32_t* c, bool* raw) {
    const BYTE next = p + 1 < end ? p[1] : 0;
    *raw = false;
    if (next == '\\' || next == '.' || next == '#') {
        *c = next;
        return 2;
    }
    if (next == 's') {
        *c = ' ';
        return 2;
    }
    if (next == 'x' && end - p >= 4 && HexDigitValue(p[2]) >= 0 && HexDigitValue(p[3]) >= 0) {
        *c = static_cast<char32_t>(HexDigitValue(p[2]) * 16 + HexDigitValue(p[3]));
        *raw = true;
        return 4;
    }
    return 0;
}

bool EncodeEscape(Encoder* e, const BYTE** p, const BYTE* end, int column) {
    char32_t c = 0;
    bool raw = false;
    const int taken = ReadEscape(*p, end, &c, &raw);
    if (taken == 0) {
        return Fail(e, column, "unknown escape; use \\\\, \\s, \\., \\# or \\xHH");
    }
    *p += taken;
    if (!raw) {
        return EncodeAscii(e, c, column);
    }
    if (c == 0) {
        return Fail(e, column, "the code 0 ends a paragraph; \\x00 cannot stand in its text");
    }
    if (!EmitCluster(e)) {
        return false;
    }
    *e->out++ = static_cast<BYTE>(c);
    return true;
}

} // namespace

bool EncodeLine(const BYTE* text, DWORD length, LinePlace place, TextRule rule, BookBuffer* codes,
                DWORD* marksLeftOut, BookError* error) {
    // No character gives more codes than it has bytes.
    if (!ReserveBookBuffer(codes, length)) {
        return FailAt(error, place.line, place.column, "not enough memory");
    }
    DWORD ignored = 0;
    Encoder e{rule,
              place.line,
              codes->bytes + codes->size,
              marksLeftOut != nullptr ? marksLeftOut : &ignored,
              error,
              {NoLetter, false, 0, 0, 0}};
    const BYTE* end = text + length;
    int column = place.column;
    for (const BYTE* p = text; p < end; ++column) {
        const BYTE lead = *p;
        bool ok;
        if (lead == '\\' && rule.escapes) {
            const BYTE* escape = p;
            ok = EncodeEscape(&e, &p, end, column);
            column += static_cast<int>(p - escape) - 1; // an escape is ASCII
        } else if (lead < 0x80 && tables.ascii[lead] != NoCode) {
            ok = EncodeAscii(&e, lead, column);
            ++p;
        } else if ((lead == 0xD6 || lead == 0xD7) && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            const char32_t c = (char32_t{lead & 0x1Fu} << 6) | (p[1] & 0x3Fu);
            ok = EncodeHebrew(&e, c, column);
            p += 2;
        } else {
            char32_t c = 0;
            const int taken = DecodeCharacter(p, end, &c);
            ok = taken != 0 && EncodeCharacter(&e, c, column);
            p += taken != 0 ? taken : 1;
        }
        if (!ok) {
            return Refused(&e, text, end, place);
        }
    }
    if (!EmitCluster(&e)) {
        return Refused(&e, text, end, place);
    }
    codes->size = static_cast<DWORD>(e.out - codes->bytes);
    return true;
}

void ToDisplayOrder(BYTE* codes, DWORD count) {
    if (count == 0) {
        return;
    }
    bool digits = false;
    BYTE* a = codes;
    BYTE* b = codes + count - 1;
    for (; a < b; ++a, --b) {
        const BYTE first = *a;
        const BYTE last = *b;
        digits = digits || tables.digit[first] || tables.digit[last];
        *a = tables.mirror[last];
        *b = tables.mirror[first];
    }
    if (a == b) {
        digits = digits || tables.digit[*a];
        *a = tables.mirror[*a];
    }
    // Numbers keep their left-to-right order inside right-to-left text.
    if (digits) {
        ReverseNumbers(codes, static_cast<int>(count));
    }
}
