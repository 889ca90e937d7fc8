// Books compiled for the tests, and their parts read back as the reader
// reads them.
#pragma once

#include "books/books.h"
#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "text/text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace booktest {

using Bytes = std::vector<std::uint8_t>;

// Letter codes: alef is 97, each letter after it one more.
constexpr std::uint8_t Letter(char16_t u) {
    return static_cast<std::uint8_t>(FirstLetterCode + (u - 0x05D0));
}

inline std::string Message(const BookError& error) {
    char line[256];
    FormatBookError(&error, line, sizeof line);
    return line;
}

// Part n (an article number, or IndexContentNumber) as LoadBookPart gives
// it, without its padding; empty when there is none.
inline Bytes Part(const BookContent& book, int n) {
    BYTE* bytes = LoadBookPart(&book, n, nullptr);
    if (bytes == nullptr) {
        return {};
    }
    const BookPart& part = book.parts[n == IndexContentNumber ? book.articleCount : n - 1];
    DWORD length = part.length;
    if (book.packed) {
        const BYTE* container = book.bytes + part.offset;
        length = (DWORD{container[8]} << 8) | container[9];
    }
    Bytes result(bytes, bytes + length);
    HeapFree(GetProcessHeap(), 0, bytes);
    return result;
}

// The records of an article text: style, indent and the stored codes.
struct Record {
    std::uint8_t style;
    std::uint8_t indent;
    Bytes codes;
    bool operator==(const Record&) const = default;
};

inline std::vector<Record> Records(const Bytes& text) {
    std::vector<Record> records;
    std::size_t at = 0;
    while (at + 2 < text.size() && text[at] != 0) {
        Record r{text[at], text[at + 1], {}};
        at += 2;
        while (at < text.size() && text[at] != 0) {
            r.codes.push_back(text[at++]);
        }
        ++at;
        records.push_back(r);
    }
    return records;
}

// Codes in reading order to the stored order of a right-to-left record.
inline Bytes Stored(Bytes reading) {
    ToDisplayOrder(reading.data(), static_cast<DWORD>(reading.size()));
    return reading;
}

// The titles of an index, in reading order.
inline std::vector<Bytes> IndexTitles(const Bytes& index) {
    std::vector<Bytes> titles;
    const BYTE* entry = index.data();
    while (!IsEndRecord(entry)) {
        Bytes title(entry + EntryTitleOffset, entry + EntryTitleOffset + EntryTitleLength(entry));
        titles.push_back(Stored(title));
        entry = NextEntry(entry);
    }
    return titles;
}

struct Compiled {
    bool ok;
    BookContent book;
    BookError error;
};

inline Compiled CompilePlain(const std::string& text) {
    Compiled c{};
    c.ok = CompilePlainBook(reinterpret_cast<const BYTE*>(text.data()),
                            static_cast<DWORD>(text.size()), &c.book, &c.error);
    return c;
}

} // namespace booktest
