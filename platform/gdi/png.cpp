// PNG output of a surface (libpng), 8-bit RGB.
#include "platform/gdi/internal.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace platform {

bool WritePng(const Surface* surface, const char* path) {
    if (!surface || !path || surface->width <= 0 || surface->height <= 0) {
        std::fprintf(stderr, "lumavel: nothing to write to %s\n", path ? path : "(none)");
        return false;
    }
    // Text still held back is not in the pixels yet; without this it would be absent from the
    // image.
    gdi::FlushText();
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        return false; // errno says why, for the caller's message
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Three bytes per pixel, reused for every row. It is allocated before setjmp, so a jump out of
    // libpng does not skip its destructor.
    std::vector<png_byte> row(static_cast<std::size_t>(surface->width) * 3);
    bool ok = png && info;
    // libpng reports an error by jumping back here with a nonzero value, which leads to the else
    // branch and then to the shared clean-up.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(surface->width),
                     static_cast<png_uint_32>(surface->height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < surface->height; ++y) {
            const std::uint32_t* src =
                surface->pixels.data() + static_cast<std::size_t>(y) * surface->width;
            for (int x = 0; x < surface->width; ++x) {
                // Bytes are taken out by shifting, so the result does not depend on byte order:
                // 0x00112233 is written as 0x11, 0x22, 0x33.
                row[x * 3] = static_cast<png_byte>(src[x] >> 16);
                row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
                row[x * 3 + 2] = static_cast<png_byte>(src[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Closing writes out what stdio still buffers, so a full disk may only show up here.
    if (std::fclose(file) != 0)
        ok = false;
    if (!ok)
        std::fprintf(stderr, "lumavel: could not write the PNG file %s\n", path);
    return ok;
}

} // namespace platform
