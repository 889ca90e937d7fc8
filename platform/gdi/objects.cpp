// Object handles, stock objects, brushes, pens and the rectangle calls.
#include "platform/gdi/internal.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace gdi {

namespace {
// One set holds the addresses of live objects and DCs alike, and a handle is looked up here before
// it is dereferenced. The set is allocated once and never destroyed, so it still works for calls
// made while other statics are being torn down.
std::unordered_set<const void*>& Live() {
    static auto* live = new std::unordered_set<const void*>;
    return *live;
}

Brush* MakeStockBrush(COLORREF colour, bool null) {
    auto* b = new Brush;
    b->stock = true;
    b->colour = colour;
    b->null = null;
    RegisterObject(b);
    return b;
}

Pen* MakeStockPen(COLORREF colour, int style) {
    auto* p = new Pen;
    p->stock = true;
    p->colour = colour;
    p->style = style;
    RegisterObject(p);
    return p;
}
} // namespace

// Objects go in by the address of their Object part, which is what LiveObject casts a handle back
// to; the create functions convert to Object* first so that both agree.
void RegisterObject(Object* object) {
    Live().insert(object);
}

Object* LiveObject(HGDIOBJ handle) {
    if (!handle || !Live().count(handle))
        return nullptr;
    return static_cast<Object*>(handle);
}

const void* lastDC = nullptr;

// Remembers the DC it found, so that LiveDC can skip the set look-up while calls keep coming with
// the same handle. A failed check leaves the remembered DC as it was.
DC* CheckDC(HDC handle) {
    if (!handle || !Live().count(handle))
        return nullptr;
    lastDC = handle;
    return reinterpret_cast<DC*>(handle);
}

void RegisterDC(DC* dc) {
    Live().insert(dc);
}
void ForgetDC(DC* dc) {
    Live().erase(dc);
    // LiveDC trusts lastDC without looking in the set, so a forgotten DC must not stay there: its
    // handle would go on passing the check.
    if (lastDC == dc)
        lastDC = nullptr;
}

void ReleaseSelection(Object* object) {
    if (!object)
        return;
    if (object->selections > 0)
        --object->selections;
    // A brush selected in two DCs and then deleted is doomed with a count of 2; the first release
    // leaves 1 and keeps it, the second reaches 0 and frees it. Stock objects never become doomed,
    // as DeleteObject returns before marking them.
    if (object->doomed && object->selections == 0) {
        Live().erase(object);
        delete object;
    }
}

Brush* StockBrush(int index) {
    // The table is built on the first call, whatever the index, and its order must follow the
    // stock brush constants, since the index is used directly.
    static Brush* brushes[] = {
        MakeStockBrush(RGB(255, 255, 255), false), MakeStockBrush(RGB(192, 192, 192), false),
        MakeStockBrush(RGB(128, 128, 128), false), MakeStockBrush(RGB(64, 64, 64), false),
        MakeStockBrush(RGB(0, 0, 0), false),       MakeStockBrush(0, true),
    };
    return index >= WHITE_BRUSH && index <= NULL_BRUSH ? brushes[index] : nullptr;
}

Pen* StockPen(int index) {
    static Pen* pens[] = {MakeStockPen(RGB(255, 255, 255), PS_SOLID),
                          MakeStockPen(RGB(0, 0, 0), PS_SOLID), MakeStockPen(0, PS_NULL)};
    // Pens are numbered from WHITE_PEN, hence the subtraction; an index outside the range gives
    // null, which lets GetStockObject try the next kind.
    return index >= WHITE_PEN && index <= NULL_PEN ? pens[index - WHITE_PEN] : nullptr;
}

Font* SystemFont() {
    static Font* font = [] {
        auto* f = new Font;
        f->stock = true;
        f->logical.lfWeight = FW_NORMAL;
        RegisterObject(f);
        return f;
    }();
    return font;
}

