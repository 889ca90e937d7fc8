// The window's own vertical scroll bar: its range and position, its look,
// and the scroll requests a press, drag and release on it send; an arrow or
// the track held down sends its request again and again.
#include "platform/user/internal.h"

#include <algorithm>

namespace user {
namespace {

constexpr std::uint32_t TrackColour = 0xE0E0E0u;
constexpr std::uint32_t FaceColour = 0xC0C0C0u;
constexpr std::uint32_t EdgeColour = 0x808080u;
constexpr std::uint32_t MarkColour = 0x000000u;
constexpr std::uint32_t DisabledMarkColour = 0x808080u;
// An arrow or the track held down repeats its request: first after this
// long, then at this pace.
constexpr UINT FirstRepeat = 400;
constexpr UINT RepeatInterval = 100;

// The parts of the bar, in window coordinates.
struct Layout {
    RECT bar{};
    RECT up{};
    RECT down{};
    RECT track{};
    RECT thumb{}; // empty when the bar cannot scroll
};

// The highest position still shows a full last page: range 0 to 99 with a page of 10 gives 90, so
// that 90 to 99 are in view. The result is never below min, which the clamp in SetScrollInfo
// relies on even if a kept page is larger than a new range.
int MaxPos(const ScrollBar& s) {
    const int page = s.page > 0 ? static_cast<int>(s.page) - 1 : 0;
    return std::max(s.min, s.max - page);
}

bool CanScroll(const ScrollBar& s) {
    return MaxPos(s) > s.min;
}

// Both ends count: 0 to 99 is 100 positions.
int Range(const ScrollBar& s) {
    return s.max - s.min + 1;
}

// Works out all parts afresh from the window's size and scroll state, so nothing has to be kept up
// to date between calls. pos is a parameter because a drag shows the thumb at trackPos rather than
// at the stored position.
Layout LayOut(const Window* w, int pos) {
    Layout l;
    l.bar = ScrollBarRect(w);
    const int width = l.bar.right - l.bar.left;
    const int height = l.bar.bottom - l.bar.top;
    // Half the height at most, so that the two arrows of a very short bar do not overlap.
    const int arrow = std::min(width, height / 2);
    l.up = RECT{l.bar.left, l.bar.top, l.bar.right, l.bar.top + arrow};
    l.down = RECT{l.bar.left, l.bar.bottom - arrow, l.bar.right, l.bar.bottom};
    l.track = RECT{l.bar.left, l.up.bottom, l.bar.right, l.down.top};
    const ScrollBar& s = w->scroll;
    const int trackLength = l.track.bottom - l.track.top;
    // The thumb stays empty here. Leaving early also keeps the division by MaxPos - min below from
    // dividing by zero.
    if (!CanScroll(s) || trackLength < 4)
        return l;
    int thumb = width;
    // The thumb takes the share of the track that the page takes of the range: a track of 200, a
    // page of 25 and 100 positions give 50.
    if (s.page > 0)
        thumb = static_cast<int>(static_cast<long long>(trackLength) * s.page / Range(s));
    // The thumb keeps a least length that can still be grabbed. The inner min keeps the lower
    // bound from passing the upper one, which std::clamp does not allow.
    thumb = std::clamp(thumb, std::min(width / 2 + 2, trackLength), trackLength);
    const int room = trackLength - thumb;
    // Spreads the positions over the room the thumb leaves free: with 150 pixels of room and
    // positions 0 to 75, position 30 lies 60 pixels down.
    const int offset =
        static_cast<int>(static_cast<long long>(room) * (pos - s.min) / (MaxPos(s) - s.min));
    l.thumb = RECT{l.track.left, l.track.top + offset, l.track.right, l.track.top + offset + thumb};
    return l;
}

// Right and bottom edges are outside, so a point on the border of an arrow and the track belongs
// to one of them only.
bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

ScrollPart PartAt(const Layout& l, POINT p) {
    if (Inside(l.up, p))
        return ScrollPart::UpArrow;
    if (Inside(l.down, p))
        return ScrollPart::DownArrow;
    // Without a thumb the track has no page parts, and a press on it does nothing.
    if (EmptyRect(l.thumb) || !Inside(l.track, p))
        return ScrollPart::None;
    if (p.y < l.thumb.top)
        return ScrollPart::PageUp;
    if (p.y >= l.thumb.bottom)
        return ScrollPart::PageDown;
    return ScrollPart::Thumb;
}

// The position travels in the high word, so only its low 16 bits arrive: 70000 arrives as 4464.
// While the thumb is held, GetScrollInfo with SIF_TRACKPOS gives the whole number. The handler may
// destroy the window, so callers must not touch w afterwards without checking.
void Request(Window* w, int code, int pos = 0) {
    Send(w, WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)), 0);
}

