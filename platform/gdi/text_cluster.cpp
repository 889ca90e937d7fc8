// A letter and its points drawn one unit at a time into one cell, shaped
// together as the face shapes them.
//
// Glyph-by-glyph drawing gives the platform a letter in one call and each of
// its points in the next, over the same cell (or the point first and then
// the letter, for codes that pair them). A face may replace such a pair by a
// glyph of its own, or move the point for this letter, which neither call
// alone can do. So a Hebrew letter or point drawn alone into its cell is held
// back; the points that follow into the same cell join it; the first call
// that does anything else draws it: as the face shapes the letter with its
// points, placed from the letter's own pen in its cell and clipped to the
// cell's rows, or, where the face does nothing with them, unit by unit
// exactly as each call would have drawn it. Nothing waits for long: every
// call that reads or writes pixels or changes a DC draws held-back text
// first, so the DC is still as it was when the units were given.
#include "platform/gdi/internal.h"

#include <algorithm>

namespace gdi {

bool textHeldBack = false;

namespace {

struct HeldBack {
    DC* dc = nullptr;
    FontImpl* font = nullptr;
    UINT format = 0;
    int count = 0;
    int letter = -1; // index of the letter among the units, -1 for none yet
    WCHAR units[kMaxClusterUnits];
    RECT rects[kMaxClusterUnits]; // each unit's rectangle, logical
};

HeldBack held;

constexpr WCHAR kFirstHebrewLetter = 0x05D0; // alef
constexpr WCHAR kLastHebrewLetter = 0x05F2;  // the Yiddish double yod
constexpr WCHAR kFirstHebrewForm = 0xFB1D;   // the presentation forms
constexpr WCHAR kLastHebrewForm = 0xFB4F;

// Letters and points of the Hebrew block and its presentation forms.
bool TakesPart(WCHAR unit, bool point) {
    return point || (unit >= kFirstHebrewLetter && unit <= kLastHebrewLetter) ||
           (unit >= kFirstHebrewForm && unit <= kLastHebrewForm);
}

// A point joins when it is drawn over the cell (a holam's narrow cell at the
// letter's left edge included); the letter joins points drawn before it
// when it is drawn into exactly their cell.
bool Joins(const DC& dc, const RECT& r, UINT format, bool point) {
    const RECT& cell = held.rects[0];
    if (held.dc != &dc || held.format != format || held.count == kMaxClusterUnits ||
        r.top != cell.top || r.bottom != cell.bottom)
        return false;
    if (point)
        return r.left < cell.right && r.right > cell.left;
    return held.letter < 0 && r.left == cell.left && r.right == cell.right;
}

// Held-back text is drawn at the unit scale, where a logical pixel is a
// pixel (the common case, kept as short as it can be), or at another.
enum class Scale { Unit, Other };

// The DC's clip cut to a logical rectangle (none: the whole clip), as
// pixels of its surface.
template <Scale S> [[gnu::always_inline]] inline RECT ClipOf(const DC& dc, const RECT* r) {
    if constexpr (S == Scale::Unit)
        return EffectiveClipAtUnitScale(dc, r);
    else
        return EffectiveClip(dc, r);
}

// A logical rectangle of the DC as pixels of its surface.
template <Scale S> [[gnu::always_inline]] inline RECT PixelsOf(const DC& dc, const RECT& r) {
    const RECT moved{r.left + dc.originX, r.top + dc.originY, r.right + dc.originX,
                     r.bottom + dc.originY};
    if constexpr (S == Scale::Unit)
        return moved;
    else
        return PixelRect(*dc.surface, moved);
}

// Where unit k's pen and cell top land in pixels for the face drawn (its
// glyph given): at the unit scale the logical place, at another the scaled
// place of the logical face's pen, with the baseline kept.
template <Scale S>
[[gnu::always_inline]] inline POINT PlaceHeld(const DC& dc, const FontImpl* drawn, int k,
                                              const Glyph& glyph) {
    FontImpl* font = held.font;
    const WCHAR unit = held.units[k];
    if constexpr (S == Scale::Unit) {
        const POINT at = PlaceUnit(font, unit, glyph.advance, held.rects[k], held.format, &glyph);
        return POINT{at.x + dc.originX, at.y + dc.originY};
    } else {
        const POINT at = PlaceUnit(font, unit, font->Advance(unit), held.rects[k], held.format);
        return POINT{PixelX(*dc.surface, at.x + dc.originX),
                     DrawnCellTop(*dc.surface, font, drawn, at.y + dc.originY)};
    }
}

// A unit as its own call draws it: in its rectangle, clipped to it.
template <Scale S>
void DrawUnit(const DC& dc, FontImpl* drawn, const RECT& surfaceClip, std::uint32_t fg, int k) {
    RECT clip = Intersect(surfaceClip, PixelsOf<S>(dc, held.rects[k]));
    if (IsEmpty(clip))
        return;
    const ShapedGlyph unit{&drawn->GlyphOf(held.units[k]), 0, 0};
    const POINT at = PlaceHeld<S>(dc, drawn, k, *unit.glyph);
    DrawGlyphs(*dc.surface, &unit, 1, at.x, at.y, clip, clip, fg, dc.bkPixel);
}

// The shaped cluster from the letter's pen in its cell. The letter (or the
// glyph that took its place) is clipped to its cell, as when drawn alone;
// the marks to the cell's rows, and across to the units' rectangles and
// their own ink: a face may put a point just outside the letter, between it
// and the next.
template <Scale S>
void DrawShaped(const DC& dc, FontImpl* drawn, const RECT& surfaceClip, std::uint32_t fg,
                const ShapedCluster& shaped) {
    const RECT& cell = held.rects[held.letter];
    const POINT at = PlaceHeld<S>(dc, drawn, held.letter, drawn->GlyphOf(held.units[held.letter]));
    RECT area{};
    if constexpr (S == Scale::Unit) {
        area = RECT{at.x - dc.originX + shaped.ink.left, cell.top,
                    at.x - dc.originX + shaped.ink.right, cell.bottom};
        for (int k = 0; k < held.count; ++k) {
            area.left = std::min(area.left, held.rects[k].left);
            area.right = std::max(area.right, held.rects[k].right);
        }
        area = PixelsOf<S>(dc, area);
    } else {
        RECT cells = cell;
        for (int k = 0; k < held.count; ++k) {
            cells.left = std::min(cells.left, held.rects[k].left);
            cells.right = std::max(cells.right, held.rects[k].right);
        }
        area = PixelsOf<S>(dc, cells);
        area.left = std::min<LONG>(area.left, at.x + shaped.ink.left);
        area.right = std::max<LONG>(area.right, at.x + shaped.ink.right);
    }
    DrawGlyphs(*dc.surface, shaped.glyphs, shaped.count, at.x, at.y,
               Intersect(surfaceClip, PixelsOf<S>(dc, cell)), Intersect(surfaceClip, area), fg,
               dc.bkPixel);
}

[[gnu::always_inline]] inline const ShapedCluster* ShapeHeld(FontImpl* drawn) {
    if (held.letter < 0 || held.count < 2)
        return nullptr;
    // The letter first, then its points in the order they came.
    if (held.letter == 0) {
        const ShapedCluster* shaped = drawn->Shape(held.units, held.count);
        return shaped && shaped->special ? shaped : nullptr;
    }
    WCHAR cluster[kMaxClusterUnits];
    int n = 0;
    cluster[n++] = held.units[held.letter];
    for (int k = 0; k < held.count; ++k)
        if (k != held.letter)
            cluster[n++] = held.units[k];
    const ShapedCluster* shaped = drawn->Shape(cluster, n);
    return shaped && shaped->special ? shaped : nullptr;
}

// A letter or point with others in its cell.
template <Scale S> void DrawCluster(FontImpl* drawn) {
    const DC& dc = *held.dc;
    const RECT surfaceClip = ClipOf<S>(dc, nullptr);
    const std::uint32_t fg = SurfacePixel(*dc.surface, dc.textPixel);
    if (const ShapedCluster* shaped = ShapeHeld(drawn)) {
        DrawShaped<S>(dc, drawn, surfaceClip, fg, *shaped);
        return;
    }
    for (int k = 0; k < held.count; ++k)
        DrawUnit<S>(dc, drawn, surfaceClip, fg, k);
}

// Most letters carry no point: drawn as their own call would have.
template <Scale S> void DrawAlone(FontImpl* drawn) {
    const DC& dc = *held.dc;
    RECT clip = ClipOf<S>(dc, &held.rects[0]);
    if (IsEmpty(clip))
        return;
    const ShapedGlyph alone{&drawn->GlyphOf(held.units[0]), 0, 0};
    const POINT at = PlaceHeld<S>(dc, drawn, 0, *alone.glyph);
    DrawGlyphs(*dc.surface, &alone, 1, at.x, at.y, clip, clip,
               SurfacePixel(*dc.surface, dc.textPixel), dc.bkPixel);
}

// Anything but one unit at the unit scale.
[[gnu::noinline]] void DrawHeldCluster() {
    const int quarters = held.dc->surface->quarters;
    if (quarters == platform::UnitScale) {
        DrawCluster<Scale::Unit>(held.font);
        return;
    }
    FontImpl* drawn = held.font->AtScale(quarters);
    if (held.count > 1)
        DrawCluster<Scale::Other>(drawn);
    else
        DrawAlone<Scale::Other>(drawn);
}

} // namespace

// Out of line: the calls that flush held-back text stay short.
[[gnu::noinline]] void DrawHeldBackText() {
    textHeldBack = false;
    if (held.count > 1 || held.dc->surface->quarters != platform::UnitScale)
        DrawHeldCluster();
    else
        DrawAlone<Scale::Unit>(held.font);
}

bool HoldBackUnit(DC& dc, FontImpl* font, WCHAR unit, const RECT& r, UINT format) {
    const bool point = IsZeroWidthMark(unit);
    if (!font->holdsText || !TakesPart(unit, point) || dc.bkMode != TRANSPARENT ||
        (format & DT_NOCLIP) || !dc.surface) {
        FlushText();
        return false;
    }
    if (!textHeldBack || !Joins(dc, r, format, point)) {
        FlushText();
        held.dc = &dc;
        held.font = font;
        held.format = format;
        held.count = 0;
        held.letter = -1;
    }
    if (!point)
        held.letter = held.count;
    held.units[held.count] = unit;
    held.rects[held.count] = r;
    ++held.count;
    textHeldBack = true;
    return true;
}

} // namespace gdi
