// The device profile, pixel surfaces and the device screen.
#include "platform/gdi/internal.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
// Built on first call, so code that runs during static initialisation can use it too. Callers
// outside get it read-only through Device.
DeviceProfile& Profile() {
    static DeviceProfile profile;
    return profile;
}
} // namespace

const DeviceProfile& Device() {
    return Profile();
}

// Made once, on first use, from the profile as it then stands, and kept for the life of the
// process: DestroySurface passes over it.
Surface* ScreenSurface() {
    static Surface* screen = [] {
        auto* s = new Surface;
        s->onScreen = true;
        s->quarters = Profile().quarters;
        gdi::ResizeSurface(*s, Profile().screenWidth, Profile().screenHeight, 0xFFFFFFu);
        return s;
    }();
    return screen;
}

void SetDeviceScreen(int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    gdi::FlushText();
    Profile().screenWidth = width;
    Profile().screenHeight = height;
    // Resizing clears the screen to white, so whatever was on it has to be drawn again.
    gdi::ResizeSurface(*ScreenSurface(), width, height, 0xFFFFFFu);
}

// Changes the device's and the screen's scale but not the logical size. Other surfaces keep theirs
// until RescaleSurface is called for them.
void SetDeviceScale(int quarters) {
    if (!ValidScale(quarters))
        return;
    gdi::FlushText();
    Profile().quarters = quarters;
    Surface* screen = ScreenSurface();
    screen->quarters = quarters;
    gdi::ResizeSurface(*screen, Profile().screenWidth, Profile().screenHeight, 0xFFFFFFu);
}

void SetDeviceDesktop(bool desktop) {
    Profile().desktop = desktop;
}

int WorkAreaTop(const DeviceProfile& device) {
    // The minimum keeps the work area from starting below the screen: a bar of 30 on a screen 20
    // high gives 20, an empty area.
    return device.desktop ? 0 : std::min(device.taskBarHeight, device.screenHeight);
}

// A width or height of zero is accepted and gives a surface without pixels. The caller owns the
// result and ends it with DestroySurface.
Surface* CreateSurface(int width, int height, int quarters) {
    if (width < 0 || height < 0 || !ValidScale(quarters))
        return nullptr;
    auto* s = new Surface;
    s->quarters = quarters;
    gdi::ResizeSurface(*s, width, height, 0xFFFFFFu);
    return s;
}

void DestroySurface(Surface* surface) {
    // Held-back text may be meant for this surface, so it is drawn before the pixels go.
    gdi::FlushText();
    if (surface != ScreenSurface())
        delete surface;
}

int SurfaceWidth(const Surface* surface) {
    return surface ? surface->width : 0;
}
int SurfaceHeight(const Surface* surface) {
    return surface ? surface->height : 0;
}
int SurfaceLogicalWidth(const Surface* surface) {
    return surface ? surface->logicalWidth : 0;
}
int SurfaceLogicalHeight(const Surface* surface) {
    return surface ? surface->logicalHeight : 0;
}
int SurfaceScale(const Surface* surface) {
    return surface ? surface->quarters : UnitScale;
}
// The view points into the surface's own pixel store, so it holds until the surface is next
// resized, rescaled or destroyed. Flushing first puts held-back text into the pixels the caller
// sees.
SurfaceView ViewSurface(Surface* surface) {
    gdi::FlushText();
    if (!surface)
        return SurfaceView{nullptr, 0, 0, UnitScale};
    return SurfaceView{surface->pixels.data(), surface->width, surface->height, surface->quarters};
}

RECT SurfacePixelRect(const Surface* surface, const RECT& logical) {
    return surface ? gdi::PixelRect(*surface, logical) : logical;
}
std::uint32_t* SurfacePixels(Surface* surface) {
    gdi::FlushText();
    return surface ? surface->pixels.data() : nullptr;
}
const std::uint32_t* SurfacePixels(const Surface* surface) {
    gdi::FlushText();
    return surface ? surface->pixels.data() : nullptr;
}

void ResizeSurface(Surface* surface, int width, int height) {
    gdi::FlushText();
    if (surface && width >= 0 && height >= 0)
        gdi::ResizeSurface(*surface, width, height, 0xFFFFFFu);
}

