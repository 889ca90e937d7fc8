// Glyph outlines read by HarfBuzz, and outlines rasterised by FreeType's
// anti-aliasing rasteriser straight into a glyph's runs: the work of a
// glyph's first sight, once per glyph and size.
#include "platform/gdi/freetype.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace gdi {

namespace {

// The outline being read; one glyph at a time, its memory kept for the next.
struct Builder {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
    std::size_t start = 0; // first point of the open contour
    bool open = false;

    void Clear() {
        points.clear();
        tags.clear();
        contours.clear();
        open = false;
    }
    // HarfBuzz gives 1/64 pixels as floats; FreeType takes whole 64ths.
    static FT_Pos Round(float v) { return static_cast<FT_Pos>(v >= 0 ? v + 0.5f : v - 0.5f); }
    void Point(float x, float y, char tag) {
        points.push_back(FT_Vector{Round(x), Round(y)});
        tags.push_back(tag);
    }
    void Start(float x, float y) {
        Close();
        start = points.size();
        open = true;
        Point(x, y, FT_CURVE_TAG_ON);
    }
    // HarfBuzz ends a contour with a line back to its start; FreeType's
    // contours close by themselves.
    void Close() {
        if (!open)
            return;
        open = false;
        const std::size_t last = points.size() - 1;
        if (last > start && tags[last] == FT_CURVE_TAG_ON && points[last].x == points[start].x &&
            points[last].y == points[start].y) {
            points.pop_back();
            tags.pop_back();
        }
        contours.push_back(static_cast<short>(points.size() - 1));
    }
};

constexpr hb_codepoint_t kHe = 0x05D4;

Builder& SharedBuilder() {
    static Builder builder;
    return builder;
}

Builder& Of(void* data) {
    return *static_cast<Builder*>(data);
}

void MoveTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    Of(data).Start(x, y);
}
void LineTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    Of(data).Point(x, y, FT_CURVE_TAG_ON);
}
void QuadraticTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x,
                 float y, void*) {
    Of(data).Point(cx, cy, FT_CURVE_TAG_CONIC);
    Of(data).Point(x, y, FT_CURVE_TAG_ON);
}
void CubicTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
             float c2y, float x, float y, void*) {
    Builder& b = Of(data);
    b.Point(c1x, c1y, FT_CURVE_TAG_CUBIC);
    b.Point(c2x, c2y, FT_CURVE_TAG_CUBIC);
    b.Point(x, y, FT_CURVE_TAG_ON);
}
void ClosePath(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
    Of(data).Close();
}

