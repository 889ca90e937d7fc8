// The decoded articles of the ring, kept between searches: Search Again
// after a miss scans them without decoding them again.
#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "search/internal.h"
#include "search/search.h"
#include "text/text.h"

#include <cstring>

namespace {

// Both the entry and its text are blocks of the process heap, and the list owns them until
// ForgetSearchedArticles frees them.
struct KeptText {
    KeptText* next;
    BYTE* text; // LoadArticle's block
    DWORD length;
    WORD article;
};

KeptText* kept = nullptr;
// The sum of length over the list; it never exceeds KeptArticleBytes.
DWORD keptBytes = 0;

// The article's bytes: its records and the 0 that ends them.
DWORD ArticleLength(const BYTE* text) {
    const BYTE* at = text;
    ArticleRecord record;
    while (ReadRecord(at, &record)) {
        at = NextRecord(record);
    }
    // The walk stops at the ending 0, which the + 1 counts: records filling 40 bytes give 41.
    return static_cast<DWORD>(at - text) + 1;
}

} // namespace

const BYTE* KeptArticle(WORD n) {
    for (const KeptText* entry = kept; entry != nullptr; entry = entry->next) {
        if (entry->article == n) {
            return entry->text;
        }
    }
    return nullptr;
}

// On true the list owns text; on false nothing has changed and the caller still owns it. An
// article already in the list is not looked for, so call KeptArticle first.
bool KeepArticle(WORD n, BYTE* text) {
    const DWORD length = ArticleLength(text);
    // Compared with the room left, which cannot wrap below zero: with 1048000 bytes kept, 576 more
    // fit and 577 do not.
    if (length > KeptArticleBytes - keptBytes) {
        return false;
    }
    auto* entry = static_cast<KeptText*>(HeapAlloc(GetProcessHeap(), 0, sizeof(KeptText)));
    if (entry == nullptr) {
        return false;
    }
    *entry = {kept, text, length, n};
    kept = entry;
    keptBytes += length;
    return true;
}

BYTE* CopyKeptArticle(const BYTE* text) {
    const DWORD length = ArticleLength(text);
    auto* copy = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, length + TextEndPadding));
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
        std::memset(copy + length, 0, TextEndPadding);
    }
    return copy;
}

void ForgetSearchedArticles() {
    while (kept != nullptr) {
        // Read before the entry that holds it is freed.
        KeptText* next = kept->next;
        HeapFree(GetProcessHeap(), 0, kept->text);
        HeapFree(GetProcessHeap(), 0, kept);
        kept = next;
    }
    keptBytes = 0;
}
