// PNG output of pixel surfaces: the encoder of png_encoder.h, on zlib, and the
// files it writes.
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform.h"
#include "png_encoder.h"

namespace plat {

namespace {

constexpr uint8_t kSignature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
constexpr int kColorRgb = 2, kColorPalette = 3;
// zlib's fastest level: frames are large areas of one color, which compress
// well at any level.
constexpr int kLevel = 1;

void put_u32(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v >> 24), at[1] = uint8_t(v >> 16), at[2] = uint8_t(v >> 8), at[3] = uint8_t(v);
}

// Appends a chunk: its length, its type, data[size], and the CRC of type and data.
void put_chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
    size_t start = out.size();
    out.resize(start + 8);
    put_u32(out.data() + start, uint32_t(size));
    std::memcpy(out.data() + start + 4, type, 4);
    if (size) out.insert(out.end(), data, data + size);
    out.resize(out.size() + 4);
    put_u32(out.data() + out.size() - 4,
            uint32_t(crc32(0, out.data() + start + 4, uInt(size + 4))));
}

struct Free {
    void operator()(void* p) const { std::free(p); }
};

// What the encoder keeps from one picture to the next, one per thread. slots is
// the palette scan's table from color to palette index: a slot for every 24-bit
// color, valid when the palette holds that color at that index, so that it need
// never be cleared; its zero pages cost nothing until a color's slot is written.
struct Scratch {
    std::unique_ptr<uint8_t[], Free> slots;
    std::vector<uint8_t> indices, row, deflated;
    std::vector<uint32_t> palette;
};
thread_local Scratch t_scratch;

// Each pixel's palette index into s.indices, the colors into s.palette in the
// order they first appear; false when the pixels have more than 256 colors (or
// no table can be had).
bool palette_indices(const uint32_t* pixels, size_t count, Scratch& s) {
    if (!s.slots) s.slots.reset(static_cast<uint8_t*>(std::calloc(size_t(1) << 24, 1)));
    if (!s.slots || count == 0) return false;
    s.indices.resize(count);
    // Plain locals in the loop: a byte store could alias any member.
    uint8_t* const slots = s.slots.get();
    uint8_t* const out = s.indices.data();
    uint32_t palette[256];
    size_t colors = 0;
    uint32_t last = pixels[0] & 0xFFFFFF;
    uint8_t last_index = 0;
    slots[last] = 0;
    palette[colors++] = last;
    for (size_t i = 0; i < count; ++i) {
        // Eight pixels at a time while they repeat the last color: frames are
        // mostly long runs of one color.
        while (i + 8 <= count) {
            uint32_t differ = 0;
            for (size_t k = 0; k < 8; ++k) differ |= (pixels[i + k] & 0xFFFFFF) ^ last;
            if (differ) break;
            std::memset(out + i, last_index, 8);
            i += 8;
        }
        if (i == count) break;
        uint32_t c = pixels[i] & 0xFFFFFF;
        if (c != last) {
            uint8_t slot = slots[c];
            if (slot >= colors || palette[slot] != c) {
                if (colors == 256) return false;
                slot = uint8_t(colors);
                slots[c] = slot;
                palette[colors++] = c;
            }
            last = c;
            last_index = slot;
        }
        out[i] = last_index;
    }
    s.palette.assign(palette, palette + colors);
    return true;
}

constexpr size_t kIdatSize = size_t(1) << 18;  // the largest IDAT chunk written