Bitmap* StockMonoBitmap() {
    static Bitmap* bitmap = [] {
        auto* b = new Bitmap;
        b->stock = true;
        b->surface.monochrome = true;
        ResizeSurface(b->surface, 1, 1, 0xFFFFFFu);
        RegisterObject(b);
        return b;
    }();
    return bitmap;
}

} // namespace gdi

using namespace gdi;

HGDIOBJ GetStockObject(int index) {
    if (Brush* b = StockBrush(index))
        return b;
    if (Pen* p = StockPen(index))
        return p;
    if (index == SYSTEM_FONT)
        return SystemFont();
    return nullptr;
}

namespace {

// The classic highlight: white text on navy, as handhelds show a selection.
constexpr COLORREF HighlightColour = 0x00800000; // RGB(0, 0, 128)
constexpr COLORREF HighlightTextColour = 0x00FFFFFF;

} // namespace

COLORREF GetSysColor(int index) {
    switch (index) {
    case COLOR_HIGHLIGHT:
        return HighlightColour;
    case COLOR_HIGHLIGHTTEXT:
        return HighlightTextColour;
    default:
        return 0;
    }
}

HBRUSH GetSysColorBrush(int index) {
    static Brush* highlight = MakeStockBrush(HighlightColour, false);
    static Brush* highlightText = MakeStockBrush(HighlightTextColour, false);
    switch (index) {
    case COLOR_HIGHLIGHT:
        return reinterpret_cast<HBRUSH>(static_cast<Object*>(highlight));
    case COLOR_HIGHLIGHTTEXT:
        return reinterpret_cast<HBRUSH>(static_cast<Object*>(highlightText));
    default:
        return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ handle) {
    Object* object = LiveObject(handle);
    if (!object)
        return FALSE;
    FlushText(); // held-back text may use this font or draw into this bitmap
    // Deleting a stock object reports success but leaves it alive, because the static tables keep
    // pointing at it.
    if (object->stock)
        return TRUE;
    if (object->selections > 0) {
        // Still selected somewhere: it goes when the last DC lets it go.
        object->doomed = true;
        return TRUE;
    }
    // Leaves the set before the memory is freed, so the handle stops being accepted. The virtual
    // destructor lets the delete through Object* clean up the derived type.
    Live().erase(object);
    delete object;
    return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto* b = new Brush;
    b->colour = colour & 0x00FFFFFFu;
    RegisterObject(b);
    return reinterpret_cast<HBRUSH>(static_cast<Object*>(b));
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    auto* p = new Pen;
    p->style = style == PS_NULL ? PS_NULL : PS_SOLID; // dashes are drawn solid
    // Widths of zero or less become one pixel, so Rectangle can use the width as it is.
    p->width = width < 1 ? 1 : width;
    p->colour = colour & 0x00FFFFFFu;
    RegisterObject(p);
    return reinterpret_cast<HPEN>(static_cast<Object*>(p));
}

namespace {
Brush* LiveBrush(HBRUSH handle) {
    Object* o = LiveObject(reinterpret_cast<Object*>(handle));
    // The kind is checked before the downcast, so a pen or font handle passed as a brush yields
    // null.
    return o && o->kind == Kind::Brush ? static_cast<Brush*>(o) : nullptr;
}

// A shape's edges in order, whichever way round they were given.
void OrderEdges(int* left, int* top, int* right, int* bottom) {
    if (*right < *left)
        std::swap(*left, *right);
    if (*bottom < *top)
        std::swap(*top, *bottom);
}

// Fills a logical rectangle (right and bottom excluded) within the DC's clip.
void FillLogical(DC& dc, RECT r, std::uint32_t pixel) {
    RECT clip = EffectiveClip(dc, &r);
    // EffectiveClip is empty for a DC without a surface, so this test also guards the dereference
    // below.
    if (!IsEmpty(clip))
        FillSurfaceRect(*dc.surface, clip, pixel);
}
} // namespace

int FillRect(HDC handle, const RECT* rectangle, HBRUSH brushHandle) {
    DC* dc = LiveDC(handle);
    Brush* brush = LiveBrush(brushHandle);
    if (!dc || !rectangle || !brush)
        return 0;
    // Held-back text was issued before this fill, so it has to reach the surface first or it would
    // end up on top.
    FlushText();
    if (!brush->null)
        FillLogical(*dc, *rectangle, ToPixel(brush->colour));
    return 1;
}

// Every other pixel of the rectangle's edge, starting at its top left, in
// the text colour. Unlike an exclusive-or outline, drawing it twice leaves
// it: the controls that mark their focus with it repaint whole.
BOOL DrawFocusRect(HDC handle, const RECT* rectangle) {
    DC* dc = LiveDC(handle);
    if (!dc || !rectangle)
        return FALSE;
    FlushText();
    const RECT& r = *rectangle;
    const std::uint32_t pixel = ToPixel(dc->textColour);
    for (int x = r.left; x < r.right; x += 2) {
        FillLogical(*dc, RECT{x, r.top, x + 1, r.top + 1}, pixel);
        FillLogical(*dc, RECT{x, r.bottom - 1, x + 1, r.bottom}, pixel);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        FillLogical(*dc, RECT{r.left, y, r.left + 1, y + 1}, pixel);
        FillLogical(*dc, RECT{r.right - 1, y, r.right, y + 1}, pixel);
    }
    return TRUE;
}

// The pen's outline lies inside the rectangle (width w takes w pixels on
// each side); the brush fills what is inside the outline. With the null pen
// the fill covers one pixel less on the right and at the bottom, as the
// platform does.
BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
    DC* dc = LiveDC(handle);
    if (!dc)
        return FALSE;
    FlushText();
    OrderEdges(&left, &top, &right, &bottom);
    Pen* pen = dc->pen;
    Brush* brush = dc->brush;
    bool outline = pen && pen->style != PS_NULL;
    int w = outline ? pen->width : 0;
    if (brush && !brush->null) {
        RECT inside = outline ? RECT{left + w, top + w, right - w, bottom - w}
                              : RECT{left, top, right - 1, bottom - 1};
        FillLogical(*dc, inside, ToPixel(brush->colour));
    }
    if (outline) {
        std::uint32_t p = ToPixel(pen->colour);
        int wy = std::min(w, bottom - top), wx = std::min(w, right - left);
        FillLogical(*dc, RECT{left, top, right, top + wy}, p);
        FillLogical(*dc, RECT{left, bottom - wy, right, bottom}, p);
        FillLogical(*dc, RECT{left, top, left + wx, bottom}, p);
        FillLogical(*dc, RECT{right - wx, top, right, bottom}, p);
    }
    return TRUE;
}

