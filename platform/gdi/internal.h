// Inside the drawing layer: the records behind the handles, shared by the
// files of platform/gdi. Nothing outside platform/gdi includes this.
#pragma once

#include "platform/gdi/gdi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// Pixels of a surface lie on a grid of quarters / 4 pixels per logical
// pixel. A logical edge v lands on pixel edge round(v * scale), each edge
// rounded on its own (halves up), so that rectangles that meet in logical
// pixels meet in pixels at every scale. A window's surface is placed on the
// screen's own grid: phase is its screen position times quarters, modulo 4,
// so that its pixels are the screen's pixels.
struct Surface {
    int width = 0; // pixels
    int height = 0;
    int logicalWidth = 0;
    int logicalHeight = 0;
    int quarters = platform::UnitScale;
    int phaseX = 0; // 0..3
    int phaseY = 0;
    bool monochrome = false; // pixels are only 0x000000 (bit 0) or 0xFFFFFF (bit 1)
    bool onScreen = false;   // text drawn here goes to the trace
    int screenX = 0;         // where the surface's (0, 0) lies on the screen, logical
    int screenY = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, rows top to bottom
};

} // namespace platform

namespace gdi {

using platform::Surface;

// The pixel edge of logical edge v on a grid of quarters with a phase;
// edges far beyond any surface are held at a limit.
inline int ScaleEdge(long v, int quarters, int phase) {
    if (quarters == platform::UnitScale)
        return static_cast<int>(v);
    constexpr long kLimit = 0x3FFFFFFF;
    const long scaled = ((v * quarters + phase + 2) >> 2) - (phase >> 1);
    if (static_cast<unsigned long>(scaled + kLimit) > 2 * static_cast<unsigned long>(kLimit))
        [[unlikely]]
        return static_cast<int>(scaled < 0 ? -kLimit : kLimit);
    return static_cast<int>(scaled);
}
inline int PixelX(const Surface& s, long x) {
    return ScaleEdge(x, s.quarters, s.phaseX);
}
inline int PixelY(const Surface& s, long y) {
    return ScaleEdge(y, s.quarters, s.phaseY);
}
// A logical rectangle of the surface as pixels.
inline RECT PixelRect(const Surface& s, const RECT& r) {
    if (s.quarters == platform::UnitScale)
        return r;
    return RECT{PixelX(s, r.left), PixelY(s, r.top), PixelX(s, r.right), PixelY(s, r.bottom)};
}

enum class Kind : std::uint8_t { Brush, Pen, Font, Bitmap };

// Every object behind an HGDIOBJ starts with this header.
struct Object {
    Kind kind;
    bool stock = false;
    bool doomed = false; // deleted while selected: freed when the last DC lets go
    int selections = 0;  // how many DCs have it selected
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
};

struct Brush : Object {
    bool null = false;
    COLORREF colour = 0;
    Brush() : Object(Kind::Brush) {}
};

struct Pen : Object {
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
    Pen() : Object(Kind::Pen) {}
};

// A bitmap loaded from resources may come with finer drawings of the same
// picture (at 2x and 3x), decoded when a drawing first asks for them. They
// stand for the picture as it was loaded: where the bitmap has been drawn
// into since, it is drawn from its own pixels instead.
struct Art {
    std::unique_ptr<Surface> decoded;
    bool broken = false;
};

struct Bitmap : Object {
    Surface surface;              // the picture at its logical size (a loaded one: its 1x drawing)
    HINSTANCE instance = nullptr; // where a loaded one's finer drawings are
    WORD resourceId = 0;
    Art art[2];                        // 2x and 3x
    std::vector<std::uint32_t> loaded; // the 1x pixels as loaded, kept while there is art
    int artQuarters = 0;               // the scale drawn at last, and the drawing it takes
    const Surface* artShown = nullptr;
    Bitmap() : Object(Kind::Bitmap) {}
};

struct FontImpl; // the realised face and its glyph cache (font.cpp)

struct Font : Object {
    LOGFONTW logical{};
    // Realised on first use, and shared by every font made from an equal
    // LOGFONTW, so that their glyph caches are filled once.
    FontImpl* impl = nullptr;
    std::shared_ptr<FontImpl> shared;
    Font() : Object(Kind::Font) {}
    ~Font() override;
};

struct DC {
    std::uint32_t magic = 0x44434443u;
    Surface* surface = nullptr; // where drawing lands (a memory DC's: its bitmap's)
    bool memory = false;
    int originX = 0; // logical (0, 0) in the surface's logical coordinates
    int originY = 0;
    RECT clip{};                                  // logical, in the surface's coordinates
    int compatibleQuarters = platform::UnitScale; // memory DCs: the scale of their new bitmaps
    Brush* brush = nullptr;
    Pen* pen = nullptr;
    Font* font = nullptr;
    Bitmap* bitmap = nullptr; // memory DCs only
    COLORREF textColour = 0;
    COLORREF bkColour = 0x00FFFFFFu;
    std::uint32_t textPixel = 0; // the two colours as pixels, kept in step
    std::uint32_t bkPixel = 0xFFFFFFu;
    int bkMode = OPAQUE;
};

// Handle checks: none for anything that is not a live object of that kind.
Object* LiveObject(HGDIOBJ handle);
extern const void* lastDC; // the DC checked last: drawing calls come in runs on one DC
DC* CheckDC(HDC handle);
inline DC* LiveDC(HDC handle) {
    return handle && handle == lastDC ? reinterpret_cast<DC*>(handle) : CheckDC(handle);
}
void RegisterObject(Object* object);
void RegisterDC(DC* dc);
void ForgetDC(DC* dc);
void ReleaseSelection(Object* object); // one DC let go; frees a doomed object

// Stock objects (objects.cpp).
Brush* StockBrush(int index);
Pen* StockPen(int index);
Font* SystemFont();
Bitmap* StockMonoBitmap(); // the 1 x 1 bitmap a new memory DC holds

// Pixels.
inline std::uint32_t ToPixel(COLORREF c) {
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF ToColour(std::uint32_t p) {
    return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}
// A monochrome surface keeps white for white and black for anything else.
inline std::uint32_t SurfacePixel(const Surface& s, std::uint32_t p) {
    return s.monochrome ? (p == 0xFFFFFFu ? 0xFFFFFFu : 0u) : p;
}

// The DC's clip (logical, surface coordinates) intersected with an optional
// logical rectangle, as pixels of the surface within its bounds. Empty when
// nothing can be drawn.
inline bool IsEmpty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}
inline RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
           a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (IsEmpty(r))
        r = RECT{0, 0, 0, 0};
    return r;
}
inline RECT EffectiveClip(const DC& dc, const RECT* logical) {
    if (!dc.surface)
        return RECT{0, 0, 0, 0};
    const Surface& s = *dc.surface;
    RECT r = dc.clip;
    if (logical)
        r = Intersect(r, RECT{logical->left + dc.originX, logical->top + dc.originY,
                              logical->right + dc.originX, logical->bottom + dc.originY});
    return Intersect(PixelRect(s, r), RECT{0, 0, s.width, s.height});
}
// The same for a DC known to draw at the unit scale.
inline RECT EffectiveClipAtUnitScale(const DC& dc, const RECT* logical) {
    const Surface& s = *dc.surface;
    RECT r = Intersect(dc.clip, RECT{0, 0, s.width, s.height});
    if (logical)
        r = Intersect(r, RECT{logical->left + dc.originX, logical->top + dc.originY,
                              logical->right + dc.originX, logical->bottom + dc.originY});
    return r;
}
void FillSurfaceRect(Surface& s, RECT r, std::uint32_t pixel); // r already clipped

