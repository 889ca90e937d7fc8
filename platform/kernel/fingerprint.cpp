// Fingerprints of bytes with xxHash's XXH3, 128 bits, big-endian.
#include "platform/kernel/kernel.h"

#include <xxhash.h>

void FingerprintBytesOf(const void* data, SIZE_T size, BYTE fingerprint[FingerprintBytes]) {
    const XXH128_hash_t hash = XXH3_128bits(data, size);
    for (int i = 0; i < 8; ++i) {
        fingerprint[i] = static_cast<BYTE>(hash.high64 >> (56 - 8 * i));
        fingerprint[8 + i] = static_cast<BYTE>(hash.low64 >> (56 - 8 * i));
    }
}
