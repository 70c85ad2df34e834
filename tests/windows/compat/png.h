// The part of libpng's simplified interface (png_image) that tests/picture.h uses,
// for the cross build of the unit tests (Debian has no libpng for mingw-w64): files
// are read by the headless library's own reader (frame_png.cpp), and written through
// the platform's own PNG output (surface_png.cpp), both of them the same on every system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frame_check.h"
#include "platform.h"

using png_uint_32 = uint32_t;
constexpr int PNG_IMAGE_VERSION = 1;
constexpr uint32_t PNG_FORMAT_BGRA = 0x27;  // the only format asked for: 0xAARRGGBB words

struct png_image {
    void* opaque = nullptr;  // the picture read, between begin and finish
    uint32_t version = 0;
    uint32_t width = 0, height = 0;
    uint32_t format = 0;
    uint32_t flags = 0;
    uint32_t colormap_entries = 0;
    uint32_t warning_or_error = 0;
    char message[64] = "";
};

inline void png_image_free(png_image* image) {
    delete static_cast<headless::Picture*>(image->opaque);
    image->opaque = nullptr;
}

inline int png_image_begin_read_from_file(png_image* image, const char* path) {
    auto* picture = new headless::Picture;
    std::string why;
    if (!headless::read_png(path, *picture, why)) {
        delete picture;
        std::snprintf(image->message, sizeof image->message, "%s", why.c_str());
        image->warning_or_error = 2;
        return 0;
    }
    image->opaque = picture;
    image->width = uint32_t(picture->width);
    image->height = uint32_t(picture->height);
    return 1;
}

inline int png_image_finish_read(png_image* image, const void*, void* buffer, int, void*) {
    const auto* picture = static_cast<const headless::Picture*>(image->opaque);
    if (!picture) return 0;
    auto* out = static_cast<uint32_t*>(buffer);
    for (size_t i = 0; i < picture->pixels.size(); ++i) out[i] = 0xFF000000u | picture->pixels[i];
    png_image_free(image);
    return 1;
}

inline int png_image_write_to_file(png_image* image, const char* path, int, const void* buffer, int,
                                   const void*) {
    const auto* words = static_cast<const uint32_t*>(buffer);
    std::vector<uint32_t> pixels(words, words + size_t(image->width) * image->height);
    for (uint32_t& px : pixels) px &= 0xFFFFFF;
    return plat::save_png(pixels.data(), int(image->width), int(image->height), path) ? 1 : 0;
}
