// Bitmaps: loading BITMAP resources (1, 4, 8 and 24 bits per pixel) with
// their finer art, compatible bitmaps, BitBlt and GetObjectW. A copy between
// surfaces of one scale is pixel for pixel; from art of another scale it is
// resampled with filtering, never enlarged by repeating pixels.
#include "platform/gdi/internal.h"
#include "platform/gdi/resample.h"
#include "platform/kernel/kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gdi {

namespace {

// Upper limit for each side, shared by DIB decoding and CreateCompatibleBitmap. It caps a surface
// at 16384 * 16384 = 268435456 pixels, so the size arithmetic stays in range.
constexpr long kLargestSide = 16384;

// Builds a little-endian value byte by byte, so p needs no alignment and the host's byte order
// doesn't matter: 28 00 00 00 (hex) gives 40. The caller makes sure that four bytes are there.
std::uint32_t Read32(const BYTE* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Read16(const BYTE* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// What DecodeDib needs to find the parts of a packed DIB: the colour table starts at paletteAt,
// and the pixels follow at paletteAt + paletteEntries * paletteEntryBytes.
struct DibHeader {
    long width = 0;
    long height = 0; // positive: rows bottom to top
    int bits = 0;
    std::size_t paletteAt = 0;
    // Zero for 24-bit images, whose pixels hold their colours directly.
    std::size_t paletteEntries = 0;
    std::size_t paletteEntryBytes = 4;
};

// Reads the header of a device-independent bitmap; false when it is not one
// we can draw.
bool ReadDibHeader(const BYTE* data, std::size_t size, DibHeader& h, const char** why) {
    // Twelve bytes cover every field of the short header, the last being the depth at offset 10.
    // The longer form checks its own size below before reading further.
    if (size < 12) {
        *why = "shorter than a bitmap header";
        return false;
    }
    std::uint32_t headerSize = Read32(data);
    if (headerSize == 12) {
        h.width = Read16(data + 4);
        h.height = static_cast<std::int16_t>(Read16(data + 6));
        h.bits = Read16(data + 10);
        h.paletteEntryBytes = 3;
        h.paletteEntries = h.bits <= 8 ? (1u << h.bits) : 0;
    } else if (headerSize >= 40 && headerSize <= size) {
        // Going through int32_t keeps the sign: a negative height marks rows stored top to bottom.
        h.width = static_cast<std::int32_t>(Read32(data + 4));
        h.height = static_cast<std::int32_t>(Read32(data + 8));
        h.bits = Read16(data + 14);
        std::uint32_t compression = Read32(data + 16);
        std::uint32_t used = Read32(data + 32);
        if (compression != 0) {
            *why = "compressed bitmaps are not supported";
            return false;
        }
        // A count of zero stands for a full table, so a 4-bit image with 0 here gets 16 entries,
        // while one with 10 gets 10 and its pixels start that much earlier.
        h.paletteEntries = h.bits <= 8 ? (used ? used : (1u << h.bits)) : 0;
        if (h.bits <= 8 && used > (1u << h.bits)) {
            *why = "colour table larger than the pixel depth allows";
            return false;
        }
    } else {
        *why = "bitmap header cut short or of an unknown size";
        return false;
    }
    // Both header forms meet here. DecodeDib divides 8 by the depth and shifts by it, so it relies
    // on no other depth getting past this test.
    if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 24) {
        *why = "only 1, 4, 8 and 24 bits per pixel are supported";
        return false;
    }
    long rows = h.height < 0 ? -h.height : h.height;
    // Zero sizes are refused too, which keeps the stride nonzero when DecodeDib divides by it.
    if (h.width <= 0 || rows <= 0 || h.width > kLargestSide || rows > kLargestSide) {
        *why = "bitmap size out of range";
        return false;
    }
    h.paletteAt = headerSize;
    return true;
}

// Table entries are stored blue, green, red; a fourth byte, where there is one, is ignored. An
// index past a shortened table gives black, for example index 12 in a table of 10. The table
// itself must lie within the data, which DecodeDib checks first.
std::uint32_t PaletteColour(const BYTE* data, const DibHeader& h, unsigned index) {
    if (index >= h.paletteEntries)
        return 0;
    const BYTE* e = data + h.paletteAt + index * h.paletteEntryBytes;
    return (static_cast<std::uint32_t>(e[2]) << 16) | (static_cast<std::uint32_t>(e[1]) << 8) |
           e[0];
}

// Weighted brightness in thousandths; the weights add up to 1000, so the threshold is a grey level
// of 128. Pure green gives 149685 and is light, pure red gives 76245 and is dark.
bool IsLight(std::uint32_t p) {
    unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r * 299 + g * 587 + b * 114 >= 128000;
}

// Decodes a packed DIB into a surface at the unit scale. A 1-bit DIB
// becomes a monochrome surface: a pixel whose colour-table entry is light
// is a 1 (white) bit.
bool DecodeDib(const BYTE* data, std::size_t size, Surface& surface, const char** why) {
    DibHeader h;
    if (!ReadDibHeader(data, size, h, why))
        return false;
    std::size_t rows = static_cast<std::size_t>(h.height < 0 ? -h.height : h.height);
    std::size_t width = static_cast<std::size_t>(h.width);
    std::size_t stride = ((width * h.bits + 31) / 32) * 4;
    std::size_t pixelsAt = h.paletteAt + h.paletteEntries * h.paletteEntryBytes;
    if (pixelsAt > size || (size - pixelsAt) / stride < rows) {
        *why = "pixel data shorter than the header says";
        return false;
    }
    surface.monochrome = h.bits == 1;
    surface.quarters = platform::UnitScale;
    ResizeSurface(surface, static_cast<int>(width), static_cast<int>(rows), 0xFFFFFFu);
    for (std::size_t row = 0; row < rows; ++row) {
        const BYTE* src = data + pixelsAt + row * stride;
        std::size_t y = h.height > 0 ? rows - 1 - row : row;
        std::uint32_t* dst = surface.pixels.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            std::uint32_t p;
            if (h.bits == 24) {
                const BYTE* b = src + x * 3;
                p = (static_cast<std::uint32_t>(b[2]) << 16) |
                    (static_cast<std::uint32_t>(b[1]) << 8) | b[0];
            } else {
                unsigned perByte = 8 / h.bits;
                unsigned shift = 8 - h.bits * (1 + x % perByte);
                unsigned index = (src[x / perByte] >> shift) & ((1u << h.bits) - 1);
                p = PaletteColour(data, h, index);
                if (h.bits == 1)
                    p = IsLight(p) ? 0xFFFFFFu : 0u;
            }
            dst[x] = p;
        }
    }
    return true;
}

// The packed DIB of a bitmap resource, without a file header it may still
// carry; false when there is none.
bool DibOf(HINSTANCE instance, HRSRC found, const BYTE** data, std::size_t* size) {
    if (!found)
        return false;
    *data = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
    *size = SizeofResource(instance, found);
    if (!*data)
        return false;
    if (*size >= 18 && (*data)[0] == 'B' && (*data)[1] == 'M') {
        std::uint32_t inner = Read32(*data + 14);
        if (inner == 12 || inner == 40 || inner == 108 || inner == 124) {
            *data += 14;
            *size -= 14;
        }
    }
    return true;
}

void SayBroken(WORD id, const char* art, const char* why) {
    std::fprintf(stderr, "lumavel: bitmap resource %u%s is broken: %s\n", static_cast<unsigned>(id),
                 art, why);
}

// True when the picture's pixels in part (clipped to it) are still those
// it was loaded with.
bool AsLoaded(const Bitmap& bitmap, RECT part) {
    const Surface& s = bitmap.surface;
    part = Intersect(part, RECT{0, 0, s.width, s.height});
    for (LONG y = part.top; y < part.bottom; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * s.width + part.left;
        if (std::memcmp(s.pixels.data() + at, bitmap.loaded.data() + at,
                        static_cast<std::size_t>(part.right - part.left) * sizeof s.pixels[0]) != 0)
            return false;
    }
    return true;
}

// The art of times x the picture's resolution decoded, its size checked
// against the picture's; none (said once) when it cannot be used.
const Surface* DecodeArt(Bitmap& bitmap, HRSRC found, int times) {
    Art& art = bitmap.art[times - 2];
    if (art.decoded || art.broken)
        return art.decoded.get();
    const BYTE* data = nullptr;
    std::size_t size = 0;
    auto decoded = std::make_unique<Surface>();
    const char* why = "the resource cannot be read";
    const Surface& picture = bitmap.surface;
    if (DibOf(bitmap.instance, found, &data, &size) && DecodeDib(data, size, *decoded, &why)) {
        if (decoded->width == picture.width * times && decoded->height == picture.height * times) {
            decoded->quarters = platform::UnitScale * times;
            decoded->logicalWidth = picture.logicalWidth;
            decoded->logicalHeight = picture.logicalHeight;
            art.decoded = std::move(decoded);
            return art.decoded.get();
        }
        why = "its size is not a whole multiple of the bitmap's";
    }
    art.broken = true;
    SayBroken(bitmap.resourceId, times == 2 ? " (2x drawing)" : " (3x drawing)", why);
    return nullptr;
}

// What a memory DC's bitmap shows at a scale, for a copy of part of it (in
// its pixels): the drawing the resources have nearest to the scale while
// that part is as loaded, else the bitmap itself.
const Surface& ArtFor(const DC& dc, int quarters, const RECT& part) {
    Bitmap* bitmap = dc.bitmap;
    if (quarters == platform::UnitScale || !bitmap || bitmap->loaded.empty() ||
        dc.surface != &bitmap->surface || !AsLoaded(*bitmap, part))
        return *dc.surface;
    if (bitmap->artQuarters != quarters) {
        const platform::ScaledArt found = platform::FindScaledBitmap(
            bitmap->instance, MAKEINTRESOURCEW(bitmap->resourceId), quarters);
        bitmap->artQuarters = quarters;
        bitmap->artShown =
            found.artScale > 1 ? DecodeArt(*bitmap, found.resource, found.artScale) : nullptr;
    }
    return bitmap->artShown ? *bitmap->artShown : *dc.surface;
}

// Raster operations on 0x00RRGGBB values.
bool Combine(DWORD rop, std::uint32_t s, std::uint32_t d, std::uint32_t pattern,
             std::uint32_t* out) {
    // The inverting cases are masked to 24 bits, since ~s would otherwise set the unused top byte
    // and comparisons with other pixels would fail.
    switch (rop) {
    case SRCCOPY:
        *out = s;
        return true;
    case SRCAND:
        *out = s & d;
        return true;
    case SRCPAINT:
        *out = s | d;
        return true;
    case SRCINVERT:
        *out = (s ^ d) & 0xFFFFFFu;
        return true;
    case NOTSRCCOPY:
        *out = ~s & 0xFFFFFFu;
        return true;
    case BLACKNESS:
        *out = 0;
        return true;
    case WHITENESS:
        *out = 0xFFFFFFu;
        return true;
    case PATCOPY:
        *out = pattern;
        return true;
    default:
        // An unknown operation leaves *out untouched; BitBlt finds this out with a trial call
        // before it draws.
        return false;
    }
}

// Operations listed here let BitBlt accept a null source DC. An unknown code counts as using a
// source.
bool UsesSource(DWORD rop) {
    return rop != BLACKNESS && rop != WHITENESS && rop != PATCOPY;
}

} // namespace

} // namespace gdi