void ResizeSurface(Surface& s, int width, int height, std::uint32_t fill);

// Text (font.cpp): what drawing and measuring need of a font.
// One row of a glyph kept by its covered stretch: columns first..end of the
// ink box, their levels from coverage + at.
struct GlyphStretch {
    std::uint16_t first;
    std::uint16_t end;
    std::uint32_t at;
};
struct Glyph {
    int advance = 0;
    int left = 0;  // ink box relative to the pen, x right
    int top = 0;   // ink box top relative to the cell top (y down)
    int width = 0; // ink box size; 0 for no ink
    int height = 0;
    bool solid = false; // the whole ink box is covered (no coverage kept)
    // Coverage (0..255) of the ink box, top row first, each row `pitch`
    // levels: the width rounded up to four, the extra columns uncovered and
    // on the left, so that a row is drawn four pixels at a time (text drawn
    // right to left meets the background there, not the glyph drawn before).
    const std::uint8_t* coverage = nullptr;
    int pitch = 0;
    // Room for the same box as pixels in the colours of the ramp they were
    // last drawn in (text.cpp), made with the glyph: over the background a
    // row is then a copy.
    std::uint32_t* colours = nullptr;
    mutable unsigned coloursRamp = 0; // the ramp's serial; 0: none yet
};
// A glyph whose box is too large to keep whole (a broken face's) keeps each
// row's covered stretch instead: pitch 0, no colours, and coverage starts
// with one GlyphStretch a row of the ink box, their levels after them. It
// is drawn the careful way.
inline bool KeptByStretches(const Glyph& g) {
    return g.pitch == 0 && g.coverage != nullptr;
}
inline const GlyphStretch* StretchesOf(const Glyph& g) {
    return reinterpret_cast<const GlyphStretch*>(g.coverage);
}
inline const std::uint8_t* StretchLevelsOf(const Glyph& g) {
    return g.coverage + static_cast<std::size_t>(g.height) * sizeof(GlyphStretch);
}
// A letter with its marks as the face shapes them, placed from the letter's
// pen and its cell's top (font_shaping.cpp): glyphs[0] is the letter or the
// glyph that took its place, the others its marks. special is false when
// the face does nothing with the cluster: its units are then drawn one by
// one.
constexpr int kMaxClusterUnits = 4;
constexpr int kMaxShapedGlyphs = 6;
struct ShapedGlyph {
    const Glyph* glyph;
    int dx; // pen, from the letter's pen
    int dy; // cell top, from the letter's cell top (y down)
};
// Plain data (ShapedCluster{} is all zero), so that a table of them is made
// without touching each one.
struct ShapedCluster {
    bool special;
    int count;
    ShapedGlyph glyphs[kMaxShapedGlyphs];
    RECT ink; // the marks' ink, relative to the letter's pen and cell top
};