namespace {

// How much of a pixel whose centre lies (dx, dy) from an ellipse's centre
// is inside the ellipse of half axes a and b: its distance to the edge
// across it, exact for a circle, with one pixel of soft edge.
double EllipseCoverage(double dx, double dy, double a, double b) {
    if (a <= 0 || b <= 0)
        return 0;
    const double u = dx / a;
    const double v = dy / b;
    const double f = std::sqrt(u * u + v * v); // 1 on the edge
    const double slopeX = u / a;               // of f, times f
    const double slopeY = v / b;
    const double slope = std::sqrt(slopeX * slopeX + slopeY * slopeY);
    if (slope == 0)
        return 1; // the centre
    return std::clamp(0.5 - (f - 1) * f / slope, 0.0, 1.0);
}

std::uint32_t MixChannel(std::uint32_t under, std::uint32_t ring, std::uint32_t inside, int shift,
                         double ringPart, double insidePart) {
    const double value = ((under >> shift) & 0xFF) * (1 - ringPart - insidePart) +
                         ((ring >> shift) & 0xFF) * ringPart +
                         ((inside >> shift) & 0xFF) * insidePart;
    return static_cast<std::uint32_t>(std::clamp(std::lround(value), 0l, 255l)) << shift;
}

// Pixels of an ellipse: what lies outside the outer curve is left, the band
// between the curves takes ring, what is inside the inner one takes inside;
// the parts of a pixel on a curve are mixed.
struct EllipsePaint {
    RECT box;         // the outer curve's box, pixels
    double penPixels; // the band's width, pixels
    std::uint32_t ring;
    std::uint32_t inside;
    bool filled; // false: the inside is left as it is
};

// One side of an ellipse's box in pixels: centred where the logical span's
// middle falls (to the nearest half pixel), as long as the span scaled (to
// the nearest length that keeps both ends on pixel edges). Ellipses of one
// centre therefore stay concentric, and each is symmetric in its pixels.
void SnapSpan(long low, long high, int quarters, int phase, LONG* start, LONG* end) {
    const long twiceCentre =
        static_cast<long>(std::floor(((low + high) * quarters + 2.0 * phase) / 4 + 0.5)) -
        2 * (phase >> 1);
    const long parity = twiceCentre & 1;
    const double exact = (high - low) * quarters / 4.0;
    const long length =
        std::max(0l, 2 * static_cast<long>(std::floor((exact - parity) / 2 + 0.5)) + parity);
    *start = static_cast<LONG>((twiceCentre - length) / 2);
    *end = static_cast<LONG>((twiceCentre + length) / 2);
}

void PaintEllipse(Surface& s, const RECT& clip, const EllipsePaint& e) {
    const double cx = (e.box.left + e.box.right) / 2.0;
    const double cy = (e.box.top + e.box.bottom) / 2.0;
    const double a = (e.box.right - e.box.left) / 2.0;
    const double b = (e.box.bottom - e.box.top) / 2.0;
    for (int y = clip.top; y < clip.bottom; ++y) {
        std::uint32_t* row = s.pixels.data() + static_cast<std::size_t>(y) * s.width;
        for (int x = clip.left; x < clip.right; ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            const double outer = EllipseCoverage(dx, dy, a, b);
            if (outer == 0)
                continue;
            const double inner =
                std::min(outer, EllipseCoverage(dx, dy, a - e.penPixels, b - e.penPixels));
            const double insidePart = e.filled ? inner : 0;
            const double ringPart = outer - inner;
            const std::uint32_t under = row[x];
            const std::uint32_t mixed =
                MixChannel(under, e.ring, e.inside, 16, ringPart, insidePart) |
                MixChannel(under, e.ring, e.inside, 8, ringPart, insidePart) |
                MixChannel(under, e.ring, e.inside, 0, ringPart, insidePart);
            row[x] = SurfacePixel(s, mixed);
        }
    }
}

} // namespace

