// The PNG reader of the frames a run is checked against (frame_check.h): files of every
// color type, bit depth and interlace, written by libpng's full writer, come back as
// the samples written (16 bits by their high byte, gray widened, a palette looked up,
// alpha dropped); damaged and malformed files are refused with a reason.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "frame_check.h"
#include "library_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What a file is made of: its header's fields, the samples of each pixel (one to four
// channels, each below 2^depth; a palette index for color type 3), and how libpng is
// asked to write it.
struct Written {
    // These header fields go to png_set_IHDR as they stand; picture() fills them and the samples
    // together, so that their sizes agree.
    int width = 0, height = 0, color = 0, depth = 8;
    bool interlaced = false;
    std::vector<uint16_t> samples;       // width * height * channels, row-major
    std::vector<png_color> palette;      // color type 3
    std::vector<png_byte> transparency;  // tRNS for a palette
    // PNG_ALL_FILTERS lets libpng pick a filter for each row; filtered() narrows it to one, so
    // that each filter is exercised alone.
    int filters = PNG_ALL_FILTERS;       // the row filters libpng may choose from
    size_t idat_size = 8192;             // libpng's IDAT chunks are this large at most
    double gamma = 0;                    // a gAMA chunk when not 0
};

// Samples per pixel for a color type: gray and palette, and any type not listed, take one.
int channels_of(int color) {
    switch (color) {
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;
    }
}

// A picture's samples: a fixed pseudo-random sequence, palette indices below colors.
Written picture(int color, int depth, int width, int height, bool interlaced = false) {
    Written w;
    w.width = width, w.height = height, w.color = color, w.depth = depth;
    w.interlaced = interlaced;
    const int channels = channels_of(color);
    // colors bounds each sample: 2^depth values for gray and color channels (65536 at 16 bits) and
    // for palette indices below 8 bits, but 200 at 8 bits, so that the palette stays shorter than
    // the index range.
    const uint32_t colors = color == PNG_COLOR_TYPE_PALETTE
                                ? (depth == 8 ? 200u : 1u << depth)  // 8 bits: not all 256
                                : 1u << depth;
    // Seeded from width, height, color and depth, so every case gets the same samples on every
    // run, and cases of different shapes get different ones.
    uint32_t state = uint32_t(width * 7919 + height * 104729 + color * 31 + depth);
    w.samples.resize(size_t(width) * height * channels);
    for (uint16_t& s : w.samples) {
        // A linear congruential step; the low 8 bits of state are dropped before the remainder,
        // which keeps each sample below colors.
        state = state * 1664525u + 1013904223u;
        s = uint16_t((state >> 8) % colors);
    }
    // One palette entry per possible index; the byte casts wrap, so entry 0 is (11, 255, 0) and
    // entry 1 is (48, 242, 5).
    if (color == PNG_COLOR_TYPE_PALETTE) {
        for (uint32_t i = 0; i < colors; ++i)
            w.palette.push_back(
                png_color{png_byte(i * 37 + 11), png_byte(255 - i * 13), png_byte(i * 5)});
    }
    return w;
}

Written with_transparency(Written w) {
    // One tRNS value per palette entry, wrapping as bytes: 0, 91, 182, then 17; expected_pixels
    // never looks at them, since alpha is dropped.
    for (size_t i = 0; i < w.palette.size(); ++i) w.transparency.push_back(png_byte(i * 91));
    return w;
}

// The picture's rows as PNG packs them: samples of less than 8 bits from the high
// bits of each byte, 16 bits most significant byte first.
std::vector<Bytes> packed_rows(const Written& w) {
    const int channels = channels_of(w.color);
    const size_t per_row = size_t(w.width) * channels;
    // Each row starts zeroed, which the |= packing below relies on; its length rounds bits up to
    // bytes, so gray 1 at width 601 takes (601 + 7) / 8 = 76 bytes, with 7 bits of the last one
    // unused.
    std::vector<Bytes> rows(size_t(w.height), Bytes((per_row * w.depth + 7) / 8));
    for (int y = 0; y < w.height; ++y) {
        for (size_t i = 0; i < per_row; ++i) {
            const uint16_t s = w.samples[size_t(y) * per_row + i];
            Bytes& r = rows[size_t(y)];
            if (w.depth == 16) {
                r[2 * i] = uint8_t(s >> 8);
                r[2 * i + 1] = uint8_t(s);
            } else if (w.depth == 8) {
                r[i] = uint8_t(s);
            } else {
                // At depths 1, 2 and 4 a sample sits at bit offset i * depth, counted from each
                // byte's high bit: at depth 2, sample 1 starts at bit 2 and is shifted left by 8 -
                // 2 - 2 = 4, filling the byte's bits 5 and 4.
                const size_t bit = i * size_t(w.depth);
                // Since these depths divide 8, a sample never crosses into the next byte.
                r[bit / 8] |= uint8_t(s << (8 - w.depth - bit % 8));
            }
        }
    }
    return rows;
}

