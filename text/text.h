// The text engine: the book's one-byte content code and its conversion to
// display characters, per-style fonts with glyph width tables, the layout of
// an article into lines, drawing, and the reading position.
//
// Ownership: a TextView owns its article text (a block from the plain heap,
// released with HeapFree), its line table and its fonts. A string returned by
// ConvertToDisplay through a ConversionBuffer lives in that buffer until the
// next conversion through it; without a buffer the caller frees it
// with LocalFree (it comes from the reporting allocation, AllocOrQuit).
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/types.h"
#include "state/state.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Content code and paragraph styles.

using ContentCode = BYTE;

// ParagraphStyle bits of a record's style byte.
constexpr BYTE StyleSmall = 0x02;
constexpr BYTE StyleLarge = 0x04;
constexpr BYTE StyleBold = 0x08;
constexpr BYTE StyleRtl = 0x10;
constexpr BYTE AlignRight = 0x20;
constexpr BYTE AlignCenter = 0x40;
constexpr BYTE AlignMask = 0x60;
constexpr BYTE StyleBlankAfter = 0x80;
constexpr BYTE FontKeyMask = 0x1F;
constexpr BYTE TitleStyle = 0xDC;
constexpr BYTE SubtitleStyle = 0xD1;
// The style a layout and a paint start from (bit 0x01 only tells fonts apart).
constexpr BYTE DefaultStyle = 0x01;
// A record whose low three style bits are all set is a rule, not text.
inline bool IsSeparatorRecord(BYTE style) {
    return (style & 0x07) == 0x07;
}

// ---------------------------------------------------------------------------
// Article records: the one home of the article format. An article is
// records back to back, ended by a 0 where the next style byte would be:
//   the style byte (the ParagraphStyle bits above; never 0),
//   the indent byte,
//   the text: codes up to a 0 byte, in display order for a right-to-left
//   record (a rule's text is empty and unused).
// For text the indent byte holds the indent in pixels (its low six bits)
// and the hanging class (its top two bits): a class of 1 to 3 sets the
// paragraph's first word in a hanging area of (class + 1) half widest
// glyphs. For a rule it is the rule's length: up to RulePixelLimit pixels,
// or above it (byte - RulePixelLimit) * 2 percent of the width drawn in.
// Every offset the engine hands out (line entries, search hits,
// highlights) counts from the article's first byte.
//
// A walk reads a record at a time, never past the article's end:
//   ArticleRecord record;
//   for (const BYTE* at = article; ReadRecord(at, &record); at = NextRecord(record)) ...
// The loader's padding (content/content.h) ends every walk inside its block.

struct ArticleRecord {
    const BYTE* start; // the style byte
    const BYTE* text;  // the first code
    int length;        // codes before the 0 that ends the text
    BYTE style;
    BYTE indentByte;
};

constexpr int MaxIndent = 0x3F;
constexpr int MaxHangClass = 3;
constexpr int HangClassShift = 6;
constexpr BYTE RulePixelLimit = 160;

// The 0 that ends a run of codes (a record's text, a title of the index).
inline const BYTE* EndOfText(const BYTE* codes) {
    return codes + std::strlen(reinterpret_cast<const char*>(codes));
}
// The record at at; false at the end of the article (a style byte of 0).
inline bool ReadRecord(const BYTE* at, ArticleRecord* record) {
    if (at[0] == 0) {
        return false;
    }
    record->start = at;
    record->style = at[0];
    record->indentByte = at[1];
    record->text = at + 2;
    record->length = static_cast<int>(EndOfText(record->text) - record->text);
    return true;
}
inline const BYTE* NextRecord(const ArticleRecord& record) {
    return record.text + record.length + 1;
}
constexpr int IndentOfByte(BYTE indentByte) {
    return indentByte & MaxIndent;
}
constexpr int HangClassOfByte(BYTE indentByte) {
    return indentByte >> HangClassShift;
}
constexpr BYTE MakeIndentByte(int indent, int hangClass) {
    return static_cast<BYTE>(hangClass << HangClassShift | indent);
}
inline int RecordIndent(const ArticleRecord& record) {
    return IndentOfByte(record.indentByte);
}
inline int HangClass(const ArticleRecord& record) {
    return HangClassOfByte(record.indentByte);
}
// A rule's length, fullLength being the whole width it is drawn in.
inline int RuleLength(const ArticleRecord& rule, int fullLength) {
    const int lengthByte = rule.indentByte;
    return lengthByte <= RulePixelLimit ? lengthByte
                                        : (lengthByte - RulePixelLimit) * 2 * fullLength / 100;
}
// Writes length codes in the reverse order, and a 0 after them: a
// right-to-left text in reading order.
void ReverseCodes(const BYTE* codes, int length, BYTE* reversed);

