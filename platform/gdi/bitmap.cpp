// Bitmaps: loading BITMAP resources (1, 4, 8 and 24 bits per pixel),
// compatible bitmaps, BitBlt and GetObjectW.
#include "platform/gdi/internal.h"
#include "platform/kernel/kernel.h"

#include <cstdio>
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

// Decodes a packed DIB into a bitmap. A 1-bit DIB becomes a monochrome
// bitmap: a pixel whose colour-table entry is light is a 1 (white) bit.
Bitmap* DecodeDib(const BYTE* data, std::size_t size, const char** why) {
    DibHeader h;
    if (!ReadDibHeader(data, size, h, why))
        return nullptr;
    std::size_t rows = static_cast<std::size_t>(h.height < 0 ? -h.height : h.height);
    std::size_t width = static_cast<std::size_t>(h.width);
    // Rows are padded to a multiple of 4 bytes. Ten pixels of 24 bits are 240 bits: (240 + 31) /
    // 32 = 8, times 4 gives 32 bytes.
    std::size_t stride = ((width * h.bits + 31) / 32) * 4;
    std::size_t pixelsAt = h.paletteAt + h.paletteEntries * h.paletteEntryBytes;
    // The first test keeps size - pixelsAt from wrapping around and also proves that the colour
    // table fits. Dividing by the stride, instead of multiplying it by the rows, leaves nothing to
    // overflow.
    if (pixelsAt > size || (size - pixelsAt) / stride < rows) {
        *why = "pixel data shorter than the header says";
        return nullptr;
    }
    auto* bitmap = new Bitmap;
    bitmap->surface.monochrome = h.bits == 1;
    ResizeSurface(bitmap->surface, static_cast<int>(width), static_cast<int>(rows), 0xFFFFFFu);
    for (std::size_t row = 0; row < rows; ++row) {
        const BYTE* src = data + pixelsAt + row * stride;
        // The surface is stored top row first, so a bottom-up image is flipped: of 3 rows, stored
        // row 0 goes to y = 2.
        std::size_t y = h.height > 0 ? rows - 1 - row : row;
        std::uint32_t* dst = bitmap->surface.pixels.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            std::uint32_t p;
            if (h.bits == 24) {
                const BYTE* b = src + x * 3;
                p = (static_cast<std::uint32_t>(b[2]) << 16) |
                    (static_cast<std::uint32_t>(b[1]) << 8) | b[0];
            } else {
                unsigned perByte = 8 / h.bits;
                // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 2 reads
                // byte 1 with shift 8 - 4 * 1 = 4, and x = 3 reads the same byte with shift 0.
                unsigned shift = 8 - h.bits * (1 + x % perByte);
                unsigned index = (src[x / perByte] >> shift) & ((1u << h.bits) - 1);
                p = PaletteColour(data, h, index);
                if (h.bits == 1)
                    p = IsLight(p) ? 0xFFFFFFu : 0u;
            }
            dst[x] = p;
        }
    }
    return bitmap;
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

// Finds the resource, decodes it and registers the result. A missing resource returns null
// quietly, while one that cannot be decoded is also reported on stderr with the reason from
// DecodeDib.
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
    HRSRC found = FindResourceW(instance, name, RT_BITMAP);
    if (!found)
        return nullptr;
    HGLOBAL loaded = LoadResource(instance, found);
    const BYTE* data = static_cast<const BYTE*>(LockResource(loaded));
    std::size_t size = SizeofResource(instance, found);
    if (!data)
        return nullptr;
    // Tolerate a resource that still carries the 14-byte file header.
    if (size >= 18 && data[0] == 'B' && data[1] == 'M') {
        // The letters BM alone don't prove a file header; a known info header size must follow at
        // offset 14 before the 14 bytes are skipped. The size test above makes bytes 14 to 17
        // readable.
        std::uint32_t inner = Read32(data + 14);
        if (inner == 12 || inner == 40 || inner == 108 || inner == 124) {
            data += 14;
            size -= 14;
        }
    }
    const char* why = "";
    Bitmap* bitmap = DecodeDib(data, size, &why);
    if (!bitmap) {
        if (IS_INTRESOURCE(name))
            std::fprintf(stderr, "lumavel: bitmap resource %u is broken: %s\n",
                         static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name)), why);
        else
            std::fprintf(stderr, "lumavel: a bitmap resource is broken: %s\n", why);
        return nullptr;
    }
    RegisterObject(bitmap);
    // The handle holds the address of the Object base, so the cast to Object* has to come before
    // the reinterpret_cast.
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(bitmap));
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
    // Zero sizes pass and give an empty surface. A dead DC handle is accepted too and leads to a
    // colour bitmap.
    if (width < 0 || height < 0 || width > kLargestSide || height > kLargestSide)
        return nullptr;
    DC* dc = LiveDC(handle);
    auto* bitmap = new Bitmap;
    // Compatible with what the DC draws into: a memory DC holding a
    // monochrome bitmap (as every new one does) gives a monochrome bitmap.
    bitmap->surface.monochrome = dc && dc->surface && dc->surface->monochrome;
    ResizeSurface(bitmap->surface, width, height, 0);
    RegisterObject(bitmap);
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(bitmap));
}

