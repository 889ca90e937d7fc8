// Measuring and drawing text: one glyph per UTF-16 unit, left to right,
// with integer advances from the font's glyph cache, so that measuring and
// drawing agree to the pixel. A unit drawn alone into a cell may be held
// back to be shaped with the points drawn after it (text_cluster.cpp).
//
// Centring (DT_CENTER, DT_VCENTER) puts the text at left + (room - width) / 2
// with the division rounded down (toward minus infinity): an odd remainder
// leaves the extra pixel on the right (below), and a text wider than its
// rectangle sticks out one pixel more on the left than on the right.
#include "platform/gdi/internal.h"
#include "platform/kernel/kernel.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gdi {

namespace {

// Half, rounded down: C++20 defines >> on negative values as floor division.
int FloorHalf(int v) {
    return v >> 1;
}

// (src * a + dst * (255 - a)) / 255, rounded, on every channel at once: red
// and blue share one product, green has its own. Dividing by 255 as
// (x + 128 + ((x + 128) >> 8)) >> 8 is exact for every such sum.
inline std::uint32_t Blend(std::uint32_t dst, std::uint32_t src, unsigned a) {
    unsigned inv = 255 - a;
    std::uint32_t rb = (src & 0xFF00FFu) * a + (dst & 0xFF00FFu) * inv + 0x800080u;
    std::uint32_t g = (src & 0x00FF00u) * a + (dst & 0x00FF00u) * inv + 0x008000u;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    g = ((g + ((g >> 8) & 0x00FF00u)) >> 8) & 0x00FF00u;
    return rb | g;
}

// Out of line, so that the common look-up path stays a short branch rather
// than the compiler blending every pixel to choose afterwards.
[[gnu::noinline]] std::uint32_t BlendOver(std::uint32_t dst, std::uint32_t src, unsigned a) {
    return Blend(dst, src, a);
}

// The text colour blended over one background colour at every coverage
// level. Text is nearly always drawn over the DC's background colour (the
// reader erases, or fills the highlight, before drawing), so most pixels
// are a table look-up; others are blended one by one. A few tables are kept.
struct Ramp {
    std::uint32_t fg = 0, bg = 0;
    bool made = false;
    unsigned serial = 0; // new for each ramp made: a glyph's pixels say which they are in
    std::uint32_t colour[256];
};

Ramp ramps[4];
const Ramp* lastRamp = &ramps[0];

const Ramp& MakeRamp(std::uint32_t fg, std::uint32_t bg);

inline const Ramp& RampFor(std::uint32_t fg, std::uint32_t bg) {
    const Ramp* last = lastRamp;
    return last->made && last->fg == fg && last->bg == bg ? *last : MakeRamp(fg, bg);
}

const Ramp& MakeRamp(std::uint32_t fg, std::uint32_t bg) {
    static unsigned next = 0;
    const Ramp*& last = lastRamp;
    for (const Ramp& r : ramps)
        if (r.made && r.fg == fg && r.bg == bg)
            return *(last = &r);
    Ramp& r = ramps[next++ % 4];
    last = &r;
    static unsigned serials = 0;
    r.fg = fg;
    r.bg = bg;
    r.made = true;
    r.serial = ++serials != 0 ? serials : ++serials;
    for (unsigned a = 0; a < 256; ++a)
        r.colour[a] = Blend(bg, fg, a);
    return r;
}

// The colours of one glyph drawing, read once: stores through the pixel
// pointer could otherwise change them as far as the compiler knows.
struct Paint {
    std::uint32_t fg;
    std::uint32_t bg;
    std::uint64_t bg2; // two background pixels
    const std::uint32_t* colour;
};

// One span of a glyph's row over d..stop. Over the background a pixel is a
// look-up (level 0 gives the background back); over anything else a blend,
// which leaves the pixel as it was where there is no coverage. Four pixels
// at a time while they all lie on the background, then two.
[[gnu::always_inline]] inline void PaintSpan(std::uint32_t* d, std::uint32_t* const stop,
                                             const std::uint8_t* cov, const Paint& p) {
    const std::uint32_t* __restrict colour = p.colour;
    for (; stop - d >= 4; d += 4, cov += 4) {
        std::uint64_t front, back;
        std::memcpy(&front, d, sizeof front);
        std::memcpy(&back, d + 2, sizeof back);
        if (((front ^ p.bg2) | (back ^ p.bg2)) != 0)
            break;
        d[0] = colour[cov[0]];
        d[1] = colour[cov[1]];
        d[2] = colour[cov[2]];
        d[3] = colour[cov[3]];
    }
    if (stop - d >= 2) {
        std::uint64_t pair;
        std::memcpy(&pair, d, sizeof pair);
        if (pair == p.bg2) {
            d[0] = colour[cov[0]];
            d[1] = colour[cov[1]];
            d += 2;
            cov += 2;
        }
    }
    for (; d < stop; ++d, ++cov)
        *d = *d == p.bg ? colour[*cov] : BlendOver(*d, p.fg, *cov);
}

// The glyph's box as pixels in the ramp's colours, made again when it was
// last drawn in others.
[[gnu::always_inline]] inline const std::uint32_t* PixelsIn(const Glyph& g, const Ramp& ramp) {
    if (g.coloursRamp != ramp.serial) {
        const std::size_t levels = static_cast<std::size_t>(g.pitch) * g.height;
        for (std::size_t i = 0; i < levels; ++i)
            g.colours[i] = ramp.colour[g.coverage[i]];
        g.coloursRamp = ramp.serial;
    }
    return g.colours;
}

// Four pixels of a glyph's box over d, each covered one over what is
// there: over the background the glyph's pixel, else a blend. An uncovered
// pixel is left as it is; as its colour over the background is the
// background, a row may be copied past the ink box and past the clip.
[[gnu::always_inline]] inline void BlendFour(std::uint32_t* d, const std::uint32_t* pixels,
                                             const std::uint8_t* cov, std::uint32_t fg,
                                             std::uint32_t bg) {
    for (int i = 0; i < 4; ++i)
        if (cov[i] != 0)
            d[i] = d[i] == bg ? pixels[i] : BlendOver(d[i], fg, cov[i]);
}

// A glyph's box rows of `Chunks` times four pixels from d down, wholly on
// the surface: a row lying on the background is a copy of the glyph's
// pixels, four at a time; any other row is put four pixels at a time, each
// four a copy when it lies on the background. `Chunks` 0: the glyph's pitch.
template <int Chunks>
[[gnu::always_inline]] inline void
PutRows(std::uint32_t* d, std::ptrdiff_t stride, int rows, int pitch, const std::uint32_t* pixels,
        const std::uint8_t* cov, std::uint32_t fg, std::uint32_t bg) {
    const int chunks = Chunks > 0 ? Chunks : pitch / 4;
    if constexpr (Chunks > 0)
        pitch = 4 * Chunks;
#if defined(__SSE2__)
    const __m128i bg4 = _mm_set1_epi32(static_cast<int>(bg));
    auto under = [&](int c) {
        return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * c)), bg4);
    };
    auto copy = [&](int c) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * c),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4 * c)));
    };
    for (; rows > 0; --rows, d += stride, pixels += pitch, cov += pitch) {
        __m128i onBackground = under(0);
        for (int c = 1; c < chunks; ++c)
            onBackground = _mm_and_si128(onBackground, under(c));
        if (_mm_movemask_epi8(onBackground) == 0xFFFF) {
            for (int c = 0; c < chunks; ++c)
                copy(c);
            continue;
        }
        for (int c = 0; c < chunks; ++c) {
            if (_mm_movemask_epi8(under(c)) == 0xFFFF)
                copy(c);
            else
                BlendFour(d + 4 * c, pixels + 4 * c, cov + 4 * c, fg, bg);
        }
    }