using namespace gdi;

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
    const BYTE* data = nullptr;
    std::size_t size = 0;
    if (!DibOf(instance, FindResourceW(instance, name, RT_BITMAP), &data, &size))
        return nullptr;
    auto* bitmap = new Bitmap;
    const char* why = "";
    if (!DecodeDib(data, size, bitmap->surface, &why)) {
        delete bitmap;
        if (IS_INTRESOURCE(name))
            SayBroken(LOWORD(reinterpret_cast<std::uintptr_t>(name)), "", why);
        else
            std::fprintf(stderr, "lumavel: a bitmap resource is broken: %s\n", why);
        return nullptr;
    }
    // The pixels as loaded are kept where there are finer drawings.
    if (IS_INTRESOURCE(name) &&
        platform::FindScaledBitmap(instance, name, platform::LargestScale).artScale > 1) {
        bitmap->instance = instance;
        bitmap->resourceId = LOWORD(reinterpret_cast<std::uintptr_t>(name));
        bitmap->loaded = bitmap->surface.pixels;
    }
    RegisterObject(bitmap);
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(bitmap));
}

// At the scale of what the DC draws into (a memory DC: the scale it was
// made compatible with), unless the bitmap's pixels would pass the largest
// side: then at the unit scale.
HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
    if (width < 0 || height < 0 || width > kLargestSide || height > kLargestSide)
        return nullptr;
    DC* dc = LiveDC(handle);
    auto* bitmap = new Bitmap;
    // Compatible with what the DC draws into: a memory DC holding a
    // monochrome bitmap (as every new one does) gives a monochrome bitmap.
    bitmap->surface.monochrome = dc && dc->surface && dc->surface->monochrome;
    int quarters = !dc           ? platform::Device().quarters
                   : dc->memory  ? dc->compatibleQuarters
                   : dc->surface ? dc->surface->quarters
                                 : platform::UnitScale;
    if (ScaleEdge(std::max(width, height), quarters, 0) > kLargestSide)
        quarters = platform::UnitScale;
    bitmap->surface.quarters = quarters;
    ResizeSurface(bitmap->surface, width, height, 0);
    RegisterObject(bitmap);
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(bitmap));
}

