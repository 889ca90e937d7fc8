// Painting: the update area of each window, WM_PAINT and WM_ERASEBKGND,
// BeginPaint/EndPaint, and window DCs that draw into the window's surface.
#include "platform/user/internal.h"

#include <algorithm>

namespace user {
namespace {

// The whole of any client area: a window DC is clipped by its surface,
// which always has the client area's size.
constexpr RECT Unbounded{0, 0, 0x7FFF, 0x7FFF};

// Moves the client rectangle to the origin: {1, 27, 239, 319} within the window becomes {0, 0,
// 238, 292}.
RECT ClientBounds(const Window* w) {
    const RECT c = ClientRectInWindow(w);
    return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Screen DCs have no window to list them, so GetDC records them here for ReleaseDC to find.
std::vector<HDC>& ScreenDCs() {
    static std::vector<HDC> dcs;
    return dcs;
}

// Depth first, a window before its children. A hidden or dying window is skipped with its whole
// subtree.
Window* FirstToPaint(const std::vector<Window*>& list) {
    for (Window* w : list) {
        if (!(w->style & WS_VISIBLE) || w->destroying)
            continue;
        if (w->updatePending)
            return w;
        if (Window* child = FirstToPaint(w->children))
            return child;
    }
    return nullptr;
}

// The class background: a brush, or a system colour number plus one.
HBRUSH ClassBrush(const Window* w) {
    if (!w->windowClass)
        return nullptr;
    HBRUSH brush = w->windowClass->info.hbrBackground;
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    // Zero and real handles pass through unchanged. Values 1 to 64 are colour numbers: 16 gives
    // light grey, any other white.
    if (value == 0 || value > 64)
        return brush;
    constexpr std::uintptr_t buttonFace = 15 + 1;
    return static_cast<HBRUSH>(GetStockObject(value == buttonFace ? LTGRAY_BRUSH : WHITE_BRUSH));
}

} // namespace

RECT IntersectRects(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet give a zero size, not a negative one: spans 0-10 and 20-30 yield
    // left 20 and right 20.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

bool EmptyRect(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

void InvalidateWhole(Window* w, bool erase) {
    InvalidateRect(Handle(w), nullptr, erase);
}

void ResizeClientSurface(Window* w) {
    // The surface is made on first use and resized only when the size differs. Placing follows in
    // either case, since the window may have moved without changing size.
    const RECT c = ClientBounds(w);
    const int quarters = platform::Device().quarters;
    if (!w->surface)
        w->surface = platform::CreateSurface(c.right, c.bottom, quarters);
    else if (platform::SurfaceLogicalWidth(w->surface) != c.right ||
             platform::SurfaceLogicalHeight(w->surface) != c.bottom)
        platform::ResizeSurface(w->surface, c.right, c.bottom);
    PlaceOnScreen(w);
}

// A surface whose pixels no longer lie on the screen's grid (the window
// moved at a scale of quarters) was made again: the window paints it anew.
void PlaceOnScreen(Window* w) {
    if (!w->surface)
        return;
    const POINT o = ClientOrigin(w);
    if (platform::PlaceSurfaceOnScreen(w->surface, o.x, o.y, IsWindowVisible(Handle(w)) != FALSE))
        InvalidateWhole(w, true);
    for (Window* child : w->children)
        PlaceOnScreen(child);
}

void RescaleSurfaces(Window* w, int quarters) {
    if (w->surface)
        platform::RescaleSurface(w->surface, quarters);
    if (w->frame)
        platform::RescaleSurface(w->frame, quarters);
    // The old pixels no longer fit the new scale, so the whole tree is repainted, including
    // children of a window without a surface.
    InvalidateWhole(w, true);
    for (Window* child : w->children)
        RescaleSurfaces(child, quarters);
}

void ReleaseAllDCs(Window* w) {
    // Deletes the DCs that GetDC handed out and nobody released. Clearing the list makes a late
    // ReleaseDC return 0 instead of deleting one twice.
    for (HDC dc : w->dcs)
        DeleteDC(dc);
    w->dcs.clear();
}

Window* NextWindowToPaint() {
    // While a program-modal box is up, only its own tree may paint; the others keep their update
    // areas until it closes.
    if (Window* sole = SoleWindow())
        return FirstToPaint({sole});
    return FirstToPaint(TopLevels());
}

void FillWithClassBrush(Window* w, HDC dc) {
    HBRUSH brush = ClassBrush(w);
    if (!brush)
        return;
    const RECT all = ClientBounds(w);
    FillRect(dc, &all, brush);
}

bool HasClassBrush(const Window* w) {
    return ClassBrush(w) != nullptr;
}

} // namespace user

using namespace user;

BOOL InvalidateRect(HWND window, const RECT* rectangle, BOOL erase) {
    if (!window) {
        // A null window means the top-level windows; their children are not marked.
        for (Window* w : TopLevels())
            InvalidateRect(Handle(w), nullptr, erase);
        return TRUE;
    }
    Window* w = Live(window);
    if (!w)
        return FALSE;
    const RECT bounds = ClientBounds(w);
    const RECT r = rectangle ? IntersectRects(*rectangle, bounds) : bounds;
    // A rectangle wholly outside the client area succeeds but records nothing, not even the erase
    // request.
    if (EmptyRect(r))
        return TRUE;
    if (w->updatePending) {
        // The area grows to the bounding rectangle: {0, 0, 10, 10} and {50, 50, 60, 60} become {0,
        // 0, 60, 60}.
        w->update = RECT{std::min(w->update.left, r.left), std::min(w->update.top, r.top),
                         std::max(w->update.right, r.right), std::max(w->update.bottom, r.bottom)};
    } else {
        w->update = r;
        w->updatePending = true;
    }
    // Once asked for, erasing stays due; a later call without it does not take it back.
    if (erase)
        w->eraseNeeded = true;
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rectangle) {
    Window* w = Live(window);
    if (!w)
        return FALSE;
    // The update area is one rectangle: only a rectangle covering it all
    // empties it.
    if (!rectangle || Contains(*rectangle, w->update)) {
        w->updatePending = false;
        w->eraseNeeded = false;
        w->update = RECT{0, 0, 0, 0};
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rectangle, BOOL) {
    Window* w = Live(window);
    if (!w)
        return FALSE;
    // Only reports the area; it stays pending until painted or validated.
    if (rectangle)
        *rectangle = w->updatePending ? w->update : RECT{0, 0, 0, 0};
    return w->updatePending ? TRUE : FALSE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    Window* w = Live(window);
    if (!w || !paint || !w->surface)
        return nullptr;
    *paint = PAINTSTRUCT{};
    paint->rcPaint = w->updatePending ? w->update : RECT{0, 0, 0, 0};
    const bool erase = w->eraseNeeded;
    // Cleared before the erase message goes out, so anything the window invalidates while erasing
    // or painting stays pending for another WM_PAINT.
    w->updatePending = false;
    w->eraseNeeded = false;
    w->update = RECT{0, 0, 0, 0};
    paint->hdc = platform::CreateSurfaceDC(w->surface, 0, 0, &paint->rcPaint);
    // fErase ends up TRUE only if the window left the erasing undone by returning 0.
    if (erase && paint->hdc)
        paint->fErase =
            Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
    return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc)
        DeleteDC(paint->hdc);
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    Window* w = Live(window);
    if (!w)
        return FALSE;
    // Calls the window procedure directly, past the queue. A hidden window keeps its update area
    // for later.
    if (w->updatePending && IsWindowVisible(window))
        Send(w, WM_PAINT, 0, 0);
    ScreenMayHaveChanged();
    return TRUE;
}

HDC GetDC(HWND window) {
    if (!window) {
        HDC dc = platform::CreateSurfaceDC(platform::ScreenSurface(), 0, 0, &Unbounded);
        if (dc)
            ScreenDCs().push_back(dc);
        return dc;
    }
    Window* w = Live(window);
    if (!w || !w->surface)
        return nullptr;
    HDC dc = platform::CreateSurfaceDC(w->surface, 0, 0, &Unbounded);
    if (dc)
        w->dcs.push_back(dc);
    return dc;
}

int ReleaseDC(HWND window, HDC dc) {
    auto& dcs = window ? (Live(window) ? Live(window)->dcs : ScreenDCs()) : ScreenDCs();
    if (window && !Live(window))
        return 0;
    // A DC counts only in the list of the window it was got from; otherwise it is left alone and
    // the result is 0.
    auto it = std::find(dcs.begin(), dcs.end(), dc);
    if (it == dcs.end())
        return 0;
    // Off the list before it is deleted, so ReleaseAllDCs cannot delete it again.
    dcs.erase(it);
    DeleteDC(dc);
    return 1;
}