#else
    for (; rows > 0; --rows, d += stride, pixels += pitch, cov += pitch)
        for (int c = 0; c < chunks; ++c)
            BlendFour(d + 4 * c, pixels + 4 * c, cov + 4 * c, fg, bg);
#endif
}

// The glyph's whole box from d: boxes of one to three fours (the text's
// glyphs) get loops of their own, unrolled.
[[gnu::always_inline]] inline void PutBox(std::uint32_t* d, std::ptrdiff_t stride, const Glyph& g,
                                          const Ramp& ramp, std::uint32_t fg) {
    const std::uint32_t* pixels = PixelsIn(g, ramp);
    const std::uint8_t* cov = g.coverage;
    switch (g.pitch) {
    case 4:
        PutRows<1>(d, stride, g.height, 4, pixels, cov, fg, ramp.bg);
        return;
    case 8:
        PutRows<2>(d, stride, g.height, 8, pixels, cov, fg, ramp.bg);
        return;
    case 12:
        PutRows<3>(d, stride, g.height, 12, pixels, cov, fg, ramp.bg);
        return;
    default:
        PutRows<0>(d, stride, g.height, g.pitch, pixels, cov, fg, ramp.bg);
    }
}

// One row of a glyph's coverage over columns left..right of row y: over
// the background a look-up, elsewhere a blend; on a monochrome surface the
// pixels covered at least half.
[[gnu::always_inline]] inline void PaintRow(Surface& s, int y, int left, int right,
                                            const std::uint8_t* cov, const Paint& p) {
    std::uint32_t* d = s.pixels.data() + (y * static_cast<std::ptrdiff_t>(s.width) + left);
    std::uint32_t* const stop = d + (right - left);
    if (s.monochrome) {
        for (; d < stop; ++d, ++cov)
            if (*cov >= 128)
                *d = p.fg;
        return;
    }
    PaintSpan(d, stop, cov, p);
}

