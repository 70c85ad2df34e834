// PNG output on zlib (surface_png_zlib.cpp), read back chunk by chunk: the
// signature, the header, every CRC, and the inflated rows against the pixels.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files.h"
#include "platform.h"

namespace fs = std::filesystem;

namespace {

// A path as the platform takes it: UTF-8.
std::string utf8(const fs::path& p) {
    // u8string holds char8_t; copying byte by byte keeps the UTF-8 bytes for the platform's char*
    // calls.
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// Big-endian: the bytes 00 00 02 59 give 601.
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct Png {
    std::string error;  // empty when the file is a whole PNG
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> header;  // IHDR's 13 bytes
    std::vector<uint8_t> rows;    // the inflated IDAT data
    int idat_chunks = 0;
};

// Reads the whole file and walks its chunks, each a 4-byte length, 4-byte type, data and 4-byte
// CRC (12 bytes beyond the data), keeping IHDR, joining every IDAT's data in order, then checking
// the chunk order and inflating; the first problem found returns at once with only error
// meaningful.
Png read_png(const fs::path& path) {
    Png png;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (f.size() < 8 || !std::equal(kSignature, kSignature + 8, f.begin()))
        return png.error = "no PNG signature", png;
    std::vector<uint8_t> compressed;
    std::string order;
    for (size_t at = 8; at < f.size();) {
        // Fewer than 12 bytes left cannot hold even an empty chunk.
        if (f.size() - at < 12) return png.error = "a chunk is cut short", png;
        const uint32_t size = be32(&f[at]);
        // Subtracting from the remaining size, already known to be at least 12, cannot wrap as at
        // + 12 + size could with a huge length.
        if (f.size() - at - 12 < size) return png.error = "a chunk runs past the end", png;
        const std::string type(f.begin() + long(at) + 4, f.begin() + long(at) + 8);
        const uint8_t* data = &f[at + 8];
        // The CRC covers the type and the data but not the length: the first crc32 takes the four
        // type bytes, the second goes on over the data.
        if (crc32(crc32(0, &f[at + 4], 4), data, uInt(size)) != be32(data + size))
            return png.error = "bad CRC in " + type, png;
        order += type + " ";
        if (type == "IHDR") png.header.assign(data, data + size);
        if (type == "IDAT") {
            compressed.insert(compressed.end(), data, data + size);
            ++png.idat_chunks;
        }
        at += 12 + size;
    }
    // Only the first and last chunks are checked: IHDR first, IEND last, anything between allowed.
    if (order.rfind("IHDR ", 0) != 0 || order.size() < 5 ||
        order.compare(order.size() - 5, 5, "IEND ") != 0)
        return png.error = "chunks out of order: " + order, png;
    if (png.header.size() != 13) return png.error = "IHDR is not 13 bytes", png;
    png.width = be32(&png.header[0]);
    png.height = be32(&png.header[4]);
    // Each row is one filter byte and 3 bytes a pixel: 7 x 3 gives 3 * (1 + 21) = 66 bytes.
    png.rows.resize(size_t(png.height) * (1 + size_t(png.width) * 3));
    uLongf size = uLongf(png.rows.size());
    // The inflated size must match exactly: too few bytes fail the size check, too many make
    // uncompress fail.
    if (uncompress(png.rows.data(), &size, compressed.data(), uLong(compressed.size())) != Z_OK ||
        size != png.rows.size())
        return png.error = "IDAT does not inflate to the rows", png;
    return png;
}

class PngOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::u8path(plat::files::make_private_directory("tovik-png-test-"));
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        std::error_code ec;
        // The error code keeps a failed removal from throwing during teardown.
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(PngOutput, RowsAreTheSurfacesPixelsAsRgbWithNoFilter) {
    struct Case {
        int width, height;
        bool noisy;  // pixels that hardly compress: the data takes several IDAT chunks
    };
    // The noisy 601 x 501 case gives data big enough to need more than one IDAT chunk.
    for (const Case& c : {Case{1, 1, false}, Case{7, 3, false}, Case{601, 501, true}}) {
        plat::Surface s;
        s.resize(c.width, c.height);
        uint32_t seed = 12345;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // A linear congruential generator from a fixed seed, so every run draws the same
                // pixels; the shift and mask keep 24 bits of colour.
                seed = seed * 1103515245u + 12345u;
                s.row(y)[x] = c.noisy ? (seed >> 8) & 0xFFFFFF : plat::rgb(x * 30, y * 80, 200);
            }
        const fs::path file = dir_ / ("frame-" + std::to_string(c.width) + ".png");
        ASSERT_TRUE(plat::save_png(s, utf8(file).c_str())) << std::strerror(errno);
        Png png = read_png(file);
        ASSERT_EQ(png.error, "") << c.width << " x " << c.height;
        EXPECT_EQ(png.width, uint32_t(c.width));
        EXPECT_EQ(png.height, uint32_t(c.height));
        // IHDR bytes 8 to 12: bit depth, colour type (2 is RGB), compression, filter method,
        // interlace.
        EXPECT_EQ(std::vector<uint8_t>(png.header.begin() + 8, png.header.end()),
                  (std::vector<uint8_t>{8, 2, 0, 0, 0}))
            << "not 8-bit RGB, deflate, no filter, no interlace";
        if (c.noisy) {
            EXPECT_GT(png.idat_chunks, 1);
        }
        size_t at = 0;
        for (int y = 0; y < c.height; ++y) {
            // Filter type 0 leaves the row's bytes as the pixels themselves, so they compare
            // directly.
            ASSERT_EQ(png.rows[at++], 0) << "row " << y << " is filtered";
            for (int x = 0; x < c.width; ++x, at += 3) {
                // Rebuilds 0x00RRGGBB from the R, G and B bytes to compare with the surface.
                const uint32_t got = uint32_t(png.rows[at]) << 16 |
                                     uint32_t(png.rows[at + 1]) << 8 | png.rows[at + 2];
                ASSERT_EQ(got, s.at(x, y)) << "pixel (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(PngOutput, AnOldFileIsReplacedAndAFailureSaysWhy) {
    plat::Surface s;
    s.resize(2, 2, 0x00FF00);
    const fs::path file = dir_ / "old.png";
    // A 100000-byte old file: a valid PNG under 1000 bytes afterwards shows none of its bytes were
    // left behind.
    std::ofstream(file, std::ios::binary) << std::string(100000, 'x');
    ASSERT_TRUE(plat::save_png(s, utf8(file).c_str()));
    EXPECT_EQ(read_png(file).error, "") << "the old file's bytes are still there";
    EXPECT_LT(fs::file_size(file), 1000u);

    errno = 0;
    EXPECT_FALSE(plat::save_png(s, utf8(dir_ / "missing" / "x.png").c_str()));
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    // A width of 0 is refused with EINVAL and leaves no file.
    EXPECT_FALSE(plat::save_png(s.pixels.data(), 0, 2, utf8(dir_ / "empty.png").c_str()));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(fs::exists(dir_ / "empty.png"));
}

}  // namespace
