// Glyph outlines read by HarfBuzz, and outlines rasterised by FreeType's
// anti-aliasing rasteriser straight into a glyph's runs: the work of a
// glyph's first sight, once per glyph and size.
#include "platform/gdi/freetype.h"

#include <algorithm>
#include <climits>
#include <cstring>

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
    // Rows: the letters' flat top (he's) on a whole pixel, as hinting would
    // put it, by a vertical scale a few per cent off the horizontal one.
    hb_codepoint_t he = 0;
    hb_glyph_extents_t extents{};
    if (hb_font_get_nominal_glyph(font_, 0x05D4, &he) &&
        hb_font_get_glyph_extents(font_, he, &extents) && extents.y_bearing > 32) {
        const long top = extents.y_bearing;
        const long whole = (top + 32) & ~63L;
        hb_font_set_scale(font_, static_cast<int>(scale), static_cast<int>(scale * whole / top));
    }
}

OutlineReader::~OutlineReader() {
    hb_font_destroy(font_);
}

const FT_Outline* OutlineReader::Read(unsigned index) {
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

void GlyphRaster::Clear() {
    spans_.clear();
    runCount_ = levelCount_ = 0;
}

void GlyphRaster::Add(int y, int x, int length, int level) {
    if (level == 0 || length <= 0)
        return;
    if (spans_.empty()) {
        left_ = x;
        right_ = x + length;
        bottom_ = y;
        top_ = y + 1;
    } else {
        left_ = std::min(left_, x);
        right_ = std::max(right_, x + length);
        bottom_ = std::min(bottom_, y);
        top_ = std::max(top_, y + 1);
    }
    spans_.push_back(Span{static_cast<std::int16_t>(y), static_cast<std::int16_t>(x),
                          static_cast<std::uint16_t>(length), static_cast<std::uint8_t>(level)});
}

void GlyphRaster::Collect(int y, int count, const FT_Span* spans, void* raster) {
    auto& self = *static_cast<GlyphRaster*>(raster);
    for (int i = 0; i < count; ++i)
        self.Add(y, spans[i].x, spans[i].len, spans[i].coverage);
}

// Rows and levels: each row from its first covered column to its last.
void GlyphRaster::Count() {
    for (std::size_t i = 0; i < spans_.size();) {
        std::size_t end = i + 1;
        while (end < spans_.size() && spans_[end].y == spans_[i].y)
            ++end;
        ++runCount_;
        levelCount_ +=
            static_cast<std::size_t>(spans_[end - 1].x + spans_[end - 1].length - spans_[i].x);
        i = end;
    }
}

void GlyphRaster::Render(FT_Library library, const FT_Outline& outline) {
    Clear();
    FT_Raster_Params params{};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
    params.gray_spans = Collect;
    params.user = this;
    if (FT_Outline_Render(library, const_cast<FT_Outline*>(&outline), &params) != 0) {
        Clear();
        return;
    }
    Count();
}

void GlyphRaster::Take(const FT_Bitmap& bitmap, int left, int top) {
    Clear();
    const int rows = static_cast<int>(bitmap.rows), width = static_cast<int>(bitmap.width);
    for (int r = rows - 1; r >= 0; --r) { // bottom up, as the rasteriser gives them
        const unsigned char* row =
            bitmap.pitch >= 0
                ? bitmap.buffer + static_cast<std::ptrdiff_t>(r) * bitmap.pitch
                : bitmap.buffer + static_cast<std::ptrdiff_t>(rows - 1 - r) * -bitmap.pitch;
        for (int x = 0; x < width; ++x)
            Add(top - 1 - r, left + x, 1, row[x]);
    }
    Count();
}

void GlyphRaster::Store(Glyph& g, std::uint8_t* memory, int ascent) const {
    if (spans_.empty())
        return;
    g.left = left_;
    g.top = ascent - top_;
    g.width = right_ - left_;
    g.height = top_ - bottom_;
    auto* run = reinterpret_cast<GlyphRun*>(memory);
    std::uint8_t* level = memory + runCount_ * sizeof(GlyphRun);
    g.runs = run;
    g.runCount = static_cast<int>(runCount_);
    g.coverage = level;
    // Rows top down: the spans' rows from the last.
    for (std::size_t end = spans_.size(); end > 0;) {
        std::size_t first = end - 1;
        while (first > 0 && spans_[first - 1].y == spans_[end - 1].y)
            --first;
        const int x0 = spans_[first].x;
        const int x1 = spans_[end - 1].x + spans_[end - 1].length;
        *run++ =
            GlyphRun{static_cast<std::int16_t>(top_ - 1 - spans_[first].y),
                     static_cast<std::int16_t>(x0 - left_), static_cast<std::uint16_t>(x1 - x0), 0};
        int x = x0;
        for (std::size_t i = first; i < end; ++i) {
            const Span& s = spans_[i];
            std::memset(level, 0, static_cast<std::size_t>(s.x - x)); // the gap before it
            level += s.x - x;
            std::memset(level, s.level, s.length);
            level += s.length;
            x = s.x + s.length;
        }
        end = first;
    }
}

} // namespace gdi
