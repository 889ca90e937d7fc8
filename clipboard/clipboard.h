// Copy and Append to ClipBoard: the whole article of the view as plain text
// with one line per paragraph, placed as right-to-left rich text when the
// display font has Unicode letters (FontAsciiBase above 256) and as Unicode
// text in the 8-bit codings.
//
// Ownership: ArticleToText fills the caller's buffer. BuildRtfBody and
// ReadClipboardCopy return blocks of the reporting allocation (AllocOrQuit)
// that the caller releases with LocalFree. The memory placed on the
// clipboard comes from LocalAlloc and belongs to the clipboard once set.
// Out of memory in AllocOrQuit abandons the command where it happens; a
// clipboard opened by then is closed.
#pragma once

#include "platform/types.h"

struct TextView;

// FontAsciiBase values above this one have Unicode letters: rich text.
constexpr LONG RichTextAsciiBaseAbove = 256;

// The whole command; nothing when there is no view or no article text.
void CopyArticle(TextView* view, bool append);

// UTF-16 units ArticleToText may need for an article, its zero included.
int ArticleTextCapacity(const BYTE* article);
// Results of ArticleToText.
constexpr int TextFitted = 0;
constexpr int TextTooLong = 1; // the message "(obuf > (start + size))" was shown
constexpr int TextNoMemory = 2;
// Writes the article's paragraphs (ConvertToDisplay with its Reverse rule),
// each ended by CR LF (twice with StyleBlankAfter), and a zero; never
// writes past capacity units.
int ArticleToText(const BYTE* article, WCHAR* out, int capacity);

// The rich-text body of a plain text and its length (without the zero
// that ends it); none when out of memory.
char* BuildRtfBody(const WCHAR* text, DWORD* length);
// The body's upper bound, the first of BuildRtfBody's two passes.
DWORD RtfBodyBound(const WCHAR* text);

// The rich-text document's fixed parts.
extern const char RtfHeader[];    // 180 bytes, CR LF included
extern const char RtfSeparator[]; // 52 bytes: five red asterisks, centred
extern const char RtfClosing[];   // "}" CR LF

// A copy of the clipboard's data of one format, without a terminating zero.
struct ClipboardCopy {
    BYTE* bytes;
    DWORD length;
};
// No bytes and length 0 when the clipboard cannot be opened or holds no
// data of that format; false only when the copy's memory ran out.
bool ReadClipboardCopy(UINT format, ClipboardCopy* copy);

void PutRtfOnClipboard(const WCHAR* text, bool append);
void PutTextOnClipboard(const WCHAR* text, bool append);
