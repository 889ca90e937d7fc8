// The PalmDoc decoder and the packed record's header.
//
// One pass, two cursors. While at least 9 input bytes and 16 bytes of output
// room remain, no token can leave its buffer, so the bounds are checked once
// per token and bytes move eight at a time; the last tokens go through an
// exact loop that checks every read.
#include "content/content.h"

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

void StoreCode(int* code, int k) {
    if (code != nullptr) {
        *code = k;
    }
}

DWORD ReadBigEndian16(const BYTE* p) {
    return (DWORD{p[0]} << 8) | p[1];
}

std::uint64_t Load8(const BYTE* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store8(BYTE* p, std::uint64_t v) {
    std::memcpy(p, &v, sizeof v);
}

constexpr std::uint64_t Every(BYTE b) {
    return 0x0101010101010101ull * b;
}

// The bytes of w that are not single literals (0x01..0x08, 0x80..0xFF) get
// their high bit set. The additions work on 7-bit values, so no byte carries
// into the next.
std::uint64_t NonLiteralBytes(std::uint64_t w) {
    std::uint64_t low = w & Every(0x7F);
    std::uint64_t atLeast1 = low + Every(0x7F);
    std::uint64_t atLeast9 = low + Every(0x77);
    return (w | (atLeast1 & ~atLeast9)) & Every(0x80);
}

// How many bytes of w, in memory order, come before the first marked one.
unsigned LeadingLiterals(std::uint64_t marks) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<unsigned>(std::countr_zero(marks)) >> 3;
    } else {
        return static_cast<unsigned>(std::countl_zero(marks)) >> 3;
    }
}

struct Cursors {
    const BYTE* in;
    const BYTE* inEnd;
    BYTE* out;
    BYTE* outEnd;
    BYTE* start;
};

// One step of the fast path: a stretch of single literals, if any, then the
// token that ended it. A step reads at most 17 input bytes (8 literals and a
// 9-byte run), moves out by at most 18 and stores at most 24 bytes ahead.
constexpr std::ptrdiff_t StepInput = 17;
constexpr std::ptrdiff_t StepAdvance = 18;
constexpr std::ptrdiff_t StepStore = 24;

// Decodes while every step fits, so that the bounds are checked once for a
// batch of steps instead of once a byte. Returns false on a back-reference
// outside the output.
bool DecodeBulk(Cursors& c) {
    const BYTE* in = c.in;
    BYTE* out = c.out;
    const auto start = reinterpret_cast<std::uintptr_t>(c.start);
    for (;;) {
        std::ptrdiff_t inRoom = c.inEnd - in;
        std::ptrdiff_t outRoom = c.outEnd - out;
        if (inRoom < StepInput || outRoom < StepStore) {
            break;
        }
        std::ptrdiff_t steps =
            std::min(inRoom / StepInput, (outRoom - StepStore) / StepAdvance + 1);
        do {
            unsigned t = *in;
            if (t < FirstReferenceByte) {
                if (t - FirstRunByte > LastRunByte - FirstRunByte) {
                    std::uint64_t w = Load8(in);
                    std::uint64_t marks = NonLiteralBytes(w);
                    Store8(out, w);
                    if (marks == 0) {
                        in += 8;
                        out += 8;
                        continue;
                    }
                    unsigned n = LeadingLiterals(marks);
                    in += n;
                    out += n;
                    t = *in;
                }
                if (t < FirstReferenceByte) {
                    Store8(out, Load8(in + 1)); // a run of t bytes, 1..8
                    out += t;
                    in += t + 1;
                    continue;
                }
            }
            if (t >= FirstSpacePairByte) {
                out[0] = ' ';
                out[1] = static_cast<BYTE>(t ^ 0x80);
                out += 2;
                in += 1;
                continue;
            }
            unsigned d = in[1];
            std::size_t distance = ((t & 0x3F) << 5) | (d >> 3);
            std::size_t length = (d & 7) + MinMatch;
            std::uintptr_t from = reinterpret_cast<std::uintptr_t>(out) - distance;
            if (from < start) {
                c.in = in;
                c.out = out;
                return false;
            }
            const auto* source = reinterpret_cast<const BYTE*>(from);
            if (distance >= 8) {
                // Each 8-byte load follows the store before it, so a source
                // that overlaps the bytes just written still reads them.
                Store8(out, Load8(source));
                Store8(out + 8, Load8(source + 8));
            } else {
                if (distance == 0) {
                    c.in = in;
                    c.out = out;
                    return false;
                }
                for (std::size_t i = 0; i < length; ++i) {
                    out[i] = source[i];
                }
            }
            out += length;
            in += 2;
        } while (--steps > 0);
    }
    c.in = in;
    c.out = out;
    return true;
}

