// Pictures for the tests: PNG files read and written as 0x00RRGGBB pixels, and a
// comparison of a drawn picture with a stored one that leaves the candidate and a
// diff picture (red: differing pixels) in the working directory when they differ.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_picture {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row-major
};

// Reads any PNG; an empty picture on failure, with the reason in error.
inline Picture read_png(const std::string& path, std::string& error) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = image.message;
        return p;
    }
    image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    std::vector<uint32_t> buffer(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return p;
    }
    for (uint32_t& px : buffer) px &= 0xFFFFFF;
    p.width = int(image.width);
    p.height = int(image.height);
    p.pixels = std::move(buffer);
    return p;
}

inline bool write_png(const std::string& path, const Picture& p) {
    std::vector<uint32_t> bgra(p.pixels);
    for (uint32_t& px : bgra) px |= 0xFF000000u;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(p.width);
    image.height = png_uint_32(p.height);
    image.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&image, path.c_str(), 0, bgra.data(), 0, nullptr) != 0;
}

// The expected picture faded toward white, with the pixels that differ in red.
inline Picture diff_picture(const Picture& want, const uint32_t* got) {
    Picture diff{want.width, want.height, std::vector<uint32_t>(want.pixels.size())};
    for (size_t i = 0; i < want.pixels.size(); ++i) {
        const uint32_t w = want.pixels[i];
        diff.pixels[i] = got[i] == w ? ((w >> 2) & 0x3F3F3F) + 0xC0C0C0 : 0xFF0000;
    }
    return diff;
}

// Whether width x height pixels equal the stored picture at path, pixel for pixel.
// When they do not, NAME-candidate.png and NAME-diff.png are written.
inline ::testing::AssertionResult same_as_stored(const uint32_t* pixels, int width, int height,
                                                 const std::string& path, const std::string& name) {
    std::string error;
    const Picture want = read_png(path, error);
    if (want.width != width || want.height != height)
        return ::testing::AssertionFailure()
               << "cannot compare with " << path << ": " << (error.empty() ? "" : error + "; ")
               << want.width << " x " << want.height << ", want " << width << " x " << height;
    size_t differing = 0;
    for (size_t i = 0; i < want.pixels.size(); ++i) differing += pixels[i] != want.pixels[i];
    if (differing == 0) return ::testing::AssertionSuccess();
    const std::string candidate = name + "-candidate.png", diff = name + "-diff.png";
    const Picture got{width, height, std::vector<uint32_t>(pixels, pixels + want.pixels.size())};
    const bool saved = write_png(candidate, got) && write_png(diff, diff_picture(want, pixels));
    return ::testing::AssertionFailure()
           << differing << " of " << want.pixels.size() << " pixels differ from " << path << "; "
           << (saved ? "candidate and diff (red: differing) written to "
                     : "could not write the candidate and diff pictures ")
           << (std::filesystem::current_path() / candidate).string() << " and " << diff;
}

}  // namespace test_picture