// A realised font: metrics and a glyph cache filled on first use of each
// unit, so that steady drawing and measuring neither rasterise nor allocate.
struct FontImpl {
    TEXTMETRICW metrics{};
    bool shapesClusters = false; // the face has layout tables
    bool underline = false;
    bool holdsText = false; // shapes clusters and draws no underline
    int underlineTop = 0;   // rows below the cell top
    int underlineThickness = 1;
    // The family drawn, as GetTextFaceW says it: the family asked for (in
    // the face's own spelling when it is its FreeType name), or the name of
    // the face that stands in for it. The face file, for tests (none for
    // the test face).
    std::u16string family;
    std::string facePath;
    int faceIndex = 0;

    FontImpl() = default;
    FontImpl(const FontImpl&) = delete;
    FontImpl& operator=(const FontImpl&) = delete;
    virtual ~FontImpl();
    // The glyph with its ink, for drawing.
    const Glyph& GlyphOf(WCHAR unit) {
        Page* page = pages[unit >> 8];
        if (page && page->state[unit & 0xFF] == Inked)
            return page->glyphs[unit & 0xFF];
        return LoadAndCache(unit, true);
    }
    // The advance alone, for measuring: a glyph only measured is never
    // rasterised.
    int Advance(WCHAR unit) {
        Page* page = pages[unit >> 8];
        if (page && page->state[unit & 0xFF] != Unknown)
            return page->glyphs[unit & 0xFF].advance;
        return LoadAndCache(unit, false).advance;
    }
    // A glyph by its index in the face, with its ink: the glyphs shaping
    // gives that no unit maps to (a letter and its point as one glyph).
    // Only shaping asks for them, once per cluster it shapes.
    const Glyph& GlyphOfIndex(unsigned index) {
        auto known = indexGlyphs.find(index);
        return known != indexGlyphs.end() ? known->second : LoadAndCacheIndex(index);
    }
    // The same face realised at quarters / 4 times its size, for drawing on
    // a surface of that scale: its metrics, ink and shaping are in that
    // surface's pixels, while measuring and layout keep to this face. This
    // face itself at the unit scale; made on first use and kept with it.
    FontImpl* AtScale(int quarters) {
        if (quarters == platform::UnitScale)
            return this;
        return quarters == lastQuarters ? lastScaled : ScaledFace(quarters);
    }
    // The face's shaping of a letter (units[0]) with its marks; none when
    // the face has no layout tables (shapesClusters false). The result stays
    // valid until the next Shape call.
    virtual const ShapedCluster* Shape(const WCHAR* units, int count) {
        (void)units;
        (void)count;
        return nullptr;
    }
    // The face's glyph index of a unit; 0 where it has none.
    virtual unsigned GlyphIndex(WCHAR unit) = 0;

