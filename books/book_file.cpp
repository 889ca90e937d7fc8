// Reading a book file (books.h has its layout). Everything the file says is
// checked before it is believed: the header, each table entry, each
// container's own lengths against the room the table gives it, and the
// index, decoded and walked. The articles are decoded only when they are
// read, as the program's own are.
#include "books/assemble.h"
#include "books/books.h"
#include "books/internal.h"

#include <cstring>

namespace {

// Read byte by byte, so p needs no alignment: 01 02 gives 258.
DWORD Read16(const BYTE* p) {
    return (DWORD{p[0]} << 8) | p[1];
}

// Each byte is widened to DWORD before its shift; as a plain int, a first byte of 0x80 or more
// would be shifted into the sign bit.
DWORD Read32(const BYTE* p) {
    return (DWORD{p[0]} << 24) | (DWORD{p[1]} << 16) | (DWORD{p[2]} << 8) | p[3];
}

bool Fail(BookError* error, const char* message) {
    return FailAt(error, 0, 0, message);
}

// message continues the sentence and so begins with a space: part 3 of 12 gives "the container of
// article 3 is too short to be one", and part 13 is named as the index.
bool FailPart(BookError* error, int part, int count, const char* message) {
    char name[16];
    NamePart(part, count, name);
    Fail(error, "the container of ");
    AppendBookErrorText(error, name);
    AppendBookErrorText(error, message);
    return false;
}

// Each field is read only after the size is known to cover it: the magic, then the fixed header,
// then the table whose length depends on the count.
bool CheckHeader(const BYTE* bytes, DWORD size, BookError* error) {
    if (!IsBookFile(bytes, size)) {
        return Fail(error, "not a book file: it does not begin as one");
    }
    if (size < BookFileHeaderSize) {
        return Fail(error, "the book file is cut short inside its header");
    }
    const DWORD version = Read16(bytes + 8);
    if (version != BookFileVersion) {
        Fail(error, "the book file is of format version ");
        AppendBookErrorNumber(error, version);
        AppendBookErrorText(error, version > BookFileVersion ? ", newer than this reader reads (1)"
                                                             : ", which no bookc writes");
        return false;
    }
    const DWORD count = Read16(bytes + 10);
    if (count < 1 || count > MaxBookArticles) {
        Fail(error, "a book holds 1 to 999 articles; this book file says ");
        AppendBookErrorNumber(error, count);
        return false;
    }
    // The count is already within its limits, so the product stays small: 2 articles need 16 + 3 *
    // 4 = 28 bytes, 999 need 4016.
    if (size < BookFileHeaderSize + (count + 1) * BookFileTableEntrySize) {
        return Fail(error, "the book file is cut short inside its table of contents");
    }
    return true;
}

// One container in [begin, end) of the file: its lengths agree with the
// room it has, and it holds packed data that decodes to something.
bool CheckContainer(const BYTE* bytes, DWORD begin, DWORD end, int part, int count,
                    BookError* error) {
    // Needs begin <= end <= the file's size, which CheckTable establishes for every part first;
    // otherwise this unsigned difference would wrap.
    const DWORD room = end - begin;
    // One byte of packed data is the least a container can hold. This also keeps the subtractions
    // below from going under zero.
    if (room < ContainerHeaderSize + RecordHeaderSize + 1) {
        return FailPart(error, part, count, " is too short to be one");
    }
    const BYTE* container = bytes + begin;
    const DWORD recordLength = Read16(container);
    // The index runs to the file's end, so a record too long for it means missing bytes at the
    // end; for an article, the table's next offset is what disagrees.
    if (recordLength > room - ContainerHeaderSize && part == count + 1) {
        return Fail(error, "the book file is cut short: it ends inside its index");
    }
    if (recordLength > room - ContainerHeaderSize) {
        return FailPart(error, part, count, " runs past the room the table gives it");
    }
    // The record must fill its room exactly, so no unexplained bytes lie between containers or
    // after the last.
    if (recordLength < room - ContainerHeaderSize) {
        return FailPart(error, part, count, " does not fill the room the table gives it");
    }
    const DWORD packed = Read16(container + ContainerHeaderSize);
    const DWORD unpacked = Read16(container + ContainerHeaderSize + 2);
    // Packed data may be shorter than the record but never longer. The unpacked length is only
    // required not to be 0 here; whether the data decodes is not tested.
    if (packed == 0 || unpacked == 0 || packed > recordLength - RecordHeaderSize) {
        return FailPart(error, part, count, " has lengths that do not fit it");
    }
    return true;
}

// Where part (1 to count + 1) begins, and where it ends: where the next
// begins, the last at the file's end.
DWORD PartBegin(const BYTE* table, DWORD part) {
    return Read32(table + (part - 1) * BookFileTableEntrySize);
}
// With 2 articles, parts 1 and 2 end at the next table entry, and part 3, the index, has no next
// entry and ends at size.
DWORD PartEnd(const BYTE* table, DWORD part, DWORD count, DWORD size) {
    return part <= count ? PartBegin(table, part + 1) : size;
}

// The table first, whole: in order and inside the file; then each container.
bool CheckTable(const BYTE* bytes, DWORD size, DWORD count, BookError* error) {
    const DWORD tableEnd = BookFileHeaderSize + (count + 1) * BookFileTableEntrySize;
    const BYTE* table = bytes + BookFileHeaderSize;
    // With 2 articles the first container must begin at byte 28.
    if (PartBegin(table, 1) != tableEnd) {
        return Fail(error, "the book file's first container does not follow its table");
    }
    // A pass of its own, so that no container is read until every offset is known to be good. As
    // each part ends where the next begins, the order check also rules out overlaps.
    for (DWORD part = 1; part <= count + 1; ++part) {
        const DWORD begin = PartBegin(table, part);
        const DWORD end = PartEnd(table, part, count, size);
        if (end > size || begin > size) {
            return Fail(error, "the book file is cut short: its table reaches past its end");
        }
        if (end < begin) {
            return Fail(error, "the book file's table of contents is out of order");
        }
    }
    for (DWORD part = 1; part <= count + 1; ++part) {
        if (!CheckContainer(bytes, PartBegin(table, part), PartEnd(table, part, count, size),
                            static_cast<int>(part), static_cast<int>(count), error)) {
            return false;
        }
    }
    return true;
}

// The part must have passed CheckContainer, since its two headers are skipped here without another
// look at the room.
bool CheckIndex(const BYTE* bytes, const BookPart& part, int count, BookError* error) {
    int code = 0;
    BYTE* index = UnpackRecordQuietly(bytes + part.offset + ContainerHeaderSize,
                                      part.length - ContainerHeaderSize, &code);
    if (index == nullptr) {
        return Fail(error, code == ContentNoData ? "not enough memory"
                                                 : "the book file's index does not decode");
    }
    // The decoded size is the second number of the record's header, the one CheckContainer found
    // not to be 0.
    const DWORD length = Read16(bytes + part.offset + ContainerHeaderSize + 2);
    const bool ok = CheckBookIndex(index, length, count, error);
    // The decoded index served only for this check and is freed whether it passed or not.
    FreeBlock(index);
    return ok;
}

} // namespace

