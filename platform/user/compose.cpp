// Composing the screen: every visible top-level window in z-order, each with
// its children over its client area and its frame, caption and scroll bar
// around it, over the desktop. Each screen pixel is written once, from the
// topmost window there; until a pixel has changed, rows are compared first,
// so that a composition that changes nothing writes nothing.
#include "platform/user/internal.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace user {
namespace {

constexpr std::uint32_t DesktopColour = 0xFFFFFFu;
constexpr std::uint32_t FrameColour = 0x000000u;
constexpr std::uint32_t CaptionColour = 0x000080u;
// Rectangles at most this wide (in pixels) are filled row by row: a few
// stores cost less than a call to copy each row (the scroll bar's columns).
constexpr LONG NarrowFill = 16;

struct Composer {
    unsigned long changes = 0;
    bool wanted = true;
    HFONT captionFont = nullptr;
};

Composer& C() {
    static Composer c;
    return c;
}

HFONT CaptionFont() {
    if (!C().captionFont) {
        LOGFONTW font{};
        font.lfWeight = FW_BOLD;
        font.lfHeight = -12;
        C().captionFont = CreateFontIndirectW(&font);
    }
    return C().captionFont;
}

void DrawCaption(const Window* w, platform::Surface* target, const RECT& clip, RECT bar) {
    FillPixels(target, clip, bar, CaptionColour);
    if (w->title.empty())
        return;
    const RECT dcClip = IntersectRects(clip, bar);
    HDC dc = platform::CreateSurfaceDC(target, 0, 0, &dcClip);
    if (!dc)
        return;
    HGDIOBJ old = SelectObject(dc, CaptionFont());
    SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    SetBkMode(dc, TRANSPARENT);
    const RECT ok = CaptionOkRect(w);
    const LONG end = EmptyRect(ok) ? bar.right - 2 : ok.left - 2;
    RECT text{bar.left + 4, bar.top, end, bar.bottom};
    DrawTextW(dc, w->title.c_str(), static_cast<int>(w->title.size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteDC(dc);
}

// Fills r less the part of it inside hole (at most four bands).
void FillAround(platform::Surface* target, const RECT& clip, const RECT& r, RECT hole,
                std::uint32_t pixel) {
    hole = IntersectRects(hole, r);
    if (EmptyRect(hole)) {
        FillPixels(target, clip, r, pixel);
        return;
    }
    FillPixels(target, clip, RECT{r.left, r.top, r.right, hole.top}, pixel);
    FillPixels(target, clip, RECT{r.left, hole.bottom, r.right, r.bottom}, pixel);
    FillPixels(target, clip, RECT{r.left, hole.top, hole.left, hole.bottom}, pixel);
    FillPixels(target, clip, RECT{hole.right, hole.top, r.right, hole.bottom}, pixel);
}

// The caption's OK button: "OK" in a white outline, inverted while pressed.
void DrawCaptionOk(const Window* w, platform::Surface* target, const RECT& clip, POINT origin) {
    RECT ok = CaptionOkRect(w);
    if (EmptyRect(ok))
        return;
    ok = RECT{ok.left + origin.x, ok.top + origin.y, ok.right + origin.x, ok.bottom + origin.y};
    const std::uint32_t face = w->okPressed ? 0xFFFFFFu : CaptionColour;
    FillPixels(target, clip, ok, 0xFFFFFFu);
    FillPixels(target, clip, RECT{ok.left + 1, ok.top + 1, ok.right - 1, ok.bottom - 1}, face);
    const RECT dcClip = IntersectRects(clip, ok);
    HDC dc = platform::CreateSurfaceDC(target, 0, 0, &dcClip);
    if (!dc)
        return;
    HGDIOBJ old = SelectObject(dc, CaptionFont());
    SetTextColor(dc, w->okPressed ? RGB(0, 0, 0x80) : RGB(0xFF, 0xFF, 0xFF));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, u"OK", 2, &ok, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteDC(dc);
}

// The parts of the window outside its client area. When the window's own
// surface covers the client area, the frame's pixels there are never shown
// and are left as they are.
void DrawNonClient(const Window* w, platform::Surface* target, const RECT& clip, POINT origin) {
    const int width = w->rect.right - w->rect.left;
    const int height = w->rect.bottom - w->rect.top;
    const RECT whole{origin.x, origin.y, origin.x + width, origin.y + height};
    const RECT c = ClientRectInWindow(w);
    const RECT hidden = w->surface ? RECT{origin.x + c.left, origin.y + c.top, origin.x + c.right,
                                          origin.y + c.bottom}
                                   : RECT{0, 0, 0, 0};
    if (c.left > 0 || c.top > 0 || c.right < width || c.bottom < height) {
        if (HasOwnBorder(w))
            FillAround(target, clip, whole, hidden, FrameColour);
        FillAround(target, clip,
                   RECT{origin.x + c.left, origin.y + (c.top > 1 ? 1 : c.top), origin.x + c.right,
                        origin.y + c.bottom},
                   hidden, 0xFFFFFFu);
    }
    if (HasOwnCaption(w)) {
        const int top = HasOwnBorder(w) ? 1 : 0;
        DrawCaption(w, target, clip,
                    RECT{origin.x + c.left, origin.y + top, origin.x + c.right, origin.y + c.top});
        DrawCaptionOk(w, target, clip, origin);
    }
    DrawScrollBar(w, target, clip, origin);
}

bool Shown(const Window* w) {
    return (w->style & WS_VISIBLE) && !w->destroying;
}

bool HasNonClient(const Window* w) {
    const RECT c = ClientRectInWindow(w);
    return c.left > 0 || c.top > 0 || c.right < w->rect.right - w->rect.left ||
           c.bottom < w->rect.bottom - w->rect.top;
}

// What the frame surface shows; redrawn only when this changes.
FrameKey KeyOf(const Window* w) {
    const ScrollBar& s = w->scroll;
    const RECT at = ScreenRect(w);
    const int quarters = platform::Device().quarters;
    return FrameKey{
        w->rect.right - w->rect.left,
        w->rect.bottom - w->rect.top,
        w->style & ~(WS_VISIBLE | WS_DISABLED),
        w->exStyle,
        w->title,
        {s.min, s.max, static_cast<int>(s.page), s.pos, s.trackPos, static_cast<int>(s.pressed)},
        w->okPressed,
        w->captionInTaskBar,
        quarters,
        static_cast<int>(at.left * quarters) & 3,
        static_cast<int>(at.top * quarters) & 3};
}

// True when the frames drawn for the two keys differ only by the scroll
// position (the position and the one a drag shows).
bool OnlyThePositionMoved(FrameKey& now, const FrameKey& before) {
    const int pos = now.scroll[3], track = now.scroll[4];
    now.scroll[3] = before.scroll[3];
    now.scroll[4] = before.scroll[4];
    const bool same = now == before;
    now.scroll[3] = pos;
    now.scroll[4] = track;
    return same;
}

// The rows of the bar that a moved thumb changes: the thumb where it was
// and where it is, and the track between (window coordinates). Empty when
// there was or is no thumb.
RECT MovedThumb(const Window* w, const FrameKey& before, const FrameKey& now) {
    auto shown = [](const FrameKey& k) {
        return k.scroll[5] == static_cast<int>(ScrollPart::Thumb) ? k.scroll[4] : k.scroll[3];
    };
    const RECT was = ScrollThumbAt(w, shown(before));
    const RECT is = ScrollThumbAt(w, shown(now));
    if (EmptyRect(was) || EmptyRect(is))
        return RECT{0, 0, 0, 0};
    return RECT{std::min(was.left, is.left), std::min(was.top, is.top),
                std::max(was.right, is.right), std::max(was.bottom, is.bottom)};
}

// The frame, caption and scroll bar of w, in a surface of the window's size.
// A page turn moves only the scroll thumb: then only the rows of the bar it
// moved over are drawn again.
platform::Surface* FrameOf(Window* w) {
    FrameKey key = KeyOf(w);
    if (w->frame && key == w->frameKey)
        return w->frame;
    if (w->frame && OnlyThePositionMoved(key, w->frameKey)) {
        const RECT moved = MovedThumb(w, w->frameKey, key);
        if (!EmptyRect(moved)) {
            DrawScrollBar(w, w->frame, moved, POINT{0, 0});
            w->frameKey = std::move(key);
            return w->frame;
        }
    }
    if (!w->frame)
        w->frame = platform::CreateSurface(key.width, key.height, key.quarters);
    else if (platform::SurfaceScale(w->frame) != key.quarters)
        platform::RescaleSurface(w->frame, key.quarters);
    if (platform::SurfaceLogicalWidth(w->frame) != key.width ||
        platform::SurfaceLogicalHeight(w->frame) != key.height)
        platform::ResizeSurface(w->frame, key.width, key.height);
    const RECT at = ScreenRect(w);
    platform::PlaceSurfaceOnScreen(w->frame, at.left, at.top, false);
    // Only the non-client parts of the frame are ever shown, and they are
    // all drawn again below: a moved scroll thumb clears nothing else.
    const RECT all{0, 0, key.width, key.height};
    DrawNonClient(w, w->frame, all, POINT{0, 0});
    w->frameKey = std::move(key);
    return w->frame;
}

// One rectangle of the screen and where its pixels come from: a surface
// whose (0, 0) lies at origin on the screen, or the desktop colour.
struct Layer {
    RECT rect;
    const platform::Surface* source;
    POINT origin;
};

// Topmost first: each window's children (clipped to its client area), its
// client area, then its frame.
void CollectLayers(Window* w, const RECT& clip, std::vector<Layer>& layers) {
    if (!Shown(w))
        return;
    const RECT whole = IntersectRects(ScreenRect(w), clip);
    if (EmptyRect(whole))
        return;
    const RECT c = ClientRectInWindow(w);
    const POINT o = ClientOrigin(w);
    const RECT client =
        IntersectRects(clip, RECT{o.x, o.y, o.x + (c.right - c.left), o.y + (c.bottom - c.top)});
    for (Window* child : w->children)
        CollectLayers(child, client, layers);
    if (w->surface && !EmptyRect(client))
        layers.push_back(Layer{client, w->surface, o});
    if (HasNonClient(w)) {
        const RECT s = ScreenRect(w);
        layers.push_back(Layer{whole, FrameOf(w), POINT{s.left, s.top}});
    }
}

// Spans of one row already taken by layers above, sorted and merged.
using Spans = std::vector<std::pair<LONG, LONG>>;

void Take(Spans& taken, LONG left, LONG right) {
    taken.emplace_back(left, right);
    std::sort(taken.begin(), taken.end());
    std::size_t out = 0;
    for (std::size_t i = 1; i < taken.size(); ++i) {
        if (taken[i].first <= taken[out].second)
            taken[out].second = std::max(taken[out].second, taken[i].second);
        else
            taken[++out] = taken[i];
    }
    taken.resize(out + 1);
}

// Writes n pixels; true when any differed. Once the screen is known to have
// changed (changed), the pixels are copied without comparing them first.
bool Put(std::uint32_t* to, const std::uint32_t* from, std::size_t n, bool changed) {
    if (!changed && std::memcmp(to, from, n * sizeof(std::uint32_t)) == 0)
        return false;
    std::memcpy(to, from, n * sizeof(std::uint32_t));
    return true;
}

bool PutColour(std::uint32_t* to, std::uint32_t colour, std::size_t n) {
    bool changed = false;
    for (std::size_t i = 0; i < n; ++i) {
        changed |= to[i] != colour;
        to[i] = colour;
    }
    return changed;
}

// The parts of [left, right) that no layer above took.
template <typename Visit> void Uncovered(const Spans& taken, LONG left, LONG right, Visit visit) {
    LONG x = left;
    for (auto [a, b] : taken) {
        if (b <= x)
            continue;
        if (a >= right)
            break;
        if (a > x)
            visit(x, std::min(a, right));
        x = std::max(x, b);
        if (x >= right)
            return;
    }
    if (x < right)
        visit(x, right);
}

// A stretch of a row shown from one layer.
struct Piece {
    LONG left;
    LONG right;
    std::size_t layer;
    int sourceWidth;
};

// The pieces of row y: each pixel from the topmost layer there.
void PiecesOf(const std::vector<Layer>& layers, LONG y, int width, Spans& taken,
              std::vector<Piece>& pieces) {
    taken.clear();
    pieces.clear();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Layer& l = layers[i];
        if (y < l.rect.top || y >= l.rect.bottom || l.rect.left >= l.rect.right)
            continue;
        const int sourceWidth = l.source ? platform::SurfaceWidth(l.source) : 0;
        Uncovered(taken, l.rect.left, l.rect.right, [&](LONG left, LONG right) {
            pieces.push_back(Piece{left, right, i, sourceWidth});
        });
        Take(taken, l.rect.left, l.rect.right);
        if (taken.size() == 1 && taken[0].first <= 0 && taken[0].second >= width)
            return; // the row is full
    }
}

// A layer's rectangle and origin as pixels of the screen; a window's
// surface lies on the screen's pixel grid, so its pixel (0, 0) is the
// screen pixel of its origin. Kept within the source's pixels.
Layer InPixels(const platform::Surface* screen, const Layer& l) {
    const RECT origin = platform::SurfacePixelRect(screen, RECT{l.origin.x, l.origin.y, 0, 0});
    Layer out{platform::SurfacePixelRect(screen, l.rect), l.source, POINT{origin.left, origin.top}};
    if (l.source)
        out.rect = IntersectRects(out.rect, RECT{out.origin.x, out.origin.y,
                                                 out.origin.x + platform::SurfaceWidth(l.source),
                                                 out.origin.y + platform::SurfaceHeight(l.source)});
    return out;
}

// A short row of one colour: four pixels a store where the row holds four,
// the last store ending at the row's end (over the one before it).
inline void FillShortRow(std::uint32_t* row, LONG width, std::uint32_t pixel) {
#if defined(__SSE2__)
    if (width >= 4) {
        const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
        for (LONG x = 0; x + 4 < width; x += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + width - 4), four);
        return;
    }
#endif
    for (LONG x = 0; x < width; ++x)
        row[x] = pixel;
}

} // namespace

