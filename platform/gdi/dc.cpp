// Device contexts: memory DCs over bitmaps, surface DCs for the window
// system, object selection, colours and device capabilities.
#include "platform/gdi/internal.h"

namespace gdi {

namespace {
// Counts one selection on each default object, which DeleteDC gives back. The bitmap and the clip
// are left to the caller: CreateCompatibleDC sets both, PlaceSurfaceDC the clip.
DC* NewDC(Surface* surface, bool memory) {
    auto* dc = new DC;
    dc->surface = surface;
    dc->memory = memory;
    dc->brush = StockBrush(WHITE_BRUSH);
    dc->pen = StockPen(BLACK_PEN);
    dc->font = SystemFont();
    dc->brush->selections++;
    dc->pen->selections++;
    dc->font->selections++;
    RegisterDC(dc);
    return dc;
}

void ClipToSurface(DC& dc) {
    dc.clip = RECT{0, 0, dc.surface ? dc.surface->logicalWidth : 0,
                   dc.surface ? dc.surface->logicalHeight : 0};
}

// Puts object in the slot and hands back what was there. The new object is counted before the old
// one is released, so selecting what is already in the slot takes its count from 1 to 2 and back
// to 1, without touching zero.
template <typename T> HGDIOBJ Swap(T*& slot, T* object) {
    T* old = slot;
    object->selections++;
    slot = object;
    // A doomed object that is let go for the last time is freed, not returned.
    bool freed = old && old->doomed && old->selections == 1;
    // May free old, which is why freed is worked out above and old is not handed out after that.
    ReleaseSelection(old);
    return freed ? nullptr : static_cast<Object*>(old);
}
} // namespace

} // namespace gdi

using namespace gdi;

HDC CreateCompatibleDC(HDC compatible) {
    const DC* with = compatible ? LiveDC(compatible) : nullptr;
    // The scale a bitmap made for this DC should have. A memory DC passes on the value it was
    // given itself, because the bitmap in it may be the stock one, whose scale says nothing about
    // the target. A null or dead handle takes the device's scale.
    const int quarters = !with           ? platform::Device().quarters
                         : with->memory  ? with->compatibleQuarters
                         : with->surface ? with->surface->quarters
                                         : platform::UnitScale;
    Bitmap* mono = StockMonoBitmap();
    DC* dc = NewDC(&mono->surface, true);
    dc->compatibleQuarters = quarters;
    dc->bitmap = mono;
    mono->selections++;
    ClipToSurface(*dc);
    return reinterpret_cast<HDC>(dc);
}

BOOL DeleteDC(HDC handle) {
    DC* dc = LiveDC(handle);
    if (!dc)
        return FALSE;
    // Held-back text may still be waiting for this DC, so it is drawn while the DC and its objects
    // exist.
    FlushText();
    ForgetDC(dc);
    ReleaseSelection(dc->brush);
    ReleaseSelection(dc->pen);
    ReleaseSelection(dc->font);
    ReleaseSelection(dc->bitmap);
    delete dc;
    return TRUE;
}

// Returns the object replaced, for the caller to select again later. Null does not always mean
// refusal: it also comes back when the replaced object was doomed and this was its last selection.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ objectHandle) {
    DC* dc = LiveDC(handle);
    Object* object = LiveObject(objectHandle);
    if (!dc || !object || object->doomed)
        return nullptr;
    FlushText(); // held-back text is drawn with the objects it was given
    switch (object->kind) {
    case Kind::Brush:
        return Swap(dc->brush, static_cast<Brush*>(object));
    case Kind::Pen:
        return Swap(dc->pen, static_cast<Pen*>(object));
    case Kind::Font:
        return Swap(dc->font, static_cast<Font*>(object));
    case Kind::Bitmap: {
        auto* bitmap = static_cast<Bitmap*>(object);
        // Only into memory DCs, and a bitmap is in one DC at a time.
        if (!dc->memory)
            return nullptr;
        // Has to come before the next test, which would refuse a bitmap already counted as
        // selected, even in this same DC.
        if (bitmap == dc->bitmap)
            return bitmap;
        // The stock bitmap is exempt because every new memory DC starts with it, so several hold
        // it at once.
        if (bitmap->selections > 0 && !bitmap->stock)
            return nullptr;
        HGDIOBJ old = Swap(dc->bitmap, bitmap);
        // The surface has to follow the bitmap: Swap may just have freed the old one, and the clip
        // below is taken from the new size.
        dc->surface = &bitmap->surface;
        ClipToSurface(*dc);
        return old;
    }
    }
    return nullptr;
}

