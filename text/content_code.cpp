// The book's content code: its tables, the conversion of runs to display
// characters, the Reverse step and the encoding of typed search text.
//
// The code choices, made once here (every other table follows from them):
//   16  qamats + final kaf          U+05B8 U+05DA
//   17  sheva + final kaf           U+05B0 U+05DA
//   18  qamats + final kaf, dagesh  U+05B8 U+FB3A
//   19  sheva + final kaf, dagesh   U+05B0 U+FB3A
//   20  tav with dagesh             U+FB4A
//   21..29  sheva, hataf segol, hataf patah, hataf qamats, hiriq, tsere,
//           segol, patah, qamats    U+05B0..U+05B8
//   30  qubuts                      U+05BB
//   31  holam                       U+05B9 (drawn at the letter's left edge)
//   32..64  ASCII (space, punctuation, digits; 45 is the hyphen)
//   65..68  shin with shin dot, with sin dot, with dagesh and shin dot,
//           with dagesh and sin dot U+FB2A..U+FB2D
//   69..88  bet .. shin with dagesh U+FB31..U+FB49 (the assigned forms
//           without alef, FB37, FB3D, FB3F, FB42, FB45)
//   89  holam + shin with shin dot  U+05B9 U+FB2A
//   90  holam + sin (sin dot)       U+05B9 U+FB2B
//   91..96  ASCII
//   97..123 the letters U+05D0..U+05EA in Unicode order (finals included)
// Dagesh, the shin and sin dots and alef with a mark exist only inside the
// presentation forms above; U+05BA, meteg and the other marks have no code.
#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "text/text.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const WCHAR DisplayPairTable[TableCodeCount][2] = {
    // 16..20: a point with final kaf, then tav with dagesh.
    {0x05B8, 0x05DA},
    {0x05B0, 0x05DA},
    {0x05B8, 0xFB3A},
    {0x05B0, 0xFB3A},
    {0xFB4A, 0},
    // 21..31: vowel points.
    {0x05B0, 0},
    {0x05B1, 0},
    {0x05B2, 0},
    {0x05B3, 0},
    {0x05B4, 0},
    {0x05B5, 0},
    {0x05B6, 0},
    {0x05B7, 0},
    {0x05B8, 0},
    {0x05BB, 0},
    {0x05B9, 0},
    // 32..64: ASCII.
    {32, 0},
    {33, 0},
    {34, 0},
    {35, 0},
    {36, 0},
    {37, 0},
    {38, 0},
    {39, 0},
    {40, 0},
    {41, 0},
    {42, 0},
    {43, 0},
    {44, 0},
    {45, 0},
    {46, 0},
    {47, 0},
    {48, 0},
    {49, 0},
    {50, 0},
    {51, 0},
    {52, 0},
    {53, 0},
    {54, 0},
    {55, 0},
    {56, 0},
    {57, 0},
    {58, 0},
    {59, 0},
    {60, 0},
    {61, 0},
    {62, 0},
    {63, 0},
    {64, 0},
    // 65..88: shin and sin dots, letters with dagesh.
    {0xFB2A, 0},
    {0xFB2B, 0},
    {0xFB2C, 0},
    {0xFB2D, 0},
    {0xFB31, 0},
    {0xFB32, 0},
    {0xFB33, 0},
    {0xFB34, 0},
    {0xFB35, 0},
    {0xFB36, 0},
    {0xFB38, 0},
    {0xFB39, 0},
    {0xFB3A, 0},
    {0xFB3B, 0},
    {0xFB3C, 0},
    {0xFB3E, 0},
    {0xFB40, 0},
    {0xFB41, 0},
    {0xFB43, 0},
    {0xFB44, 0},
    {0xFB46, 0},
    {0xFB47, 0},
    {0xFB48, 0},
    {0xFB49, 0},
    // 89..90: holam with shin and with sin.
    {0x05B9, 0xFB2A},
    {0x05B9, 0xFB2B},
    // 91..96: ASCII.
    {91, 0},
    {92, 0},
    {93, 0},
    {94, 0},
    {95, 0},
    {96, 0},
    // 97..123: the letters.
    {0x05D0, 0},
    {0x05D1, 0},
    {0x05D2, 0},
    {0x05D3, 0},
    {0x05D4, 0},
    {0x05D5, 0},
    {0x05D6, 0},
    {0x05D7, 0},
    {0x05D8, 0},
    {0x05D9, 0},
    {0x05DA, 0},
    {0x05DB, 0},
    {0x05DC, 0},
    {0x05DD, 0},
    {0x05DE, 0},
    {0x05DF, 0},
    {0x05E0, 0},
    {0x05E1, 0},
    {0x05E2, 0},
    {0x05E3, 0},
    {0x05E4, 0},
    {0x05E5, 0},
    {0x05E6, 0},
    {0x05E7, 0},
    {0x05E8, 0},
    {0x05E9, 0},
    {0x05EA, 0},
};