bool encode(const uint32_t* pixels, size_t w, size_t h, std::vector<uint8_t>& out, Scratch& s) {
    bool paletted = palette_indices(pixels, w * h, s);
    int depth = 8;
    if (paletted) {
        size_t n = s.palette.size();
        depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
    }
    const size_t row_bytes = paletted ? (w * size_t(depth) + 7) / 8 : w * 3;
    if (row_bytes + 1 > UINT32_MAX) {
        errno = EINVAL;  // a row longer than zlib takes at once
        return false;
    }

    out.insert(out.end(), kSignature, kSignature + sizeof kSignature);
    uint8_t header[13] = {};
    put_u32(header, uint32_t(w));
    put_u32(header + 4, uint32_t(h));
    header[8] = uint8_t(depth);
    header[9] = uint8_t(paletted ? kColorPalette : kColorRgb);
    // header[10..12]: deflate, the adaptive filters (each row says its own), no interlace
    put_chunk(out, "IHDR", header, sizeof header);
    if (paletted) {
        std::vector<uint8_t> plte;
        for (uint32_t c : s.palette)
            plte.insert(plte.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        put_chunk(out, "PLTE", plte.data(), plte.size());
    }

    // The rows, each its filter type (0, none) and its bytes, deflated into IDAT
    // chunks of at most kIdatSize bytes.
    z_stream z{};
    if (deflateInit(&z, kLevel) != Z_OK) {
        errno = ENOMEM;
        return false;
    }
    s.row.resize(row_bytes + 1);
    s.deflated.resize(kIdatSize);
    z.next_out = s.deflated.data();
    z.avail_out = uInt(kIdatSize);
    int status = Z_OK;
    for (size_t y = 0; y < h && status != Z_STREAM_ERROR; ++y) {
        uint8_t* row = s.row.data();
        row[0] = 0;
        if (!paletted) {
            const uint32_t* src = pixels + y * w;
            for (size_t x = 0; x < w; ++x) {
                row[1 + 3 * x] = uint8_t(src[x] >> 16);
                row[2 + 3 * x] = uint8_t(src[x] >> 8);
                row[3 + 3 * x] = uint8_t(src[x]);
            }
        } else if (depth == 8) {
            std::memcpy(row + 1, s.indices.data() + y * w, w);
        } else {
            // Several pixels to a byte, the leftmost in the highest bits.
            const uint8_t* index = s.indices.data() + y * w;
            // depth 1, 2 or 4: 8, 4 or 2 pixels to a byte, by shifts (no division a pixel).
            const unsigned per_byte_log2 = depth == 1 ? 3 : depth == 2 ? 2 : 1;
            const size_t in_byte = (size_t(1) << per_byte_log2) - 1;
            std::memset(row + 1, 0, row_bytes);
            for (size_t x = 0; x < w; ++x)
                row[1 + (x >> per_byte_log2)] |=
                    uint8_t(index[x] << (8 - depth * int(1 + (x & in_byte))));
        }
        z.next_in = row;
        z.avail_in = uInt(row_bytes + 1);
        const int flush = y + 1 == h ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            status = deflate(&z, flush);
            if (status == Z_STREAM_ERROR) break;
            if (z.avail_out == 0 || status == Z_STREAM_END) {
                put_chunk(out, "IDAT", s.deflated.data(), kIdatSize - z.avail_out);
                z.next_out = s.deflated.data();
                z.avail_out = uInt(kIdatSize);
            }
            if (status == Z_STREAM_END || (flush == Z_NO_FLUSH && z.avail_in == 0)) break;
        }
    }
    deflateEnd(&z);
    if (status != Z_STREAM_END) {
        errno = ENOMEM;
        return false;
    }
    put_chunk(out, "IEND", nullptr, 0);
    return true;
}

}  // namespace

bool encode_png(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out) {
    out.clear();
    if (!pixels || width <= 0 || height <= 0) {
        errno = EINVAL;
        return false;
    }
    try {
        if (encode(pixels, size_t(width), size_t(height), out, t_scratch)) return true;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
    }
    out.clear();
    return false;
}

bool save_png(const uint32_t* pixels, int width, int height, const char* path) {
    std::vector<uint8_t> png;
    if (!encode_png(pixels, width, height, png)) return false;
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    errno = 0;
    bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    int error = errno;
    bool closed = std::fclose(f) == 0;
    if (written && !closed) return false;  // errno from fclose
    errno = error;
    return written;
}

bool save_png(const Surface& s, const char* path) {
    return save_png(s.pixels.data(), s.width, s.height, path);
}

}  // namespace plat