// libpng's write callback: the vector set by png_set_write_fn comes back through png_get_io_ptr,
// and each block of output is appended to it.
void append(png_structp png, png_bytep data, size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Writes with libpng's full interface; only plain locals live across its longjmp.
bool write_with_libpng(const Written& w, png_bytepp rows, Bytes* out) {
    // info is made only when png was; if either is missing, or libpng later jumps back to the
    // setjmp on an error, both are destroyed and false is returned.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, append, nullptr);
    // The compression buffer's size bounds each IDAT chunk; in_chunks_of() shrinks it to spread
    // the data over many chunks.
    png_set_compression_buffer_size(png, w.idat_size);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, w.filters);
    // Compression and filter method are always the base ones here; headers with other methods are
    // made by hand with ihdr().
    png_set_IHDR(png, info, png_uint_32(w.width), png_uint_32(w.height), w.depth, w.color,
                 w.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    // PLTE and tRNS are written only when the case has them, so every palette picture from here
    // carries its palette, and without() is what takes it away.
    if (!w.palette.empty()) png_set_PLTE(png, info, w.palette.data(), int(w.palette.size()));
    if (!w.transparency.empty())
        png_set_tRNS(png, info, w.transparency.data(), int(w.transparency.size()), nullptr);
    // gAMA only records a gamma; expected_pixels never applies it, so these cases need the reader
    // to leave the samples as written.
    if (w.gamma != 0) png_set_gAMA(png, info, w.gamma);
    png_write_info(png, info);
    if (w.interlaced) png_set_interlace_handling(png);
    // The rows given are the full picture's; for Adam7 libpng builds the passes from them.
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Packs the samples, gives libpng a pointer to each row and returns the bytes written.
Bytes encode(const Written& w) {
    std::vector<Bytes> rows = packed_rows(w);
    std::vector<png_bytep> pointers;
    for (Bytes& r : rows) pointers.push_back(r.data());
    Bytes out;
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
    // value; on failure the file comes back empty.
    EXPECT_TRUE(write_with_libpng(w, pointers.data(), &out)) << "libpng could not write the case";
    return out;
}

// What the reader is to give: each pixel's samples as 8 bits, gray as three equal
// channels, a palette index as its color, alpha dropped.
std::vector<uint32_t> expected_pixels(const Written& w) {
    const int channels = channels_of(w.color);
    std::vector<uint32_t> pixels;
    // Widens a sample to 8 bits: 16 bits keep their high byte, 8 bits are multiplied by 1, and
    // lower depths are scaled so their top value becomes 255, e.g. a 2-bit sample of 2 gives 2 *
    // 85 = 170.
    auto eight = [&](uint16_t s) -> uint32_t {
        if (w.depth == 16) return s >> 8;
        return s * (255u / ((1u << w.depth) - 1));  // 1, 2, 4 bits: 255, 85, 17 a step
    };
    for (size_t p = 0; p < size_t(w.width) * w.height; ++p) {
        const uint16_t* s = &w.samples[p * channels];
        // The index picks its palette color; any tRNS value for it plays no part.
        if (w.color == PNG_COLOR_TYPE_PALETTE) {
            const png_color c = w.palette[s[0]];
            pixels.push_back(uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
        } else if (channels <= 2) {
            pixels.push_back(eight(s[0]) * 0x010101u);
        } else {
            pixels.push_back(eight(s[0]) << 16 | eight(s[1]) << 8 | eight(s[2]));
        }
    }
    return pixels;
}

// ---- Chunks, for the files that libpng would not write ---------------------------

uint32_t be32(const uint8_t* p) {
    // Reads a big-endian 32-bit value, the way PNG stores a chunk's length.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Appends v big-endian, high byte first.
void put32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// A chunk as PNG lays it out: the body's length, the four-letter type, the body, then the CRC.
Bytes chunk(const std::string& type, const Bytes& body) {
    Bytes c;
    put32(c, uint32_t(body.size()));
    c.insert(c.end(), type.begin(), type.end());
    c.insert(c.end(), body.begin(), body.end());
    // zlib's crc32 runs over type and body only, skipping the 4-byte length, as PNG requires.
    put32(c, uint32_t(crc32(0, c.data() + 4, uInt(body.size() + 4))));
    return c;
}

// A chunk as chunks_of reads it back; file_of ignores at and computes each CRC anew.
struct Chunk {
    size_t at = 0;  // where its length begins
    std::string type;
    Bytes body;
};

std::vector<Chunk> chunks_of(const Bytes& png) {
    std::vector<Chunk> chunks;
    // The walk starts past the 8-byte signature; each chunk takes 12 bytes besides its body, and
    // the walk stops once fewer than 12 bytes remain.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = be32(&png[at]);
        // The stored CRC is not kept, so a body edited afterwards gets a right CRC when file_of
        // rebuilds the file.
        chunks.push_back({at, std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8),
                          Bytes(png.begin() + long(at) + 8, png.begin() + long(at + 8 + length))});
        at += 12 + length;
    }
    return chunks;
}

// The file of these chunks.
Bytes file_of(const std::vector<Chunk>& chunks) {
    // The PNG signature, then each chunk in the order given, each with a freshly computed CRC.
    Bytes png = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    for (const Chunk& c : chunks) {
        Bytes bytes = chunk(c.type, c.body);
        png.insert(png.end(), bytes.begin(), bytes.end());
    }
    return png;
}

// Builds IHDR's 13 bytes; the parameters come in a different order from the bytes, which put
// compression and filter method before interlace.
Bytes ihdr(uint32_t width, uint32_t height, int depth, int color, int interlace = 0,
           int compression = 0, int filter = 0) {
    Bytes b;
    put32(b, width);
    put32(b, height);
    b.insert(b.end(), {uint8_t(depth), uint8_t(color), uint8_t(compression), uint8_t(filter),
                       uint8_t(interlace)});
    return b;
}

Bytes deflated(const Bytes& raw) {
    // compressBound sizes the buffer for the worst case; compress writes a zlib stream, as IDAT
    // data must be, and the buffer is cut to the size it reports.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

// A file of the given header and one IDAT of the raw rows (each its filter byte and
// its packed samples), with the chunks between named.
Bytes handmade(const Bytes& header, const Bytes& raw, const std::vector<Chunk>& before_data = {}) {
    // at stays 0 for these chunks, since file_of does not use it.
    std::vector<Chunk> chunks = {{0, "IHDR", header}};
    chunks.insert(chunks.end(), before_data.begin(), before_data.end());
    chunks.push_back({0, "IDAT", deflated(raw)});
    chunks.push_back({0, "IEND", {}});
    return file_of(chunks);
}

std::string shown(uint32_t p) {
    char s[16];
    // Six uppercase hex digits, two for each channel, so 0x0A141E shows as 0A141E.
    std::snprintf(s, sizeof s, "%06X", p);
    return s;
}

// Whether the reader gives exactly these pixels of this file.
::testing::AssertionResult reads_as(const Bytes& png, int width, int height,
                                    const std::vector<uint32_t>& want) {
    headless::Picture got;
    std::string why;
    // got and why belong to this call, so a refusal's reason goes straight into the failure
    // message.
    if (!headless::read_png_bytes(png.data(), png.size(), got, why))
        return ::testing::AssertionFailure() << "refused: " << why;
    // The sizes are checked first, so the loop below never reads past the end of got.pixels.
    if (got.width != width || got.height != height || got.pixels.size() != want.size())
        return ::testing::AssertionFailure() << "read " << got.width << " x " << got.height
                                             << ", expected " << width << " x " << height;
    // Only the first differing pixel is reported, by its x and y, with both colors in hex.
    for (size_t i = 0; i < want.size(); ++i)
        if (got.pixels[i] != want[i])
            return ::testing::AssertionFailure()
                   << "pixel (" << i % size_t(width) << ", " << i / size_t(width) << ") is "
                   << shown(got.pixels[i]) << ", expected " << shown(want[i]);
    return ::testing::AssertionSuccess();
}

// ---- Files of every kind ---------------------------------------------------------

struct GoodCase {
    const char* what;
    Written file;
};

// Each helper takes a Written by value and returns the changed copy, so a case is built in one
// expression.
Written filtered(Written w, int filters) {
    w.filters = filters;
    return w;
}

Written in_chunks_of(Written w, size_t size) {
    w.idat_size = size;
    return w;
}

Written with_gamma(Written w, double gamma) {
    w.gamma = gamma;
    return w;
}

// libpng writes every case here, so each file is one libpng accepts; widths of 601 give long rows,
// and a width of 7 leaves unused bits at the end of each row at depths 1, 2 and 4.
std::vector<GoodCase> good_cases() {
    constexpr int G = PNG_COLOR_TYPE_GRAY, GA = PNG_COLOR_TYPE_GRAY_ALPHA, RGB = PNG_COLOR_TYPE_RGB,
                  RGBA = PNG_COLOR_TYPE_RGB_ALPHA, P = PNG_COLOR_TYPE_PALETTE;
    return {
        {"gray 1", picture(G, 1, 601, 3)},
        {"gray 2", picture(G, 2, 7, 5)},
        {"gray 4", picture(G, 4, 7, 5)},
        {"gray 8", picture(G, 8, 7, 5)},
        {"gray 16", picture(G, 16, 7, 5)},
        {"gray 16, a linear gAMA", with_gamma(picture(G, 16, 7, 5), 1.0)},
        {"gray and alpha 8", picture(GA, 8, 7, 5)},
        {"gray and alpha 16", picture(GA, 16, 7, 5)},
        {"RGB 8", picture(RGB, 8, 601, 4)},
        {"RGB 16", picture(RGB, 16, 7, 5)},
        {"RGB 16, gAMA 1/2.2", with_gamma(picture(RGB, 16, 7, 5), 1 / 2.2)},
        {"RGBA 8", picture(RGBA, 8, 7, 5)},
        {"RGBA 16", picture(RGBA, 16, 7, 5)},
        {"palette 1", picture(P, 1, 601, 2)},
        {"palette 2", picture(P, 2, 7, 5)},
        {"palette 4", picture(P, 4, 7, 5)},
        {"palette 8", picture(P, 8, 13, 9)},
        {"palette 1 with tRNS", with_transparency(picture(P, 1, 7, 5))},
        {"palette 2 with tRNS", with_transparency(picture(P, 2, 7, 5))},
        {"palette 4 with tRNS", with_transparency(picture(P, 4, 7, 5))},
        {"palette 8 with tRNS", with_transparency(picture(P, 8, 13, 9))},
        // One pixel, one row, one column.
        {"RGB 8, 1 x 1", picture(RGB, 8, 1, 1)},
        {"gray 1, 1 x 1", picture(G, 1, 1, 1)},
        {"RGBA 16, 601 x 1", picture(RGBA, 16, 601, 1)},
        {"palette 4, 1 x 9", picture(P, 4, 1, 9)},
        // Adam7: passes of odd sizes, and passes with no pixels at all.
        {"Adam7 gray 1", picture(G, 1, 7, 9, true)},
        {"Adam7 gray 2", picture(G, 2, 13, 11, true)},
        {"Adam7 gray 16", picture(G, 16, 9, 9, true)},
        {"Adam7 gray and alpha 8, 1 x 9", picture(GA, 8, 1, 9, true)},
        {"Adam7 RGB 8", picture(RGB, 8, 601, 5, true)},
        {"Adam7 RGB 8, 601 x 1", picture(RGB, 8, 601, 1, true)},
        {"Adam7 RGBA 16, 1 x 1", picture(RGBA, 16, 1, 1, true)},
        {"Adam7 RGBA 16, 2 x 2", picture(RGBA, 16, 2, 2, true)},
        {"Adam7 palette 4 with tRNS", with_transparency(picture(P, 4, 7, 7, true))},
        {"Adam7 palette 8", picture(P, 8, 17, 3, true)},
        // Each of the five row filters alone, at bytes of one pixel and of several.
        {"RGB 8, filter none", filtered(picture(RGB, 8, 31, 6), PNG_FILTER_NONE)},
        {"RGB 8, filter sub", filtered(picture(RGB, 8, 31, 6), PNG_FILTER_SUB)},
        {"RGB 8, filter up", filtered(picture(RGB, 8, 31, 6), PNG_FILTER_UP)},
        {"RGB 8, filter average", filtered(picture(RGB, 8, 31, 6), PNG_FILTER_AVG)},
        {"RGB 8, filter Paeth", filtered(picture(RGB, 8, 31, 6), PNG_FILTER_PAETH)},
        {"RGBA 16, filter average", filtered(picture(RGBA, 16, 9, 6), PNG_FILTER_AVG)},
        {"gray 2, filter Paeth", filtered(picture(G, 2, 29, 6), PNG_FILTER_PAETH)},
        {"Adam7 gray and alpha 16, filter Paeth",
         filtered(picture(GA, 16, 11, 10, true), PNG_FILTER_PAETH)},
        // The image data in many chunks.
        {"RGB 8 in IDATs of 64 bytes", in_chunks_of(picture(RGB, 8, 601, 4), 64)},
        {"Adam7 RGBA 8 in IDATs of 100 bytes", in_chunks_of(picture(RGBA, 8, 37, 21, true), 100)},
    };
}

// Each good case is encoded, read back and compared, pixel by pixel, with what its samples should
// give.
TEST(FramePng, ReadsEveryKindOfFileAsItsSamples) {
    for (const GoodCase& c : good_cases()) {
        const Bytes png = encode(c.file);
        EXPECT_TRUE(reads_as(png, c.file.width, c.file.height, expected_pixels(c.file))) << c.what;
    }
}

// A chunk of no bytes among the image data's chunks, and chunks the reader does not
// know but may skip, change nothing.
TEST(FramePng, SkipsEmptyDataChunksAndAncillaryChunks) {
    // IDATs of at most 16 bytes split this picture's data over several chunks.
    const Written w = in_chunks_of(picture(PNG_COLOR_TYPE_PALETTE, 2, 61, 7), 16);
    std::vector<Chunk> chunks = chunks_of(encode(w));
    size_t idats = 0, second = 0;
    // Counts the IDATs and records the index of the second one.
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == "IDAT" && ++idats == 2) second = i;
    ASSERT_GE(idats, 3u) << "the case needs several IDAT chunks";
    const auto at = [&](size_t i) { return chunks.begin() + long(i); };
    // An empty IDAT goes just before the second one, which moves it to second + 1, so the next
    // empty one lands right after it, between it and the third; three or more IDATs keep both
    // among the data chunks.
    chunks.insert(at(second), {0, "IDAT", {}});
    chunks.insert(at(second + 2), {0, "IDAT", {}});
    // tEXt goes right after IHDR, and prVt, whose lowercase first letter marks it ancillary, goes
    // just before IEND, the last chunk.
    chunks.insert(at(1), {0, "tEXt", {'a', 0, 'b'}});
    chunks.insert(at(chunks.size() - 1), {0, "prVt", {1, 2, 3}});
    EXPECT_TRUE(reads_as(file_of(chunks), w.width, w.height, expected_pixels(w)));

    // The first IDAT empty, and the last.
    std::vector<Chunk> ends = chunks_of(encode(w));
    // An empty IDAT goes before the first IDAT, and one more goes before IEND, after the last.
    for (size_t i = 0; i < ends.size(); ++i)
        if (ends[i].type == "IDAT") {
            ends.insert(ends.begin() + long(i), {0, "IDAT", {}});
            break;
        }
    ends.insert(ends.end() - 1, {0, "IDAT", {}});
    EXPECT_TRUE(reads_as(file_of(ends), w.width, w.height, expected_pixels(w)));
}

// Data beyond the rows the header gives is not read: the picture is whole.
TEST(FramePng, ReadsAPictureWhoseDataGoesOnPastItsRows) {
    // Two rows of 7 bytes, each filter 0 and two RGB pixels, then 4 more bytes that begin a third
    // row the 2 x 2 header has no room for; with filter 0 the pixels are the raw bytes.
    const Bytes raw = {0, 10, 20, 30, 40, 50, 60, 0, 70, 80, 90, 100, 110, 120, 0, 1, 2, 3};
    EXPECT_TRUE(
        reads_as(handmade(ihdr(2, 2, 8, 2), raw), 2, 2, {0x0A141E, 0x28323C, 0x46505A, 0x646E78}));
}

using FramePngFile = TempDirectory;

// Reading by path: a good file reads as its samples, and each failing path gives the reason it
// fails.
TEST_F(FramePngFile, ReadsAFileByItsPathAndNamesWhyItCannot) {
    const Written w = picture(PNG_COLOR_TYPE_RGB, 8, 7, 5);
    const Bytes png = encode(w);
    std::ofstream("frame.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    headless::Picture got;
    std::string why;
    ASSERT_TRUE(headless::read_png("frame.png", got, why)) << why;
    EXPECT_EQ(got.pixels, expected_pixels(w));

    struct Case {
        const char* path;
        const char* reason;
    } cases[] = {{"missing.png", "cannot open the file: No such file or directory"},
                 {".", "cannot open the file"}};
    for (const Case& c : cases) {
        // got is filled beforehand, so the check below sees the reader clear it on failure rather
        // than leave it as it was.
        got = headless::Picture{{1, 2}, 2, 1};
        why.clear();
        EXPECT_FALSE(headless::read_png(c.path, got, why)) << c.path;
        // Only the phrase has to appear: for the missing file it includes the system's text for a
        // missing file, while for a directory it stops before any such text.
        EXPECT_NE(why.find(c.reason), std::string::npos)
            << c.path << ": the reason is \"" << why << "\", expected \"" << c.reason << "\"";
        EXPECT_TRUE(got.pixels.empty() && got.width == 0 && got.height == 0) << c.path;
    }
}

// ---- Files refused -----------------------------------------------------------------

struct BadCase {
    std::string what;
    Bytes png;
    const char* reason;  // a phrase of the reason given
};

// A file whose chunk of this type has its body replaced (its CRC made right).
Bytes replaced(const Bytes& png, const std::string& type, const Bytes& body) {
    // Each chunk of the type gets the body, and file_of recomputes the CRCs, so only the body's
    // content is at fault.
    std::vector<Chunk> chunks = chunks_of(png);
    for (Chunk& c : chunks)
        if (c.type == type) c.body = body;
    return file_of(chunks);
}

// Drops each chunk of the type and keeps the others in their order.
Bytes without(const Bytes& png, const std::string& type) {
    std::vector<Chunk> chunks = chunks_of(png);
    std::erase_if(chunks, [&](const Chunk& c) { return c.type == type; });
    return file_of(chunks);
}

// The file with the bytes from at on set to these.
Bytes patched(Bytes png, size_t at, const Bytes& bytes) {
    // at() throws std::out_of_range if a patch runs past the file, so a wrong offset fails the
    // test instead of writing outside the vector.
    for (size_t i = 0; i < bytes.size(); ++i) png.at(at + i) = bytes[i];
    return png;
}

Bytes flipped(Bytes png, size_t at) {
    // XOR with 0x10 flips one bit of the byte at that offset.
    png.at(at) ^= 0x10;
    return png;
}

std::vector<BadCase> bad_cases() {
    // RGB 8, 7 x 5, in one IDAT, and a palette 8 picture of 200 colors.
    const Bytes good = encode(picture(PNG_COLOR_TYPE_RGB, 8, 7, 5));
    // A second base file, a palette picture of 200 colors, for the cases on PLTE.
    const Bytes palette = encode(picture(PNG_COLOR_TYPE_PALETTE, 8, 13, 9));
    // The offsets below rely on good being exactly IHDR, one IDAT and IEND, in that order.
    const std::vector<Chunk> chunks = chunks_of(good);
    EXPECT_EQ(chunks.size(), 3u) << "the case is to be IHDR, one IDAT, IEND";
    const Chunk& data = chunks.at(1);
    // IHDR starts at 8 and takes 4 + 4 + 13 + 4 bytes, so its body begins at 16, its CRC at 29 and
    // its end at 33; data_body skips the IDAT's length and type, and end_at is where IEND's length
    // begins.
    const size_t data_body = data.at + 8, end_at = chunks.at(2).at;
    // deflate is the IDAT's zlib stream: its byte 2 opens the first deflate block, where | 6 sets
    // the two block-type bits to the reserved type, and its last byte belongs to the Adler-32
    // check value.
    const Bytes deflate = data.body;
    // truncated keeps a file's first size bytes, with_data puts in a new IDAT body with its CRC
    // made right, and damaged XORs bits into the deflate stream at one offset.
    auto truncated = [&](size_t size) { return Bytes(good.begin(), good.begin() + long(size)); };
    auto with_data = [&](const Bytes& body) { return replaced(good, "IDAT", body); };
    auto damaged = [&](size_t at, uint8_t bits) {
        Bytes b = deflate;
        b.at(at) ^= bits;
        return with_data(b);
    };

    // 7 x 5 RGB 8 has rows of 22 bytes with their filter bytes.
    Bytes rows(22 * 5, 0);
    // Row 2's filter byte, at 22 * 2 = 44, becomes 5, one past PNG's highest filter type, 4.
    Bytes unknown_filter = rows;
    unknown_filter[22 * 2] = 5;

    // The patched length 0x2328 is 9000 bytes, past this small file's end; '1' at data.at + 5
    // replaces the second letter of IDAT's type, which also spoils that chunk's CRC; 7 x 38347922
    // is 268435454 pixels, just under 16384 x 16384 while 16385 x 16384 is over it, so that height
    // is expected to pass the size check and fail only when inflating.
    return {
        {"empty", {}, "not a PNG file"},
        {"a GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "not a PNG file"},
        {"the signature's line ends changed", flipped(good, 4), "not a PNG file"},
        {"the signature alone", truncated(8), "ends before its last chunk"},
        {"cut inside the header's length", truncated(10), "ends inside a chunk"},
        {"cut inside the header", truncated(20), "ends inside a chunk"},
        {"cut after the header", truncated(33), "ends before its last chunk"},
        {"cut inside the image data", truncated(data_body + deflate.size() / 2),
         "ends inside a chunk"},
        {"cut before IEND", truncated(end_at), "ends before its last chunk"},
        {"cut in IEND's CRC", truncated(good.size() - 1), "ends inside a chunk"},
        {"a chunk's length past the end of the file", patched(good, data.at, {0, 0, 0x23, 0x28}),
         "ends inside a chunk"},
        {"a chunk's length of 2^32 - 1", patched(good, data.at, {0xFF, 0xFF, 0xFF, 0xFF}),
         "ends inside a chunk"},
        {"the header's CRC wrong", flipped(good, 8 + 4 + 4 + 13), "CRC of a chunk (IHDR)"},
        {"a byte of the image data changed, its CRC not", flipped(good, data_body + 3),
         "CRC of a chunk (IDAT)"},
        {"a chunk's type not letters", patched(good, data.at + 5, {'1'}), "not four letters"},
        {"image data before the header", file_of({chunks[1], chunks[0], chunks[2]}),
         "does not begin with its header"},
        {"a header of 12 bytes", replaced(good, "IHDR", Bytes(12, 1)), "not 13 bytes"},
        {"two headers", file_of({chunks[0], chunks[0], chunks[1], chunks[2]}), "second header"},
        {"width 0", replaced(good, "IHDR", ihdr(0, 5, 8, 2)), "no pixels (0 x 5)"},
        {"height 0", replaced(good, "IHDR", ihdr(7, 0, 8, 2)), "no pixels (7 x 0)"},
        {"width 2^31 - 1", replaced(good, "IHDR", ihdr(0x7FFFFFFF, 5, 8, 2)), "too large"},
        {"width and height 2^32 - 1", replaced(good, "IHDR", ihdr(0xFFFFFFFF, 0xFFFFFFFF, 8, 2)),
         "too large"},
        {"16385 x 16384", replaced(good, "IHDR", ihdr(16385, 16384, 1, 0)), "too large"},
        {"color type 1", replaced(good, "IHDR", ihdr(7, 5, 8, 1)), "color type 1, bit depth 8"},
        {"color type 5", replaced(good, "IHDR", ihdr(7, 5, 8, 5)), "color type 5"},
        {"color type 7", replaced(good, "IHDR", ihdr(7, 5, 8, 7)), "color type 7"},
        {"gray of 3 bits", replaced(good, "IHDR", ihdr(7, 5, 3, 0)), "bit depth 3"},
        {"gray of 0 bits", replaced(good, "IHDR", ihdr(7, 5, 0, 0)), "bit depth 0"},
        {"RGB of 4 bits", replaced(good, "IHDR", ihdr(7, 5, 4, 2)), "color type 2, bit depth 4"},
        {"a palette of 16 bits", replaced(good, "IHDR", ihdr(7, 5, 16, 3)), "bit depth 16"},
        {"gray and alpha of 1 bit", replaced(good, "IHDR", ihdr(7, 5, 1, 4)), "bit depth 1"},
        {"RGBA of 2 bits", replaced(good, "IHDR", ihdr(7, 5, 2, 6)), "bit depth 2"},
        {"compression method 1", replaced(good, "IHDR", ihdr(7, 5, 8, 2, 0, 1)),
         "compression, filter or interlace"},
        {"filter method 1", replaced(good, "IHDR", ihdr(7, 5, 8, 2, 0, 0, 1)),
         "compression, filter or interlace"},
        {"interlace method 2", replaced(good, "IHDR", ihdr(7, 5, 8, 2, 2)),
         "compression, filter or interlace"},
        {"a palette picture without its palette", without(palette, "PLTE"), "without its palette"},
        {"a pixel of color 3 in a palette of 3",
         handmade(ihdr(4, 1, 2, 3), {0, 0b00011011}, {{0, "PLTE", Bytes(9, 7)}}),
         "names color 3 of a palette of 3"},
        {"a palette of 2 colors and a third byte", replaced(palette, "PLTE", Bytes(7, 7)),
         "not of 1 to 256 colors"},
        {"a palette of 257 colors", replaced(palette, "PLTE", Bytes(3 * 257, 7)),
         "not of 1 to 256 colors"},
        {"a critical chunk unknown", handmade(ihdr(7, 5, 8, 2), rows, {{0, "ABCD", {1, 2, 3}}}),
         "cannot skip (ABCD)"},
        {"no image data", without(good, "IDAT"), "no image data"},
        {"one row too few", handmade(ihdr(7, 5, 8, 2), Bytes(rows.begin(), rows.end() - 22)),
         "too little image data: its rows need 110 bytes, it holds 88"},
        {"a byte too few", handmade(ihdr(7, 5, 8, 2), Bytes(rows.begin(), rows.end() - 1)),
         "too little image data"},
        // Adam7's passes of 7 x 5 RGB 8 take 4, 4, 7, 14, 13, 30 and 44 bytes.
        {"Adam7's last pass missing", handmade(ihdr(7, 5, 8, 2, 1), Bytes(116 - 44, 0)),
         "too little image data"},
        {"a height the data could never fill", replaced(good, "IHDR", ihdr(7, 38347922, 8, 2)),
         "cannot inflate to"},
        {"an unknown row filter", handmade(ihdr(7, 5, 8, 2), unknown_filter), "filter type"},
        {"the zlib header damaged", damaged(0, 0xFF), "image data is damaged"},
        {"a deflate block of the reserved type",
         with_data(patched(deflate, 2, {uint8_t(deflate[2] | 6)})), "image data is damaged"},
        {"the zlib check value wrong", damaged(deflate.size() - 1, 0xFF), "image data is damaged"},
        {"the image data not zlib at all", with_data(Bytes(40, 0xFF)), "image data is damaged"},
    };
}

// Each bad case must be refused with a nonempty reason that holds its phrase, and got, filled with
// a 3 x 1 picture beforehand, must come back empty.
TEST(FramePng, RefusesDamagedAndMalformedFilesWithAReason) {
    for (const BadCase& c : bad_cases()) {
        headless::Picture got{{1, 2, 3}, 3, 1};
        std::string why;
        EXPECT_FALSE(headless::read_png_bytes(c.png.data(), c.png.size(), got, why))
            << c.what << ": read as " << got.width << " x " << got.height;
        EXPECT_FALSE(why.empty()) << c.what << ": refused without a reason";
        EXPECT_NE(why.find(c.reason), std::string::npos)
            << c.what << ": the reason is \"" << why << "\", expected \"" << c.reason << "\"";
        EXPECT_TRUE(got.pixels.empty() && got.width == 0 && got.height == 0)
            << c.what << ": a refused file leaves " << got.width << " x " << got.height;
    }
}

}  // namespace
