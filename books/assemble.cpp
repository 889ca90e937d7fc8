// Putting a compiled book together: the article texts back to back, the
// index after them, the table of parts, and the checks every index passes.
#include "books/assemble.h"

#include "books/internal.h"
#include "text/text.h"

#include <cstring>

namespace {

// The id goes low byte first, unlike the big-endian numbers of a book file: article 1 is entry
// 0x4001 and is stored as 01 40. The caller has already reserved the room and writes the title
// itself.
void AppendEntryHeader(BYTE* at, int article) {
    const auto id = static_cast<WORD>(EntryArticle | article);
    at[0] = static_cast<BYTE>(id & 0xFF);
    at[1] = static_cast<BYTE>(id >> 8);
    at[EntryFlagsOffset] = MadeIndexEntryFlags;
    at[EntryLevelOffset] = MadeIndexEntryLevel;
}

// The article's number as its title, for an article without any text.
DWORD NumberTitle(int article, BYTE* codes) {
    char digits[8];
    // WriteDecimal's result is the digit count, so no terminator is copied; AppendIndexEntry adds
    // the zero after whichever title it used.
    const int n = WriteDecimal(static_cast<unsigned long>(article), digits);
    for (int k = 0; k < n; ++k) {
        codes[k] = static_cast<BYTE>(digits[k]);
    }
    return static_cast<DWORD>(n);
}

} // namespace

void ClearBookAssembly(BookAssembly* assembly) {
    FreeBookBuffer(&assembly->texts);
    FreeBookBuffer(&assembly->index);
    FreeBookBuffer(&assembly->parts);
    *assembly = BookAssembly{};
}

// Room is reserved before anything changes, so a failure leaves the parts and the count as they
// were.
bool BeginBookArticle(BookAssembly* assembly) {
    if (!ReserveBookBuffer(&assembly->parts, sizeof(BookPart))) {
        return false;
    }
    // An offset, not a pointer, because texts may move as it grows. The length stays 0 until
    // EndBookArticle sets it.
    const BookPart part{assembly->texts.size, 0};
    std::memcpy(assembly->parts.bytes + assembly->parts.size, &part, sizeof part);
    assembly->parts.size += sizeof part;
    ++assembly->articleCount;
    return true;
}

// Needs an article begun before it, since it takes the part at articleCount - 1. An article begun
// at 1200 with texts now at 2000 gets length 800.
void EndBookArticle(BookAssembly* assembly) {
    auto* parts = reinterpret_cast<BookPart*>(assembly->parts.bytes);
    BookPart& part = parts[assembly->articleCount - 1];
    part.length = assembly->texts.size - part.offset;
}

bool AppendIndexEntry(BookBuffer* index, int article, const BYTE* reading, DWORD count) {
    // A cut never parts a letter from its points: they follow it.
    DWORD length = count < MaxIndexTitleCodes ? count : MaxIndexTitleCodes;
    // reading[length] is the first code left out. While it is a point, its letter lies further
    // back, so the cut moves back too: with 70 codes, a letter at 58 and points at 59 and 60,
    // length goes from 60 to 58 and all three are dropped. An uncut title skips this, as
    // reading[count] is past its end.
    while (length > 0 && length < count && IsPointCode(reading[length])) {
        --length;
    }
    // A title of spaces alone comes down to 0 here and so gets the article's number.
    while (length > 0 && reading[length - 1] == SpaceCode) {
        --length;
    }
    // Reserves for the longest title, so the number that may replace an empty one fits as well.
    if (!ReserveBookBuffer(index, EntryOverhead + MaxIndexTitleCodes)) {
        return false;
    }
    BYTE* at = index->bytes + index->size;
    AppendEntryHeader(at, article);
    BYTE* title = at + EntryTitleOffset;
    if (length == 0) {
        length = NumberTitle(article, title);
    } else {
        std::memcpy(title, reading, length);
    }
    // A number title passes through unchanged, since digits keep their left-to-right order.
    ToDisplayOrder(title, length);
    title[length] = 0;
    // The size moves only once the entry is complete.
    index->size += length + EntryOverhead;
    return true;
}

