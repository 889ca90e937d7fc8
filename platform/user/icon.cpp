// Icons: an icon group resource (RT_GROUP_ICON) names its images (RT_ICON,
// each a DIB with its height doubled: the colour bits, then the AND mask).
// Loading decodes the images once into 0xAARRGGBB pixels; PNG images and
// depths other than 1, 4, 8, 24 and 32 bits are skipped.
#include "platform/kernel/kernel.h"
#include "platform/user/internal.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

namespace user {
namespace {

// Decodes icon group resources into pixel images, keeps them in one registry and draws them or
// hands out their pixels. LoadIconW looks for the group among those already loaded; on a miss
// LoadGroup walks the group's directory and DecodeImage turns each image it can read into pixels.
// A handle is a number, not a pointer, so DrawIcon and IconPixels first resolve it through
// LiveIcon, then let Chosen pick an image. Chosen needs at least one image, which holds because
// LoadGroup gives up on a group with none. Entries are never erased, so pixel pointers handed out
// stay valid.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB, rows top to bottom
};

struct Icon {
    std::uintptr_t id = 0;
    std::vector<IconImage> images;
};

// Owns the icons by id; the second map only leads from module and resource id to an id in the
// first, so both are filled together.
struct IconRegistry {
    std::map<std::uintptr_t, std::unique_ptr<Icon>> icons;
    std::map<std::pair<HINSTANCE, std::uintptr_t>, std::uintptr_t> loaded; // by group
};

IconRegistry& Icons() {
    static IconRegistry r;
    return r;
}

struct Bytes {
    const BYTE* data;
    std::size_t size;
    // Compares against what is left after at, since at + n could wrap: with size 100, at 96 and n
    // 8, 8 > 4 fails.
    bool Has(std::size_t at, std::size_t n) const { return at <= size && n <= size - at; }
    // Little-endian and unchecked, like Long: callers test the range with Has first.
    unsigned Word(std::size_t at) const { return data[at] | (data[at + 1] << 8); }
    std::uint32_t Long(std::size_t at) const {
        return static_cast<std::uint32_t>(Word(at)) |
               (static_cast<std::uint32_t>(Word(at + 2)) << 16);
    }
};

// Rows are padded to whole 32-bit units: 33 pixels at 1 bit give (33 + 31) / 32 = 2 units, so 8
// bytes.
std::size_t RowBytes(int width, int bits) {
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
}

// Colour index or colour of pixel x in a row of the colour bits.
std::uint32_t PixelAt(const Bytes& b, std::size_t row, int x, int bits, std::size_t palette,
                      std::size_t colours) {
    std::uint32_t index = 0;
    switch (bits) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
        index = (b.data[row + x / 8] >> (7 - x % 8)) & 1;
        break;
    case 4:
        index = (b.data[row + x / 2] >> ((x % 2) ? 0 : 4)) & 0xF;
        break;
    case 8:
        index = b.data[row + x];
        break;
    case 24: {
        const std::size_t at = row + 3 * static_cast<std::size_t>(x);
        return 0xFF000000u | (b.data[at + 2] << 16) | (b.data[at + 1] << 8) | b.data[at];
    }
    default: // 32: BGRA
        return b.Long(row + 4 * static_cast<std::size_t>(x));
    }
    // An index past a short palette becomes opaque black; reading on would take colour bits for a
    // palette entry.
    if (index >= colours)
        return 0xFF000000u;
    const std::size_t at = palette + 4 * index;
    return 0xFF000000u | (b.data[at + 2] << 16) | (b.data[at + 1] << 8) | b.data[at];
}

// Leaves *out untouched unless every check passes.
bool DecodeImage(const Bytes& b, IconImage* out) {
    if (!b.Has(0, 40) || b.Long(0) < 40)
        return false;
    const auto width = static_cast<std::int32_t>(b.Long(4));
    const auto doubled = static_cast<std::int32_t>(b.Long(8));
    const unsigned bits = b.Word(14);
    const std::uint32_t compression = b.Long(16);
    // This also turns PNG images away: bytes 4 to 7 of their signature read as a width far above
    // 256. Top-down images, with a negative height, are refused too, as the row order below
    // assumes bottom-up.
    if (width <= 0 || width > 256 || doubled <= 0 || doubled > 512 || doubled % 2 || compression)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    const int height = doubled / 2;
    // A colour count of zero means the full palette, 16 entries at 4 bits; 24 and 32 bits have
    // none.
    std::size_t colours = bits <= 8 ? (b.Long(32) ? b.Long(32) : (1u << bits)) : 0;
    if (colours > 256)
        return false;
    const std::size_t palette = b.Long(0);
    const std::size_t colourBits = palette + 4 * colours;
    const std::size_t colourRow = RowBytes(width, static_cast<int>(bits));
    const std::size_t maskRow = RowBytes(width, 1);
    // For 32 by 32 at 4 bits with a 40-byte header: colours start at 40 + 64 = 104, take 32 rows
    // of 16 bytes, and the mask starts at 616.
    const std::size_t mask = colourBits + colourRow * static_cast<std::size_t>(height);
    if (!b.Has(colourBits, colourRow * static_cast<std::size_t>(height)) ||
        !b.Has(mask, maskRow * static_cast<std::size_t>(height)))
        return false;
    out->width = width;
    out->height = height;
    out->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const std::size_t from = static_cast<std::size_t>(height - 1 - y); // bottom-up
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = PixelAt(b, colourBits + from * colourRow, x, static_cast<int>(bits),
                                      palette, colours);
            const bool transparent = (b.data[mask + from * maskRow + x / 8] >> (7 - x % 8)) & 1;
            // 32-bit pixels carry their own alpha, so the mask counts only for the other depths.
            if (bits != 32 && transparent)
                p = 0;
            out->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x)] = p;
        }
    }
    return true;
}

