// Section index entries and entry lists built by the tests, byte for byte as
// the book stores them.
#pragma once

#include "content/content.h"

#include <cstring>
#include <string>
#include <vector>

// Sized once and filled in place: the header, the title, its closing zero.
inline std::vector<BYTE> Entry(WORD id, BYTE flags, BYTE level, const std::string& title) {
    std::vector<BYTE> b(EntryOverhead + title.size(), 0);
    b[0] = static_cast<BYTE>(id & 0xFF);
    b[1] = static_cast<BYTE>(id >> 8);
    b[EntryFlagsOffset] = flags;
    b[EntryLevelOffset] = level;
    std::memcpy(b.data() + EntryTitleOffset, title.data(), title.size());
    return b;
}

// The entries one after another, then the end record.
inline std::vector<BYTE> List(const std::vector<std::vector<BYTE>>& entries) {
    std::vector<BYTE> b;
    for (const std::vector<BYTE>& e : entries) {
        b.insert(b.end(), e.begin(), e.end());
    }
    b.insert(b.end(), EndRecordSize, 0);
    return b;
}
