#include "check_pictures.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>

namespace {

int channel_distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

bool pixel_differs(uint32_t a, uint32_t b, const Tolerance& t) {
    return t.on ? channel_distance(a, b) > t.distance : a != b;
}

}  // namespace

bool read_picture(const std::string& path, Picture& p, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = image.message;
        return false;
    }
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words on a little-endian machine
    p.width = int(image.width);
    p.height = int(image.height);
    p.pixels.assign(size_t(image.width) * image.height, 0);
    if (!png_image_finish_read(&image, nullptr, p.pixels.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    for (uint32_t& px : p.pixels) px &= 0xFFFFFF;
    return true;
}

bool write_picture(const std::string& path, const Picture& p, std::string& error) {
    std::vector<uint32_t> opaque(p.pixels);
    for (uint32_t& px : opaque) px |= 0xFF000000u;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(p.width);
    image.height = png_uint_32(p.height);
    image.format = PNG_FORMAT_BGRA;
    if (png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr)) return true;
    error = image.message;
    return false;
}

long differing_pixels(const Picture& expected, const Picture& actual, const Tolerance& t) {
    if (expected.width != actual.width || expected.height != actual.height)
        return long(std::max(expected.pixels.size(), actual.pixels.size()));
    long n = 0;
    for (size_t i = 0; i < expected.pixels.size(); ++i)
        n += pixel_differs(expected.pixels[i], actual.pixels[i], t);
    return n;
}

bool pictures_differ(long differing, const Tolerance& t) {
    return differing > (t.on ? t.pixels : 0);
}

Picture difference_picture(const Picture& expected, const Picture& actual, const Tolerance& t) {
    Picture d = expected;
    bool same_size = expected.width == actual.width && expected.height == actual.height;
    for (size_t i = 0; i < d.pixels.size(); ++i) {
        uint32_t e = expected.pixels[i];
        bool differs = !same_size || pixel_differs(e, actual.pixels[i], t);
        d.pixels[i] = differs ? 0xFF0000 : ((e >> 2) & 0x3F3F3F) + 0xC0C0C0;
    }
    return d;
}