// A glyph kept by its rows' stretches, the part of each inside box.
[[gnu::noinline]] void DrawStretches(Surface& s, const Glyph& g, int x0, int y0, const RECT& box,
                                     const Paint& paint) {
    const GlyphStretch* stretches = StretchesOf(g);
    const std::uint8_t* levels = StretchLevelsOf(g);
    for (int y = box.top; y < box.bottom; ++y) {
        const GlyphStretch& row = stretches[y - y0];
        const int left = std::max<int>(box.left, x0 + row.first);
        const int right = std::min<int>(box.right, x0 + row.end);
        if (left < right)
            PaintRow(s, y, left, right, levels + row.at + (left - x0 - row.first), paint);
    }
}

// A glyph drawn otherwise: without ink, solid, kept by its rows' stretches,
// cut by the clip, on a monochrome surface or too near the surface's left
// edge for its kept box: the part of its ink inside the clip. x0 and y0:
// the ink box's top left.
[[gnu::noinline]] void DrawGlyphOtherwise(Surface& s, const Glyph& g, int x0, int y0,
                                          const RECT& clip, std::uint32_t fg, const Ramp& ramp) {
    if (g.width <= 0 || g.height <= 0)
        return;
    const RECT box = Intersect(RECT{x0, y0, x0 + g.width, y0 + g.height}, clip);
    if (IsEmpty(box))
        return;
    if (g.solid) {
        FillSurfaceRect(s, box, fg);
        return;
    }
    const Paint paint{fg, ramp.bg, ramp.bg | (std::uint64_t{ramp.bg} << 32), ramp.colour};
    if (KeptByStretches(g)) {
        DrawStretches(s, g, x0, y0, box, paint);
        return;
    }
    const int keptLeft = x0 - (g.pitch - g.width);
    for (int y = box.top; y < box.bottom; ++y)
        PaintRow(s, y, box.left, box.right, g.coverage + (y - y0) * g.pitch + (box.left - keptLeft),
                 paint);
}