void RescaleSurface(Surface* surface, int quarters) {
    gdi::FlushText();
    if (!surface || !ValidScale(quarters) || surface == ScreenSurface())
        return;
    surface->quarters = quarters;
    // Screen position times quarters is the position in quarter pixels, and the low two bits are
    // the part past a whole pixel. At scale 5, x = 3 gives 15, phase 3; x = -3 gives -15, phase 1,
    // as the mask rounds towards minus infinity.
    surface->phaseX = (surface->screenX * quarters) & 3;
    surface->phaseY = (surface->screenY * quarters) & 3;
    // Runs after scale and phase are set, as the pixel size is worked out from the surface. The
    // logical size stays; the contents are cleared to white.
    gdi::ResizeSurface(*surface, surface->logicalWidth, surface->logicalHeight, 0xFFFFFFu);
}

// True means the pixels were cleared and the caller must draw them again. False covers both a
// refused surface and a move that kept the pixels; in the second case the new position is still
// recorded.
bool PlaceSurfaceOnScreen(Surface* surface, int x, int y, bool onScreen) {
    if (!surface || surface == ScreenSurface())
        return false;
    surface->screenX = x;
    surface->screenY = y;
    surface->onScreen = onScreen;
    const int phaseX = (x * surface->quarters) & 3;
    const int phaseY = (y * surface->quarters) & 3;
    // Moves that keep the phase cost nothing: at scale 5, going from x = 0 to 4 gives 20, still
    // phase 0, while going to 1 gives phase 1 and a new pixel buffer.
    if (phaseX == surface->phaseX && phaseY == surface->phaseY)
        return false;
    gdi::FlushText();
    surface->phaseX = phaseX;
    surface->phaseY = phaseY;
    gdi::ResizeSurface(*surface, surface->logicalWidth, surface->logicalHeight, 0xFFFFFFu);
    return true;
}

// Works in pixels, not logical units, and does no scaling between surfaces of different scales.
void CopySurface(Surface* destination, int x, int y, const Surface* source, const RECT* part) {
    if (!destination || !source)
        return;
    // Comes before any pixel is read, since held-back text may belong to the source as well as the
    // destination.
    gdi::FlushText();
    RECT from = part ? *part : RECT{0, 0, source->width, source->height};
    from = gdi::Intersect(from, RECT{0, 0, source->width, source->height});
    int dx = x - from.left, dy = y - from.top;
    RECT to = gdi::Intersect(RECT{from.left + dx, from.top + dy, from.right + dx, from.bottom + dy},
                             RECT{0, 0, destination->width, destination->height});
    if (gdi::IsEmpty(to))
        return;
    // Rows and columns run in destination coordinates; taking off dy and dx leads back to the
    // source. With from.left 2 and x 10, dx is 8, so destination column 10 reads source column 2.
    for (int row = to.top; row < to.bottom; ++row) {
        const std::uint32_t* src =
            source->pixels.data() + static_cast<std::size_t>(row - dy) * source->width;
        std::uint32_t* dst =
            destination->pixels.data() + static_cast<std::size_t>(row) * destination->width;
        std::copy(src + (to.left - dx), src + (to.right - dx), dst + to.left);
    }
}

} // namespace platform

namespace gdi {

void ResizeSurface(Surface& s, int width, int height, std::uint32_t fill) {
    s.logicalWidth = width;
    s.logicalHeight = height;
    s.width = PixelX(s, width);
    s.height = PixelY(s, height);
    // Assign overwrites every pixel, old ones included, and may move the buffer, so pointers taken
    // from it earlier must not be used afterwards. The factors are widened before multiplying so
    // that the product isn't formed in int.
    s.pixels.assign(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height),
                    SurfacePixel(s, fill));
}

// The first row is filled pixel by pixel, the others are copies of it.
void FillSurfaceRect(Surface& s, RECT r, std::uint32_t pixel) {
    // Past this test there is at least one row and one column to fill. The rectangle is in pixels
    // and is not clipped here, so it must already lie within the surface.
    if (IsEmpty(r))
        return;
    pixel = SurfacePixel(s, pixel);
    std::uint32_t* first = s.pixels.data() + static_cast<std::size_t>(r.top) * s.width + r.left;
    std::size_t n = static_cast<std::size_t>(r.right - r.left);
    std::fill(first, first + n, pixel);
    for (int y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(first + static_cast<std::size_t>(y - r.top) * s.width, first, n * sizeof pixel);
}

} // namespace gdi
