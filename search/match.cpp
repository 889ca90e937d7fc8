// Matching the search string against an article's stored codes: the keys,
// the backward matcher with its wildcards, and the walk over the records.
#include "platform/kernel/kernel.h"
#include "search/internal.h"
#include "search/search.h"
#include "state/state.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Codes the code page table does not cover get keys above every byte value,
// so that such a code matches only itself (a typed 0xE0 is not alef).
constexpr WORD OwnKeyBase = 0x100;

using KeyTable = std::array<WORD, 256>;
constexpr int KeyCount = 0x200;
constexpr int MaxCodesPerKey = 12; // key 0: the end of text and eleven points

// Sixteen codes at a time, for skipping the bytes that cannot start a hit.
constexpr int BlockSize = 16;
using CodeBlock = BYTE __attribute__((vector_size(BlockSize)));
using BlockMask = signed char __attribute__((vector_size(BlockSize)));

// The codes that share one key.
struct KeyCodes {
    int count;
    BYTE codes[MaxCodesPerKey];
};
using KeyCodeTable = std::array<KeyCodes, KeyCount>;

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

KeyCodeTable MakeKeyCodeTable() {
    KeyCodeTable table{};
    const WORD* keys = Keys();
    for (int code = 0; code < 256; ++code) {
        KeyCodes& entry = table[keys[code]];
        entry.codes[entry.count++] = static_cast<BYTE>(code);
    }
    return table;
}

const KeyCodes& CodesOfKey(WORD key) {
    static const KeyCodeTable table = MakeKeyCodeTable();
    return table[key];
}

// One bit per byte of the block (bit i: byte i) for the codes with the key
// (a key has at least one code). Each byte of the comparison is all ones or
// all zeros; without the processor's own gathering of their top bits, a
// multiplication gathers the top bits of the eight bytes of a half into its
// top byte.
unsigned BlockCandidates(const BYTE* block, const CodeBlock* codes, int count) {
    CodeBlock chunk;
    std::memcpy(&chunk, block, sizeof chunk);
    BlockMask found = chunk == codes[0];
    for (int i = 1; i < count; ++i) {
        found |= chunk == codes[i];
    }
#if defined(__SSE2__)
    __m128i bytes;
    std::memcpy(&bytes, &found, sizeof bytes);
    return static_cast<unsigned>(_mm_movemask_epi8(bytes));
#else
    constexpr std::uint64_t TopBits = 0x8080808080808080u;
    constexpr std::uint64_t Gather = 0x0002040810204081u;
    std::uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    const auto low = static_cast<unsigned>(((halves[0] & TopBits) * Gather) >> 56);
    const auto high = static_cast<unsigned>(((halves[1] & TopBits) * Gather) >> 56);
    return low | (high << 8);
#endif
}

// A pattern made ready for scanning paragraphs, once for all of them: the
// key of its last byte with that key's codes across a block, and the key of
// the byte before it when that is a plain key (most candidates fail on the
// next letter, which is looked at first), else 0.
struct PreparedPattern {
    const WORD* keys;
    const BYTE* pattern;
    int count;
    WORD key;
    WORD second;
    int codeCount;
    CodeBlock codes[MaxCodesPerKey]; // each code repeated across a block
};

PreparedPattern Prepare(const BYTE* pattern, int count) {
    PreparedPattern prepared;
    prepared.keys = Keys();
    prepared.pattern = pattern;
    prepared.count = count;
    prepared.key = prepared.keys[pattern[count - 1]];
    const WORD second = count >= 2 ? prepared.keys[pattern[count - 2]] : 0;
    prepared.second = second == SearchAnyRun || second == SearchAnyOne ? 0 : second;
    const KeyCodes& codes = CodesOfKey(prepared.key);
    prepared.codeCount = codes.count;
    for (int i = 0; i < codes.count; ++i) {
        prepared.codes[i] = CodeBlock{} + codes.codes[i];
    }
    return prepared;
}

// The positions of a paragraph whose code has the pattern's key, from the
// top down. Nothing below begin is read.
struct CandidateScan {
    const PreparedPattern* prepared;
    const BYTE* begin;
    std::ptrdiff_t top;      // the highest position that may be read
    std::ptrdiff_t next;     // the highest position not looked at yet
    std::ptrdiff_t blockLow; // the block whose candidates are left in mask
    unsigned mask;
};

std::ptrdiff_t TakeHighestCandidate(CandidateScan* s) {
    const int place = std::bit_width(s->mask) - 1;
    s->mask &= ~(1u << place);
    return s->blockLow + place;
}

// The candidates of the blocks below the current one. Below the last whole
// block the lowest block is read again and the places already seen dropped.
inline __attribute__((always_inline)) std::ptrdiff_t RefillCandidates(CandidateScan* s) {
    const CodeBlock* codes = s->prepared->codes;
    const int count = s->prepared->codeCount;
    for (;;) {
        if (s->mask != 0) {
            return TakeHighestCandidate(s);
        }
        if (std::endian::native != std::endian::little || s->next < 0) {
            break;
        }
        if (s->next >= BlockSize - 1) {
            // Whole blocks down to the first that holds a candidate.
            std::ptrdiff_t low = s->next - (BlockSize - 1);
            unsigned mask = BlockCandidates(s->begin + low, codes, count);
            while (mask == 0 && low >= BlockSize) {
                low -= BlockSize;
                mask = BlockCandidates(s->begin + low, codes, count);
            }
            s->blockLow = low;
            s->mask = mask;
        } else if (s->top >= BlockSize - 1) {
            s->blockLow = 0;
            s->mask = BlockCandidates(s->begin, codes, count) & ((2u << s->next) - 1);
        } else {
            break; // a paragraph shorter than a block: one code at a time
        }
        s->next = s->blockLow - 1;
    }
    while (s->next >= 0) {
        const std::ptrdiff_t p = s->next--;
        if (s->prepared->keys[s->begin[p]] == s->prepared->key) {
            return p;
        }
    }
    return -1;
}