bool EndIndex(BookBuffer* index) {
    if (!ReserveBookBuffer(index, EndRecordSize)) {
        return false;
    }
    std::memset(index->bytes + index->size, 0, EndRecordSize);
    index->size += EndRecordSize;
    return true;
}

// The list's form is checked first because the walk below has no length to stop it: it relies on
// an end record being there.
bool CheckBookIndex(const BYTE* index, DWORD length, int articleCount, BookError* error) {
    if (!CheckEntryList(index, length)) {
        return FailAt(error, 0, 0, "the index is not a well-formed list of entries");
    }
    if (IsEndRecord(index)) {
        return FailAt(error, 0, 0, "the index lists nothing");
    }
    for (const BYTE* entry = index; !IsEndRecord(entry); entry = NextEntry(entry)) {
        const WORD id = EntryId(entry);
        const int article = id & EntryNumberMask;
        // Only entries with the EntryArticle bit are held to the range; others pass. In a book of
        // 12, an entry for 15 gives "the index names article 15, and the book has 12".
        if ((id & EntryArticle) != 0 && (article < 1 || article > articleCount)) {
            error->line = 0;
            error->column = 0;
            SetBookErrorMessage(error, "the index names article ", 0);
            AppendBookErrorNumber(error, static_cast<unsigned long>(article));
            AppendBookErrorText(error, article < 1 ? ", which no book has" : ", and the book has ");
            if (article >= 1) {
                AppendBookErrorNumber(error, static_cast<unsigned long>(articleCount));
            }
            return false;
        }
    }
    return true;
}

bool FinishBook(BookAssembly* assembly, BookContent* book, BookError* error) {
    *book = BookContent{};
    const int count = assembly->articleCount;
    BookBuffer* texts = &assembly->texts;
    if (!CheckBookIndex(assembly->index.bytes, assembly->index.size, count, error)) {
        ClearBookAssembly(assembly);
        return false;
    }
    // Both buffers get their room before either is written, so nothing after this point can fail.
    if (!ReserveBookBuffer(texts, assembly->index.size) ||
        !ReserveBookBuffer(&assembly->parts, sizeof(BookPart))) {
        ClearBookAssembly(assembly);
        return FailAt(error, 0, 0, "not enough memory");
    }
    // Taken before texts grows: with 5000 bytes of texts and an index of 300, the part is {5000,
    // 300} and the book has 5300 bytes. It becomes parts[articleCount], after the articles.
    const BookPart indexPart{texts->size, assembly->index.size};
    std::memcpy(texts->bytes + texts->size, assembly->index.bytes, assembly->index.size);
    texts->size += assembly->index.size;
    std::memcpy(assembly->parts.bytes + assembly->parts.size, &indexPart, sizeof indexPart);
    assembly->parts.size += sizeof indexPart;

    book->bytes = texts->bytes;
    book->size = texts->size;
    book->parts = reinterpret_cast<BookPart*>(assembly->parts.bytes);
    book->articleCount = static_cast<WORD>(count);
    // These bytes are plain content codes, not the packed containers that ReadBookFile hands over.
    book->packed = false;
    book->marksLeftOut = assembly->marksLeftOut;
    *texts = BookBuffer{};
    // The book now owns both blocks. Emptying the two buffers first makes the clear below free
    // only the index; otherwise the book would be left with freed memory.
    assembly->parts = BookBuffer{};
    ClearBookAssembly(assembly);
    return true;
}

// The index is the part numbered articleCount + 1. The longest article name, "article 999", takes
// 12 bytes with its zero.
void NamePart(int article, int articleCount, char* name) {
    if (article > articleCount) {
        std::strcpy(name, "the index");
        return;
    }
    std::strcpy(name, "article ");
    char* at = name + std::strlen(name);
    at[WriteDecimal(static_cast<unsigned long>(article), at)] = 0;
}