// Clips the rectangle to the destination and then to the source, and combines pixel by pixel in
// surface coordinates, converting between monochrome and colour on the way.
BOOL BitBlt(HDC destinationHandle, int x, int y, int width, int height, HDC sourceHandle,
            int sourceX, int sourceY, DWORD rop) {
    DC* dst = LiveDC(destinationHandle);
    DC* src = UsesSource(rop) ? LiveDC(sourceHandle) : nullptr;
    if (!dst || (UsesSource(rop) && !src) || width < 0 || height < 0)
        return FALSE;
    // Held-back text has to reach the surfaces first, or it would be missing from the copied
    // source or land on top of the copied pixels.
    FlushText();
    std::uint32_t probe;
    // Tries the operation once on dummy values, so an unsupported one fails before any pixel
    // changes and the loop can ignore Combine's result.
    if (!Combine(rop, 0, 0, 0, &probe))
        return FALSE;
    RECT logical{x, y, x + width, y + height};
    RECT to = EffectiveClip(*dst, &logical);
    // Source position of the destination's (to.left, to.top), in source
    // surface coordinates; the part outside the source is left alone.
    int shiftX = 0, shiftY = 0;
    if (src) {
        shiftX = (sourceX + src->originX) - (x + dst->originX);
        shiftY = (sourceY + src->originY) - (y + dst->originY);
        // The source's bounds moved into destination coordinates. With both origins 0, x = 10 and
        // sourceX = 4, shiftX is -6: destination column 10 reads source column 4, and columns left
        // of 6 have no source.
        RECT avail{-shiftX, -shiftY, src->surface->width - shiftX, src->surface->height - shiftY};
        to = Intersect(to, avail);
    }
    // Nothing visible to draw still counts as success.
    if (IsEmpty(to))
        return TRUE;
    Surface& d = *dst->surface;
    std::uint32_t pattern =
        dst->brush && !dst->brush->null ? ToPixel(dst->brush->colour) : 0xFFFFFFu;
    std::uint32_t fg = dst->textPixel, bg = dst->bkPixel;
    std::uint32_t sourceBg = src ? src->bkPixel : 0;
    // From monochrome to colour, 0 bits take the destination's text colour and 1 bits its
    // background colour. From colour to monochrome, pixels equal to the source DC's background
    // become white and the others black, which is how masks are made.
    bool monoToColour = src && src->surface->monochrome && !d.monochrome;
    bool colourToMono = src && !src->surface->monochrome && d.monochrome;
    // Overlapping copies within one surface run away from the overlap.
    bool same = src && src->surface == dst->surface;
    // A negative shiftY reads from rows above, so going bottom to top reads each row before it is
    // overwritten. Column order matters only when the rows coincide, that is when shiftY is 0.
    bool upward = same && shiftY < 0;
    bool leftward = same && shiftY == 0 && shiftX < 0;
    for (int i = 0; i < to.bottom - to.top; ++i) {
        int row = upward ? to.bottom - 1 - i : to.top + i;
        std::uint32_t* drow = d.pixels.data() + static_cast<std::size_t>(row) * d.width;
        const std::uint32_t* srow =
            src ? src->surface->pixels.data() +
                      static_cast<std::size_t>(row + shiftY) * src->surface->width
                : nullptr;
        for (int j = 0; j < to.right - to.left; ++j) {
            int col = leftward ? to.right - 1 - j : to.left + j;
            std::uint32_t s = srow ? srow[col + shiftX] : 0;
            if (monoToColour)
                s = s ? bg : fg;
            else if (colourToMono)
                s = s == sourceBg ? 0xFFFFFFu : 0u;
            std::uint32_t out = s;
            Combine(rop, s, drow[col], pattern, &out);
            drow[col] = SurfacePixel(d, out);
        }
    }
    return TRUE;
}

// A null buffer asks for the size needed, and a buffer too small gets 0 and stays unwritten.
// Bitmaps and fonts are handled; other kinds return 0.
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
        b.bmWidth = s.width;
        b.bmHeight = s.height;
        b.bmBitsPixel = s.monochrome ? 1 : 24;
        // Rows are counted in whole 16-bit words: 17 monochrome pixels give (17 + 15) / 16 = 2
        // words, or 4 bytes.
        b.bmWidthBytes = ((s.width * b.bmBitsPixel + 15) / 16) * 2;
        b.bmPlanes = 1;
        // The surface keeps 32-bit pixels, which don't match the depth and row size reported here,
        // so no pointer is handed out.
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