// Letter unit of each entry: 0xE0 + place in the alphabet; a presentation
// form counts as its base letter; points are 0; ASCII stays itself.
const BYTE CodePageTable[TableCodeCount] = {
    // 16..20
    0xEA,
    0xEA,
    0xEA,
    0xEA,
    0xFA,
    // 21..31
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 32..64
    32,
    33,
    34,
    35,
    36,
    37,
    38,
    39,
    40,
    41,
    42,
    43,
    44,
    45,
    46,
    47,
    48,
    49,
    50,
    51,
    52,
    53,
    54,
    55,
    56,
    57,
    58,
    59,
    60,
    61,
    62,
    63,
    64,
    // 65..88: shin x4, bet, gimel, dalet, he, vav, zayin, tet, yod, final kaf,
    // kaf, lamed, mem, nun, samekh, final pe, pe, tsadi, qof, resh, shin
    0xF9,
    0xF9,
    0xF9,
    0xF9,
    0xE1,
    0xE2,
    0xE3,
    0xE4,
    0xE5,
    0xE6,
    0xE8,
    0xE9,
    0xEA,
    0xEB,
    0xEC,
    0xEE,
    0xF0,
    0xF1,
    0xF3,
    0xF4,
    0xF6,
    0xF7,
    0xF8,
    0xF9,
    // 89..90
    0xF9,
    0xF9,
    // 91..96
    91,
    92,
    93,
    94,
    95,
    96,
    // 97..123
    0xE0,
    0xE1,
    0xE2,
    0xE3,
    0xE4,
    0xE5,
    0xE6,
    0xE7,
    0xE8,
    0xE9,
    0xEA,
    0xEB,
    0xEC,
    0xED,
    0xEE,
    0xEF,
    0xF0,
    0xF1,
    0xF2,
    0xF3,
    0xF4,
    0xF5,
    0xF6,
    0xF7,
    0xF8,
    0xF9,
    0xFA,
};

// The canonical decompositions of the Hebrew presentation forms, fully
// decomposed, ascending by form.
const WCHAR PresentationDecomposition[27][4] = {
    {0xFB2A, 0x05E9, 0x05C1, 0},      {0xFB2B, 0x05E9, 0x05C2, 0}, {0xFB2C, 0x05E9, 0x05BC, 0x05C1},
    {0xFB2D, 0x05E9, 0x05BC, 0x05C2}, {0xFB30, 0x05D0, 0x05BC, 0}, {0xFB31, 0x05D1, 0x05BC, 0},
    {0xFB32, 0x05D2, 0x05BC, 0},      {0xFB33, 0x05D3, 0x05BC, 0}, {0xFB34, 0x05D4, 0x05BC, 0},
    {0xFB35, 0x05D5, 0x05BC, 0},      {0xFB36, 0x05D6, 0x05BC, 0}, {0xFB38, 0x05D8, 0x05BC, 0},
    {0xFB39, 0x05D9, 0x05BC, 0},      {0xFB3A, 0x05DA, 0x05BC, 0}, {0xFB3B, 0x05DB, 0x05BC, 0},
    {0xFB3C, 0x05DC, 0x05BC, 0},      {0xFB3E, 0x05DE, 0x05BC, 0}, {0xFB40, 0x05E0, 0x05BC, 0},
    {0xFB41, 0x05E1, 0x05BC, 0},      {0xFB43, 0x05E3, 0x05BC, 0}, {0xFB44, 0x05E4, 0x05BC, 0},
    {0xFB46, 0x05E6, 0x05BC, 0},      {0xFB47, 0x05E7, 0x05BC, 0}, {0xFB48, 0x05E8, 0x05BC, 0},
    {0xFB49, 0x05E9, 0x05BC, 0},      {0xFB4A, 0x05EA, 0x05BC, 0}, {0xFB4B, 0x05D5, 0x05B9, 0},
};

// The title of the Bookmarks section at the head of the section tree: the
// word "siman" (a mark, a bookmark), samekh yod mem final-nun, in display
// order as every right-to-left title is stored, and its zero byte.
const ContentCode BookmarksTitle[BookmarksTitleLength + 1] = {112, 111, 106, 114, 0};