hb_draw_funcs_t* DrawFuncs() {
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(f, MoveTo, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(f, LineTo, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(f, QuadraticTo, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(f, CubicTo, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(f, ClosePath, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

} // namespace

OutlineReader::OutlineReader(FT_Face face, long scale) {
    hb_face_t* hbFace = HarfBuzzFace(face);
    if (!hbFace)
        return;
    font_ = hb_font_create(hbFace);
    hb_font_set_scale(font_, static_cast<int>(scale), static_cast<int>(scale));
    SnapFlatTops(scale);
}

// The letters' flat top (he's, or x's in a face without Hebrew) on a whole
// pixel, as light hinting puts it, by a vertical scale slightly off the
// horizontal one: the horizontal bars at the top of the letters then fill
// whole rows. Left alone where the letters are too short for a change of
// half a pixel to stay small.
void OutlineReader::SnapFlatTops(long scale) {
    constexpr hb_position_t kShortest = 4 * 64; // letter height in 1/64 pixel
    hb_codepoint_t letter = 0;
    hb_glyph_extents_t extents{};
    if (!(hb_font_get_nominal_glyph(font_, kHe, &letter) ||
          hb_font_get_nominal_glyph(font_, 'x', &letter)) ||
        !hb_font_get_glyph_extents(font_, letter, &extents) || extents.y_bearing < kShortest)
        return;
    const long top = extents.y_bearing;
    const long whole = (top + 32) & ~63L;
    hb_font_set_scale(font_, static_cast<int>(scale), static_cast<int>(scale * whole / top));
}

OutlineReader::~OutlineReader() {
    hb_font_destroy(font_);
}

FT_Outline* OutlineReader::Read(unsigned index) {
    static FT_Outline outline;
    Builder& b = SharedBuilder();
    b.Clear();
    if (!font_)
        return nullptr;
    hb_font_get_glyph_shape(font_, index, DrawFuncs(), &b);
    b.Close();
    if (b.contours.empty() || b.points.size() > SHRT_MAX)
        return nullptr;
    outline = FT_Outline{};
    outline.n_contours = static_cast<short>(b.contours.size());
    outline.n_points = static_cast<short>(b.points.size());
    outline.points = b.points.data();
    outline.tags = b.tags.data();
    outline.contours = b.contours.data();
    return &outline;
}

namespace {
constexpr int kLargestSide = 4096; // pixels; larger boxes are not rasterised
} // namespace

void GlyphRaster::Render(FT_Library library, FT_Outline& outline) {
    inkRows_ = 0;
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    const FT_Pos x0 = box.xMin >> 6, y0 = box.yMin >> 6;
    const FT_Pos x1 = (box.xMax + 63) >> 6, y1 = (box.yMax + 63) >> 6;
    if (x1 <= x0 || y1 <= y0 || x1 - x0 > kLargestSide || y1 - y0 > kLargestSide)
        return;
    width_ = pitch_ = static_cast<int>(x1 - x0);
    rows_ = static_cast<int>(y1 - y0);
    left_ = static_cast<int>(x0);
    top_ = static_cast<int>(y1);
    const std::size_t bytes = static_cast<std::size_t>(width_) * rows_;
    // A huge bitmap a broken face asked for is not kept past the next glyph.
    if (pixels_.size() < bytes || (pixels_.size() > cap_ && bytes <= cap_))
        std::vector<std::uint8_t>(bytes).swap(pixels_);
    std::memset(pixels_.data(), 0, bytes);
    buffer_ = pixels_.data();
    FT_Outline_Translate(&outline, -x0 * 64, -y0 * 64);
    FT_Bitmap target{};
    target.rows = static_cast<unsigned>(rows_);
    target.width = static_cast<unsigned>(width_);
    target.pitch = pitch_;
    target.buffer = pixels_.data();
    target.num_grays = 256;
    target.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Raster_Params params{};
    params.target = &target;
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA;
    if (FT_Outline_Render(library, &outline, &params) == 0)
        Measure();
}

void GlyphRaster::Take(const FT_Bitmap& bitmap, int left, int top) {
    inkRows_ = 0;
    buffer_ = bitmap.buffer;
    pitch_ = bitmap.pitch;
    width_ = static_cast<int>(bitmap.width);
    rows_ = static_cast<int>(bitmap.rows);
    left_ = left;
    top_ = top;
    if (buffer_ && width_ > 0 && rows_ > 0)
        Measure();
}

// The box of the covered pixels: each row from its first covered column to
// its last.
void GlyphRaster::Measure() {
    for (int r = 0; r < rows_; ++r) {
        const unsigned char* row = Row(r);
        int first = 0, end = width_;
        while (first < end && row[first] == 0)
            ++first;
        while (end > first && row[end - 1] == 0)
            --end;
        if (first == end)
            continue;
        if (inkRows_ == 0) {
            inkLeft_ = first;
            inkRight_ = end;
            inkTop_ = r;
        }
        inkLeft_ = std::min(inkLeft_, first);
        inkRight_ = std::max(inkRight_, end);
        inkBottom_ = r + 1;
        ++inkRows_;
    }
}

// A row's covered columns, first == end for none.
std::pair<int, int> GlyphRaster::Covered(int r) const {
    const unsigned char* row = Row(r);
    int first = inkLeft_, end = inkRight_;
    while (first < end && row[first] == 0)
        ++first;
    while (end > first && row[end - 1] == 0)
        --end;
    return {first, end};
}

// The stretch form's bytes, 0 when its levels are past the cap too.
std::size_t GlyphRaster::StretchFormBytes() const {
    if (inkRight_ - inkLeft_ > UINT16_MAX)
        return 0;
    std::size_t levels = 0; // counted here, not while measuring: boxes this large are rare
    for (int r = inkTop_; r < inkBottom_ && levels <= cap_; ++r) {
        const auto [first, end] = Covered(r);
        levels += static_cast<std::size_t>(end - first);
    }
    return levels > cap_ ? 0 : StretchBytes() + levels;
}

void GlyphRaster::Store(Glyph& g, std::uint8_t* memory, int ascent) const {
    if (inkRows_ == 0)
        return;
    g.left = left_ + inkLeft_;
    g.top = ascent - top_ + inkTop_;
    g.width = inkRight_ - inkLeft_;
    g.height = inkBottom_ - inkTop_;
    if (KeepsBox())
        StoreBox(g, memory);
    else
        StoreStretches(g, memory);
}

void GlyphRaster::StoreBox(Glyph& g, std::uint8_t* memory) const {
    g.pitch = Pitch();
    g.coverage = memory;
    g.colours = reinterpret_cast<std::uint32_t*>(memory + ColoursAt());
    g.coloursRamp = 0;
    const auto width = static_cast<std::size_t>(g.width);
    const auto pad = static_cast<std::size_t>(g.pitch - g.width);
    std::uint8_t* level = memory;
    for (int r = inkTop_; r < inkBottom_; ++r, level += g.pitch) {
        std::memset(level, 0, pad);
        std::memcpy(level + pad, Row(r) + inkLeft_, width);
    }
}

void GlyphRaster::StoreStretches(Glyph& g, std::uint8_t* memory) const {
    auto* stretch = reinterpret_cast<GlyphStretch*>(memory);
    std::uint8_t* levels = memory + StretchBytes();
    std::uint32_t at = 0;
    for (int r = inkTop_; r < inkBottom_; ++r, ++stretch) {
        const auto [first, end] = Covered(r);
        *stretch = GlyphStretch{static_cast<std::uint16_t>(first - inkLeft_),
                                static_cast<std::uint16_t>(end - inkLeft_), at};
        std::memcpy(levels + at, Row(r) + first, static_cast<std::size_t>(end - first));
        at += static_cast<std::uint32_t>(end - first);
    }
    g.coverage = memory;
}

} // namespace gdi