// Drawn at the surface's own pixels, never enlarged from logical ones: the
// outline (the pen's width inside the rectangle) and the inside (the brush)
// have soft edges at every scale.
BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
    DC* dc = LiveDC(handle);
    if (!dc || !dc->surface)
        return FALSE;
    FlushText();
    OrderEdges(&left, &top, &right, &bottom);
    Pen* pen = dc->pen;
    Brush* brush = dc->brush;
    const bool outline = pen && pen->style != PS_NULL;
    const bool filled = brush && !brush->null;
    Surface& s = *dc->surface;
    EllipsePaint paint{};
    SnapSpan(left + dc->originX, right + dc->originX, s.quarters, s.phaseX, &paint.box.left,
             &paint.box.right);
    SnapSpan(top + dc->originY, bottom + dc->originY, s.quarters, s.phaseY, &paint.box.top,
             &paint.box.bottom);
    const RECT clip = Intersect(EffectiveClip(*dc, nullptr), paint.box);
    if (IsEmpty(clip) || (!outline && !filled))
        return TRUE;
    paint.penPixels = outline ? pen->width * s.quarters / double(platform::UnitScale) : 0;
    paint.ring = outline ? ToPixel(pen->colour) : 0;
    paint.inside = filled ? ToPixel(brush->colour) : 0;
    paint.filled = filled;
    PaintEllipse(s, clip, paint);
    return TRUE;
}