// The next candidate, or -1 when there is none.
inline std::ptrdiff_t NextCandidate(CandidateScan* s) {
    return s->mask != 0 ? TakeHighestCandidate(s) : RefillCandidates(s);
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

// Positions are signed distances from begin, so that "one below begin" is
// -1 and no pointer ever points before the paragraph.
namespace {

enum class Rest { Fails, Hit, NoHit };

// The pattern bytes in front of the last one, matched down from below the
// candidate h. A "*" decides for the whole paragraph: a hit, or no hit at
// all (no lower candidate is tried).
Rest MatchRest(const BYTE* begin, const WORD* keys, const BYTE* pattern, int count,
               std::ptrdiff_t h, int* length) {
    int j = count - 2;
    std::ptrdiff_t t = h - 1;
    while (j >= 0) {
        if (t >= 0 && keys[begin[t]] == 0) {
            --t; // a point in the text uses up no pattern byte
            continue;
        }
        const WORD pk = keys[pattern[j]];
        if (pk == SearchAnyRun) {
            if (j == 0) {
                // Nothing in front of the "*": it matches the empty run just
                // below the rest, which keeps the points there.
                *length = static_cast<int>(h - t);
                return Rest::Hit;
            }
            int frontLength = 0;
            const BYTE* front =
                t < 0 ? nullptr : MatchBackward(begin, pattern, j, begin + t, &frontLength);
            if (front == nullptr) {
                return Rest::NoHit;
            }
            *length = static_cast<int>((begin + h) - front) + frontLength;
            return Rest::Hit;
        }
        if (t < 0 || (pk != SearchAnyOne && pk != keys[begin[t]])) {
            return Rest::Fails;
        }
        --j;
        --t;
    }
    while (t >= 0 && keys[begin[t]] == 0) {
        --t; // the hit takes in the points below its lowest letter
    }
    *length = static_cast<int>(h - t);
    return Rest::Hit;
}

} // namespace

namespace {

// The matcher on one paragraph with a prepared pattern; as MatchBackward.
const BYTE* MatchPrepared(const PreparedPattern& prepared, const BYTE* begin, const BYTE* from,
                          int* length) {
    const WORD* keys = prepared.keys;
    const WORD second = prepared.second;
    // Candidates are the positions whose key is that of the last pattern
    // byte, compared by key alone: a "*" or "?" there is the character itself.
    CandidateScan scan = {&prepared, begin, from - begin, from - begin, 0, 0};
    for (std::ptrdiff_t h = NextCandidate(&scan); h >= 0; h = NextCandidate(&scan)) {
        if (second != 0) {
            std::ptrdiff_t t = h - 1;
            while (t >= 0 && keys[begin[t]] == 0) {
                --t;
            }
            if (t < 0 || keys[begin[t]] != second) {
                continue;
            }
        }
        const Rest rest = MatchRest(begin, keys, prepared.pattern, prepared.count, h, length);
        if (rest != Rest::Fails) {
            return rest == Rest::Hit ? begin + h : nullptr;
        }
    }
    return nullptr;
}

} // namespace

const BYTE* MatchBackward(const BYTE* begin, const BYTE* pattern, int count, const BYTE* from,
                          int* length) {
    if (begin == nullptr || pattern == nullptr || from == nullptr || count <= 0 || from < begin) {
        return nullptr;
    }
    const PreparedPattern prepared = Prepare(pattern, count);
    return MatchPrepared(prepared, begin, from, length);
}

WORD SearchArticle(const BYTE* text, WORD start, int* length) {
    return SearchArticleRange(text, SearchRange{start, NoStop}, length);
}

WORD SearchArticleRange(const BYTE* text, SearchRange range, int* length) {
    const std::size_t count = SearchStringLength();
    if (text == nullptr || length == nullptr || count == 0) {
        return 0;
    }
    const PreparedPattern prepared = Prepare(appState.searchString, static_cast<int>(count));
    const BYTE* hit = nullptr;
    ArticleRecord record;
    for (const BYTE* at = text; hit == nullptr && ReadRecord(at, &record);
         at = NextRecord(record)) {
        const std::size_t begin = static_cast<std::size_t>(record.text - text);
        const std::size_t end = begin + static_cast<std::size_t>(record.length);
        if (end < range.start || record.length == 0) {
            continue;
        }
        // The scan never starts on the 0 that ends the text: that byte is no
        // character, whatever the pattern's last byte is.
        std::size_t from = range.start >= begin ? range.start : end - 1;
        if (from >= end) {
            from = end - 1;
        }
        hit = MatchPrepared(prepared, record.text, text + from, length);
        if (end >= range.stopAfter) {
            break;
        }
    }
    if (hit == nullptr || hit - text > 0xFFFF) {
        return 0;
    }
    return static_cast<WORD>(hit - text);
}