// Draws one glyph with its pen at (penX, cellTop), surface coordinates.
// The common case is kept short: a glyph with coverage wholly inside the
// clip on a colour surface, its kept box (the uncovered columns on the
// left included) on the surface's row.
[[gnu::always_inline]] inline void DrawGlyph(Surface& s, const Glyph& g, int penX, int cellTop,
                                             const RECT& clip, std::uint32_t fg, const Ramp& ramp) {
    const int x0 = penX + g.left, y0 = cellTop + g.top;
    const int keptLeft = x0 - (g.pitch - g.width);
    if (g.pitch > 0 && keptLeft >= 0 && clip.left <= x0 && x0 + g.width <= clip.right &&
        clip.top <= y0 && y0 + g.height <= clip.bottom && !s.monochrome) {
        PutBox(s.pixels.data() + (static_cast<std::ptrdiff_t>(y0) * s.width + keptLeft), s.width, g,
               ramp, fg);
        return;
    }
    DrawGlyphOtherwise(s, g, x0, y0, clip, fg, ramp);
}

int Width(FontImpl* font, const WCHAR* text, int count, const int* dx) {
    int w = 0;
    if (dx) {
        for (int i = 0; i < count; ++i)
            w += dx[i];
    } else {
        for (int i = 0; i < count; ++i)
            w += font->Advance(text[i]);
    }
    return w;
}

// Fills a logical rectangle of the surface within a pixel clip.
void FillWithin(Surface& s, const RECT& logical, const RECT& clip, std::uint32_t pixel) {
    RECT r = Intersect(PixelRect(s, logical), clip);
    if (!IsEmpty(r))
        FillSurfaceRect(s, r, pixel);
}

// Draws count units with the cell's top-left at (x, y), logical surface
// coordinates, within clip (pixels): background cell when opaque, glyphs
// of the face at the surface's scale each at its logical pen, underline.
void DrawLine(DC& dc, FontImpl* font, const WCHAR* text, int count, int width, int x, int y,
              const int* dx, const RECT& clip, int underlineUnit) {
    Surface& s = *dc.surface;
    int h = font->metrics.tmHeight;
    if (dc.bkMode == OPAQUE)
        FillWithin(s, RECT{x, y, x + width, y + h}, clip, dc.bkPixel);
    std::uint32_t fg = SurfacePixel(s, dc.textPixel);
    const Ramp& ramp = RampFor(fg, dc.bkPixel);
    FontImpl* drawn = font->AtScale(s.quarters);
    const int top = DrawnCellTop(s, font, drawn, y);
    int pen = x;
    for (int i = 0; i < count; ++i) {
        const Glyph& g = drawn->GlyphOf(text[i]);
        DrawGlyph(s, g, PixelX(s, pen), top, clip, fg, ramp);
        int advance = dx ? dx[i] : drawn == font ? g.advance : font->Advance(text[i]);
        if (i == underlineUnit)
            FillWithin(s,
                       RECT{pen, y + font->underlineTop, pen + advance,
                            y + font->underlineTop + font->underlineThickness},
                       clip, fg);
        pen += advance;
    }
    if (font->underline)
        FillWithin(s,
                   RECT{x, y + font->underlineTop, x + width,
                        y + font->underlineTop + font->underlineThickness},
                   clip, fg);
}

inline void Trace(const DC& dc, const WCHAR* text, int count, const RECT& logical) {
    if (!TracingOn() || !dc.surface || !dc.surface->onScreen || count <= 0)
        return;
    int ox = dc.originX + dc.surface->screenX, oy = dc.originY + dc.surface->screenY;
    RECT screen{logical.left + ox, logical.top + oy, logical.right + ox, logical.bottom + oy};
    TraceText(text, count, screen, dc.textColour, dc.bkColour, dc.bkMode == OPAQUE);
}

// The text as shown: without DT_NOPREFIX, "&x" shows x underlined and "&&"
// shows one "&". The buffer is kept between calls.
struct Shown {
    const WCHAR* text;
    int count;
    int underlined; // index of the unit to underline, or -1
};

