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
#include <vector>

namespace gdi {

// The HarfBuzz face of a FreeType face, made once and kept as long as the
// process (font_shaping.cpp). It reads the tables in place from the file
// FreeType has mapped.
hb_face_t* HarfBuzzFace(FT_Face face);

// Glyph outlines of one face at one size as HarfBuzz reads them, unhinted,
// in 1/64 pixel (glyph_raster.cpp). For CFF outlines this costs a quarter of
// FreeType's loading, which clears its hinter's tables for every glyph.
class OutlineReader {
  public:
    OutlineReader(FT_Face face, long scale); // scale: pixels per em in 64ths
    ~OutlineReader();
    OutlineReader(const OutlineReader&) = delete;
    OutlineReader& operator=(const OutlineReader&) = delete;
    bool Usable() const { return font_ != nullptr; }
    // The glyph's outline, valid until the next Read; none when it has no
    // contours.
    const FT_Outline* Read(unsigned index);

  private:
    hb_font_t* font_ = nullptr;
};

// A glyph's coverage from its outline: FreeType's anti-aliasing rasteriser
// hands its spans straight here, with no bitmap in between, and they become
// the glyph's runs (glyph_raster.cpp). One glyph at a time: the spans are
// kept until the next Render or Take.
class GlyphRaster {
  public:
    void Render(FT_Library library, const FT_Outline& outline);
    // A bitmap FreeType rendered itself, its top row `top` rows above the
    // baseline and its left column at `left`, taken as Render would have.
    void Take(const FT_Bitmap& bitmap, int left, int top);
    // Bytes the glyph's runs and levels need; 0 when nothing is covered.
    std::size_t Bytes() const { return runCount_ * sizeof(GlyphRun) + levelCount_; }
    // Fills the glyph's ink box and runs, in `memory` of Bytes(), for a cell
    // whose baseline is `ascent` rows below its top.
    void Store(Glyph& glyph, std::uint8_t* memory, int ascent) const;

  private:
    struct Span {
        std::int16_t y; // pixel row, up from the baseline
        std::int16_t x;
        std::uint16_t length;
        std::uint8_t level;
    };
    void Clear();
    void Add(int y, int x, int length, int level);
    void Count();
    static void Collect(int y, int count, const FT_Span* spans, void* raster);

    std::vector<Span> spans_;                         // rows bottom up, each left to right
    int left_ = 0, right_ = 0, bottom_ = 0, top_ = 0; // covered box; right and top excluded
    std::size_t runCount_ = 0;                        // rows with coverage
    std::size_t levelCount_ = 0;                      // their levels, first to last covered
};

} // namespace gdi
