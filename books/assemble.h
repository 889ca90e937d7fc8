// A book as it is put together by the compilers of this folder.
#pragma once

#include "books/books.h"

// The parts so far: article texts back to back in texts, index entries in
// index, a BookPart for each article in parts.
struct BookAssembly {
    BookBuffer texts;
    BookBuffer index;
    BookBuffer parts;
    int articleCount;
    DWORD marksLeftOut;
};

void ClearBookAssembly(BookAssembly* assembly);
// An article begins where texts ends now; false when the heap has no room.
bool BeginBookArticle(BookAssembly* assembly);
// The last article begun ends where texts ends now.
void EndBookArticle(BookAssembly* assembly);

// An entry for article: shown, style 1, level 1, titled with the first
// codes (in reading order) of its title, up to MaxIndexTitleCodes and never
// parting a letter from its points; its number when that leaves nothing.
bool AppendIndexEntry(BookBuffer* index, int article, const BYTE* reading, DWORD count);
// The end record.
bool EndIndex(BookBuffer* index);

// An index the reader can show: a well-formed entry list with one entry at
// least, whose article entries name articles 1 to articleCount.
bool CheckBookIndex(const BYTE* index, DWORD length, int articleCount, BookError* error);

// The assembly becomes book (its index checked and put after the texts);
// the assembly is cleared either way.
bool FinishBook(BookAssembly* assembly, BookContent* book, BookError* error);

// "article N" (article at most articleCount) or "the index", into name
// (room for 16).
void NamePart(int article, int articleCount, char* name);