// ---------------------------------------------------------------------------
// The content code's conversion to display characters.

// The FontAsciiBase value that selects Unicode mode; any other selects the
// 8-bit (code page 1255) mode. With 97 the Reverse step never runs.
constexpr int UnicodeAsciiBase = 1488;
constexpr int CodePageAsciiBase = 224;
constexpr int NoReverseAsciiBase = 97;

// How codes become display characters: the letter coding named by a
// FontAsciiBase value and the Reverse option. A view carries its own (its
// font's asciiBase and its reverse field, ViewDisplayMode); whoever converts,
// measures or draws runs without a view passes one.
// withoutPoints leaves the vowel points, dagesh and the shin and sin dots
// out of the Unicode units (a letter that carries one becomes its plain
// letter); it is for drawing and copying only, never for measuring a
// layout, whose widths stay those of the pointed text.
struct DisplayMode {
    LONG asciiBase;
    bool reverse;
    bool withoutPoints = false;
};
inline bool IsUnicodeMode(DisplayMode mode) {
    return mode.asciiBase == UnicodeAsciiBase;
}
// The Reverse step runs when asked for, except with the coding 97.
inline bool ReverseApplies(DisplayMode mode) {
    return mode.reverse && mode.asciiBase != NoReverseAsciiBase;
}

// Ranges of the content code. Codes 16..123 have table entries; 1..15 and
// 124..255 pass through the conversion unchanged.
constexpr int FirstTableCode = 16;
constexpr int LastTableCode = 123;
constexpr int TableCodeCount = 108;
// 21..31: the vowel points; they take no width of their own.
constexpr BYTE FirstPointCode = 21;
constexpr BYTE LastPointCode = 31;
constexpr BYTE HolamCode = 31;  // drawn at its letter's left edge
constexpr BYTE SpaceCode = 32;  // separates words
constexpr BYTE HyphenCode = 45; // the one break point inside a word
// 97..123: the 22 letters and 5 final forms, in Unicode order.
constexpr BYTE FirstLetterCode = 97;
constexpr BYTE LastLetterCode = 123;
// 16..127: the codes a glyph width table measures; every other code takes
// no room when measured from it.
constexpr int FirstWidthCode = 16;
constexpr int LastWidthCode = 127;
constexpr bool IsPointCode(BYTE c) {
    return c >= FirstPointCode && c <= LastPointCode;
}
constexpr bool HasGlyphWidth(BYTE c) {
    return c >= FirstWidthCode && c <= LastWidthCode && !IsPointCode(c);
}

// The letter a unit shows without its marks: the base letter of a letter
// with marks (U+FB2A..U+FB4B), 0 for a Hebrew point or mark (U+0591..U+05C7
// but its punctuation), any other unit itself.
WCHAR PlainLetter(WCHAR unit);

// One pair of UTF-16 units per code 16..123; second is 0 for one unit.
extern const WCHAR DisplayPairTable[TableCodeCount][2];
// One byte per code 16..123: the code page 1255 letter, the ASCII value, or
// 0 for a vowel point. Follows from DisplayPairTable.
extern const BYTE CodePageTable[TableCodeCount];
// Presentation form, base letter, first mark, second mark (or 0).
extern const WCHAR PresentationDecomposition[27][4];

// The word for bookmarks: the title of the Bookmarks section of the section
// tree, BookmarksTitleLength codes and a zero byte.
constexpr int BookmarksTitleLength = 4;
extern const ContentCode BookmarksTitle[BookmarksTitleLength + 1];

