// The parts of a book of your own: a container decoded like a resource, or
// an article text copied as it is.
#include "content/content.h"

#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "text/text.h"

#include <cstring>

namespace {

void StoreCode(int* code, int k) {
    if (code != nullptr) {
        *code = k;
    }
}

// The part of content number n, or none when the book has no such part.
const BookPart* FindPart(const BookContent* book, int n) {
    if (book == nullptr || book->parts == nullptr) {
        return nullptr;
    }
    if (n == IndexContentNumber) {
        return &book->parts[book->articleCount];
    }
    if (n < 1 || n > book->articleCount) {
        return nullptr;
    }
    return &book->parts[n - 1];
}

BYTE* CopyPart(const BYTE* bytes, DWORD length, int* code) {
    auto* copy = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, length + TextEndPadding));
    if (copy == nullptr) {
        ReportExhaustion(); // an article's text, never a broken one
        StoreCode(code, ContentNoData);
        return nullptr;
    }
    std::memcpy(copy, bytes, length);
    std::memset(copy + length, 0, TextEndPadding);
    return copy;
}

} // namespace

DWORD BookPartLength(const BookContent* book, int n) {
    const BookPart* part = FindPart(book, n);
    if (part == nullptr) {
        return 0;
    }
    if (!book->packed) {
        return part->length;
    }
    const BYTE* container = book->bytes + part->offset;
    return part->length < ContainerHeaderSize + RecordHeaderSize
               ? 0
               : DWORD{container[ContainerHeaderSize + 2]} << 8 |
                     container[ContainerHeaderSize + 3];
}

BYTE* LoadBookArticleQuietly(const BookContent* book, int n) {
    const BookPart* part = FindPart(book, n);
    if (part == nullptr || n == IndexContentNumber) {
        return nullptr;
    }
    BYTE* text = nullptr;
    if (!book->packed) {
        text = CopyPart(book->bytes + part->offset, part->length, nullptr);
    } else if (part->length >= ContainerHeaderSize + MinimumRecordLength) {
        text = UnpackArticle(book->bytes + part->offset + ContainerHeaderSize,
                             part->length - ContainerHeaderSize, nullptr, true);
    }
    // What the layout refuses at once: an empty first record that is no rule.
    if (text != nullptr && (text[0] == 0 || (!IsSeparatorRecord(text[0]) && text[2] == 0))) {
        HeapFree(GetProcessHeap(), 0, text);
        return nullptr;
    }
    return text;
}

bool BookArticleShows(const BookContent* book, int n) {
    BYTE* text = LoadBookArticleQuietly(book, n);
    HeapFree(GetProcessHeap(), 0, text);
    return text != nullptr;
}

BYTE* LoadBookPart(const BookContent* book, int n, int* code) {
    const BookPart* part = FindPart(book, n);
    if (part == nullptr) {
        StoreCode(code, ContentNoResource);
        return nullptr;
    }
    const BYTE* bytes = book->bytes + part->offset;
    if (!book->packed) {
        return CopyPart(bytes, part->length, code);
    }
    if (part->length < ContainerHeaderSize + MinimumRecordLength) {
        StoreCode(code, ContentBadRecord);
        return nullptr;
    }
    return UnpackArticle(bytes + ContainerHeaderSize, part->length - ContainerHeaderSize, code);
}