namespace {

// The colours of a copy that the source's pixels become before the raster
// operation: a monochrome source takes the destination's text and
// background colours, a colour source copied into a monochrome surface
// becomes white where it has the source DC's background colour.
struct SourceColours {
    bool monoToColour;
    bool colourToMono;
    std::uint32_t fg, bg, sourceBg;
    std::uint32_t Of(std::uint32_t s) const {
        if (monoToColour)
            return s ? bg : fg;
        if (colourToMono)
            return s == sourceBg ? 0xFFFFFFu : 0u;
        return s;
    }
};

// A copy between surfaces of one scale: pixel for pixel. to: destination
// pixels; shift: the source pixel of each, less the destination pixel.
void CopyPixels(Surface& d, const Surface& source, RECT to, int shiftX, int shiftY, DWORD rop,
                std::uint32_t pattern, const SourceColours& colours) {
    RECT avail{-shiftX, -shiftY, source.width - shiftX, source.height - shiftY};
    to = Intersect(to, avail);
    if (IsEmpty(to))
        return;
    // Overlapping copies within one surface run away from the overlap.
    bool same = &source == &d;
    bool upward = same && shiftY < 0;
    bool leftward = same && shiftY == 0 && shiftX < 0;
    for (int i = 0; i < to.bottom - to.top; ++i) {
        int row = upward ? to.bottom - 1 - i : to.top + i;
        std::uint32_t* drow = d.pixels.data() + static_cast<std::size_t>(row) * d.width;
        const std::uint32_t* srow =
            source.pixels.data() + static_cast<std::size_t>(row + shiftY) * source.width;
        for (int j = 0; j < to.right - to.left; ++j) {
            int col = leftward ? to.right - 1 - j : to.left + j;
            std::uint32_t out = colours.Of(srow[col + shiftX]);
            Combine(rop, out, drow[col], pattern, &out);
            drow[col] = SurfacePixel(d, out);
        }
    }
}

// A copy from art of another scale, resampled with filtering. to:
// destination pixels; span: the pixels the whole copy covers in the
// destination; from: the part of the art it shows, in the art's pixels.
void ResamplePixels(Surface& d, const Surface& art, const RECT& to, const RECT& span,
                    const RECT& from, DWORD rop, std::uint32_t pattern,
                    const SourceColours& colours) {
    static Axis across, down;
    const RECT inside = Intersect(from, RECT{0, 0, art.width, art.height});
    if (IsEmpty(to) || IsEmpty(inside) || IsEmpty(span) || IsEmpty(from))
        return;
    MapAxis(across, to.left, to.right, span.left, span.right - span.left, from.left,
            from.right - from.left, inside.left, inside.right);
    MapAxis(down, to.top, to.bottom, span.top, span.bottom - span.top, from.top,
            from.bottom - from.top, inside.top, inside.bottom);
    const auto fetch = [&](int x, int y) {
        return colours.Of(art.pixels[static_cast<std::size_t>(y) * art.width + x]);
    };
    for (int row = to.top; row < to.bottom; ++row) {
        std::uint32_t* drow = d.pixels.data() + static_cast<std::size_t>(row) * d.width;
        for (int col = to.left; col < to.right; ++col) {
            std::uint32_t out = FilterColour(across, down, col, row, fetch);
            Combine(rop, out, drow[col], pattern, &out);
            drow[col] = SurfacePixel(d, out);
        }
    }
}

} // namespace

