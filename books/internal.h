// What the files of this folder share: UTF-8 reading and the error text.
#pragma once

#include "books/books.h"

// The index, from 0, of the first character of [p, end) that is not
// well-formed UTF-8 (overlong forms, surrogates, values above U+10FFFF, a
// sequence cut short), or -1 when every one is.
int FirstBadCharacter(const BYTE* p, const BYTE* end);
// The character at p, when well-formed UTF-8 begins there: the bytes it
// takes, or 0.
int DecodeCharacter(const BYTE* p, const BYTE* end, char32_t* c);
// The character at *p, which must begin well-formed UTF-8; *p moves past it.
char32_t NextCharacter(const BYTE** p);
// The number of characters in well-formed UTF-8.
int CountCharacters(const BYTE* p, const BYTE* end);

// Where the lines of a text begin: after its byte order mark, if any.
const BYTE* FirstLine(const BYTE* text, DWORD size);
// The line that begins at line ends at *lineEnd (before its '\n', and the
// '\r' of a CRLF); returns where the next one begins (end after the last).
const BYTE* NextLine(const BYTE* line, const BYTE* end, const BYTE** lineEnd);

// The decimal digits of value at out, not ended; returns how many.
int WriteDecimal(unsigned long value, char* out);
// 0..15 for a hex digit, -1 for any other byte.
int HexDigitValue(BYTE c);

// Copies message into error, each "%" replaced by c as U+XXXX.
void SetBookErrorMessage(BookError* error, const char* message, char32_t c);
// Appends text, or a number, to error's message (cut at its capacity).
void AppendBookErrorText(BookError* error, const char* text);
void AppendBookErrorNumber(BookError* error, unsigned long number);
// Sets the place and message at once; returns false for the caller to pass on.
bool FailAt(BookError* error, int line, int column, const char* message);

// A plain heap block, and its release.
BYTE* NewBlock(SIZE_T bytes);
void FreeBlock(void* block);
