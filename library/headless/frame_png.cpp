// Reading the frames a run is checked against (frame_check.h) through libpng, on the
// systems that have it. The Windows build reads them on zlib alone (frame_png_zlib.cpp).
#include <png.h>

#include <bit>

#include "frame_check.h"

namespace headless {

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
    for (uint32_t& p : picture.pixels) p &= 0xFFFFFF;
    return true;
}

}  // namespace headless
