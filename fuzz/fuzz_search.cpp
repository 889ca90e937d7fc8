// Arbitrary articles searched for arbitrary patterns from arbitrary start
// offsets, and from where a laid-out view says a search step starts. Nothing
// may read outside the article, and a hit must lie inside one paragraph's
// text and end on a byte whose key is the pattern's last one.
//
// Input: one byte of pattern length, two bytes of start offset, the pattern,
// then the article's bytes.
#include "fuzz/text_view_target.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "search/search.h"
#include "state/state.h"
#include "text/text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t HeaderBytes = 3;
// An article is below 65,536 bytes. It ends in zeros, as the loader's
// buffer does, so that even a record cut short after its style byte ends
// inside the block: its text's 0, the style 0 after it, one more.
constexpr std::size_t MaxArticle = 65532;
constexpr std::size_t EndZeros = 3;

std::size_t PatternLength() {
    std::size_t n = 0;
    while (n < SearchStringCodes && appState.searchString[n] != 0) {
        ++n;
    }
    return n;
}

// A hit covers hit - length + 1 .. hit, all inside one record's text.
void CheckHit(const BYTE* text, std::size_t size, WORD hit, int length) {
    if (hit == 0) {
        return;
    }
    const std::size_t n = PatternLength();
    if (length < 1 || hit >= size || static_cast<int>(hit) - length + 1 < 2 || n == 0 ||
        SearchKey(text[hit]) != SearchKey(appState.searchString[n - 1])) {
        __builtin_trap();
    }
    for (int i = 0; i < length; ++i) {
        if (text[hit - i] == 0) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < HeaderBytes) {
        return 0;
    }
    std::size_t patternLength = data[0] % (SearchStringCodes + 1);
    const auto start = static_cast<WORD>(data[1] | (data[2] << 8));
    data += HeaderBytes;
    size -= HeaderBytes;
    if (patternLength > size) {
        patternLength = size;
    }
    std::memset(appState.searchString, 0, sizeof appState.searchString);
    std::memcpy(appState.searchString, data, patternLength);
    data += patternLength;
    size -= patternLength;
    if (size > MaxArticle) {
        size = MaxArticle;
    }
    auto* text = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, size + EndZeros));
    if (text == nullptr) {
        return 0;
    }
    if (size > 0) {
        std::memcpy(text, data, size);
    }
    std::memset(text + size, 0, EndZeros);

    int length = 0;
    CheckHit(text, size, SearchArticle(text, start, &length), length);
    CheckHit(text, size, SearchArticle(text, 0, &length), length);

    TextViewTarget& t = SharedTextView(240, 320);
    if (LayoutArticle(t.view, text, 1) != LayoutDone) {
        HeapFree(GetProcessHeap(), 0, text);
        return 0;
    }
    // The view owns the text now; a start offset from every few rows, with
    // and without a highlight.
    for (int row = 0; row <= t.view->totalRows; row += 1 + t.view->totalRows / 8) {
        t.view->topRow = static_cast<WORD>(row);
        t.view->highlightStart = 0;
        t.view->highlightEnd = 0;
        WORD hit = SearchArticle(t.view->text, SearchStartOffset(t.view), &length);
        CheckHit(t.view->text, size, hit, length);
        if (hit != 0) {
            t.view->highlightStart = static_cast<WORD>(hit - length + 1);
            t.view->highlightEnd = static_cast<WORD>(hit + 1);
            hit = SearchArticle(t.view->text, SearchStartOffset(t.view), &length);
            CheckHit(t.view->text, size, hit, length);
        }
    }
    return 0;
}
