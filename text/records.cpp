// Article records: what the header does not keep inline.
#include "text/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
constexpr int BlockBytes = 16;

// The sixteen bytes in the reverse order: the two bytes of each 16-bit word
// swapped, then the eight words reversed.
__m128i ReverseBlock(__m128i bytes) {
    bytes = _mm_or_si128(_mm_slli_epi16(bytes, 8), _mm_srli_epi16(bytes, 8));
    bytes = _mm_shufflelo_epi16(bytes, _MM_SHUFFLE(0, 1, 2, 3));
    bytes = _mm_shufflehi_epi16(bytes, _MM_SHUFFLE(0, 1, 2, 3));
    return _mm_shuffle_epi32(bytes, _MM_SHUFFLE(1, 0, 3, 2));
}
#endif

} // namespace

void ReverseCodes(const BYTE* codes, int length, BYTE* reversed) {
    int k = 0;
#if defined(__SSE2__)
    for (; k + BlockBytes <= length; k += BlockBytes) {
        const __m128i block =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + length - k - BlockBytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(reversed + k), ReverseBlock(block));
    }
#endif
    for (; k < length; ++k) {
        reversed[k] = codes[length - 1 - k];
    }
    reversed[length] = 0;
}