BOOL BitBlt(HDC destinationHandle, int x, int y, int width, int height, HDC sourceHandle,
            int sourceX, int sourceY, DWORD rop) {
    DC* dst = LiveDC(destinationHandle);
    DC* src = UsesSource(rop) ? LiveDC(sourceHandle) : nullptr;
    if (!dst || (UsesSource(rop) && !src) || width < 0 || height < 0 || !dst->surface)
        return FALSE;
    FlushText();
    std::uint32_t probe;
    if (!Combine(rop, 0, 0, 0, &probe))
        return FALSE;
    Surface& d = *dst->surface;
    RECT logical{x, y, x + width, y + height};
    RECT to = EffectiveClip(*dst, &logical);
    std::uint32_t pattern =
        dst->brush && !dst->brush->null ? ToPixel(dst->brush->colour) : 0xFFFFFFu;
    if (!src) {
        const SourceColours none{false, false, 0, 0, 0};
        CopyPixels(d, d, to, 0, 0, rop, pattern, none);
        return TRUE;
    }
    // The source's logical rectangle, in the logical coordinates of its
    // surface and of its art alike.
    const RECT shown{sourceX + src->originX, sourceY + src->originY, sourceX + src->originX + width,
                     sourceY + src->originY + height};
    const Surface& art = ArtFor(*src, d.quarters, PixelRect(*src->surface, shown));
    const SourceColours colours{art.monochrome && !d.monochrome, !art.monochrome && d.monochrome,
                                dst->textPixel, dst->bkPixel, src->bkPixel};
    if (art.quarters == d.quarters) {
        const RECT start = PixelRect(art, shown);
        const RECT at = PixelRect(d, RECT{x + dst->originX, y + dst->originY, 0, 0});
        CopyPixels(d, art, to, start.left - at.left, start.top - at.top, rop, pattern, colours);
        return TRUE;
    }
    // The part outside the source is left alone.
    const RECT avail = Intersect(shown, RECT{0, 0, art.logicalWidth, art.logicalHeight});
    const int dx = x + dst->originX - shown.left, dy = y + dst->originY - shown.top;
    to = Intersect(to, PixelRect(d, RECT{avail.left + dx, avail.top + dy, avail.right + dx,
                                         avail.bottom + dy}));
    const RECT span = PixelRect(d, RECT{x + dst->originX, y + dst->originY,
                                        x + dst->originX + width, y + dst->originY + height});
    ResamplePixels(d, art, to, span, PixelRect(art, shown), rop, pattern, colours);
    return TRUE;
}