// Returns a NUL-ended UTF-16 string, or none when no memory is available.
// extra (optional) receives the units added minus the codes dropped.
WCHAR* ConvertToDisplay(const BYTE* text, ConversionBuffer* buffer, int length, int* extra,
                        DisplayMode mode);
// Reverses count units in place, mirroring brackets; 1 when no scratch memory.
int ReverseDisplayRun(WCHAR* units, int count);
// A number reads left to right even inside right-to-left text: digits, with
// single separators between digits (12.5, 1,000, 10:30, a range 1-2, a
// fraction 3/4). ReverseNumbers turns each number of a run around in place,
// so numbers read right again after the run itself has been reversed.
constexpr bool IsNumberDigit(unsigned unit) {
    return unit >= '0' && unit <= '9';
}
constexpr bool IsNumberSeparator(unsigned unit) {
    return unit == '.' || unit == ',' || unit == ':' || unit == '-' || unit == '/';
}
template <typename Unit> void ReverseNumbers(Unit* units, int count) {
    for (int i = 0; i < count;) {
        if (!IsNumberDigit(units[i])) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < count &&
               (IsNumberDigit(units[end]) || (IsNumberSeparator(units[end]) && end + 1 < count &&
                                              IsNumberDigit(units[end + 1])))) {
            ++end;
        }
        for (int a = i, b = end - 1; a < b; ++a, --b) {
            Unit t = units[a];
            units[a] = units[b];
            units[b] = t;
        }
        i = end;
    }
}

// Encodes at most SearchStringCodes typed units into codes (room for
// SearchStringCodes + 1), ended by a 0; asciiBase decides which typed
// characters are letters, and Hebrew letters typed as Unicode are letters
// in every coding. Units of more than one byte that are not letters are
// left out, and a run of spaces becomes one space.
constexpr int SearchStringCodes = 33;
void EncodeSearchText(const WCHAR* typed, LONG asciiBase, BYTE* codes);

// ---------------------------------------------------------------------------
// Fonts and glyph widths.

constexpr WORD WidthUnmeasured0 = 0xFFFF; // first width value while unmeasured
constexpr WORD WidthUnmeasured1 = 0xBAAD; // second width value while unmeasured
constexpr int WidthTableSize = LastWidthCode - FirstWidthCode + 1;

struct FontEntry {
    FontEntry* next;
    HFONT font;
    BYTE key;
    WORD widths[WidthTableSize];
};

struct TextView;

// The colours a view, its banner and the section tree are drawn in, each
// for its role: dark on light by day (the handheld's colours) or light on
// dark by night. The page and the rules are stock brushes, so that painting
// makes no brush for them.
struct ReadingColours {
    COLORREF text;    // every style but large bold
    COLORREF heading; // large bold styles
    COLORREF ground;  // the page: the colour of groundBrush
    int groundBrush;  // stock object that erases the page
    int ruleBrush;    // stock object the rules are drawn with
    COLORREF highlightText;
    COLORREF highlightGround;
    COLORREF bannerText;
    COLORREF bannerGround;
    COLORREF bannerFrame[3]; // its outlines, outside to inside: two, one and two of them
    COLORREF selectionText;  // a passage chosen with the pointer
    COLORREF selectionGround;
};
extern const ReadingColours DayColours;
extern const ReadingColours NightColours;

// The stored font values the text engine can draw with. A size is a cell
// height in pixels: 0 asks for the platform's own, 1 to 9 are the small
// sizes the font dialog keeps, and up to LargestUsableFontSize a heading row
// (5/4 of the size) still fits the handheld's page. A letter coding names
// the character of alef: its 27 letters must each be one UTF-16 character,
// none a control character, the space or half of a surrogate pair.
constexpr LONG LargestUsableFontSize = 200;
bool IsUsableFontSize(LONG size);
bool IsUsableAsciiBase(LONG asciiBase);
// The cell height a style of the font size asks the platform for: the large
// style 5/4 of it, the small one 3/4, never 0 (the platform's default) for
// a size that is not 0; for size 0 the styles' own default heights.
LONG StyleFontHeight(LONG size, BYTE key);
void CreateStyleFont(TextView* view, FontEntry* entry, BYTE key);
// style: a ParagraphStyle widened to 16 bits; either bit of
// StyleFontColourBits also sets the text colour (the view's heading colour
// for large bold, its text colour otherwise). Returns the font displaced
// from the device context.
constexpr WORD StyleFontSetsColour = 0x100;
constexpr WORD StyleFontColourBits = 0x300;
HFONT SelectStyleFont(TextView* view, WORD style);
void MeasureGlyphWidths(TextView* view, HFONT font, bool isNew);
// The glyph width table of the font selected in dc (WidthTableSize values);
// with a run, only the codes of the run are measured (the others are left
// as they are).
void MeasureWidthTable(HDC dc, DisplayMode mode, WORD* widths, const BYTE* run = nullptr,
                       int count = 0);
