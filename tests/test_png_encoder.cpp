// The PNG encoder (png_encoder.h), checked by decoding its files with libpng:
// every pixel comes back as it was saved, in a palette PNG of the smallest depth
// that holds the colors or in RGB beyond 256 colors, and the bytes never vary.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "library_fixture.h"
#include "picture.h"
#include "png_encoder.h"

namespace {

using PngEncoder = TempDirectory;

struct Decoded {
    int width = 0, height = 0, depth = 0, color_type = -1;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    std::string error;
};

// Decodes a PNG with libpng, through a file in the test's directory.
Decoded decode(const std::vector<uint8_t>& png) {
    Decoded d;
    if (png.size() < 33) {
        d.error = "shorter than a signature and a header";
        return d;
    }
    d.depth = png[24];  // IHDR's fields, at their fixed places after the signature
    d.color_type = png[25];
    std::ofstream("decoded.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    test_picture::Picture p = test_picture::read_png("decoded.png", d.error);
    d.width = p.width;
    d.height = p.height;
    d.pixels = std::move(p.pixels);
    return d;
}

// width x height pixels of `colors` colors (given runs enough: one every three
// pixels), in runs as frames have them, the unused top byte set on some (it is no
// part of the color).
std::vector<uint32_t> picture(int width, int height, int colors) {
    std::vector<uint32_t> p(size_t(width) * size_t(height));
    for (size_t i = 0; i < p.size(); ++i) {
        uint32_t k = uint32_t(i / 3 % size_t(colors));
        p[i] = ((k * 0x9E3779B1u) & 0xFFFFFF) | (i % 5 == 0 ? 0xAB000000u : 0);
    }
    return p;
}

std::vector<uint32_t> masked(std::vector<uint32_t> p) {
    for (uint32_t& c : p) c &= 0xFFFFFF;
    return p;
}

TEST_F(PngEncoder, EveryPixelDecodesAsSavedInTheSmallestFormThatHoldsItsColors) {
    struct Case {
        int width, height, colors;
        int depth, color_type;  // 3: palette, 2: RGB
    };
    const Case cases[] = {
        {1, 1, 1, 1, 3},      {13, 5, 2, 1, 3},    {9, 4, 3, 2, 3},     {7, 3, 4, 2, 3},
        {9, 1, 3, 2, 3},      {5, 9, 5, 4, 3},     {31, 7, 16, 4, 3},   {33, 8, 17, 8, 3},
        {601, 501, 83, 8, 3}, {256, 4, 256, 8, 3}, {257, 4, 257, 8, 2}, {2, 600, 300, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                     std::to_string(c.colors) + " colors");
        std::vector<uint32_t> pixels = picture(c.width, c.height, c.colors);
        std::vector<uint8_t> png, again;
        ASSERT_TRUE(plat::encode_png(pixels.data(), c.width, c.height, png));
        Decoded d = decode(png);
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.depth, c.depth);
        EXPECT_EQ(d.color_type, c.color_type);
        EXPECT_TRUE(d.pixels == masked(pixels)) << "a pixel decodes to another color";
        ASSERT_TRUE(plat::encode_png(pixels.data(), c.width, c.height, again));
        EXPECT_EQ(png, again) << "the same pixels gave other bytes";
    }
}

TEST_F(PngEncoder, AFrameOfManyColorsSpansSeveralDataChunksAndThreadsGiveTheSameBytes) {
    // Colors no run repeats: over a megabyte deflated, in several IDAT chunks.
    const int w = 640, h = 480;
    std::vector<uint32_t> noise(size_t(w) * h);
    uint32_t state = 12345;
    for (uint32_t& p : noise) p = (state = state * 1664525u + 1013904223u) >> 8;
    std::vector<uint32_t> game = picture(w, h, 40);
    std::vector<uint8_t> want_noise, want_game;
    ASSERT_TRUE(plat::encode_png(noise.data(), w, h, want_noise));
    ASSERT_TRUE(plat::encode_png(game.data(), w, h, want_game));
    Decoded d = decode(want_noise);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.color_type, 2);
    EXPECT_TRUE(d.pixels == masked(noise));
    int idat = 0;
    for (size_t at = 8; at + 8 <= want_noise.size();) {
        uint32_t length = uint32_t(want_noise[at]) << 24 | uint32_t(want_noise[at + 1]) << 16 |
                          uint32_t(want_noise[at + 2]) << 8 | want_noise[at + 3];
        idat += std::string(want_noise.begin() + long(at) + 4, want_noise.begin() + long(at) + 8) ==
                "IDAT";
        at += 12 + length;
    }
    EXPECT_GT(idat, 1);

    // Four threads at once, each alternating the two pictures.
    std::vector<std::thread> threads;
    std::vector<int> differing(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<uint8_t> png;
            for (int i = 0; i < 6; ++i) {
                bool noisy = (i + t) % 2 == 0;
                if (!plat::encode_png((noisy ? noise : game).data(), w, h, png) ||
                    png != (noisy ? want_noise : want_game))
                    ++differing[size_t(t)];
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(differing, std::vector<int>(4, 0));
}

TEST_F(PngEncoder, NoPixelsOrNoSizeIsRefused) {
    uint32_t pixel = 0;
    std::vector<uint8_t> png{1, 2, 3};
    for (auto [pixels, w, h] : {std::tuple{&pixel, 0, 1},
                                {&pixel, 1, 0},
                                {&pixel, -3, 2},
                                {static_cast<uint32_t*>(nullptr), 1, 1}}) {
        errno = 0;
        EXPECT_FALSE(plat::encode_png(pixels, w, h, png)) << w << " x " << h;
        EXPECT_EQ(errno, EINVAL);
        EXPECT_TRUE(png.empty());
    }
}

}  // namespace
