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
// call that reads or writes pixels draws held-back text first.
#include "platform/gdi/internal.h"

#include <algorithm>

namespace gdi {

bool textHeldBack = false;

namespace {

// What drawing the held-back units needs, kept by value: the DC may change
// or go before they are drawn.
struct HeldBack {
    const DC* dc = nullptr;
    Surface* surface = nullptr;
    FontImpl* font = nullptr;
    RECT clip{}; // the DC's clip in surface coordinates
    RECT dcClip{};
    int originX = 0;
    int originY = 0;
    UINT format = 0;
    std::uint32_t fg = 0;
    std::uint32_t bg = 0;
    int count = 0;
    int letter = -1; // index of the letter among the units, -1 for none yet
    WCHAR units[kMaxClusterUnits];
    RECT rects[kMaxClusterUnits]; // each unit's rectangle, logical
};

HeldBack held;

bool CarriesPoints(WCHAR unit) {
    return (unit >= 0x05D0 && unit <= 0x05F2) || (unit >= 0xFB1D && unit <= 0xFB4F);
}

bool IsPoint(WCHAR unit) {
    return IsZeroWidthMark(unit);
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A point joins when it is drawn over the cell (a holam's narrow cell at the
// letter's left edge included); the letter joins points drawn before it
// when it is drawn into exactly their cell.
bool Joins(const DC& dc, FontImpl* font, WCHAR unit, const RECT& r, UINT format, std::uint32_t fg) {
    const RECT& cell = held.rects[0];
    if (held.dc != &dc || held.surface != dc.surface || held.font != font ||
        held.format != format || held.fg != fg || held.bg != dc.bkPixel ||
        held.originX != dc.originX || held.originY != dc.originY ||
        !SameRect(held.dcClip, dc.clip) || held.count == kMaxClusterUnits || r.top != cell.top ||
        r.bottom != cell.bottom)
        return false;
    if (IsPoint(unit))
        return r.left < cell.right && r.right > cell.left;
    return held.letter < 0 && SameRect(r, cell);
}

void Start(const DC& dc, FontImpl* font, UINT format, std::uint32_t fg) {
    held.dc = &dc;
    held.surface = dc.surface;
    held.font = font;
    held.clip = EffectiveClip(dc, nullptr);
    held.dcClip = dc.clip;
    held.originX = dc.originX;
    held.originY = dc.originY;
    held.format = format;
    held.fg = fg;
    held.bg = dc.bkPixel;
    held.count = 0;
    held.letter = -1;
}

RECT Surfaced(const RECT& r) {
    return RECT{r.left + held.originX, r.top + held.originY, r.right + held.originX,
                r.bottom + held.originY};
}

// Each unit as its own call draws it: in its rectangle, clipped to it.
void DrawUnitByUnit() {
    const int h = held.font->metrics.tmHeight;
    for (int k = 0; k < held.count; ++k) {
        const Glyph& g = held.font->GlyphOf(held.units[k]);
        RECT clip = Intersect(held.clip, Surfaced(held.rects[k]));
        if (IsEmpty(clip))
            continue;
        POINT at = PlaceUnit(g, h, held.rects[k], held.format);
        DrawGlyphAt(*held.surface, g, at.x + held.originX, at.y + held.originY, clip, held.fg,
                    held.bg);
    }
}

// The shaped cluster from the letter's pen in its cell. Clipped to the rows
// of the cell, and across to the units' rectangles and the shaped ink: a
// face may put a point just outside the letter, between it and the next.
void DrawShaped(const ShapedCluster& shaped) {
    const RECT& cell = held.rects[held.letter];
    POINT at = PlaceUnit(held.font->GlyphOf(held.units[held.letter]), held.font->metrics.tmHeight,
                         cell, held.format);
    RECT area{at.x + shaped.ink.left, cell.top, at.x + shaped.ink.right, cell.bottom};
    for (int k = 0; k < held.count; ++k) {
        area.left = std::min(area.left, held.rects[k].left);
        area.right = std::max(area.right, held.rects[k].right);
    }
    RECT clip = Intersect(held.clip, Surfaced(area));
    if (IsEmpty(clip))
        return;
    for (int i = 0; i < shaped.count; ++i) {
        const ShapedGlyph& placed = shaped.glyphs[i];
        DrawGlyphAt(*held.surface, *placed.glyph, at.x + placed.dx + held.originX,
                    at.y + placed.dy + held.originY, clip, held.fg, held.bg);
    }
}

} // namespace

void DrawHeldBackText() {
    textHeldBack = false;
    const ShapedCluster* shaped = nullptr;
    if (held.letter >= 0 && held.count > 1) {
        // The letter first, then its points in the order they came.
        WCHAR cluster[kMaxClusterUnits];
        int n = 0;
        cluster[n++] = held.units[held.letter];
        for (int k = 0; k < held.count; ++k)
            if (k != held.letter)
                cluster[n++] = held.units[k];
        shaped = held.font->Shape(cluster, n);
    }
    if (shaped && shaped->special)
        DrawShaped(*shaped);
    else
        DrawUnitByUnit();
}

bool HoldBackUnit(DC& dc, FontImpl* font, WCHAR unit, const RECT& r, UINT format) {
    const bool point = IsPoint(unit);
    if (dc.bkMode != TRANSPARENT || font->underline || (format & DT_NOCLIP) || !dc.surface ||
        !(point || CarriesPoints(unit)) || !font->ShapesClusters()) {
        FlushText();
        return false;
    }
    const std::uint32_t fg = SurfacePixel(*dc.surface, dc.textPixel);
    if (!textHeldBack || !Joins(dc, font, unit, r, format, fg)) {
        FlushText();
        Start(dc, font, format, fg);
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