// The font selected in dc has a glyph for every unit the book's codes draw
// in Unicode mode: every letter, point, letter with a mark and sign.
bool FontDrawsEveryCode(HDC dc);
// width: room in, width used out; count: most codes in, codes taken out.
void MeasureByWidths(const WORD* widths, const BYTE* text, int* width, int* count);
void MeasureRun(HDC dc, const BYTE* text, int* width, int* count, DisplayMode mode);
void ReleaseViewFonts(TextView* view);

// ---------------------------------------------------------------------------
// Layout.

struct LineEntry {
    WORD offset;
    WORD count;
    WORD x;
    WORD hangWidth;
    WORD width;
    WORD height;
    BYTE style;
};

// ---------------------------------------------------------------------------
// Reading order and the selection.
//
// A reading offset names a place of an article in reading order. The codes
// of a record are numbered in the order they are read, from the offset of
// the record's text: the k-th code read of a right-to-left record (stored in
// display order) is its stored code length - 1 - k, at reading offset
// text + k; in any other record reading and stored order are the same. The
// offset of the record's end (its text's zero) stands for the end of the
// paragraph, its line break. Every reading offset of a record is below
// those of the records after it, so places compare as numbers.
struct ReadingRange {
    WORD start; // the first place taken
    WORD end;   // one past the last; start == end: nothing
};
constexpr ReadingRange WholeArticle = {0, 0xFFFF};
inline bool IsEmptyRange(ReadingRange range) {
    return range.start >= range.end;
}

struct TextView {
    LineEntry* lines;
    HDC dc;
    BYTE* text;
    LONG rowsDrawn;
    FontSpec font;
    FontEntry* fonts;
    WORD* widths;
    LONG left;
    LONG top;
    LONG width;
    LONG height;
    WORD topRow;
    WORD totalRows;
    WORD lineCount;
    WORD lineCapacity;
    WORD maxTopRow;
    WORD highlightStart;
    WORD highlightEnd;
    bool reverse;                  // the Reverse option for the runs this view converts
    bool hidePoints;               // drawn without points and dagesh; laid out as pointed
    const ReadingColours* colours; // none: DayColours
    // The passage chosen with the mouse (empty: none); kept by whoever
    // chooses it, drawn over the lines by the paint.
    ReadingRange selection;
    // The brushes it is drawn with, made for these colours (none yet: null).
    struct {
        const ReadingColours* colours;
        HBRUSH ground;
        HBRUSH text;
    } selectionBrushes;
};

inline const ReadingColours& ViewColours(const TextView* view) {
    return view->colours != nullptr ? *view->colours : DayColours;
}

// How the view's runs are converted and measured.
inline DisplayMode ViewDisplayMode(const TextView* view) {
    return DisplayMode{view->font.asciiBase, view->reverse};
}
// How they are drawn: as they are measured, and without points when the
// view hides them.
inline DisplayMode ViewDrawingMode(const TextView* view) {
    return DisplayMode{view->font.asciiBase, view->reverse, view->hidePoints};
}

// Results of LayoutArticle.
constexpr int LayoutDone = 0;
constexpr int LayoutNoText = 2;
constexpr int LayoutMalformed = 65532;
constexpr int LayoutNoMemory = 65534;

// replace: ReplaceText frees the view's previous text when it takes a new
// one; KeepText leaves it to the caller.
constexpr int KeepText = 0;
constexpr int ReplaceText = 1;