void FillPixels(platform::Surface* target, const RECT& clip, RECT r, std::uint32_t pixel) {
    const platform::SurfaceView view = platform::ViewSurface(target);
    const int tw = view.width;
    r = IntersectRects(r, clip);
    if (view.quarters != platform::UnitScale) {
        if (EmptyRect(r))
            return;
        r = platform::SurfacePixelRect(target, r);
    }
    r = IntersectRects(r, RECT{0, 0, tw, view.height});
    if (EmptyRect(r))
        return;
    std::uint32_t* p = view.pixels;
    std::uint32_t* first = p + static_cast<std::ptrdiff_t>(r.top) * tw + r.left;
    const LONG width = r.right - r.left;
    if (width <= NarrowFill) {
        for (LONG y = r.top; y < r.bottom; ++y, first += tw)
            FillShortRow(first, width, pixel);
        return;
    }
    std::fill(first, first + width, pixel);
    // The other rows are copies of the first: a copy is faster than a fill.
    const std::size_t bytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
    for (LONG y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(p + static_cast<std::ptrdiff_t>(y) * tw + r.left, first, bytes);
}

void ScreenMayHaveChanged() {
    C().wanted = true;
}

void ComposeIfChanged() {
    if (C().wanted)
        platform::ComposeScreen();
}

} // namespace user

