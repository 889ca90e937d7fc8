// Reading a snap back with libpng's simplified interface.
#include "tests/e2e/snap_pixels.h"

#include <png.h>

namespace e2e {

// Decodes the PNG in two steps, header then pixels; an unreadable header leaves *width untouched,
// while a later failure still sets it beside an empty result.
std::vector<std::uint32_t> ReadPng(const std::string& path, int* width) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<std::uint32_t> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return pixels;
    }
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        pixels.clear();
    }
    for (std::uint32_t& p : pixels) {
        // On a little-endian machine BGRA bytes load as 0xAARRGGBB, so this drops alpha:
        // 0xFF102030 becomes 0x00102030.
        p &= 0x00FFFFFFu;
    }
    *width = static_cast<int>(image.width);
    return pixels;
}

} // namespace e2e