// The request of a part held down; -1 for the thumb and nothing.
int RequestOf(ScrollPart part) {
    switch (part) {
    case ScrollPart::UpArrow:
        return SB_LINEUP;
    case ScrollPart::DownArrow:
        return SB_LINEDOWN;
    case ScrollPart::PageUp:
        return SB_PAGEUP;
    case ScrollPart::PageDown:
        return SB_PAGEDOWN;
    default:
        return -1;
    }
}

Layout LayOut(const Window* w, int pos);
ScrollPart PartAt(const Layout& l, POINT p);

// While the part stays held and the stylus on it (a held track stops once
// the thumb has reached the stylus), its request comes again.
void Repeat(HWND window, UINT, UINT_PTR, DWORD) {
    Window* w = Live(window);
    const int code = w ? RequestOf(w->scroll.pressed) : -1;
    if (code < 0) {
        KillTimer(window, ScrollRepeatTimer);
        return;
    }
    // Sets the same timer again, replacing the longer first delay with the repeat pace. This comes
    // before the request, whose handler may destroy the window. The timer also runs on while the
    // stylus is off the part, so the requests resume when it comes back.
    SetTimer(window, ScrollRepeatTimer, RepeatInterval, Repeat);
    if (PartAt(LayOut(w, w->scroll.pos), w->scroll.held) == w->scroll.pressed)
        Request(w, code);
}

// The position the thumb shows when its top is dragged to y.
int PositionAt(const Window* w, int thumbTop) {
    // The reverse of the offset in LayOut. The thumb's length does not depend on the position, so
    // a layout at min serves to measure the room.
    const ScrollBar& s = w->scroll;
    const Layout l = LayOut(w, s.min);
    const int room = (l.track.bottom - l.track.top) - (l.thumb.bottom - l.thumb.top);
    if (room <= 0)
        return s.min;
    const int offset = std::clamp(thumbTop - static_cast<int>(l.track.top), 0, room);
    // Rounded to the nearest position.
    const long long span = MaxPos(s) - s.min;
    // Adding half the divisor rounds to nearest: with 150 pixels of room and a span of 75, offset
    // 61 is position 30.5, and (61 * 75 * 2 + 150) / 300 gives 31.
    return s.min + static_cast<int>((offset * span * 2 + room) / (2LL * room));
}

// Fills the whole box with the edge colour, then all but a one-pixel rim with the face.
void Box(platform::Surface* t, const RECT& clip, RECT r, std::uint32_t face) {
    FillPixels(t, clip, r, EdgeColour);
    FillPixels(t, clip, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, face);
}

// A small triangle pointing up or down, centred in r.
void Arrow(platform::Surface* t, const RECT& clip, RECT r, bool up, std::uint32_t colour) {
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    const int size =
        std::max(1, static_cast<int>(std::min(r.right - r.left, r.bottom - r.top)) / 4);
    // Row 0 is the tip, one pixel wide, and each further row is two pixels wider (1, 3, 5, ...).
    // Rows run downward from the tip for up and upward for down.
    for (int row = 0; row < size; ++row) {
        const int y = up ? cy - size / 2 + row : cy + size / 2 - row;
        FillPixels(t, clip, RECT{cx - row, y, cx + row + 1, y + 1}, colour);
    }
}

} // namespace

void DrawScrollBar(const Window* w, platform::Surface* target, const RECT& clip, POINT origin) {
    if (!HasScrollBar(w))
        return;
    const ScrollBar& s = w->scroll;
    // During a drag the thumb follows the stylus, even if the program has not yet set the position
    // it was asked for.
    Layout l = LayOut(w, s.pressed == ScrollPart::Thumb ? s.trackPos : s.pos);
    auto shift = [origin](RECT r) {
        return RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
    };
    FillPixels(target, clip, shift(l.bar), TrackColour);
    FillPixels(target, clip, shift(RECT{l.bar.left, l.bar.top, l.bar.left + 1, l.bar.bottom}),
               EdgeColour);
    const std::uint32_t mark = CanScroll(s) ? MarkColour : DisabledMarkColour;
    Box(target, clip, shift(l.up), FaceColour);
    Arrow(target, clip, shift(l.up), true, mark);
    Box(target, clip, shift(l.down), FaceColour);
    Arrow(target, clip, shift(l.down), false, mark);
    if (!EmptyRect(l.thumb))
        Box(target, clip, shift(l.thumb), FaceColour);
}

RECT ScrollThumbAt(const Window* w, int pos) {
    return HasScrollBar(w) ? LayOut(w, pos).thumb : RECT{0, 0, 0, 0};
}