COLORREF SetTextColor(HDC handle, COLORREF colour) {
    DC* dc = LiveDC(handle);
    if (!dc)
        return 0xFFFFFFFFu; // CLR_INVALID
    FlushText();
    COLORREF old = dc->textColour;
    // The top byte is dropped, so 0xFF123456 is kept, and later returned, as 0x00123456.
    dc->textColour = colour & 0x00FFFFFFu;
    dc->textPixel = ToPixel(dc->textColour);
    return old;
}

COLORREF GetTextColor(HDC handle) {
    DC* dc = LiveDC(handle);
    return dc ? dc->textColour : 0xFFFFFFFFu;
}

COLORREF SetBkColor(HDC handle, COLORREF colour) {
    DC* dc = LiveDC(handle);
    if (!dc)
        return 0xFFFFFFFFu;
    FlushText();
    COLORREF old = dc->bkColour;
    dc->bkColour = colour & 0x00FFFFFFu;
    dc->bkPixel = ToPixel(dc->bkColour);
    return old;
}

COLORREF GetBkColor(HDC handle) {
    DC* dc = LiveDC(handle);
    return dc ? dc->bkColour : 0xFFFFFFFFu;
}

// Zero means failure, as neither mode has that value; an unknown mode leaves the current one in
// place.
int SetBkMode(HDC handle, int mode) {
    DC* dc = LiveDC(handle);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    FlushText();
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

int GetBkMode(HDC handle) {
    DC* dc = LiveDC(handle);
    return dc ? dc->bkMode : 0;
}

int GetDeviceCaps(HDC handle, int index) {
    DC* dc = LiveDC(handle);
    const platform::DeviceProfile& device = platform::Device();
    switch (index) {
    case HORZRES:
        return device.screenWidth;
    case VERTRES:
        return device.screenHeight;
    case BITSPIXEL:
        // A dead handle or a DC without a surface also answers 24. The other indices don't look at
        // the DC at all.
        return dc && dc->surface && dc->surface->monochrome ? 1 : 24;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return device.dpi;
    default:
        return 0;
    }
}

namespace platform {

HDC CreateSurfaceDC(Surface* surface, int originX, int originY, const RECT* clip) {
    if (!surface)
        return nullptr;
    DC* dc = NewDC(surface, false);
    HDC handle = reinterpret_cast<HDC>(dc);
    // Finds the DC through its handle, which works because NewDC has registered it already.
    PlaceSurfaceDC(handle, surface, originX, originY, clip);
    return handle;
}

bool PlaceSurfaceDC(HDC handle, Surface* surface, int originX, int originY, const RECT* clip) {
    DC* dc = LiveDC(handle);
    // A memory DC is refused because its surface belongs to the bitmap selected into it.
    if (!dc || dc->memory || !surface)
        return false;
    gdi::FlushText();
    dc->surface = surface;
    dc->originX = originX;
    dc->originY = originY;
    // A given clip is taken as it is, without being cut to the surface; null means the whole
    // surface.
    if (clip)
        dc->clip = *clip;
    else
        ClipToSurface(*dc);
    return true;
}

Surface* DCSurface(HDC handle) {
    DC* dc = LiveDC(handle);
    return dc ? dc->surface : nullptr;
}

} // namespace platform
