// Inside the drawing layer: what the files that speak FreeType and HarfBuzz
// share (font_freetype.cpp, font_shaping.cpp, glyph_raster.cpp). Nothing
// outside platform/gdi includes this.
#pragma once

#include "platform/gdi/internal.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace gdi {

// The HarfBuzz face of a FreeType face, made once and kept as long as the
// process (font_shaping.cpp). It reads the tables in place from the file
// FreeType has mapped.
hb_face_t* HarfBuzzFace(FT_Face face);

// Glyph outlines of one face at one size as HarfBuzz reads them, in 1/64
// pixel, unhinted but for the letters' height (glyph_raster.cpp). For CFF
// outlines this costs a quarter of FreeType's loading, which clears its
// hinter's tables for every glyph.
class OutlineReader {
  public:
    OutlineReader(FT_Face face, long scale); // scale: pixels per em in 64ths
    ~OutlineReader();
    OutlineReader(const OutlineReader&) = delete;
    OutlineReader& operator=(const OutlineReader&) = delete;
    bool Usable() const { return font_ != nullptr; }
    // The glyph's outline, valid until the next Read; none when it has no
    // contours.
    FT_Outline* Read(unsigned index);

  private:
    void SnapFlatTops(long scale);
    hb_font_t* font_ = nullptr;
};

// A glyph's coverage from its outline, rendered by FreeType's
// anti-aliasing rasteriser into a bitmap kept from glyph to glyph, then
// kept as the glyph's ink box (glyph_raster.cpp). One glyph at a time: the
// bitmap stays until the next Render or Take.
class GlyphRaster {
  public:
    // Ink boxes of up to 2^18 pixels (512 x 512) are kept whole, 5 bytes a
    // pixel: real glyphs stay far below it even at the largest reading size
    // times the largest zoom. A larger box keeps only each row's covered
    // stretch, and ink needing more levels than the cap is not kept at all,
    // so that no face can make one glyph hold more than about the cap's
    // memory.
    static constexpr std::size_t kBoxCap = std::size_t{1} << 18;
    explicit GlyphRaster(std::size_t cap = kBoxCap) : cap_(cap) {}
    // The outline is moved on the way, its box's corner to the origin.
    void Render(FT_Library library, FT_Outline& outline);
    // A bitmap FreeType rendered itself, its top row `top` rows above the
    // baseline and its left column at `left`; it must outlive Store.
    void Take(const FT_Bitmap& bitmap, int left, int top);
    // Bytes the glyph's ink needs as kept (memory aligned to 8): its box's
    // levels and pixels, or its rows' stretches and their levels; 0 when
    // nothing is covered or the ink is past the cap.
    std::size_t Bytes() const {
        if (inkRows_ == 0)
            return 0;
        return KeepsBox() ? ColoursAt() + BoxLevels() * sizeof(std::uint32_t) : StretchFormBytes();
    }
    // Fills the glyph's ink box and its coverage in `memory` of Bytes(), for
    // a cell whose baseline is `ascent` rows below its top.
    void Store(Glyph& glyph, std::uint8_t* memory, int ascent) const;

  private:
    bool KeepsBox() const { return BoxLevels() <= cap_; }
    std::size_t StretchFormBytes() const;
    void StoreBox(Glyph& glyph, std::uint8_t* memory) const;
    void StoreStretches(Glyph& glyph, std::uint8_t* memory) const;
    std::size_t StretchBytes() const {
        return static_cast<std::size_t>(inkBottom_ - inkTop_) * sizeof(GlyphStretch);
    }
    // The ink box's row length as kept: its width rounded up to four.
    int Pitch() const { return (inkRight_ - inkLeft_ + 3) & ~3; }
    std::size_t BoxLevels() const {
        return static_cast<std::size_t>(Pitch()) * static_cast<std::size_t>(inkBottom_ - inkTop_);
    }
    // Where the pixels start: after the levels, aligned to 8.
    std::size_t ColoursAt() const { return (BoxLevels() + 7) & ~std::size_t{7}; }
    void Measure();
    std::pair<int, int> Covered(int r) const;
    const unsigned char* Row(int r) const {
        return pitch_ >= 0 ? buffer_ + static_cast<std::ptrdiff_t>(r) * pitch_
                           : buffer_ + static_cast<std::ptrdiff_t>(rows_ - 1 - r) * -pitch_;
    }

    std::vector<std::uint8_t> pixels_; // Render's bitmap
    const unsigned char* buffer_ = nullptr;
    int pitch_ = 0, width_ = 0, rows_ = 0;
    int left_ = 0, top_ = 0; // the bitmap's left column, and rows from its top to the baseline
    std::size_t cap_;
    int inkRows_ = 0;                                             // rows with coverage
    int inkLeft_ = 0, inkRight_ = 0, inkTop_ = 0, inkBottom_ = 0; // in bitmap columns and rows
};

} // namespace gdi
