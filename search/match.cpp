// Matching the search string against an article's stored codes: the keys,
// the backward matcher with its wildcards, and the walk over the records.
#include "app/state.h"
#include "platform/kernel/kernel.h"
#include "search/search.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace {

// Codes the code page table does not cover get keys above every byte value,
// so that such a code matches only itself (a typed 0xE0 is not alef).
constexpr WORD OwnKeyBase = 0x100;
constexpr std::size_t TextOffset = 2; // a record's text follows its style and indent bytes

using KeyTable = std::array<WORD, 256>;

KeyTable MakeKeyTable() {
    KeyTable keys{};
    for (int code = 1; code < 256; ++code) {
        if (code >= FirstTableCode && code <= LastTableCode) {
            keys[code] = CodePageTable[code - FirstTableCode];
        } else {
            keys[code] = static_cast<WORD>(OwnKeyBase + code);
        }
    }
    return keys;
}

const WORD* Keys() {
    static const KeyTable keys = MakeKeyTable();
    return keys.data();
}

std::size_t SearchStringLength() {
    std::size_t n = 0;
    while (n < SearchStringCodes && appState.searchString[n] != 0) {
        ++n;
    }
    return n;
}

} // namespace

WORD SearchKey(BYTE code) {
    return Keys()[code];
}

ParagraphSpan* ListParagraphSpans(const BYTE* text) {
    ParagraphSpan* first = nullptr;
    ParagraphSpan** tail = &first;
    if (text == nullptr) {
        return nullptr;
    }
    std::size_t p = 0;
    while (text[p] != 0) {
        const std::size_t e =
            p + TextOffset + std::strlen(reinterpret_cast<const char*>(text + p + TextOffset));
        auto* span = static_cast<ParagraphSpan*>(AllocOrQuit(sizeof(ParagraphSpan)));
        if (span == nullptr) {
            FreeParagraphSpans(first);
            return nullptr;
        }
        *span = {nullptr, static_cast<DWORD>(p), static_cast<DWORD>(e)};
        *tail = span;
        tail = &span->next;
        p = e + 1;
    }
    return first;
}

void FreeParagraphSpans(ParagraphSpan* spans) {
    while (spans != nullptr) {
        ParagraphSpan* next = spans->next;
        LocalFree(spans);
        spans = next;
    }
}

// Positions are signed distances from begin, so that "one below begin" is
// -1 and no pointer ever points before the paragraph.
const BYTE* MatchBackward(const BYTE* begin, const BYTE* pattern, int count, const BYTE* from,
                          int* length) {
    if (begin == nullptr || pattern == nullptr || from == nullptr || count <= 0 || from < begin) {
        return nullptr;
    }
    const WORD* keys = Keys();
    // The last pattern byte is compared by key alone: a "*" or "?" there is
    // the character itself.
    const WORD k = keys[pattern[count - 1]];
    for (std::ptrdiff_t h = from - begin; h >= 0; --h) {
        if (keys[begin[h]] != k) {
            continue;
        }
        int j = count - 2;
        std::ptrdiff_t t = h - 1;
        bool failed = false;
        while (j >= 0 && !failed) {
            if (t >= 0 && keys[begin[t]] == 0) {
                --t; // a point in the text uses up no pattern byte
                continue;
            }
            const WORD pk = keys[pattern[j]];
            if (pk == SearchAnyRun) {
                if (j == 0) {
                    // Nothing in front of the "*": it matches the empty run
                    // just below the rest, which keeps the points there.
                    *length = static_cast<int>(h - t);
                    return begin + h;
                }
                int frontLength = 0;
                const BYTE* front =
                    t < 0 ? nullptr : MatchBackward(begin, pattern, j, begin + t, &frontLength);
                if (front == nullptr) {
                    return nullptr; // no lower candidate is tried
                }
                *length = static_cast<int>((begin + h) - front) + frontLength;
                return begin + h;
            }
            if (t < 0) {
                failed = true;
            } else if (pk == SearchAnyOne || pk == keys[begin[t]]) {
                --j;
                --t;
            } else {
                failed = true;
            }
        }
        if (failed) {
            continue;
        }
        while (t >= 0 && keys[begin[t]] == 0) {
            --t; // the hit takes in the points below its lowest letter
        }
        *length = static_cast<int>(h - t);
        return begin + h;
    }
    return nullptr;
}

WORD SearchArticle(const BYTE* text, WORD start, int* length) {
    const std::size_t count = SearchStringLength();
    if (text == nullptr || length == nullptr || count == 0) {
        return 0;
    }
    ParagraphSpan* spans = ListParagraphSpans(text);
    const BYTE* hit = nullptr;
    for (const ParagraphSpan* span = spans; span != nullptr && hit == nullptr; span = span->next) {
        if (span->end < start) {
            continue;
        }
        const std::size_t begin = span->record + TextOffset;
        if (span->end <= begin) {
            continue; // an empty text
        }
        // The scan never starts on the 0 that ends the text: that byte is no
        // character, whatever the pattern's last byte is.
        std::size_t from = start >= begin ? start : span->end - 1;
        if (from >= span->end) {
            from = span->end - 1;
        }
        hit = MatchBackward(text + begin, appState.searchString, static_cast<int>(count),
                            text + from, length);
    }
    FreeParagraphSpans(spans);
    if (hit == nullptr || hit - text > 0xFFFF) {
        return 0;
    }
    return static_cast<WORD>(hit - text);
}
