// Copy and Append to ClipBoard: the article of the view, or the passage
// chosen in it, as plain text with one line per paragraph. With Unicode
// letters (FontAsciiBase above 256) it is placed twice: as right-to-left
// rich text and, for every other program, as Unicode text that is the rich
// text's own reading (what a word processor reads back from it); in the
// 8-bit codings as Unicode text only.
//
// Ownership: ArticleToText and RangeToText fill the caller's buffer.
// BuildRtfBody and ReadClipboardCopy return blocks of
// the reporting allocation (AllocOrQuit) that the caller releases with
// LocalFree. The memory placed on the clipboard comes from LocalAlloc and
// belongs to the clipboard once set. Out of memory in AllocOrQuit abandons
// the command where it happens; a clipboard opened by then is closed.
#pragma once

#include "platform/types.h"
#include "text/text.h"

// FontAsciiBase values above this one have Unicode letters: rich text.
constexpr LONG RichTextAsciiBaseAbove = 256;

// Copy Without Points leaves every vowel point and dagesh out.
enum class PointsMode { Keep, LeaveOut };

// The whole command, on the view's selection when it has one and on the
// whole article otherwise; nothing when there is no view or no article
// text.
void CopyArticle(TextView* view, bool append, PointsMode points = PointsMode::Keep);

// The desktop's primary selection (SetPrimarySelection) for the view's
// selection: its text as Copy places it beside the rich text (or in the
// 8-bit codings as Copy places it), without the line ends after its last
// line, which pasting with the middle button would only add; given up when
// the view has no selection.
void OfferSelection(TextView* view);

// UTF-16 units ArticleToText (or RangeToText) may need, its zero included.
int ArticleTextCapacity(const BYTE* article);
// Results of ArticleToText.
constexpr int TextFitted = 0;
constexpr int TextTooLong = 1; // the message "(obuf > (start + size))" was shown
constexpr int TextNoMemory = 2;
// Writes the article's paragraphs (ConvertToDisplay with its Reverse rule),
// each ended by CR LF (twice with StyleBlankAfter), and a zero; never
// writes past capacity units.
int ArticleToText(const BYTE* article, WCHAR* out, int capacity);
// The same for the places of range: of each record the codes taken, and
// its indent and line end only when the range takes the paragraph's end.
// units (optional) receives the text's length without its zero.
int RangeToText(const BYTE* article, ReadingRange range, WCHAR* out, int capacity,
                int* units = nullptr);
// The same in a display mode of the caller's rather than the reader's own
// (Copy's with Unicode letters: Reverse inverted), which leaves every
// setting as it is while the text is made.
int RangeToTextInMode(const BYTE* article, ReadingRange range, DisplayMode mode, WCHAR* out,
                      int capacity, int* units = nullptr);

// The rich-text body of a plain text and its length (without the zero
// that ends it); none when out of memory.
char* BuildRtfBody(const WCHAR* text, DWORD* length);
// The body's upper bound, the first of BuildRtfBody's two passes.
DWORD RtfBodyBound(const WCHAR* text);
// The second pass alone, into room of the bound plus a zero: the body's
// length, without the zero it ends with.
DWORD WriteRtfBody(const WCHAR* text, char* out);

// The rich-text document's header: one font, the face given (the one the
// reader draws with; "David" when none is known), the Hebrew character set
// and code page, black, white and red, a right-to-left Hebrew document and
// paragraph, right-aligned, 10-point text, no fallback after \u escapes;
// ended by CR LF. RtfHeaderLength is its length without a zero.
constexpr int MaxRtfHeader = 512;
DWORD RtfHeaderLength(const WCHAR* face);
char* WriteRtfHeader(char* to, const WCHAR* face);
// The face the view's text is drawn with, into face (LF_FACESIZE units).
void ViewFaceName(TextView* view, WCHAR* face);

// The rich-text document's other fixed parts.
extern const char RtfSeparator[]; // 52 bytes: five red asterisks, centred
extern const char RtfClosing[];   // "}" CR LF

// The Unicode text beside the rich text, made from the exported text, and
// the text the rich text is made from in turn: in composed normal form
// (presentation forms taken apart, marks in canonical order), or without
// any Hebrew mark; and with the lines a word processor reads back from the
// rich text: two CR LF (a paragraph and the empty one after it) for every
// run of line breaks, four at the end. WriteReadBack returns its length
// without the zero; ReadBackRoom is the room it may take for a text of so
// many units, its zero included (a form becomes three units at most, a lone
// line break four).
constexpr DWORD MaxReadingUnitsPerUnit = 4;
DWORD ReadBackRoom(DWORD textUnits);
DWORD WriteReadBack(const WCHAR* text, PointsMode points, WCHAR* out);
// An upper bound of the rich-text body of such a reading, from its length
// alone (no form is in it, and every run of line breaks is four units or
// more), for the body's second pass without its first.
DWORD ReadingBodyBound(DWORD units);

// A copy of the clipboard's data of one format, without a terminating zero.
struct ClipboardCopy {
    BYTE* bytes;
    DWORD length;
};
// No bytes and length 0 when the clipboard cannot be opened or holds no
// data of that format; false only when the copy's memory ran out.
bool ReadClipboardCopy(UINT format, ClipboardCopy* copy);

// Rich text and its reading as Unicode text, each after what the clipboard
// holds of it when appending; face names the font of a fresh document.
// units: the text's length without its zero.
void PutRtfOnClipboard(const WCHAR* text, DWORD units, bool append, const WCHAR* face,
                       PointsMode points = PointsMode::Keep);
void PutTextOnClipboard(const WCHAR* text, bool append);
