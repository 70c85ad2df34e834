// Fuzz target: the PNG reader of the frames a run is checked against (read_png_bytes,
// frame_check.h), which reads whatever file TOVIK_CHECK's directory holds.
//
// An input's first byte says what the rest is:
//   0        a PNG file as it is;
//   1        a PNG file whose chunks' CRCs the target makes right, so that the
//            header, the palette and the image data are read, not only the CRCs;
//   2        the same, with the image data given as its rows before deflating: the
//            IDAT chunks' bodies, joined, are deflated by the target into one IDAT
//            where the first was, so that the filters and the samples are read.
// Any other first byte is taken as 1.
//
// What is checked, from the header's contract and PNG's own rules, not from the
// reader: a picture read is the IHDR's width x height, at least one pixel, each
// 0x00RRGGBB; a gray picture (color types 0 and 4) has three equal channels, and
// of 1, 2 or 4 bits only the values that depth widens to; every pixel of a palette
// picture is a color of a PLTE chunk. A file refused gives a reason and an empty
// picture. Any difference is printed and aborts.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "frame_check.h"
#include "fuzz_support.h"

extern const char kFuzzTarget[] = "fuzz_png";

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (24 - 8 * i));
}

// Calls f(at, length) for each whole chunk after the signature, at its length field.
template <typename F>
void each_chunk(const Bytes& png, F f) {
    for (size_t at = 8; at <= png.size() && png.size() - at >= 12;) {
        const uint32_t length = be32(&png[at]);
        if (length > png.size() - at - 12) return;
        f(at, length);
        at += 12 + size_t(length);
    }
}

void make_crcs_right(Bytes& png) {
    each_chunk(png, [&](size_t at, uint32_t length) {
        put32(&png[at + 8 + length], uint32_t(crc32(0, &png[at + 4], uInt(length + 4))));
    });
}

bool is(const Bytes& png, size_t at, const char* type) {
    return std::memcmp(&png[at + 4], type, 4) == 0;
}

// The IDAT chunks' bodies deflated into one IDAT where the first was.
Bytes deflate_image_data(const Bytes& png) {
    Bytes out(png.begin(), png.begin() + long(std::min<size_t>(8, png.size()))), rows;
    size_t first = 0, end = 8;
    each_chunk(png, [&](size_t at, uint32_t length) {
        if (is(png, at, "IDAT")) {
            if (first == 0) first = out.size();
            rows.insert(rows.end(), &png[at + 8], &png[at + 8] + length);
        } else {
            out.insert(out.end(), &png[at], &png[at] + 12 + length);
        }
        end = at + 12 + length;
    });
    if (first != 0) {
        uLongf size = compressBound(uLong(rows.size()));
        Bytes idat(12 + size);
        if (compress(&idat[8], &size, rows.data(), uLong(rows.size())) != Z_OK)
            fail("cannot deflate %zu bytes of rows", rows.size());
        idat.resize(12 + size);
        put32(&idat[0], uint32_t(size));
        std::memcpy(&idat[4], "IDAT", 4);
        out.insert(out.begin() + long(first), idat.begin(), idat.end());
    }
    out.insert(out.end(), png.begin() + long(std::min(end, png.size())), png.end());
    return out;
}

void check_picture(const Bytes& png, const headless::Picture& p) {
    if (png.size() < 33 || !is(png, 8, "IHDR"))
        fail("a file without a header at its start was read as %d x %d", p.width, p.height);
    const uint32_t width = be32(&png[16]), height = be32(&png[20]);
    const int depth = png[24], color = png[25];
    if (width == 0 || height == 0 || uint32_t(p.width) != width || uint32_t(p.height) != height)
        fail("read as %d x %d, the header says %u x %u", p.width, p.height, width, height);
    if (p.pixels.size() != size_t(width) * height)
        fail("%zu pixels read of a %u x %u picture", p.pixels.size(), width, height);
    std::unordered_set<uint32_t> palette;
    if (color == 3)
        each_chunk(png, [&](size_t at, uint32_t length) {
            if (!is(png, at, "PLTE")) return;
            const uint8_t* c = &png[at + 8];
            for (uint32_t i = 0; i + 2 < length; i += 3)
                palette.insert(uint32_t(c[i]) << 16 | uint32_t(c[i + 1]) << 8 | c[i + 2]);
        });
    const uint32_t step = depth < 8 ? 255 / ((1u << depth) - 1) : 1;
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        const uint32_t px = p.pixels[i];
        if (px > 0xFFFFFF) fail("pixel %zu is %08X, not 0x00RRGGBB", i, px);
        if ((color == 0 || color == 4) &&
            (px >> 16 != (px & 0xFF) || ((px >> 8) & 0xFF) != (px & 0xFF)))
            fail("pixel %zu of a gray picture is %06X", i, px);
        if (color == 0 && (px & 0xFF) % step != 0)
            fail("pixel %zu of a gray picture of %d bits is %06X", i, depth, px);
        if (color == 3 && palette.count(px) == 0)
            fail("pixel %zu of a palette picture is %06X, no color of its palette", i, px);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    Bytes png(data + 1, data + size);
    if (mode == 2) png = deflate_image_data(png);
    if (mode != 0) make_crcs_right(png);

    headless::Picture p{{0x12345678}, 1, 1};
    std::string why;
    if (headless::read_png_bytes(png.data(), png.size(), p, why)) {
        check_picture(png, p);
    } else {
        if (why.empty()) fail("a file refused without a reason");
        if (p.width != 0 || p.height != 0 || !p.pixels.empty())
            fail("a refused file (%s) left a picture of %d x %d and %zu pixels", why.c_str(),
                 p.width, p.height, p.pixels.size());
    }
    return 0;
}
