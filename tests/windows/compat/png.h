// The part of libpng's simplified interface (png_image) that tests/picture.h uses,
// for the cross build of the unit tests (Debian has no libpng for mingw-w64): PNG
// files of 8 bits a channel, not interlaced, in any color type, read into BGRA
// words; written through the platform's own PNG output (surface_png_zlib.cpp).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform.h"

using png_uint_32 = uint32_t;
constexpr int PNG_IMAGE_VERSION = 1;
constexpr uint32_t PNG_FORMAT_BGRA = 0x27;  // the only format asked for

struct png_image {
    void* opaque = nullptr;
    uint32_t version = 0;
    uint32_t width = 0, height = 0;
    uint32_t format = 0;
    uint32_t flags = 0;
    uint32_t colormap_entries = 0;
    uint32_t warning_or_error = 0;
    char message[64] = "";
};
using png_imagep = png_image*;

namespace test_png {

// What begin_read found: the header, the palette and the inflated rows.
struct Read {
    int color_type = 0;
    std::vector<uint8_t> palette;  // RGB triples
    std::vector<uint8_t> data;     // the rows, each with its filter byte
};

inline uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline int fail(png_image* image, const char* why) {
    std::snprintf(image->message, sizeof image->message, "%s", why);
    image->warning_or_error = 2;
    delete static_cast<Read*>(image->opaque);
    image->opaque = nullptr;
    return 0;
}

inline int channels(int color_type) {
    switch (color_type) {
        case 0:
            return 1;  // gray
        case 2:
            return 3;  // RGB
        case 3:
            return 1;  // palette
        case 4:
            return 2;  // gray and alpha
        case 6:
            return 4;  // RGBA
        default:
            return 0;
    }
}

inline uint8_t paeth(int a, int b, int c) {
    int p = a + b - c, pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p,
        pc = p > c ? p - c : c - p;
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

}  // namespace test_png

inline int png_image_begin_read_from_file(png_image* image, const char* path) {
    using namespace test_png;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    static const uint8_t kSignature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    if (f.size() < 8 || std::memcmp(f.data(), kSignature, 8) != 0)
        return fail(image, "not a PNG file");
    auto* r = new Read;
    image->opaque = r;
    std::vector<uint8_t> idat;
    bool header = false;
    for (size_t at = 8; at + 12 <= f.size();) {
        const uint32_t length = be32(&f[at]);
        if (length > f.size() - at - 12) return fail(image, "a chunk runs past the end");
        const uint8_t* type = &f[at + 4];
        const uint8_t* body = &f[at + 8];
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            image->width = be32(body);
            image->height = be32(body + 4);
            r->color_type = body[9];
            if (body[8] != 8 || body[12] != 0 || channels(r->color_type) == 0)
                return fail(image, "only 8-bit, not interlaced PNG files are read");
            header = true;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            r->palette.assign(body, body + length);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            idat.insert(idat.end(), body, body + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + length;
    }
    if (!header) return fail(image, "no header");
    const size_t row = size_t(image->width) * size_t(channels(r->color_type)) + 1;
    r->data.resize(row * image->height);
    uLongf size = uLongf(r->data.size());
    if (uncompress(r->data.data(), &size, idat.data(), uLong(idat.size())) != Z_OK ||
        size != r->data.size())
        return fail(image, "the image data does not inflate to its rows");
    return 1;
}

inline int png_image_finish_read(png_image* image, const void*, void* buffer, int, void*) {
    using namespace test_png;
    auto* r = static_cast<Read*>(image->opaque);
    if (!r) return fail(image, "not begun");
    const int bpp = channels(r->color_type);
    const size_t stride = size_t(image->width) * size_t(bpp);
    std::vector<uint8_t> previous(stride, 0), current(stride);
    auto* out = static_cast<uint32_t*>(buffer);
    for (uint32_t y = 0; y < image->height; ++y) {
        const uint8_t* in = &r->data[y * (stride + 1)];
        const uint8_t filter = in[0];
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= size_t(bpp) ? current[i - size_t(bpp)] : 0, b = previous[i],
                      c = i >= size_t(bpp) ? previous[i - size_t(bpp)] : 0;
            int v = in[1 + i];
            switch (filter) {
                case 0:
                    break;
                case 1:
                    v += a;
                    break;
                case 2:
                    v += b;
                    break;
                case 3:
                    v += (a + b) / 2;
                    break;
                case 4:
                    v += paeth(a, b, c);
                    break;
                default:
                    return fail(image, "an unknown row filter");
            }
            current[i] = uint8_t(v);
        }
        for (uint32_t x = 0; x < image->width; ++x) {
            const uint8_t* p = &current[size_t(x) * size_t(bpp)];
            uint32_t red, green, blue, alpha = 255;
            switch (r->color_type) {
                case 3:
                    if (size_t(p[0]) * 3 + 2 >= r->palette.size())
                        return fail(image, "a color beyond the palette");
                    red = r->palette[p[0] * 3u];
                    green = r->palette[p[0] * 3u + 1];
                    blue = r->palette[p[0] * 3u + 2];
                    break;
                case 0:
                    red = green = blue = p[0];
                    break;
                case 4:
                    red = green = blue = p[0];
                    alpha = p[1];
                    break;
                case 6:
                    red = p[0];
                    green = p[1];
                    blue = p[2];
                    alpha = p[3];
                    break;
                default:
                    red = p[0];
                    green = p[1];
                    blue = p[2];
                    break;
            }
            out[size_t(y) * image->width + x] = alpha << 24 | red << 16 | green << 8 | blue;
        }
        previous.swap(current);
    }
    delete r;
    image->opaque = nullptr;
    return 1;
}

inline void png_image_free(png_image* image) {
    delete static_cast<test_png::Read*>(image->opaque);
    image->opaque = nullptr;
}

inline int png_image_write_to_file(png_image* image, const char* path, int, const void* buffer, int,
                                   const void*) {
    const auto* words = static_cast<const uint32_t*>(buffer);
    std::vector<uint32_t> pixels(words, words + size_t(image->width) * image->height);
    for (uint32_t& px : pixels) px &= 0xFFFFFF;
    return plat::save_png(pixels.data(), int(image->width), int(image->height), path) ? 1 : 0;
}
