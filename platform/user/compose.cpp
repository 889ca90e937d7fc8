// Composing the screen: the desktop, then every visible top-level window
// from the bottom of the z-order up, each with its frame, caption and scroll
// bar, its client surface, and its children over it.
#include "platform/user/internal.h"

#include <algorithm>
#include <cstring>

namespace user {
namespace {

constexpr std::uint32_t DesktopColour = 0xFFFFFFu;
constexpr std::uint32_t FrameColour = 0x000000u;
constexpr std::uint32_t CaptionColour = 0x000080u;

struct Composer {
    platform::Surface* scratch = nullptr;
    unsigned long changes = 0;
    bool wanted = true;
    HFONT captionFont = nullptr;
};

Composer& C() {
    static Composer c;
    return c;
}

void CopyClient(const Window* w, platform::Surface* target, const RECT& clip, POINT origin) {
    if (!w->surface)
        return;
    const int sw = platform::SurfaceWidth(w->surface);
    const int sh = platform::SurfaceHeight(w->surface);
    const RECT area = IntersectRects(clip, RECT{origin.x, origin.y, origin.x + sw, origin.y + sh});
    if (EmptyRect(area))
        return;
    const std::uint32_t* from = platform::SurfacePixels(w->surface);
    std::uint32_t* to = platform::SurfacePixels(target);
    const int tw = platform::SurfaceWidth(target);
    const std::size_t n = static_cast<std::size_t>(area.right - area.left);
    for (LONG y = area.top; y < area.bottom; ++y) {
        std::memcpy(to + static_cast<std::ptrdiff_t>(y) * tw + area.left,
                    from + static_cast<std::ptrdiff_t>(y - origin.y) * sw + (area.left - origin.x),
                    n * sizeof(std::uint32_t));
    }
}

void DrawCaption(const Window* w, platform::Surface* target, const RECT& clip, RECT bar) {
    FillPixels(target, clip, bar, CaptionColour);
    if (w->title.empty())
        return;
    const RECT dcClip = IntersectRects(clip, bar);
    HDC dc = platform::CreateSurfaceDC(target, 0, 0, &dcClip);
    if (!dc)
        return;
    if (!C().captionFont) {
        LOGFONTW font{};
        font.lfWeight = FW_BOLD;
        font.lfHeight = -12;
        C().captionFont = CreateFontIndirectW(&font);
    }
    HGDIOBJ old = SelectObject(dc, C().captionFont);
    SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    SetBkMode(dc, TRANSPARENT);
    RECT text{bar.left + 4, bar.top, bar.right - 2, bar.bottom};
    DrawTextW(dc, w->title.c_str(), static_cast<int>(w->title.size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteDC(dc);
}

// The parts of the window outside its client area.
void DrawNonClient(const Window* w, platform::Surface* target, const RECT& clip, POINT origin) {
    const int width = w->rect.right - w->rect.left;
    const int height = w->rect.bottom - w->rect.top;
    const RECT whole{origin.x, origin.y, origin.x + width, origin.y + height};
    const RECT c = ClientRectInWindow(w);
    if (c.left > 0 || c.top > 0 || c.right < width || c.bottom < height) {
        if ((w->style & (WS_BORDER | WS_DLGFRAME)) || (w->exStyle & WS_EX_DLGMODALFRAME))
            FillPixels(target, clip, whole, FrameColour);
        FillPixels(target, clip,
                   RECT{origin.x + c.left, origin.y + (c.top > 1 ? 1 : c.top), origin.x + c.right,
                        origin.y + c.bottom},
                   0xFFFFFFu);
    }
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        const int top = (w->style & (WS_BORDER | WS_DLGFRAME)) ? 1 : 0;
        DrawCaption(w, target, clip,
                    RECT{origin.x + c.left, origin.y + top, origin.x + c.right, origin.y + c.top});
    }
    DrawScrollBar(w, target, clip, origin);
}

bool Shown(const Window* w) {
    return (w->style & WS_VISIBLE) && !w->destroying;
}

// The desktop shows only where no top-level window lies.
void FillDesktop(platform::Surface* target, const RECT& all) {
    // Kept between compositions, so that composing allocates nothing.
    static std::vector<RECT> rects;
    static std::vector<std::pair<LONG, LONG>> spans;
    rects.clear();
    for (const Window* w : TopLevels()) {
        if (Shown(w))
            rects.push_back(IntersectRects(ScreenRect(w), all));
    }
    for (LONG y = all.top; y < all.bottom; ++y) {
        spans.clear();
        for (const RECT& r : rects) {
            if (y >= r.top && y < r.bottom && r.left < r.right)
                spans.emplace_back(r.left, r.right);
        }
        std::sort(spans.begin(), spans.end());
        LONG x = all.left;
        for (auto [left, right] : spans) {
            if (left > x)
                FillPixels(target, all, RECT{x, y, left, y + 1}, DesktopColour);
            x = std::max(x, right);
        }
        if (x < all.right)
            FillPixels(target, all, RECT{x, y, all.right, y + 1}, DesktopColour);
    }
}

// A window entirely under one window above it need not be drawn.
bool Hidden(const Window* w) {
    const RECT r = ScreenRect(w);
    for (const Window* above : TopLevels()) {
        if (above == w)
            return false;
        if (!Shown(above))
            continue;
        const RECT a = ScreenRect(above);
        if (a.left <= r.left && a.top <= r.top && a.right >= r.right && a.bottom >= r.bottom)
            return true;
    }
    return false;
}

void DrawWindow(const Window* w, platform::Surface* target, const RECT& clip) {
    if (!(w->style & WS_VISIBLE) || w->destroying)
        return;
    const RECT s = ScreenRect(w);
    const POINT origin{s.left, s.top};
    DrawNonClient(w, target, clip, origin);
    const POINT client = ClientOrigin(w);
    CopyClient(w, target, clip, client);
    const RECT c = ClientRectInWindow(w);
    const RECT childClip =
        IntersectRects(clip, RECT{client.x, client.y, client.x + (c.right - c.left),
                                  client.y + (c.bottom - c.top)});
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        DrawWindow(*it, target, childClip);
}

} // namespace

void FillPixels(platform::Surface* target, const RECT& clip, RECT r, std::uint32_t pixel) {
    const int tw = platform::SurfaceWidth(target);
    const int th = platform::SurfaceHeight(target);
    r = IntersectRects(IntersectRects(r, clip), RECT{0, 0, tw, th});
    if (EmptyRect(r))
        return;
    std::uint32_t* p = platform::SurfacePixels(target);
    std::uint32_t* first = p + static_cast<std::ptrdiff_t>(r.top) * tw + r.left;
    std::fill(first, first + (r.right - r.left), pixel);
    // The other rows are copies of the first: a copy is faster than a fill.
    const std::size_t bytes = static_cast<std::size_t>(r.right - r.left) * sizeof(std::uint32_t);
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
    Surface* screen = ScreenSurface();
    const int width = SurfaceWidth(screen);
    const int height = SurfaceHeight(screen);
    Composer& c = C();
    c.wanted = false;
    if (!c.scratch)
        c.scratch = CreateSurface(width, height);
    else if (SurfaceWidth(c.scratch) != width || SurfaceHeight(c.scratch) != height)
        ResizeSurface(c.scratch, width, height);
    const RECT all{0, 0, width, height};
    FillDesktop(c.scratch, all);
    const auto& list = TopLevels();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (Shown(*it) && !Hidden(*it))
            DrawWindow(*it, c.scratch, all);
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * height * sizeof(std::uint32_t);
    if (std::memcmp(SurfacePixels(c.scratch), SurfacePixels(screen), bytes) == 0)
        return false;
    std::memcpy(SurfacePixels(screen), SurfacePixels(c.scratch), bytes);
    ++c.changes;
    return true;
}

unsigned long ScreenChangeCount() {
    return user::C().changes;
}

} // namespace platform
