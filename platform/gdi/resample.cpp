// The weights of a resampling, axis by axis (resample.h).
#include "platform/gdi/resample.h"

#include <algorithm>
#include <cmath>

namespace gdi {

namespace {

constexpr int kWhole = 256; // the weights of one destination pixel sum to this

// Source pixels and their shares (summing to 1) for one destination pixel
// whose span is [from, to) in source pixels.
struct Shares {
    int first = 0;
    std::vector<double> share;
    void Add(int pixel, double amount, int low, int high) {
        pixel = std::clamp(pixel, low, high - 1);
        if (share.empty())
            first = pixel;
        if (pixel < first) {
            share.insert(share.begin(), static_cast<std::size_t>(first - pixel), 0.0);
            first = pixel;
        }
        const auto at = static_cast<std::size_t>(pixel - first);
        if (at >= share.size())
            share.resize(at + 1, 0.0);
        share[at] += amount;
    }
};

void Share(Shares& out, double from, double to, int low, int high) {
    out.share.clear();
    const double length = to - from;
    if (length > 1.0) { // finer source: the area under the pixel
        for (int pixel = static_cast<int>(std::floor(from)); pixel < to; ++pixel) {
            const double covered = std::min<double>(pixel + 1, to) - std::max<double>(pixel, from);
            if (covered > 0)
                out.Add(pixel, covered / length, low, high);
        }
        return;
    }
    // Coarser or equal: between the two source pixels nearest the centre.
    const double centre = (from + to) / 2 - 0.5;
    const int left = static_cast<int>(std::floor(centre));
    const double right = centre - left;
    out.Add(left, 1.0 - right, low, high);
    if (right > 0)
        out.Add(left + 1, right, low, high);
}

// The shares as 256ths summing to 256: the rounding left over goes to the
// largest.
void AddWeights(Axis& axis, const Shares& shares) {
    const int offset = static_cast<int>(axis.weights.size());
    int sum = 0;
    std::size_t largest = 0;
    for (std::size_t i = 0; i < shares.share.size(); ++i) {
        const int weight = static_cast<int>(std::lround(shares.share[i] * kWhole));
        axis.weights.push_back(static_cast<std::uint16_t>(weight));
        sum += weight;
        if (shares.share[i] > shares.share[largest])
            largest = i;
    }
    std::uint16_t& fix = axis.weights[static_cast<std::size_t>(offset) + largest];
    fix = static_cast<std::uint16_t>(fix + (kWhole - sum));
    axis.taps.push_back(Axis::Tap{shares.first, static_cast<int>(shares.share.size()), offset});
}

} // namespace

void MapAxis(Axis& axis, int begin, int end, int dstOrigin, int dstLength, int srcOrigin,
             int srcLength, int srcLow, int srcHigh) {
    static Shares shares;
    axis.begin = begin;
    axis.taps.clear();
    axis.weights.clear();
    const double ratio = static_cast<double>(srcLength) / dstLength;
    for (int pixel = begin; pixel < end; ++pixel) {
        const double from = srcOrigin + (pixel - dstOrigin) * ratio;
        Share(shares, from, from + ratio, srcLow, srcHigh);
        AddWeights(axis, shares);
    }
}

} // namespace gdi