TextView* CreateTextView(HDC dc, const RECT* rectangle, const FontSpec* font, int capacity);
int LayoutArticle(TextView* view, BYTE* text, int replace);
int ResizeTextView(TextView* view, int width, int height);
int ApplyViewFont(TextView* view, const FontSpec* font);
int GrowLineTable(TextView* view, int index);
int ComputeMaxTopRow(TextView* view);

// ---------------------------------------------------------------------------
// Rendering.

struct Heading {
    const BYTE* text;
    int length;
    int width;
};

// erase: EraseFirst fills the view white before drawing its lines.
constexpr int PaintOver = 0;
constexpr int EraseFirst = 1;
int PaintTextView(TextView* view, int erase);
void DrawRun(TextView* view, const BYTE* run, int count, int x, int y, int width, int height);
void DrawRunPointed(TextView* view, const BYTE* run, int count, const RECT* rectangle);
void DrawRunPlain(HDC dc, const BYTE* run, int count, int x, int y, int width, int height,
                  DisplayMode mode);
void DrawRunColored(HDC dc, const BYTE* run, int count, int x, int y, int width, int height,
                    COLORREF textColour, COLORREF backColour, DisplayMode mode);
void FillViewRect(HDC dc, int left, int top, int width, int height, int stockObject);
// A run drawn outside any view, in the font selected in dc, as a view in
// that font draws it (in Unicode mode glyph by glyph with its points, else
// in one piece), at the right of the box; returns its width.
int DrawRunAlone(HDC dc, const BYTE* run, int count, const RECT* box, LONG asciiBase);
int PaintHighlight(TextView* view);
void DrawHighlightPart(TextView* view, const BYTE* text, const BYTE* run, int count, int x, int y,
                       const LineEntry* line);
void FindArticleHeadings(const BYTE* text, Heading* title, Heading* subtitle);
void DrawNestedFrame(HDC dc, RECT* rectangle, COLORREF colour, int n);
void DrawHeadingBanner(TextView* view);

// ---------------------------------------------------------------------------
// The pointer over the text, and the selection.

// The reading place of the character drawn at (x, y) of the view's device
// context, among the lines shown: a letter with its points is one character
// (its place is the letter's); beside a line, the character nearest on it;
// above the first line shown, on that line; below the last, on that one.
// A rule's place is its record's. -1 when no line is shown.
int ReadingPlaceAt(TextView* view, int x, int y);
// The characters from one place to another, in reading order, both taken
// whole (a letter with all its points).
ReadingRange CharactersBetween(const BYTE* article, int from, int to);
// The word a place is in: the letters, points and digits around it up to a
// space or a mark of punctuation; the character alone when it is neither.
ReadingRange WordAround(const BYTE* article, int place);
// Draws the view's selection over its lines shown, in the selection colours
// of the view's ReadingColours (by day the handheld's highlight, white on
// navy), which are not the search's. PaintTextView calls it after the lines
// and the search highlight; -1 when the view, its text or its lines are
// missing. Its brushes are the view's, made at the first paint of a
// selection in those colours and kept (steady painting makes none).
int PaintSelection(TextView* view);
// Lets the view's selection brushes go (ReleaseView calls it).
void ReleaseSelectionBrushes(TextView* view);

// ---------------------------------------------------------------------------
// Position, paging and scrolling.

// redraw: ScrollNoPaint, ScrollPaintWhenMoved, or any other value to paint
// (erasing) even when topRow stayed. guardEnd: ScrollGuardEnd refuses to
// move further down from maxTopRow; ScrollUnguarded moves anywhere up to
// totalRows.
constexpr int ScrollNoPaint = 0;
constexpr int ScrollPaintWhenMoved = 1;
constexpr int ScrollPaintAlways = 2;
constexpr int ScrollUnguarded = 0;
constexpr int ScrollGuardEnd = 1;
int ScrollTextView(TextView* view, int delta, int redraw, int guardEnd);
int ShowTextOffset(TextView* view, WORD offset);
// freeRecord: FreeViewRecord also frees the record itself, KeepViewRecord
// only what it holds.
constexpr int KeepViewRecord = 0;
constexpr int FreeViewRecord = 1;
void DestroyTextView(TextView* view, int freeRecord);