int GetObjectW(HGDIOBJ handle, int bytes, LPVOID buffer) {
    Object* object = LiveObject(handle);
    if (!object)
        return 0;
    if (object->kind == Kind::Bitmap) {
        FlushText(); // the caller may read the bits
        const Surface& s = static_cast<Bitmap*>(object)->surface;
        if (!buffer)
            return sizeof(BITMAP);
        if (bytes < static_cast<int>(sizeof(BITMAP)))
            return 0;
        BITMAP b{};
        b.bmType = 0;
        b.bmWidth = s.logicalWidth;
        b.bmHeight = s.logicalHeight;
        b.bmBitsPixel = s.monochrome ? 1 : 24;
        b.bmWidthBytes = ((s.logicalWidth * b.bmBitsPixel + 15) / 16) * 2;
        b.bmPlanes = 1;
        b.bmBits = nullptr;
        std::memcpy(buffer, &b, sizeof b);
        return sizeof(BITMAP);
    }
    if (object->kind == Kind::Font) {
        if (!buffer)
            return sizeof(LOGFONTW);
        if (bytes < static_cast<int>(sizeof(LOGFONTW)))
            return 0;
        std::memcpy(buffer, &static_cast<Font*>(object)->logical, sizeof(LOGFONTW));
        return sizeof(LOGFONTW);
    }
    return 0;
}