// Decodes the rest, checking each read. Returns false on a token that would
// read past the packed data or before the start of the output.
bool DecodeTail(Cursors& c) {
    const BYTE* in = c.in;
    BYTE* out = c.out;
    while (out < c.outEnd && in < c.inEnd) {
        unsigned t = *in++;
        std::size_t room = static_cast<std::size_t>(c.outEnd - out);
        if (t >= FirstSpacePairByte) {
            *out++ = ' ';
            if (out < c.outEnd) {
                *out++ = static_cast<BYTE>(t ^ 0x80);
            }
        } else if (t >= FirstReferenceByte) {
            if (in == c.inEnd) {
                return false;
            }
            unsigned v = (t << 8) | *in++;
            std::size_t distance = (v >> 3) & 0x7FF;
            std::size_t length = (v & 7) + MinMatch;
            if (distance == 0 || distance > static_cast<std::size_t>(out - c.start)) {
                return false;
            }
            if (length > room) {
                length = room;
            }
            const BYTE* from = out - distance;
            for (std::size_t i = 0; i < length; ++i) {
                out[i] = from[i];
            }
            out += length;
        } else if (t - FirstRunByte <= LastRunByte - FirstRunByte) {
            std::size_t needed = t < room ? t : room;
            if (needed > static_cast<std::size_t>(c.inEnd - in)) {
                return false;
            }
            std::memcpy(out, in, needed);
            out += needed;
            in += needed; // fewer than t only when the output is full
        } else {
            *out++ = static_cast<BYTE>(t);
        }
    }
    c.out = out;
    return true;
}

enum class Fault { Told, Quiet };

BYTE* Decode(const PackedStream* stream, int* code, Fault fault) {
    if (stream == nullptr || stream->outputLength == 0 || stream->source == nullptr) {
        StoreCode(code, ContentNothingPacked);
        return nullptr;
    }
    auto* buffer = static_cast<BYTE*>(
        HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(stream->outputLength) + TextEndPadding));
    if (buffer == nullptr) {
        StoreCode(code, ContentNoData);
        return nullptr;
    }
    Cursors c{stream->source, stream->source + stream->sourceLength, buffer,
              buffer + stream->outputLength, buffer};
    bool ok = DecodeBulk(c) && DecodeTail(c);
    if (ok && c.out == c.outEnd) {
        for (DWORD i = 0; i < TextEndPadding; ++i) {
            c.out[i] = 0;
        }
        return buffer;
    }
    HeapFree(GetProcessHeap(), 0, buffer);
    if (fault == Fault::Told) {
        MessageBoxW(nullptr, u"UnCompress() buffer error!", nullptr, MB_OK);
    }
    StoreCode(code, ContentDataRanOut);
    return nullptr;
}

BYTE* Unpack(const BYTE* record, DWORD length, int* code, Fault fault) {
    if (record == nullptr || length < MinimumRecordLength) {
        StoreCode(code, ContentBadRecord);
        return nullptr;
    }
    DWORD packedLength = ReadBigEndian16(record);
    if (packedLength == 0) {
        StoreCode(code, ContentBadRecord);
        return nullptr;
    }
    // A packed length larger than the record is read as the record's own
    // bytes, which then run out: the decoder never reads past the record.
    DWORD available = length - RecordHeaderSize;
    PackedStream stream{record + RecordHeaderSize,
                        packedLength < available ? packedLength : available,
                        ReadBigEndian16(record + 2)};
    return Decode(&stream, code, fault);
}

} // namespace

BYTE* UnCompress(const PackedStream* stream, int* code) {
    return Decode(stream, code, Fault::Told);
}

BYTE* UnpackRecord(const BYTE* record, DWORD length, int* code) {
    return Unpack(record, length, code, Fault::Told);
}

BYTE* UnpackRecordQuietly(const BYTE* record, DWORD length, int* code) {
    return Unpack(record, length, code, Fault::Quiet);
}