namespace {

constexpr int LetterCount = LastLetterCode - FirstLetterCode + 1;
constexpr int CodeValues = 256;

// What each of the 256 code values becomes in each mode, so that the
// conversion reads one entry per code: in Unicode mode a pair of units
// (second 0 for one unit), in 8-bit mode one unit (0 for a dropped point).
// Codes without a table entry stand for themselves; code 0 stays 0.
struct UnitPair {
    WCHAR unit[2];
};
struct DisplayUnits {
    UnitPair unicode[CodeValues];
    WCHAR codePage[CodeValues];
    WCHAR unpointed[CodeValues]; // Unicode mode without points: one letter, 0 for a point
};

DisplayUnits MakeDisplayUnits() {
    DisplayUnits units = {};
    for (int c = 0; c < CodeValues; ++c) {
        const auto self = static_cast<WCHAR>(c);
        const bool tabled = c >= FirstTableCode && c <= LastTableCode;
        const WCHAR* pair = tabled ? DisplayPairTable[c - FirstTableCode] : nullptr;
        units.unicode[c] = tabled ? UnitPair{{pair[0], pair[1]}} : UnitPair{{self, 0}};
        units.codePage[c] = tabled ? CodePageTable[c - FirstTableCode] : self;
        // A pair is a point and a letter: the letter stays.
        const WCHAR first = PlainLetter(units.unicode[c].unit[0]);
        units.unpointed[c] = first != 0 ? first : PlainLetter(units.unicode[c].unit[1]);
    }
    return units;
}

const DisplayUnits& Units() {
    static const DisplayUnits units = MakeDisplayUnits();
    return units;
}

// The output area for a run of length codes: the shared area when it is big
// enough, otherwise a new one (which replaces the shared area).
WCHAR* OutputArea(ConversionBuffer* buffer, int length) {
    if (buffer != nullptr && buffer->units != nullptr && buffer->capacity >= length) {
        return buffer->units;
    }
    auto* units = static_cast<WCHAR*>(AllocOrQuit(sizeof(WCHAR) * 2 * (length + 1)));
    if (units == nullptr) {
        return nullptr;
    }
    if (buffer != nullptr) {
        LocalFree(buffer->units);
        buffer->units = units;
        buffer->capacity = length;
    }
    return units;
}

// The units of count codes (none of them 0), the number written. Each pair
// is copied whole and the next pair starts behind its last unit: the area
// holds two units per code.
int ConvertUnicode(const BYTE* text, int count, WCHAR* out) {
    const UnitPair* pairs = Units().unicode;
    WCHAR* to = out;
    for (int i = 0; i < count; ++i) {
        const UnitPair& pair = pairs[text[i]];
        std::memcpy(to, pair.unit, sizeof pair.unit);
        to += pair.unit[1] != 0 ? 2 : 1;
    }
    return static_cast<int>(to - out);
}

// One unit or none per code (8-bit mode, or Unicode mode without points):
// a point's 0 is written over by the next unit.
int ConvertSingle(const BYTE* text, int count, WCHAR* out, const WCHAR* units) {
    WCHAR* to = out;
    for (int i = 0; i < count; ++i) {
        const WCHAR unit = units[text[i]];
        *to = unit;
        to += unit != 0 ? 1 : 0;
    }
    return static_cast<int>(to - out);
}

WCHAR MirrorBracket(WCHAR unit) {
    switch (unit) {
    case u'(':
        return u')';
    case u')':
        return u'(';
    case u'[':
        return u']';
    case u']':
        return u'[';
    case u'{':
        return u'}';
    case u'}':
        return u'{';
    default:
        return unit;
    }
}

#if defined(__SSE2__)
// Eight units at a time: each block's brackets mirrored, the block turned
// around. "(" and ")" differ in their lowest bit; "[" "]" and "{" "}" in
// bits 1 and 2, and "[" "]" become "{" "}" when bit 5 is set. Written with
// SSE2 operations only, which every compiler of the project takes alike.
constexpr int BlockUnits = 8;
constexpr short RoundBit = u'(' ^ u')';
constexpr short SquareBit = u'[' ^ u'{';
constexpr short CurlyBits = u'{' ^ u'}';
static_assert((u'[' ^ u']') == CurlyBits && (u'(' | RoundBit) == u')');

__m128i Equal(__m128i units, short value) {
    return _mm_cmpeq_epi16(units, _mm_set1_epi16(value));
}

__m128i MirrorBlock(__m128i units) {
    const __m128i round = Equal(_mm_or_si128(units, _mm_set1_epi16(RoundBit)), u')');
    const __m128i curlyCase = _mm_or_si128(units, _mm_set1_epi16(SquareBit));
    const __m128i other = _mm_or_si128(Equal(curlyCase, u'{'), Equal(curlyCase, u'}'));
    const __m128i flip = _mm_or_si128(_mm_and_si128(round, _mm_set1_epi16(RoundBit)),
                                      _mm_and_si128(other, _mm_set1_epi16(CurlyBits)));
    units = _mm_xor_si128(units, flip);
    // The block's units in the opposite order: words within each half, then
    // the two halves.
    units = _mm_shufflelo_epi16(units, _MM_SHUFFLE(0, 1, 2, 3));
    units = _mm_shufflehi_epi16(units, _MM_SHUFFLE(0, 1, 2, 3));
    return _mm_shuffle_epi32(units, _MM_SHUFFLE(1, 0, 3, 2));
}
#endif

// Unit i of the run goes to place count - 1 - i of the scratch, mirrored.
void MirrorInto(const WCHAR* units, int count, WCHAR* scratch) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + BlockUnits <= count; i += BlockUnits) {
        __m128i block;
        std::memcpy(&block, units + i, sizeof block);
        block = MirrorBlock(block);
        std::memcpy(scratch + count - BlockUnits - i, &block, sizeof block);
    }
