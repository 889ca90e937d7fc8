// A small white surface with a DC over it, and pixel helpers, for the
// drawing tests.
#pragma once

#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace gdi_test {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;

// A logical size at a scale (quarters); its pixels are the scaled size.
struct Scaled {
    int quarters;
};

struct Canvas {
    platform::Surface* surface;
    HDC dc;
    Canvas(int w, int h, int originX = 0, int originY = 0, const RECT* clip = nullptr)
        : surface(platform::CreateSurface(w, h)),
          dc(platform::CreateSurfaceDC(surface, originX, originY, clip)) {}
    Canvas(Scaled scale, int w, int h, int originX = 0, int originY = 0, const RECT* clip = nullptr)
        : surface(platform::CreateSurface(w, h, scale.quarters)),
          dc(platform::CreateSurfaceDC(surface, originX, originY, clip)) {}
    ~Canvas() {
        DeleteDC(dc);
        platform::DestroySurface(surface);
    }
    int Width() const { return platform::SurfaceWidth(surface); }
    int Height() const { return platform::SurfaceHeight(surface); }
    std::uint32_t At(int x, int y) const {
        return platform::SurfacePixels(
            static_cast<const platform::Surface*>(surface))[y * Width() + x];
    }
    // The rows as text: '.' white, '#' black, 'o' anything else.
    std::string Rows(int top, int bottom, int left = 0, int right = -1) const {
        if (right < 0)
            right = Width();
        std::string out;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                std::uint32_t p = At(x, y);
                out += p == kWhite ? '.' : p == kBlack ? '#' : 'o';
            }
            out += '\n';
        }
        return out;
    }
    // The bounding box of pixels that differ from white; empty if none.
    RECT Ink() const {
        RECT r{Width(), Height(), 0, 0};
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                if (At(x, y) != kWhite) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        if (r.left >= r.right)
            r = RECT{0, 0, 0, 0};
        return r;
    }
    long InkAmount() const { // the sum of darkness over all pixels
        long sum = 0;
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x) {
                std::uint32_t p = At(x, y);
                sum += 765 - ((p >> 16) & 0xFF) - ((p >> 8) & 0xFF) - (p & 0xFF);
            }
        return sum;
    }
};

// A font of the face by name at a height (LOGFONTW's lfHeight).
inline HFONT FontOf(const char16_t* face, int height, int weight = FW_NORMAL) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::u16string(face).copy(lf.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

// The caller owns the font and has to delete it.
inline HFONT TestFont(int height, int weight = FW_NORMAL) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::u16string name = LUMAVEL_TEST_FACE;
    // copy() writes no terminator; stopping one unit short leaves the zero from the cleared
    // LOGFONTW.
    name.copy(lf.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

} // namespace gdi_test