namespace platform {

BOOL DrawImagePixels(HDC handle, int x, int y, int width, int height, const std::uint32_t* pixels,
                     int imageWidth, int imageHeight) {
    DC* dc = LiveDC(handle);
    if (!dc || !dc->surface || !pixels || width < 0 || height < 0 || imageWidth <= 0 ||
        imageHeight <= 0)
        return FALSE;
    FlushText();
    Surface& d = *dc->surface;
    const RECT logical{x, y, x + width, y + height};
    const RECT to = EffectiveClip(*dc, &logical);
    const RECT span = PixelRect(d, RECT{x + dc->originX, y + dc->originY, x + dc->originX + width,
                                        y + dc->originY + height});
    if (IsEmpty(to) || IsEmpty(span))
        return TRUE;
    static Axis across, down;
    MapAxis(across, to.left, to.right, span.left, span.right - span.left, 0, imageWidth, 0,
            imageWidth);
    MapAxis(down, to.top, to.bottom, span.top, span.bottom - span.top, 0, imageHeight, 0,
            imageHeight);
    for (int row = to.top; row < to.bottom; ++row) {
        std::uint32_t* drow = d.pixels.data() + static_cast<std::size_t>(row) * d.width;
        const Axis::Tap& ty = down.At(row);
        const std::uint16_t* wy = down.WeightsOf(ty);
        for (int col = to.left; col < to.right; ++col) {
            const Axis::Tap& tx = across.At(col);
            const std::uint16_t* wx = across.WeightsOf(tx);
            // Channels weighted by their alpha, so that transparent pixels
            // lend no colour to their neighbours.
            std::uint64_t alpha = 0, red = 0, green = 0, blue = 0;
            for (int j = 0; j < ty.count; ++j) {
                const std::uint32_t* line =
                    pixels + static_cast<std::size_t>(ty.first + j) * imageWidth + tx.first;
                for (int i = 0; i < tx.count; ++i) {
                    const std::uint64_t weight = static_cast<std::uint64_t>(wx[i]) * wy[j];
                    const std::uint32_t p = line[i];
                    const std::uint64_t a = (p >> 24) * weight;
                    alpha += a;
                    red += ((p >> 16) & 0xFF) * a;
                    green += ((p >> 8) & 0xFF) * a;
                    blue += (p & 0xFF) * a;
                }
            }
            if (alpha == 0)
                continue;
            const auto channel = [alpha](std::uint64_t sum) {
                return static_cast<std::uint32_t>((sum + alpha / 2) / alpha);
            };
            const std::uint32_t colour =
                (channel(red) << 16) | (channel(green) << 8) | channel(blue);
            const auto cover = static_cast<unsigned>((alpha + (1u << 15)) >> 16); // 0..255
            std::uint32_t out = colour;
            if (cover < 255) {
                const std::uint32_t under = drow[col];
                out = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const unsigned c = (colour >> shift) & 0xFF, u = (under >> shift) & 0xFF;
                    out |= ((c * cover + u * (255 - cover) + 127) / 255) << shift;
                }
            }
            drow[col] = SurfacePixel(d, out);
        }
    }
    return TRUE;
}

} // namespace platform