#endif
    for (; i < count; ++i) {
        scratch[count - 1 - i] = MirrorBracket(units[i]);
    }
}

} // namespace

// Without a buffer the result is a block of the reporting allocation, which
// the caller releases with LocalFree.
WCHAR* ConvertToDisplay(const BYTE* text, ConversionBuffer* buffer, int length, int* extra,
                        DisplayMode mode) {
    if (extra != nullptr) {
        *extra = 0;
    }
    if (length < 0) {
        length = 0;
    }
    WCHAR* out = OutputArea(buffer, length);
    if (out == nullptr) {
        return nullptr;
    }
    // The run stops at a 0 code even when length allows more.
    const auto count = static_cast<int>(
        strnlen(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
    int written = 0;
    if (!IsUnicodeMode(mode)) {
        written = ConvertSingle(text, count, out, Units().codePage);
    } else if (mode.withoutPoints) {
        written = ConvertSingle(text, count, out, Units().unpointed);
    } else {
        written = ConvertUnicode(text, count, out);
    }
    out[written] = 0;
    if (extra != nullptr) {
        *extra = written - count;
    }
    // Only the units actually written are reversed: a run that stops early at
    // a 0 code has fewer than length + extra of them.
    if (length > 0 && ReverseApplies(mode)) {
        ReverseDisplayRun(out, written);
    }
    return out;
}

WCHAR PlainLetter(WCHAR unit) {
    constexpr WCHAR FirstMark = 0x0591;
    constexpr WCHAR LastMark = 0x05C7;
    if (unit >= FirstMark && unit <= LastMark) {
        // U+05BE (maqaf), U+05C0, U+05C3 and U+05C6 are punctuation, not marks.
        return (unit == 0x05BE || unit == 0x05C0 || unit == 0x05C3 || unit == 0x05C6) ? unit : 0;
    }
    for (const WCHAR* form : PresentationDecomposition) {
        if (form[0] == unit) {
            return form[1];
        }
    }
    return unit;
}

int ReverseDisplayRun(WCHAR* units, int count) {
    if (count <= 0) {
        return 0;
    }
    auto* scratch = static_cast<WCHAR*>(AllocOrQuit(sizeof(WCHAR) * count));
    if (scratch == nullptr) {
        return 1;
    }
    MirrorInto(units, count, scratch);
    std::memcpy(units, scratch, sizeof(WCHAR) * static_cast<std::size_t>(count));
    LocalFree(scratch);
    return 0;
}

namespace {

constexpr int UnicodeAlef = 0x05D0;

// The code a typed unit stands for in the search string, or 0 when it
// stands for nothing. A letter of the font's coding is that letter; a
// Hebrew letter from the desktop's keyboard is that letter in any coding;
// other characters of one byte are that byte. Everything else (vowel points,
// which the search ignores anyway, other scripts, surrogates) is left out:
// its low byte would be an unrelated character, a wildcard, or the 0 that
// ends the string.
BYTE SearchCodeOf(int unit, LONG asciiBase) {
    if (unit >= asciiBase && unit < asciiBase + LetterCount) {
        return static_cast<BYTE>(FirstLetterCode + (unit - asciiBase));
    }
    if (unit >= UnicodeAlef && unit < UnicodeAlef + LetterCount) {
        return static_cast<BYTE>(FirstLetterCode + (unit - UnicodeAlef));
    }
    return unit <= 0xFF ? static_cast<BYTE>(unit) : 0;
}

} // namespace

void EncodeSearchText(const WCHAR* typed, LONG asciiBase, BYTE* codes) {
    int n = 0;
    for (int i = 0; typed != nullptr && typed[i] != 0 && n < SearchStringCodes; ++i) {
        const BYTE code = SearchCodeOf(typed[i], asciiBase);
        // A run of spaces is one space, also across units left out.
        if (code == 0 || (code == ' ' && n > 0 && codes[n - 1] == ' ')) {
            continue;
        }
        codes[n++] = code;
    }
    codes[n] = 0;
}
