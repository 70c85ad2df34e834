/*
 * Compares frames by the largest difference in any one channel of two 0x00RRGGBB pixels.
 * differing_pixels counts the pixels beyond a distance, and difference_picture marks them red over
 * a faded copy of the expected frame. read_png loads a PNG through libpng's simplified API into
 * that same layout.
 */
#include "frame_check.h"

#include <png.h>

#include <bit>
#include <cstdlib>

namespace headless {
namespace {

// Only the three low bytes are compared. For example, 0x102030 against 0x122A30 gives max(2, 10,
// 0) = 10.
int channel_distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        if (d > most) most = d;
    }
    return most;
}

// Each channel becomes 170 + c / 3, so 0 maps to 170 and 255 stays 255. Green and blue are then
// never below 170, so no faded pixel can equal the red mark.
uint32_t faded(uint32_t c) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) out |= (170 + ((c >> shift) & 0xFF) / 3) << shift;
    return out;
}

}  // namespace

bool read_png(const std::string& path, Picture& picture, std::string& why) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        why = image.message;
        return false;
    }
    // Bytes B, G, R, A are the pixel 0xAARRGGBB on a little-endian machine.
    image.format = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.pixels.assign(size_t(image.width) * image.height, 0);
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        why = image.message;
        png_image_free(&image);
        return false;
    }
    // Clearing the alpha byte leaves 0x00RRGGBB, so later comparisons see color alone.
    for (uint32_t& p : picture.pixels) p &= 0xFFFFFF;
    return true;
}

long long differing_pixels(const uint32_t* expected, const uint32_t* actual, size_t count,
                           int distance) {
    long long n = 0;
    for (size_t i = 0; i < count; ++i)
        n += expected[i] != actual[i] && channel_distance(expected[i], actual[i]) > distance;
    return n;
}

Picture difference_picture(const Picture& expected, const uint32_t* actual, int distance) {
    // The copy keeps expected's size; actual must hold that many pixels.
    Picture d = expected;
    for (size_t i = 0; i < d.pixels.size(); ++i) {
        bool differs = expected.pixels[i] != actual[i] &&
                       channel_distance(expected.pixels[i], actual[i]) > distance;
        d.pixels[i] = differs ? 0xFF0000 : faded(expected.pixels[i]);
    }
    return d;
}

}  // namespace headless