Shown StripPrefixes(const WCHAR* text, int count) {
    static std::u16string buffer;
    Shown shown{text, count, -1};
    int i = 0;
    while (i < count && text[i] != u'&')
        ++i;
    if (i == count)
        return shown;
    buffer.assign(text, static_cast<std::size_t>(i));
    for (; i < count; ++i) {
        if (text[i] == u'&' && i + 1 < count) {
            ++i;
            if (text[i] != u'&')
                shown.underlined = static_cast<int>(buffer.size());
        } else if (text[i] == u'&') {
            continue; // a lone '&' at the end shows nothing
        }
        buffer.push_back(text[i]);
    }
    shown.text = buffer.data();
    shown.count = static_cast<int>(buffer.size());
    return shown;
}

// The next line of a multi-line DrawTextW: up to a line break, and with
// DT_WORDBREAK no wider than the room (breaking after a space when it can).
int NextLine(FontImpl* font, const WCHAR* text, int count, int start, UINT format, int room,
             int* lineEnd) {
    int i = start, width = 0, lastSpace = -1;
    while (i < count && text[i] != u'\n' && text[i] != u'\r') {
        int advance = font->Advance(text[i]);
        if ((format & DT_WORDBREAK) && width + advance > room && i > start) {
            if (text[i] == u' ')
                lastSpace = i;
            int end = lastSpace >= start ? lastSpace : i;
            *lineEnd = end;
            int next = end;
            while (next < count && text[next] == u' ')
                ++next;
            return next;
        }
        if (text[i] == u' ')
            lastSpace = i;
        width += advance;
        ++i;
    }
    *lineEnd = i;
    if (i < count && text[i] == u'\r')
        ++i;
    if (i < count && text[i] == u'\n')
        ++i;
    return i;
}

Font* SelectedFont(DC* dc) {
    return dc && dc->font ? dc->font : nullptr;
}

void DrawUnitScaled(DC& dc, FontImpl* font, WCHAR unit, const RECT& r, UINT format, int y);

// DrawTextW of one unit on a single line: the reader's glyph-by-glyph
// drawing, kept short because a page makes hundreds of these calls.
int DrawOneUnit(DC& dc, FontImpl* font, WCHAR unit, const RECT& r, UINT format) {
    const int h = font->metrics.tmHeight;
    int y = r.top;
    if (format & DT_VCENTER)
        y = r.top + FloorHalf((r.bottom - r.top) - h);
    else if (format & DT_BOTTOM)
        y = r.bottom - h;
    Trace(dc, &unit, 1, r);
    const int drawnHeight = (format & (DT_VCENTER | DT_BOTTOM)) ? y + h - r.top : h;
    if (HoldBackUnit(dc, font, unit, r, format) || !dc.surface)
        return drawnHeight;
    if (dc.surface->quarters != platform::UnitScale) {
        DrawUnitScaled(dc, font, unit, r, format, y);
        return drawnHeight;
    }
    const Glyph& g = font->GlyphOf(unit);
    const int x = PlaceUnit(font, unit, g.advance, r, format, &g).x;
    RECT clip = EffectiveClipAtUnitScale(dc, (format & DT_NOCLIP) ? nullptr : &r);
    if (!IsEmpty(clip)) {
        if (dc.bkMode == OPAQUE || font->underline) {
            DrawLine(dc, font, &unit, 1, g.advance, x + dc.originX, y + dc.originY, nullptr, clip,
                     -1);
        } else {
            std::uint32_t fg = SurfacePixel(*dc.surface, dc.textPixel);
            DrawGlyph(*dc.surface, g, x + dc.originX, y + dc.originY, clip, fg,
                      RampFor(fg, dc.bkPixel));
        }
    }
    return drawnHeight;
}