namespace platform {

bool ComposeScreen() {
    using namespace user;
    Composer& c = C();
    c.wanted = false;
    Surface* screen = ScreenSurface();
    const int width = SurfaceWidth(screen);
    const int height = SurfaceHeight(screen);
    const RECT all{0, 0, width, height};
    // Kept between compositions, so that composing allocates nothing.
    static std::vector<Layer> layers;
    static Spans taken;
    layers.clear();
    for (Window* w : TopLevels())
        CollectLayers(w, RECT{0, 0, SurfaceLogicalWidth(screen), SurfaceLogicalHeight(screen)},
                      layers);
    if (SurfaceScale(screen) != UnitScale)
        for (Layer& l : layers)
            l = InPixels(screen, l);
    layers.push_back(Layer{all, nullptr, POINT{0, 0}});
    // Bands of rows crossed by the same layers share their pieces: which
    // layer shows where along the row.
    static std::vector<LONG> edges;
    static std::vector<Piece> pieces;
    edges.clear();
    for (const Layer& l : layers) {
        edges.push_back(std::clamp<LONG>(l.rect.top, 0, height));
        edges.push_back(std::clamp<LONG>(l.rect.bottom, 0, height));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::uint32_t* pixels = SurfacePixels(screen);
    bool changed = false;
    for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
        const LONG top = edges[band];
        const LONG bottom = edges[band + 1];
        PiecesOf(layers, top, width, taken, pieces);
        // Piece by piece, each down the rows of the band.
        for (const Piece& p : pieces) {
            const Layer& l = layers[p.layer];
            const auto n = static_cast<std::size_t>(p.right - p.left);
            std::uint32_t* to = pixels + static_cast<std::ptrdiff_t>(top) * width + p.left;
            if (!l.source) {
                for (LONG y = top; y < bottom; ++y, to += width)
                    changed |= PutColour(to, DesktopColour, n);
                continue;
            }
            const std::uint32_t* from =
                SurfacePixels(l.source) +
                static_cast<std::ptrdiff_t>(top - l.origin.y) * p.sourceWidth +
                (p.left - l.origin.x);
            for (LONG y = top; y < bottom; ++y, to += width, from += p.sourceWidth)
                changed = Put(to, from, n, changed) || changed;
        }
    }
    if (changed)
        ++c.changes;
    return changed;
}

unsigned long ScreenChangeCount() {
    return user::C().changes;
}

void SetScreenScale(int quarters) {
    if (!ValidScale(quarters) || quarters == Device().quarters)
        return;
    SetDeviceScale(quarters);
    for (user::Window* w : user::TopLevels())
        user::RescaleSurfaces(w, quarters);
    user::ScreenMayHaveChanged();
}

} // namespace platform