// Records what was pressed for the moves, repeats and release that follow. When nothing can scroll
// it leaves the state alone, so pressed stays as it was.
void ScrollBarPress(Window* w, POINT p) {
    ScrollBar& s = w->scroll;
    if (!HasScrollBar(w) || !CanScroll(s))
        return;
    const Layout l = LayOut(w, s.pos);
    s.pressed = PartAt(l, p);
    s.dragging = false;
    s.held = p;
    // Armed before the first request is sent, because the window may be gone when that returns.
    if (RequestOf(s.pressed) >= 0)
        SetTimer(Handle(w), ScrollRepeatTimer, FirstRepeat, Repeat);
    switch (s.pressed) {
    case ScrollPart::UpArrow:
        Request(w, SB_LINEUP);
        break;
    case ScrollPart::DownArrow:
        Request(w, SB_LINEDOWN);
        break;
    case ScrollPart::PageUp:
        Request(w, SB_PAGEUP);
        break;
    case ScrollPart::PageDown:
        Request(w, SB_PAGEDOWN);
        break;
    case ScrollPart::Thumb:
        s.trackPos = s.pos;
        // Keeps the grabbed spot of the thumb under the stylus: moves subtract this to get the
        // thumb's top. A press on the thumb sends no request by itself.
        s.grabOffset = p.y - l.thumb.top;
        break;
    case ScrollPart::None:
        break;
    }
}

void ScrollBarMove(Window* w, POINT p) {
    ScrollBar& s = w->scroll;
    // Kept for every part, since Repeat compares this point with the part pressed.
    s.held = p;
    if (s.pressed != ScrollPart::Thumb)
        return;
    const int pos = PositionAt(w, p.y - s.grabOffset);
    // Moves within one position send nothing more, but the first move of a drag sends its request
    // even when the position is unchanged.
    if (pos == s.trackPos && s.dragging)
        return;
    // Stored before the request, so that a handler asking for SIF_TRACKPOS gets the new position.
    s.trackPos = pos;
    s.dragging = true;
    Request(w, SB_THUMBTRACK, pos);
}

void ScrollBarRelease(Window* w, POINT) {
    ScrollBar& s = w->scroll;
    // The state is cleared before anything is sent, so handlers already see the bar as released:
    // SetScrollInfo then moves trackPos again, and SIF_TRACKPOS reports the plain position.
    const ScrollPart pressed = s.pressed;
    s.pressed = ScrollPart::None;
    s.dragging = false;
    const HWND h = Handle(w);
    KillTimer(h, ScrollRepeatTimer);
    if (pressed == ScrollPart::None)
        return;
    if (pressed == ScrollPart::Thumb)
        Request(w, SB_THUMBPOSITION, s.trackPos);
    // The SB_THUMBPOSITION handler may have destroyed the window; its handle tells, while w itself
    // could no longer be read.
    if (Live(h) == w)
        Request(w, SB_ENDSCROLL);
}

} // namespace user

using namespace user;

// Fields not named in fMask keep their values. The order matters: the page is limited by the new
// range, and the position by both.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL) {
    Window* w = Live(window);
    if (!w || bar != SB_VERT || !info || info->cbSize != sizeof(SCROLLINFO))
        return 0;
    ScrollBar& s = w->scroll;
    if (info->fMask & SIF_RANGE) {
        s.min = info->nMin;
        // A range given the wrong way round shrinks to the single position nMin.
        s.max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        s.page = std::min<UINT>(info->nPage, static_cast<UINT>(Range(s)));
    if (info->fMask & SIF_POS)
        s.pos = info->nPos;
    s.disableNoScroll = (info->fMask & SIF_DISABLENOSCROLL) != 0;
    // Done on every call, as a new range or page alone can push the old position out: with 0 to 99
    // and a page of 10, position 95 becomes 90.
    s.pos = std::clamp(s.pos, s.min, MaxPos(s));
    // A program setting the position in answer to SB_THUMBTRACK must not pull the thumb away from
    // the stylus.
    if (s.pressed != ScrollPart::Thumb)
        s.trackPos = s.pos;
    // Copied now because the size change below reaches the program, which may scroll again or
    // destroy the window.
    const int pos = s.pos;
    // A window made without the bar gets it once there is something to
    // scroll; a bar once there stays.
    if (!HasScrollBar(w) && CanScroll(s)) {
        w->style |= WS_VSCROLL;
        ClientAreaChanged(w);
    }
    return pos;
}

// Writes only the fields asked for; the rest of info is left as the caller had it.
BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
    Window* w = Live(window);
    if (!w || bar != SB_VERT || !info || info->cbSize != sizeof(SCROLLINFO))
        return FALSE;
    const ScrollBar& s = w->scroll;
    if (info->fMask & SIF_RANGE) {
        info->nMin = s.min;
        info->nMax = s.max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s.page;
    if (info->fMask & SIF_POS)
        info->nPos = s.pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = s.pressed == ScrollPart::Thumb ? s.trackPos : s.pos;
    return TRUE;
}

int SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
    Window* w = Live(window);
    if (!w)
        return 0;
    // Read before the call below overwrites it; unlike SetScrollInfo, this returns the old
    // position.
    const int previous = w->scroll.pos;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(window, bar, &info, redraw);
    return previous;
}

// 0 stands for failure too, so it cannot be told from a real position 0.
int GetScrollPos(HWND window, int bar) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}