std::unique_ptr<Icon> LoadGroup(HINSTANCE instance, LPCWSTR name) {
    HRSRC found = FindResourceW(instance, name, RT_GROUP_ICON);
    const auto* data =
        static_cast<const BYTE*>(LockResource(found ? LoadResource(instance, found) : nullptr));
    if (!data)
        return nullptr;
    const Bytes group{data, SizeofResource(instance, found)};
    if (!group.Has(0, 6) || group.Word(0) != 0 || group.Word(2) != 1)
        return nullptr;
    auto icon = std::make_unique<Icon>();
    const unsigned count = group.Word(4);
    // Entries of 14 bytes follow a 6-byte header, with the image id in the last word. A directory
    // shorter than its count ends at the last whole entry.
    for (unsigned i = 0; i < count && group.Has(6 + 14 * i, 14); ++i) {
        const unsigned imageId = group.Word(6 + 14 * i + 12);
        HRSRC image = FindResourceW(instance, MAKEINTRESOURCEW(imageId), RT_ICON);
        const auto* bits =
            static_cast<const BYTE*>(LockResource(image ? LoadResource(instance, image) : nullptr));
        IconImage decoded;
        // An image that fails to decode is dropped and the rest still load.
        if (bits && DecodeImage(Bytes{bits, SizeofResource(instance, image)}, &decoded))
            icon->images.push_back(std::move(decoded));
    }
    if (icon->images.empty())
        return nullptr;
    return icon;
}

Icon* LiveIcon(HICON handle) {
    auto it = Icons().icons.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == Icons().icons.end() ? nullptr : it->second.get();
}

// The image of the device's icon size, else the nearest larger, else the largest.
const IconImage& Chosen(const Icon& icon, bool largest) {
    // With 32 wanted and widths 16, 48, 32, best goes from 16 to 48, then down to 32. Strict
    // comparisons keep the first of equal widths.
    const int want = GetSystemMetrics(SM_CXICON);
    const IconImage* best = &icon.images.front();
    for (const IconImage& image : icon.images) {
        const bool better = largest ? image.width > best->width
                            : (best->width < want)
                                ? image.width > best->width
                                : (image.width >= want && image.width < best->width);
        if (better)
            best = &image;
    }
    return *best;
}

} // namespace
} // namespace user

using namespace user;

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    if (!name)
        return nullptr;
    // Named (non-integer) groups are not supported by the resource tables.
    const auto key = std::make_pair(instance, reinterpret_cast<std::uintptr_t>(name));
    if (!IS_INTRESOURCE(name))
        return nullptr;
    // Loading a group again returns the same handle; failures are not remembered, so they are
    // tried again.
    auto known = Icons().loaded.find(key);
    if (known != Icons().loaded.end())
        return reinterpret_cast<HICON>(known->second);
    std::unique_ptr<Icon> icon = LoadGroup(instance, name);
    if (!icon)
        return nullptr;
    icon->id = NewHandleId();
    // Copied out because the next line moves the icon away.
    const std::uintptr_t id = icon->id;
    Icons().icons[id] = std::move(icon);
    Icons().loaded[key] = id;
    return reinterpret_cast<HICON>(id);
}

// Frees nothing and only reports whether the handle is known, since other callers may hold the
// same handle.
BOOL DestroyIcon(HICON icon) {
    return LiveIcon(icon) ? TRUE : FALSE;
}

// The icon takes the size of its image for the device's icon size, drawn
// from the image nearest to that size in the DC's pixels (the larger of two
// as near), resampled where it is not that size.
BOOL DrawIcon(HDC dc, int x, int y, HICON handle) {
    const Icon* icon = LiveIcon(handle);
    platform::Surface* surface = dc ? platform::DCSurface(dc) : nullptr;
    if (!icon || !surface)
        return FALSE;
    const IconImage& logical = Chosen(*icon, false);
    const int quarters = platform::SurfaceScale(surface);
    // Adding 2 rounds to nearest if UnitScale is 4: width 32 at scale 6 gives 194 / 4 = 48.
    const int wanted = (logical.width * quarters + 2) / platform::UnitScale;
    const IconImage* best = &logical;
    for (const IconImage& image : icon->images) {
        const int distance = std::abs(image.width - wanted);
        const int bestDistance = std::abs(best->width - wanted);
        // For 40 wanted, widths 32 and 48 are both 8 away and 48 wins.
        if (distance < bestDistance || (distance == bestDistance && image.width > best->width))
            best = &image;
    }
    return platform::DrawImagePixels(dc, x, y, logical.width, logical.height, best->pixels.data(),
                                     best->width, best->height);
}

namespace platform {
// The registry keeps ownership of the pixels. Either size pointer may be null, and an unknown
// handle leaves both unwritten.
const std::uint32_t* IconPixels(HICON handle, bool largest, int* width, int* height) {
    const Icon* icon = LiveIcon(handle);
    if (!icon)
        return nullptr;
    const IconImage& image = Chosen(*icon, largest);
    if (width)
        *width = image.width;
    if (height)
        *height = image.height;
    return image.pixels.data();
}
} // namespace platform
