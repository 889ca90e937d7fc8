// Inside the drawing layer: resampling a picture onto pixels of another
// size, for bitmaps drawn at a scale their art was not made for and for
// icon images (resample.cpp). Nothing outside platform/gdi includes this.
#pragma once

#include <cstdint>
#include <vector>

namespace gdi {

// One axis of a resampling: for each destination pixel, the run of source
// pixels it takes and their weights, in 256ths that sum to 256. A source
// finer than the destination is averaged over the area each destination
// pixel covers; a coarser one is interpolated between its two nearest
// pixels (bilinear). Kept between drawings, so that drawing allocates only
// while its tables grow.
struct Axis {
    struct Tap {
        int first;  // the first source pixel taken
        int count;  // how many, one after the other
        int offset; // where their weights start in weights
    };
    int begin = 0; // the first destination pixel mapped
    std::vector<Tap> taps;
    std::vector<std::uint16_t> weights;
    const Tap& At(int pixel) const { return taps[static_cast<std::size_t>(pixel - begin)]; }
    const std::uint16_t* WeightsOf(const Tap& tap) const { return weights.data() + tap.offset; }
};

// Maps destination pixels [begin, end) of the span [dstOrigin, dstOrigin +
// dstLength), which shows the source span [srcOrigin, srcOrigin +
// srcLength). Source pixels outside [srcLow, srcHigh) are never read: the
// nearest one inside stands for them, so that neighbouring pictures of one
// strip never bleed into each other. Lengths and the source range are not
// empty.
void MapAxis(Axis& axis, int begin, int end, int dstOrigin, int dstLength, int srcOrigin,
             int srcLength, int srcLow, int srcHigh);

// Sums the weighted channels of the source pixels under one destination
// pixel; fetch(x, y) gives the source colour as 0x00RRGGBB.
template <typename Fetch>
inline std::uint32_t FilterColour(const Axis& across, const Axis& down, int x, int y, Fetch fetch) {
    const Axis::Tap& tx = across.At(x);
    const Axis::Tap& ty = down.At(y);
    const std::uint16_t* wx = across.WeightsOf(tx);
    const std::uint16_t* wy = down.WeightsOf(ty);
    std::uint32_t red = 0, green = 0, blue = 0;
    for (int j = 0; j < ty.count; ++j) {
        for (int i = 0; i < tx.count; ++i) {
            const std::uint32_t weight = static_cast<std::uint32_t>(wx[i]) * wy[j];
            const std::uint32_t p = fetch(tx.first + i, ty.first + j);
            red += ((p >> 16) & 0xFF) * weight;
            green += ((p >> 8) & 0xFF) * weight;
            blue += (p & 0xFF) * weight;
        }
    }
    constexpr std::uint32_t half = 1u << 15;
    return (((red + half) >> 16) << 16) | (((green + half) >> 16) << 8) | ((blue + half) >> 16);
}

} // namespace gdi
