// The section index: loading and checking it, and the Bookmarks section put
// in front of it from the bookmark list.
#include <cstring>

#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "text/text.h"

namespace {

BYTE* NewList(DWORD bytes) {
    return static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, bytes));
}

void FreeList(BYTE* list) {
    HeapFree(GetProcessHeap(), 0, list);
}

// The decoded length the index's container states. LoadArticle gives
// exactly that many bytes whenever it succeeds.
DWORD StatedIndexLength() {
    const auto id = static_cast<WORD>(IndexContentNumber + ContentResourceBase);
    HRSRC resource = FindResourceW(appState.instance, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (resource == nullptr) {
        return 0;
    }
    const DWORD size = SizeofResource(appState.instance, resource);
    const auto* data = static_cast<const BYTE*>(LoadResource(appState.instance, resource));
    if (data == nullptr || size < ContainerHeaderSize + RecordHeaderSize) {
        return 0;
    }
    const BYTE* record = data + ContainerHeaderSize;
    return DWORD{record[2]} << 8 | record[3];
}

// Writes one record at out (when there is an output) and returns its size.
DWORD EmitEntry(BYTE* out, WORD id, BYTE flags, BYTE level, const BYTE* title, DWORD titleLength) {
    if (out != nullptr) {
        out[0] = static_cast<BYTE>(id & 0xFF);
        out[1] = static_cast<BYTE>(id >> 8);
        out[EntryFlagsOffset] = flags;
        out[EntryLevelOffset] = level;
        std::memcpy(out + EntryTitleOffset, title, titleLength);
        out[EntryTitleOffset + titleLength] = 0;
    }
    return titleLength + EntryOverhead;
}

// The index's first entry with exactly this id, or none.
const BYTE* FindEntry(const BYTE* index, WORD id) {
    if (index == nullptr) {
        return nullptr;
    }
    for (const BYTE* record = index; !IsEndRecord(record); record = NextEntry(record)) {
        if (EntryId(record) == id) {
            return record;
        }
    }
    return nullptr;
}

// One pass of building the Bookmarks section: measures it without an
// output, writes it with one. Returns the size before the end record;
// measuring gives up (with EntryListLimit) as soon as the section is too big.
DWORD EmitBookmarksSection(BYTE* out, const BYTE* index) {
    DWORD size = EmitEntry(out, BookmarksSectionId, BookmarksSectionFlags, BookmarksSectionLevel,
                           BookmarksTitle, BookmarksTitleLength);
    for (WORD i = 0; i < appState.bookmarkCount && appState.bookmarks[i] != 0; ++i) {
        const WORD n = appState.bookmarks[i];
        if ((n & ~EntryNumberMask) != 0) {
            continue; // not an article number
        }
        const WORD id = static_cast<WORD>(n | EntryArticle);
        const BYTE* entry = FindEntry(index, id);
        if (entry == nullptr) {
            continue;
        }
        size += EmitEntry(out == nullptr ? nullptr : out + size, id, BookmarkEntryFlags,
                          BookmarkEntryLevel, entry + EntryTitleOffset, EntryTitleLength(entry));
        if (size >= EntryListLimit) {
            return EntryListLimit;
        }
    }
    if (out != nullptr) {
        std::memset(out + size, 0, EndRecordSize);
    }
    return size;
}

} // namespace

DWORD EntryTitleLength(const BYTE* record) {
    const BYTE* title = record + EntryTitleOffset;
    return static_cast<DWORD>(EndOfText(title) - title);
}

const BYTE* NextEntry(const BYTE* record) {
    return record + EntryTitleLength(record) + EntryOverhead;
}

DWORD EntryListLength(const BYTE* list) {
    const BYTE* record = list;
    while (!IsEndRecord(record)) {
        record = NextEntry(record);
    }
    return static_cast<DWORD>(record - list);
}

bool CheckEntryList(const BYTE* list, DWORD length) {
    if (list == nullptr || length >= EntryListLimit) {
        return false;
    }
    DWORD at = 0;
    for (;;) {
        // at never passes length: each step ends just after a zero byte.
        if (length - at <= EntryFlagsOffset) {
            return false; // no room for the flags byte
        }
        if (list[at + EntryFlagsOffset] == 0) {
            return true;
        }
        if (length - at < EntryOverhead) {
            return false;
        }
        const DWORD titleAt = at + EntryTitleOffset;
        const void* zero = std::memchr(list + titleAt, 0, length - titleAt);
        if (zero == nullptr) {
            return false; // the title runs past the buffer
        }
        at = static_cast<DWORD>(static_cast<const BYTE*>(zero) - list) + 1;
    }
}

BYTE* LoadSectionIndex() {
    const DWORD length = appState.book != nullptr
                             ? BookPartLength(appState.book, IndexContentNumber)
                             : StatedIndexLength();
    BYTE* index = LoadArticle(IndexContentNumber, nullptr);
    if (index != nullptr && !CheckEntryList(index, length)) {
        FreeList(index);
        return nullptr;
    }
    return index;
}

BYTE* BuildBookmarksSection(const BYTE* index) {
    const DWORD size = EmitBookmarksSection(nullptr, index);
    // Rows of the tree refer to titles by 16-bit offsets: a section that
    // would not fit a list is not built (nor would its size fit 16 bits).
    if (size + EndRecordSize >= EntryListLimit) {
        return nullptr;
    }
    BYTE* section = NewList(size + EndRecordSize);
    if (section == nullptr) {
        return nullptr;
    }
    EmitBookmarksSection(section, index);
    return section;
}

BYTE* JoinEntryLists(BYTE* first, BYTE* second) {
    if (second == nullptr) {
        return first;
    }
    if (first == nullptr) {
        return second;
    }
    const DWORD firstLength = EntryListLength(first);
    const DWORD secondLength = EntryListLength(second);
    const DWORD total = firstLength + secondLength + EndRecordSize;
    BYTE* joined = total < EntryListLimit ? NewList(total) : nullptr;
    if (joined == nullptr) {
        FreeList(first);
        return second;
    }
    std::memcpy(joined, first, firstLength);
    std::memcpy(joined + firstLength, second, secondLength);
    std::memset(joined + firstLength + secondLength, 0, EndRecordSize);
    FreeList(first);
    FreeList(second);
    return joined;
}

BYTE* PrependBookmarksSection(BYTE* index) {
    if (appState.bookmarks == nullptr || appState.bookmarkCount == 0) {
        return index;
    }
    BYTE* section = BuildBookmarksSection(index);
    if (section == nullptr) {
        return index;
    }
    return JoinEntryLists(section, index);
}
