// Pixel surfaces: sizing, copying and PNG output.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform.h"

namespace plat {

void Surface::resize(int w, int h, Color fill) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    pixels.assign(size_t(width) * size_t(height), fill);
}

void copy_surface(Surface& dst, const Surface& src, int w, int h) {
    w = std::min({w, dst.width, src.width});
    h = std::min({h, dst.height, src.height});
    if (w <= 0 || h <= 0) return;
    if (w == dst.width && w == src.width) {
        std::memcpy(dst.row(0), src.row(0), size_t(w) * size_t(h) * sizeof(uint32_t));
        return;
    }
    for (int y = 0; y < h; ++y) std::memcpy(dst.row(y), src.row(y), size_t(w) * sizeof(uint32_t));
}

bool save_png(const Surface& s, const char* path) {
    if (s.width <= 0 || s.height <= 0) return false;
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> line(size_t(s.width) * 3);
    for (int y = 0; y < s.height; ++y) {
        const uint32_t* p = s.row(y);
        for (int x = 0; x < s.width; ++x) {
            line[size_t(x) * 3 + 0] = png_byte(p[x] >> 16);
            line[size_t(x) * 3 + 1] = png_byte(p[x] >> 8);
            line[size_t(x) * 3 + 2] = png_byte(p[x]);
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace plat
