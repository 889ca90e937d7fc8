// Fingerprints of bytes with xxHash's XXH3, 128 bits, big-endian. The
// header's inline form is compiled here, so that XXH3 takes the vector
// instructions of this build (SSE2 at least) rather than the plain form the
// shared library may have been built with: a book of 1 MB is fingerprinted
// every time it is opened.
#include "platform/kernel/kernel.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

void FingerprintBytesOf(const void* data, SIZE_T size, BYTE fingerprint[FingerprintBytes]) {
    const XXH128_hash_t hash = XXH3_128bits(data, size);
    for (int i = 0; i < 8; ++i) {
        fingerprint[i] = static_cast<BYTE>(hash.high64 >> (56 - 8 * i));
        fingerprint[8 + i] = static_cast<BYTE>(hash.low64 >> (56 - 8 * i));
    }
}