// The same at a scale other than the unit's: the face at the scaled size,
// its glyph at the scaled place of the logical pen and baseline.
[[gnu::noinline]] void DrawUnitScaled(DC& dc, FontImpl* font, WCHAR unit, const RECT& r,
                                      UINT format, int y) {
    Surface& s = *dc.surface;
    FontImpl* drawn = font->AtScale(s.quarters);
    const int advance = font->Advance(unit);
    const int x = PlaceUnit(font, unit, advance, r, format).x;
    RECT clip = EffectiveClip(dc, (format & DT_NOCLIP) ? nullptr : &r);
    if (IsEmpty(clip))
        return;
    if (dc.bkMode == OPAQUE || font->underline) {
        DrawLine(dc, font, &unit, 1, advance, x + dc.originX, y + dc.originY, nullptr, clip, -1);
        return;
    }
    std::uint32_t fg = SurfacePixel(s, dc.textPixel);
    DrawGlyph(s, drawn->GlyphOf(unit), PixelX(s, x + dc.originX),
              DrawnCellTop(s, font, drawn, y + dc.originY), clip, fg, RampFor(fg, dc.bkPixel));
}

} // namespace

void DrawGlyphs(Surface& s, const ShapedGlyph* glyphs, int count, int penX, int cellTop,
                const RECT& firstClip, const RECT& clip, std::uint32_t fg, std::uint32_t bg) {
    const Ramp& ramp = RampFor(fg, bg);
    for (int i = 0; i < count; ++i)
        DrawGlyph(s, *glyphs[i].glyph, penX + glyphs[i].dx, cellTop + glyphs[i].dy,
                  i == 0 ? firstClip : clip, fg, ramp);
}

} // namespace gdi

using namespace gdi;

BOOL GetTextExtentExPointW(HDC handle, LPCWSTR text, int count, int maxExtent, int* fit,
                           int* extents, SIZE* size) {
    DC* dc = LiveDC(handle);
    Font* font = SelectedFont(dc);
    if (!font || count < 0 || (count > 0 && !text))
        return FALSE;
    FontImpl* impl = Realise(font);
    int width = 0, fitted = 0;
    bool fitting = true;
    for (int i = 0; i < count; ++i) {
        width += impl->Advance(text[i]);
        if (fitting && width <= maxExtent)
            fitted = i + 1;
        else
            fitting = false;
        if (extents)
            extents[i] = width;
    }
    if (fit)
        *fit = fitted;
    if (size) {
        size->cx = width;
        size->cy = impl->metrics.tmHeight;
    }
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
    return GetTextExtentExPointW(dc, text, count, 0, nullptr, nullptr, size);
}

BOOL GetCharABCWidthsW(HDC handle, UINT first, UINT last, ABC* widths) {
    Font* font = SelectedFont(LiveDC(handle));
    if (!font || !widths || first > last || last > 0xFFFF)
        return FALSE;
    FontImpl* impl = Realise(font);
    for (UINT unit = first; unit <= last; ++unit) {
        const Glyph& glyph = impl->GlyphOf(static_cast<WCHAR>(unit));
        ABC& abc = widths[unit - first];
        abc.abcA = glyph.width > 0 ? glyph.left : glyph.advance;
        abc.abcB = glyph.width > 0 ? static_cast<UINT>(glyph.width) : 0;
        abc.abcC = glyph.advance - abc.abcA - static_cast<int>(abc.abcB);
    }
    return TRUE;
}

