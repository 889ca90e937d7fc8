/*
 * Works out zooms, window sizes and window places in integer arithmetic on quarter zooms.
 * DevicePixel and WindowLength convert between the two pixel sizes, and the functions that choose
 * a zoom or a size build on them, so their opposite roundings must stay matched. The state that
 * lasts between calls is the caller's WindowSizing. A size the host sets itself has to go through
 * AskWindowSize before the window's report of it reaches NoteWindowSize, or it is taken for the
 * user's choice.
 */
#include "platform/host/desktop_window.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>

namespace host {
namespace {

constexpr int UnitZoom = 4;
constexpr int LargestZoom = 16;

// One direction of ReanchoredWindow: [low, high) on a screen side that
// changes from oldLength to newLength, with the edges a window may start at.
void Reanchor(LONG& low, LONG& high, int oldLength, int newLength, int startEdge) {
    const LONG change = newLength - oldLength;
    // Tested first, so a window that fills the side is stretched, not moved: from 240 to 320, [0,
    // 240) becomes [0, 320), while a bar at [200, 240) moves to [280, 320).
    if (low <= startEdge && high > oldLength / 2) {
        high += change;
    } else if (high >= oldLength) {
        low += change;
        high += change;
    }
    // Back inside the screen, the size kept where it fits.
    const LONG length = std::clamp<LONG>(high - low, 0, newLength);
    // length is at most newLength, so the upper bound here cannot fall below 0.
    low = std::clamp<LONG>(low, 0, newLength - length);
    high = low + length;
}

} // namespace

int FittingZoom(int asked, int width, int height, int areaWidth, int areaHeight) {
    // Tried from the largest down, so the first fit is the answer; 1x is returned untested.
    for (int zoom = asked; zoom > UnitZoom; --zoom) {
        if (WindowLength(width, zoom) <= areaWidth && WindowLength(height, zoom) <= areaHeight) {
            return zoom;
        }
    }
    return UnitZoom;
}

SIZE ScreenForWindow(int windowWidth, int windowHeight, int zoom, SIZE minimum) {
    return SIZE{std::max<LONG>(DevicePixel(windowWidth, zoom), minimum.cx),
                std::max<LONG>(DevicePixel(windowHeight, zoom), minimum.cy)};
}

int DevicePixel(int windowPixel, int zoom) {
    const long z = std::clamp(zoom, UnitZoom, LargestZoom);
    const long scaled = static_cast<long>(windowPixel) * UnitZoom;
    // Rounds down for negative pixels too: at zoom 8, -1 gives -1. Plain division would give 0 and
    // put a point left of the window on the first device pixel.
    return static_cast<int>(scaled >= 0 ? scaled / z : -((-scaled + z - 1) / z));
}

int WindowLength(int devicePixels, int zoom) {
    const long z = std::clamp(zoom, UnitZoom, LargestZoom);
    // 5 device pixels at zoom 6 need 8 window pixels, (30 + 3) / 4, and DevicePixel(8, 6) gives 5
    // again; 7 would give only 4.
    return static_cast<int>((static_cast<long>(devicePixels) * z + UnitZoom - 1) / UnitZoom);
}

int ZoomWindowHolds(int asked, int windowWidth, int windowHeight, SIZE minimum) {
    for (int zoom = std::min(asked, LargestZoom); zoom > UnitZoom; --zoom) {
        if (DevicePixel(windowWidth, zoom) >= minimum.cx &&
            DevicePixel(windowHeight, zoom) >= minimum.cy) {
            return zoom;
        }
    }
    return UnitZoom;
}

SIZE WindowForZoom(SIZE chosen, SIZE minimum, int zoom) {
    // Grown from the chosen size, not the current one, so growth at one zoom does not carry over
    // to the next. With 480 chosen and a minimum of 240, zoom 10 gives 600 and zoom 8 gives 480
    // again.
    return SIZE{std::max<LONG>(chosen.cx, WindowLength(static_cast<int>(minimum.cx), zoom)),
                std::max<LONG>(chosen.cy, WindowLength(static_cast<int>(minimum.cy), zoom))};
}

void AskWindowSize(WindowSizing* sizing, SIZE size) {
    constexpr int Room = static_cast<int>(std::size(WindowSizing{}.asked));
    if (sizing->askedCount == Room) {
        std::copy(sizing->asked + 1, sizing->asked + Room, sizing->asked);
        --sizing->askedCount;
    }
    sizing->asked[sizing->askedCount++] = size;
    // Set before the window has reported the size; chosen stays as the user left it.
    sizing->current = size;
}

ReportedSize NoteWindowSize(WindowSizing* sizing, SIZE size) {
    const auto same = [](SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; };
    // The asks are searched before current, which already equals the newest ask: compared first,
    // it would answer Same and leave that ask waiting. With A, B and C waiting, a report of B
    // drops A and B and is Stale; C then is Shown.
    for (int i = 0; i < sizing->askedCount; ++i) {
        if (same(sizing->asked[i], size)) {
            // Seen: it and the asks before it are done with.
            const bool last = i == sizing->askedCount - 1;
            std::copy(sizing->asked + i + 1, sizing->asked + sizing->askedCount, sizing->asked);
            sizing->askedCount -= i + 1;
            return last ? ReportedSize::Shown : ReportedSize::Stale;
        }
    }
    if (same(sizing->current, size)) {
        return ReportedSize::Same;
    }
    sizing->chosen = size;
    sizing->current = size;
    sizing->askedCount = 0;
    return ReportedSize::User;
}

int ZoomForDpi(double dpi) {
    constexpr double Reference = 96;
    constexpr int DefaultZoom = 2 * UnitZoom;
    // Written as a negation so that NaN gets the default as well.
    if (!(dpi > 0)) {
        return DefaultZoom;
    }
    // 120 dpi gives 8 * 1.25 = 10, which is 2.5x. The ratio is capped before rounding, so a huge
    // dpi cannot overflow the long.
    const long zoom = std::lround(DefaultZoom * std::min(dpi / Reference, 4.0));
    return static_cast<int>(std::clamp<long>(zoom, UnitZoom, LargestZoom));
}

double XftDpi(const char* resources) {
    if (resources == nullptr) {
        return 0;
    }
    constexpr std::string_view Name = "Xft.dpi:";
    std::string_view rest = resources;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        // The last line may have no newline; end + 1 would then pass the end of the text.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.substr(0, Name.size()) != Name) {
            continue;
        }
        line.remove_prefix(Name.size());
        // from_chars does not skip leading blanks itself.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        double dpi = 0;
        const auto [stop, error] = std::from_chars(line.data(), line.data() + line.size(), dpi);
        const bool whole = stop == line.data() + line.size() ||
                           std::all_of(stop, line.data() + line.size(),
                                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
        // The first line with the name decides, even when its value is bad: "96 " gives 96, "96x"
        // gives 0.
        return error == std::errc() && whole && dpi > 0 && dpi < 10000 ? dpi : 0;
    }
    return 0;
}

const char* ZoomText(int zoom, char (&buffer)[8]) {
    static constexpr const char* Quarters[] = {"", ".25", ".5", ".75"};
    // Within this range the whole part is a single digit and the longest text, such as "3.75",
    // fits the buffer. Zoom 9 gives "2" and ".25".
    const int z = std::clamp(zoom, UnitZoom, LargestZoom);
    buffer[0] = static_cast<char>('0' + z / UnitZoom);
    std::strcpy(buffer + 1, Quarters[z % UnitZoom]);
    return buffer;
}

RECT ReanchoredWindow(RECT window, SIZE oldSize, SIZE newSize, int workTop) {
    Reanchor(window.left, window.right, static_cast<int>(oldSize.cx), static_cast<int>(newSize.cx),
             0);
    Reanchor(window.top, window.bottom, static_cast<int>(oldSize.cy), static_cast<int>(newSize.cy),
             workTop);
    return window;
}

} // namespace host