// The size is tested before the compare, so a null or very short block is simply not a book file.
bool IsBookFile(const BYTE* bytes, DWORD size) {
    return bytes != nullptr && size >= BookFileMagicSize &&
           std::memcmp(bytes, BookFileMagic, BookFileMagicSize) == 0;
}

// The checks run from the outside in, each relying on the one before: size, header, table and
// containers, then the index. book takes bytes only after the last of them, so on a failure the
// caller still owns the block.
bool ReadBookFile(BYTE* bytes, DWORD size, BookContent* book, BookError* error) {
    *error = BookError{};
    *book = BookContent{};
    if (size > MaxBookFileSize) {
        return Fail(error, "the file is larger than any book file can be");
    }
    if (!CheckHeader(bytes, size, error)) {
        return false;
    }
    const DWORD count = Read16(bytes + 10);
    if (!CheckTable(bytes, size, count, error)) {
        return false;
    }
    // One more than the articles, for the index.
    auto* parts = reinterpret_cast<BookPart*>(NewBlock((count + 1) * sizeof(BookPart)));
    if (parts == nullptr) {
        return Fail(error, "not enough memory");
    }
    const BYTE* table = bytes + BookFileHeaderSize;
    for (DWORD part = 1; part <= count + 1; ++part) {
        const DWORD begin = PartBegin(table, part);
        // Offsets count from the file's start and lengths include the container's header.
        // CheckTable has shown that the difference cannot wrap.
        parts[part - 1] = BookPart{begin, PartEnd(table, part, count, size) - begin};
    }
    // parts[count] is the index: with 2 articles, parts[2]. On failure only the parts are freed
    // here, as bytes is not yet the book's.
    if (!CheckIndex(bytes, parts[count], static_cast<int>(count), error)) {
        FreeBlock(parts);
        return false;
    }
    book->bytes = bytes;
    book->size = size;
    book->parts = parts;
    book->articleCount = static_cast<WORD>(count);
    book->packed = true;
    // Taken from the header as the file states it, not counted again.
    book->marksLeftOut = Read32(bytes + 12);
    return true;
}