  protected:
    // Fills the glyph's advance and, with ink, its ink; coverage comes from
    // Keep(). The advance must not depend on whether ink was asked for.
    virtual void Load(WCHAR unit, Glyph& glyph, bool ink) = 0;
    // The same by glyph index, always with ink; faces without indices leave
    // the glyph empty.
    virtual void LoadIndex(unsigned index, Glyph& glyph) {
        (void)index;
        (void)glyph;
    }
    std::uint8_t* Keep(std::size_t bytes); // lives as long as the font
    // This face at quarters / 4 times its size; none when it cannot be made
    // (drawing then uses this face's own glyphs).
    virtual FontImpl* MakeScaled(int quarters) = 0;

  private:
    FontImpl* ScaledFace(int quarters);
    int lastQuarters = 0; // the scale asked for last, and its face
    FontImpl* lastScaled = nullptr;
    std::unique_ptr<FontImpl> scaled[platform::LargestScale - platform::UnitScale];
    bool scaledTried[platform::LargestScale - platform::UnitScale] = {};
    enum State : std::uint8_t { Unknown, Measured, Inked };
    struct Page {
        Glyph glyphs[256];
        State state[256] = {};
    };
    const Glyph& LoadAndCache(WCHAR unit, bool ink);
    const Glyph& LoadAndCacheIndex(unsigned index);
    Page* pages[256] = {};
    // A few glyphs, by index: a map, where a page would clear 14 KB for each.
    // Its entries stay where they are, as the shaped clusters point at them.
    std::unordered_map<unsigned, Glyph> indexGlyphs;
    std::vector<std::uint8_t*> blocks;
    std::size_t blockUsed = 0;
    std::size_t blockSize = 0;
};

// HarfBuzz shaping of one FreeType face (an FT_Face, kept out of this
// header) at one size, scale pixels per em in 64ths, with its cache of
// shaped clusters (font_shaping.cpp). None for a face without layout tables.
struct Shaper;
Shaper* CreateShaper(void* face, long scale);
void DestroyShaper(Shaper* shaper); // none is fine
// units[0] is the letter, the rest its marks; font gives the glyphs.
const ShapedCluster& ShapeCluster(Shaper& shaper, FontImpl& font, const WCHAR* units, int count);