namespace {

// DrawTextW of anything but one unit on a single line: out of line, so
// that the glyph-by-glyph calls do not pay for its set-up.
[[gnu::noinline]] int DrawTextLines(DC* dc, FontImpl* impl, LPCWSTR text, int count,
                                    RECT* rectangle, UINT format) {
    FlushText();
    Shown shown = (format & DT_NOPREFIX) ? Shown{text, count, -1} : StripPrefixes(text, count);
    const int h = impl->metrics.tmHeight;
    const RECT r = *rectangle;
    const int room = r.right - r.left;

    // Lay the lines out: count them and find the widest.
    int lines = 0, widest = 0;
    if (format & DT_SINGLELINE) {
        lines = 1;
        widest = Width(impl, shown.text, shown.count, nullptr);
    } else {
        for (int start = 0; start < shown.count || lines == 0;) {
            int end;
            int next = NextLine(impl, shown.text, shown.count, start, format, room, &end);
            int w = Width(impl, shown.text + start, end - start, nullptr);
            widest = w > widest ? w : widest;
            ++lines;
            if (next == start)
                break;
            start = next;
        }
    }
    int total = lines * h;
    if (format & DT_CALCRECT) {
        rectangle->right = r.left + widest;
        rectangle->bottom = r.top + total;
        return total;
    }

    int y = r.top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = r.top + FloorHalf((r.bottom - r.top) - h);
        else if (format & DT_BOTTOM)
            y = r.bottom - h;
    }
    RECT clip = EffectiveClip(*dc, (format & DT_NOCLIP) ? nullptr : &r);
    Trace(*dc, shown.text, shown.count, r);
    if (!IsEmpty(clip)) {
        int lineY = y;
        for (int start = 0, drawn = 0; drawn < lines; ++drawn) {
            int end = shown.count, next = shown.count;
            if (!(format & DT_SINGLELINE))
                next = NextLine(impl, shown.text, shown.count, start, format, room, &end);
            const WCHAR* line = shown.text + start;
            int n = end - start;
            int w = (format & DT_SINGLELINE) ? widest : Width(impl, line, n, nullptr);
            int x = r.left;
            if (format & DT_CENTER) {
                const Glyph* mark = n == 1 ? &impl->GlyphOf(line[0]) : nullptr;
                if (mark && mark->advance == 0 && mark->width > 0)
                    x = r.left + FloorHalf(room - mark->width) -
                        mark->left; // a lone mark: centre its ink
                else
                    x = r.left + FloorHalf(room - w);
            } else if (format & DT_RIGHT) {
                x = r.right - w;
            }
            int underlined =
                shown.underlined >= start && shown.underlined < end ? shown.underlined - start : -1;
            DrawLine(*dc, impl, line, n, w, x + dc->originX, lineY + dc->originY, nullptr, clip,
                     underlined);
            lineY += h;
            start = next;
        }
    }
    if (format & (DT_VCENTER | DT_BOTTOM))
        return y + total - r.top;
    return total;
}

} // namespace

int DrawTextW(HDC handle, LPCWSTR text, int count, RECT* rectangle, UINT format) {
    DC* dc = LiveDC(handle);
    Font* font = SelectedFont(dc);
    if (!font || !rectangle || (!text && count != 0))
        return 0;
    if (count < 0)
        count = lstrlenW(text);
    FontImpl* impl = Realise(font);
    if (count == 1 && (format & (DT_SINGLELINE | DT_CALCRECT)) == DT_SINGLELINE &&
        ((format & DT_NOPREFIX) || text[0] != u'&'))
        return DrawOneUnit(*dc, impl, text[0], *rectangle, format);
    return DrawTextLines(dc, impl, text, count, rectangle, format);
}

BOOL ExtTextOutW(HDC handle, int x, int y, UINT options, const RECT* rectangle, LPCWSTR text,
                 UINT count, const int* dx) {
    DC* dc = LiveDC(handle);
    Font* font = SelectedFont(dc);
    if (!font || (!text && count != 0) || count > 0x7FFFFFFFu)
        return FALSE;
    FontImpl* impl = Realise(font);
    FlushText();
    if (rectangle && (options & ETO_OPAQUE)) {
        RECT fill = EffectiveClip(*dc, rectangle);
        if (!IsEmpty(fill))
            FillSurfaceRect(*dc->surface, fill, dc->bkPixel);
    }
    int n = static_cast<int>(count);
    RECT clip = EffectiveClip(*dc, rectangle && (options & ETO_CLIPPED) ? rectangle : nullptr);
    int width = Width(impl, text, n, dx);
    RECT cell{x, y, x + width, y + impl->metrics.tmHeight};
    Trace(*dc, text, n, rectangle ? *rectangle : cell);
    if (n > 0 && !IsEmpty(clip))
        DrawLine(*dc, impl, text, n, width, x + dc->originX, y + dc->originY, dx, clip, -1);
    return TRUE;
}
