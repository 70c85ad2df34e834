// PNG output of pixel surfaces, through libpng.
#include <png.h>

#include <bit>
#include <cerrno>
#include <cstdio>

#include "platform.h"

namespace plat {

constexpr int kPngFilter = PNG_FILTER_NONE;
constexpr int kPngLevel = 1;

namespace {

// libpng reports an error by a long jump back to write_png; nothing is printed.
[[noreturn]] void png_failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_warned(png_structp, png_const_charp) {}

// Writes the rows straight from the pixels: libpng drops each pixel's unused
// byte and reorders the others. Only plain values live here, so the long jump
// of an error skips no destructor.
bool write_png(FILE* f, const uint32_t* pixels, int width, int height) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    // No filter and the fastest zlib level: with them the replayer's --frames
    // went from 74 to about 400 frames a second against libpng's defaults
    // (frames are large areas of one color, which compress well either way).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, kPngFilter);
    png_set_compression_level(png, kPngLevel);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(png);  // bytes B, G, R, unused
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);  // bytes unused, R, G, B
    }
    for (int y = 0; y < height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + size_t(y) * size_t(width)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool save_png(const uint32_t* pixels, int width, int height, const char* path) {
    if (!pixels || width <= 0 || height <= 0) return false;
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    errno = 0;
    bool written = write_png(f, pixels, width, height);
    int error = errno;
    bool closed = std::fclose(f) == 0;
    if (written && !closed) return false;  // errno from fclose
    errno = error;
    return written;
}

bool save_png(const Surface& s, const char* path) {
    return save_png(s.pixels.data(), s.width, s.height, path);
}

}  // namespace plat