FontImpl* RealiseFace(Font* font); // never none: falls back to the test face
inline FontImpl* Realise(Font* font) {
    return font->impl ? font->impl : RealiseFace(font);
}
FontImpl* CreateTestFace(const LOGFONTW& logical);
FontImpl* CreateFreeTypeFont(const LOGFONTW& logical); // none when no face is found
bool IsTestFaceName(const WCHAR* name);
// Hebrew points and combining diacritics.
inline bool IsZeroWidthMark(WCHAR u) {
    if (u < 0x0300 || u > 0x05C7)
        return false;
    if (u <= 0x036F)
        return true;
    if (u < 0x0591)
        return false;
    // Maqaf, paseq, sof pasuq and nun hafukha are spacing characters.
    return u != 0x05BE && u != 0x05C0 && u != 0x05C3 && u != 0x05C6;
}

// Where a single-line DrawTextW puts one unit in its rectangle: the pen
// and the cell top, logical. Centring rounds down; a zero-advance unit with
// ink (a lone point) is centred by its ink box in the logical face (font,
// whose advance for the unit is given, and its glyph when at hand).
inline POINT PlaceUnit(FontImpl* font, WCHAR unit, int advance, const RECT& r, UINT format,
                       const Glyph* glyph = nullptr) {
    const int cellHeight = font->metrics.tmHeight;
    POINT at{r.left, r.top};
    if (format & DT_CENTER) {
        const Glyph* mark = advance != 0 ? nullptr : glyph ? glyph : &font->GlyphOf(unit);
        at.x = mark && mark->width > 0
                   ? r.left + (((r.right - r.left) - mark->width) >> 1) - mark->left
                   : r.left + (((r.right - r.left) - advance) >> 1);
    } else if (format & DT_RIGHT) {
        at.x = r.right - advance;
    }
    if (format & DT_VCENTER)
        at.y = r.top + (((r.bottom - r.top) - cellHeight) >> 1);
    else if (format & DT_BOTTOM)
        at.y = r.bottom - cellHeight;
    return at;
}

// The pixel row of the drawn face's cell top for a logical cell top y
// (surface coordinates): the baseline lands where the logical face has it.
inline int DrawnCellTop(const Surface& s, const FontImpl* font, const FontImpl* drawn, int y) {
    return PixelY(s, y + font->metrics.tmAscent) - drawn->metrics.tmAscent;
}

// Draws glyphs in transparent mode placed from the pen at (penX, cellTop),
// surface coordinates, the first clipped to firstClip and the others to
// clip (text.cpp).
void DrawGlyphs(Surface& s, const ShapedGlyph* glyphs, int count, int penX, int cellTop,
                const RECT& firstClip, const RECT& clip, std::uint32_t fg, std::uint32_t bg);

// A letter and its points drawn one unit at a time into one cell (the
// reader's glyph-by-glyph drawing) are shaped together (text_cluster.cpp).
// A Hebrew letter or point drawn alone into a cell in transparent mode, in
// a face with layout tables, is held back until the next drawing call:
// points drawn next into the same cell, or the letter after its points,
// join it, and the whole is drawn as the face shapes it. Every call that
// writes or reads pixels, changes a DC's drawing state (objects, colours,
// mode, surface) or deletes a DC or an object calls FlushText() first, so
// held-back text is drawn with the DC as it was given.
extern bool textHeldBack;
void DrawHeldBackText();
inline void FlushText() {
    if (textHeldBack)
        DrawHeldBackText();
}
// False when the unit is not held back: the caller draws it at once (held
// back text is drawn first).
bool HoldBackUnit(DC& dc, FontImpl* font, WCHAR unit, const RECT& rectangle, UINT format);

// Trace (trace.cpp).
extern bool tracing;
inline bool TracingOn() {
    return tracing;
}
void TraceText(const WCHAR* text, int count, const RECT& screen, COLORREF fg, COLORREF bg,
               bool opaque);
void AppendUtf8(std::string& out, const WCHAR* text, int count);
void AppendJsonString(std::string& out, const WCHAR* text, int count);

} // namespace gdi
