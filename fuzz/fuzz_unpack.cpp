// The packed record reader and the decoder on any bytes: they must never
// read outside the record or before the output, and whatever they accept
// must be what a plain one-byte-at-a-time decoder of the format produces.
#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int IgnoreMessage(HWND, LPCWSTR, LPCWSTR, UINT) {
    return IDOK;
}

// Returns false where the format leaves nothing to decode.
bool PlainDecode(const std::uint8_t* p, std::size_t size, std::size_t n,
                 std::vector<std::uint8_t>& out) {
    std::size_t i = 0;
    while (out.size() < n && i < size) {
        unsigned c = p[i++];
        if (c >= 1 && c <= 8) {
            for (unsigned k = 0; k < c && out.size() < n; ++k) {
                if (i >= size) {
                    return false;
                }
                out.push_back(p[i++]);
            }
        } else if (c < 0x80) {
            out.push_back(static_cast<std::uint8_t>(c));
        } else if (c >= 0xC0) {
            out.push_back(' ');
            if (out.size() < n) {
                out.push_back(static_cast<std::uint8_t>(c ^ 0x80));
            }
        } else {
            if (i >= size) {
                return false;
            }
            unsigned v = (c << 8) | p[i++];
            std::size_t d = (v >> 3) & 0x7FF;
            if (d == 0 || d > out.size()) {
                return false;
            }
            for (unsigned k = 0; k < (v & 7) + 3 && out.size() < n; ++k) {
                out.push_back(out[out.size() - d]);
            }
        }
    }
    return out.size() == n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::SetMessageBoxResponder(IgnoreMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The record as a resource holds it: exactly its own bytes.
    std::vector<std::uint8_t> record(data, data + size);
    int code = 0;
    BYTE* out = UnpackRecord(record.data(), static_cast<DWORD>(size), &code);
    if (size >= 5) {
        std::size_t packed = (std::size_t{data[0]} << 8) | data[1];
        std::size_t n = (std::size_t{data[2]} << 8) | data[3];
        packed = packed < size - 4 ? packed : size - 4;
        std::vector<std::uint8_t> expected;
        bool decodes = packed > 0 && n > 0 && PlainDecode(data + 4, packed, n, expected);
        if (decodes != (out != nullptr)) {
            std::abort();
        }
        if (out != nullptr && (std::memcmp(out, expected.data(), n) != 0 || out[n] != 0)) {
            std::abort();
        }
    }
    HeapFree(GetProcessHeap(), 0, out);
    return 0;
}
