// Per-style fonts of a view, their glyph width tables, and the two ways a
// run of content code is measured: from the width table (right-to-left text,
// highlight placement) and by the platform on the converted run.
//
// A FontEntry comes from AllocOrQuit and belongs to its view; its font is
// deleted by ReleaseViewFonts or ApplyViewFont, the entry itself only when
// the view record is freed (DestroyTextView).

#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "text/internal.h"
#include "text/text.h"

#include <algorithm>
#include <cstring>

namespace {

// Style fonts are never asked taller than this, whatever size is stored:
// far beyond any screen, well inside the platform's coordinates.
constexpr long long LargestFontHeight = 0x7FFF;
// Cell heights of the large and small styles when the size is 0.
constexpr LONG LargeStyleDefaultHeight = 20;
constexpr LONG SmallStyleDefaultHeight = 14;

// Units a letter coding's letters may not be: the control characters and
// the space, the surrogate halves, and the last two units (no characters).
constexpr long long SpaceUnit = 0x20;
constexpr long long FirstSurrogateUnit = 0xD800;
constexpr long long LastSurrogateUnit = 0xDFFF;
constexpr long long FirstNonCharacterUnit = 0xFFFE;

// The one character a code is measured by in the width table.
WCHAR WidthCharacter(int c, DisplayMode mode) {
    if (c > LastTableCode) {
        return static_cast<WCHAR>(c);
    }
    const int i = c - FirstTableCode;
    if (IsUnicodeMode(mode)) {
        return DisplayPairTable[i][1] != 0 ? DisplayPairTable[i][1] : DisplayPairTable[i][0];
    }
    return CodePageTable[i];
}

// How many display units the conversion writes for one code.
int UnitsOfCode(BYTE c, DisplayMode mode) {
    if (c < FirstTableCode || c > LastTableCode) {
        return 1;
    }
    const int i = c - FirstTableCode;
    if (IsUnicodeMode(mode)) {
        return DisplayPairTable[i][1] != 0 ? 2 : 1;
    }
    return CodePageTable[i] != 0 ? 1 : 0;
}

// The font selected when no entry can be made for a style: the newest entry
// that still has a font (its width table becomes the current one), else the
// system font, so that the caller always gets a font selected and a font
// displaced back.
HFONT FallbackFont(const TextView* view) {
    for (const FontEntry* e = view->fonts; e != nullptr; e = e->next) {
        if (e->font != nullptr) {
            return e->font;
        }
    }
    return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

} // namespace

bool IsUsableFontSize(LONG size) {
    return size >= 0 && size <= LargestUsableFontSize;
}

bool IsUsableAsciiBase(LONG asciiBase) {
    const long long first = asciiBase;
    const long long last = first + (LastLetterCode - FirstLetterCode);
    return first > SpaceUnit && last < FirstNonCharacterUnit &&
           (last < FirstSurrogateUnit || first > LastSurrogateUnit);
}

LONG StyleFontHeight(LONG size, BYTE key) {
    // Scaled in 64 bits and held to the platform's range: the view's size
    // may be any 32-bit value, and 5/4 of it must not overflow.
    long long height = size;
    if (key & StyleLarge) {
        height = size != 0 ? height * 5 / 4 : LargeStyleDefaultHeight;
    } else if (key & StyleSmall) {
        height = size != 0 ? height * 6 / 8 : SmallStyleDefaultHeight;
    }
    // A small size scaled down is still asked for, not the default.
    if (height == 0 && size != 0) {
        height = size > 0 ? 1 : -1;
    }
    return static_cast<LONG>(std::clamp<long long>(height, -LargestFontHeight, LargestFontHeight));
}

void CreateStyleFont(TextView* view, FontEntry* entry, BYTE key) {
    LOGFONTW lf = {};
    lf.lfHeight = StyleFontHeight(view->font.size, key);
    lf.lfWeight = (key & StyleBold) ? FW_BOLD : FW_NORMAL;
    for (int i = 0; i < LF_FACESIZE; ++i) {
        lf.lfFaceName[i] = view->font.faceName[i];
    }
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    entry->font = CreateFontIndirectW(&lf);
    entry->widths[0] = WidthUnmeasured0;
    entry->widths[1] = WidthUnmeasured1;
}

HFONT SelectStyleFont(TextView* view, WORD style) {
    EnterView(view, false);
    const BYTE key = static_cast<BYTE>(style & FontKeyMask);
    FontEntry* entry = view->fonts;
    while (entry != nullptr && entry->key != key) {
        entry = entry->next;
    }
    bool isNew = false;
    if (entry == nullptr || entry->font == nullptr) {
        entry = static_cast<FontEntry*>(AllocOrQuit(sizeof(FontEntry)));
        if (entry != nullptr) {
            entry->next = view->fonts;
            entry->key = key;
            view->fonts = entry;
            CreateStyleFont(view, entry, key);
            isNew = true;
        }
    }
    if (style & StyleFontColourBits) {
        constexpr BYTE LargeBold = StyleLarge | StyleBold;
        const ReadingColours& colours = ViewColours(view);
        SetTextColor(view->dc, (key & LargeBold) == LargeBold ? colours.heading : colours.text);
    }
    // A font that could not be made (no entry, or the platform refused it)
    // is replaced by one that exists; see FallbackFont.
    HFONT font = entry != nullptr && entry->font != nullptr ? entry->font : FallbackFont(view);
    HFONT displaced = static_cast<HFONT>(SelectObject(view->dc, font));
    MeasureGlyphWidths(view, font, isNew);
    LeaveView(view, false);
    return displaced;
}

void MeasureGlyphWidths(TextView* view, HFONT font, bool isNew) {
    FontEntry* entry = view->fonts;
    while (entry != nullptr && entry->font != font) {
        entry = entry->next;
    }
    if (entry == nullptr) {
        return;
    }
    view->widths = entry->widths;
    const bool unmeasured =
        entry->widths[0] == WidthUnmeasured0 || entry->widths[1] == WidthUnmeasured1;
    if (!isNew && !unmeasured) {
        return;
    }
    MeasureWidthTable(view->dc, ViewDisplayMode(view), entry->widths);
}

bool FontDrawsEveryCode(HDC dc) {
    WCHAR units[2 * TableCodeCount];
    int n = 0;
    for (const WCHAR* pair : DisplayPairTable) {
        for (int k = 0; k < 2 && pair[k] != 0; ++k) {
            units[n++] = pair[k];
        }
    }
    WORD glyphs[2 * TableCodeCount];
    if (GetGlyphIndicesW(dc, units, n, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (glyphs[i] == 0xFFFF) {
            return false;
        }
    }
    return true;
}

void MeasureWidthTable(HDC dc, DisplayMode mode, WORD* widths, const BYTE* run, int count) {
    auto measure = [&](int c) {
        const WCHAR ch = WidthCharacter(c, mode);
        SIZE size = {};
        GetTextExtentExPointW(dc, &ch, 1, 0, nullptr, nullptr, &size);
        widths[c - FirstWidthCode] = static_cast<WORD>(size.cx);
    };
    if (run != nullptr) {
        for (int i = 0; i < count && run[i] != 0; ++i) {
            if (HasGlyphWidth(run[i])) {
                measure(run[i]);
            }
        }
        return;
    }
    for (int c = FirstWidthCode; c <= LastWidthCode; ++c) {
        measure(c);
    }
    for (int c = FirstPointCode; c <= LastPointCode; ++c) {
        widths[c - FirstWidthCode] = 0;
    }
}

namespace {

// HasGlyphWidth for every byte, looked up in the measuring loop.
struct WidthCodeTable {
    bool measured[256];
};

constexpr WidthCodeTable MakeWidthCodeTable() {
    WidthCodeTable table{};
    for (int c = 0; c < 256; ++c) {
        table.measured[c] = HasGlyphWidth(static_cast<BYTE>(c));
    }
    return table;
}

constexpr WidthCodeTable WidthCodes = MakeWidthCodeTable();

} // namespace

void MeasureByWidths(const WORD* widths, const BYTE* text, int* width, int* count) {
    if (widths == nullptr) {
        *width = 0;
        return;
    }
    const unsigned room = static_cast<unsigned>(*width);
    const int most = *count;
    unsigned used = 0;
    int taken = 0;
    for (; taken < most; ++taken) {
        const BYTE c = text[taken];
        if (c == 0) {
            break;
        }
        if (WidthCodes.measured[c]) {
            const unsigned sum = used + widths[c - FirstWidthCode];
            if (sum > room) {
                break;
            }
            used = sum;
        }
    }
    *width = static_cast<int>(used);
    *count = taken;
    measuredCodes += static_cast<unsigned>(taken) + 1;
}

namespace {

// Codes measured by one conversion: a long run (the rest of a paragraph) is
// measured a piece at a time, so that a line costs what fits on it rather
// than the whole rest of its paragraph. The platform's widths add up unit by
// unit, so the pieces give the same count and width as the whole run.
constexpr int RunPiece = 256;
// The first piece is about what the room holds: a code for every two pixels
// (a pointed letter is two codes of at least a few pixels) and a few more,
// so that a narrow room does not convert a long piece for one letter.
constexpr int PiecePixelsPerCode = 2;
constexpr int SmallestPiece = 4;

int FirstPiece(int room) {
    const int codes = room / PiecePixelsPerCode + SmallestPiece;
    return codes < RunPiece ? codes : RunPiece;
}

// Measures one piece of at most codes codes, none of them 0. When every code
// is one display unit and the run is not reversed, the platform's fit count
// is the code count, and the piece is measured with two calls. Otherwise
// (two-unit codes, codes dropped in 8-bit mode, or the Reverse step
// mirroring the units) the platform's unit counts do not map onto codes: the
// piece is measured code by code, each code by the units the conversion
// wrote for it, so that the count is a number of codes and the width is the
// width of exactly those codes, and a letter is never split from its
// points. Codes that add no width after the last one that fits are taken, as
// with the width table. Returns false when the conversion failed.
bool MeasurePiece(HDC dc, const BYTE* text, int room, int codes, DisplayMode mode, int* width,
                  int* count) {
    *width = 0;
    *count = 0;
    int extra = 0;
    const WCHAR* units = ConvertToDisplay(text, &appState.conversion, codes, &extra, mode);
    if (units == nullptr) {
        return false;
    }
    const int unitCount = codes + extra;
    const bool reversed = ReverseApplies(mode);
    if (extra == 0 && !reversed) {
        int fit = 0;
        SIZE size = {};
        GetTextExtentExPointW(dc, units, codes, room, &fit, nullptr, &size);
        GetTextExtentExPointW(dc, units, fit, room, &fit, nullptr, &size);
        *count = fit;
        *width = size.cx;
        return true;
    }
    int used = 0;
    int position = 0; // units written for the codes before this one
    int taken = 0;
    for (; taken < codes; ++taken) {
        const int k = UnitsOfCode(text[taken], mode);
        if (k > 0) {
            const int start = reversed ? unitCount - position - k : position;
            SIZE size = {};
            GetTextExtentPoint32W(dc, units + start, k, &size);
            if (used + size.cx > room) {
                break;
            }
            used += size.cx;
            position += k;
        }
    }
    *count = taken;
    *width = used;
    return true;
}

} // namespace

// The run ends at its first 0 or after *count codes, whichever comes first;
// it is read a piece at a time, never further than the pieces measured.
void MeasureRun(HDC dc, const BYTE* text, int* width, int* count, DisplayMode mode) {
    const int room = *width < 0 ? 0 : *width;
    const int most = *count;
    int used = 0;
    int taken = 0;
    for (int limit = FirstPiece(room); taken < most; limit = RunPiece) {
        const auto want = static_cast<std::size_t>(most - taken < limit ? most - taken : limit);
        const auto piece =
            static_cast<int>(strnlen(reinterpret_cast<const char*>(text + taken), want));
        if (piece == 0) {
            break;
        }
        int pieceWidth = 0;
        int fitted = 0;
        if (!MeasurePiece(dc, text + taken, room - used, piece, mode, &pieceWidth, &fitted)) {
            break;
        }
        measuredCodes += 2u * static_cast<unsigned>(piece); // found, then measured
        used += pieceWidth;
        taken += fitted;
        if (fitted < piece) {
            break;
        }
    }
    *width = used;
    *count = taken;
}

void ReleaseViewFonts(TextView* view) {
    for (FontEntry* e = view->fonts; e != nullptr; e = e->next) {
        if (e->font != nullptr) {
            DeleteObject(e->font);
            e->font = nullptr;
        }
    }
}
