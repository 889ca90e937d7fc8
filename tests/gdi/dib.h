// Packed DIBs made in tests, for bitmap resources registered by the tests.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace gdi_test {

// A packed DIB (a BMP file without its 14-byte file header).
inline std::vector<BYTE> Dib(int width, int height, int bits, std::vector<std::uint32_t> palette,
                             const std::function<std::uint32_t(int, int)>& pixel) {
    std::vector<BYTE> d;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    auto put16 = [&](std::uint32_t v) {
        d.push_back(static_cast<BYTE>(v));
        d.push_back(static_cast<BYTE>(v >> 8));
    };
    // The fields fill the 40 bytes that the first one states: three of 4 bytes, two of 2, then six
    // of 4. Tests patch them by byte offset, so order and widths matter.
    put32(40);
    put32(static_cast<std::uint32_t>(width));
    put32(static_cast<std::uint32_t>(height)); // bottom-up
    put16(1);
    put16(static_cast<std::uint32_t>(bits));
    put32(0);
    put32(0);
    put32(2835);
    put32(2835);
    put32(static_cast<std::uint32_t>(palette.size()));
    put32(0);
    for (std::uint32_t c : palette) // 0x00RRGGBB as blue, green, red, 0
        put32(c);
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 1 bit take 4 bytes, 2 pixels of 24
    // bits take 8.
    int stride = ((width * bits + 31) / 32) * 4;
    // A positive height means the bottom row is stored first; the callback still counts rows from
    // the top.
    for (int row = height - 1; row >= 0; --row) {
        std::vector<BYTE> line(static_cast<std::size_t>(stride), 0);
        for (int x = 0; x < width; ++x) {
            std::uint32_t v = pixel(x, row);
            if (bits == 24) {
                line[x * 3] = static_cast<BYTE>(v);
                line[x * 3 + 1] = static_cast<BYTE>(v >> 8);
                line[x * 3 + 2] = static_cast<BYTE>(v >> 16);
            } else {
                int perByte = 8 / bits;
                // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0. An index too large for its bits could spill into a neighbour.
                line[x / perByte] |= static_cast<BYTE>(v << (8 - bits * (1 + x % perByte)));
            }
        }
        d.insert(d.end(), line.begin(), line.end());
    }
    return d;
}

} // namespace gdi_test
