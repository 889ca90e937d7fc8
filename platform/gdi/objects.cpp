// Object handles, stock objects, brushes, pens and the rectangle calls.
#include "platform/gdi/internal.h"

#include <unordered_set>

namespace gdi {

namespace {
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

void RegisterObject(Object* object) {
    Live().insert(object);
}

Object* LiveObject(HGDIOBJ handle) {
    if (!handle || !Live().count(handle))
        return nullptr;
    return static_cast<Object*>(handle);
}

const void* lastDC = nullptr;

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
    if (lastDC == dc)
        lastDC = nullptr;
}

void ReleaseSelection(Object* object) {
    if (!object)
        return;
    if (object->selections > 0)
        --object->selections;
    if (object->doomed && object->selections == 0) {
        Live().erase(object);
        delete object;
    }
}

Brush* StockBrush(int index) {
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
    if (object->stock)
        return TRUE;
    if (object->selections > 0) {
        // Still selected somewhere: it goes when the last DC lets it go.
        object->doomed = true;
        return TRUE;
    }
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
    p->width = width < 1 ? 1 : width;
    p->colour = colour & 0x00FFFFFFu;
    RegisterObject(p);
    return reinterpret_cast<HPEN>(static_cast<Object*>(p));
}

namespace {
Brush* LiveBrush(HBRUSH handle) {
    Object* o = LiveObject(reinterpret_cast<Object*>(handle));
    return o && o->kind == Kind::Brush ? static_cast<Brush*>(o) : nullptr;
}

// Fills a logical rectangle (right and bottom excluded) within the DC's clip.
void FillLogical(DC& dc, RECT r, std::uint32_t pixel) {
    RECT clip = EffectiveClip(dc, &r);
    if (!IsEmpty(clip))
        FillSurfaceRect(*dc.surface, clip, pixel);
}
} // namespace

int FillRect(HDC handle, const RECT* rectangle, HBRUSH brushHandle) {
    DC* dc = LiveDC(handle);
    Brush* brush = LiveBrush(brushHandle);
    if (!dc || !rectangle || !brush)
        return 0;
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
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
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
