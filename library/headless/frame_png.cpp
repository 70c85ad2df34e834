// Reading the frames a run is checked against (frame_check.h), on zlib alone and the
// same on every system: PNG files of every color type and bit depth, interlaced or
// not, with their chunks' CRCs checked. The stored samples are what is compared: a
// channel of 16 bits is read by its high byte, gray is widened to three equal
// channels, a palette index is looked up, and transparency is dropped; no gamma or
// color chunk changes a sample.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "files.h"
#include "frame_check.h"

namespace headless {
namespace {

// A file larger than this is no frame of ours.
constexpr size_t kLargestFile = size_t(1) << 30;
// Nor a picture of more pixels than this (16384 x 16384).
constexpr uint64_t kLargestPicture = uint64_t(1) << 28;
// Deflate never makes more than 1032 bytes of one byte of its stream (a 258-byte
// match in two bits): image data shorter than its rows need by more than this is
// refused before the rows are allocated.
constexpr uint64_t kLargestInflation = 1032;

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool read_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    int fd = plat::files::open_regular(path.c_str(), plat::files::Access::Read);
    if (fd < 0) {
        why = std::string("cannot open the file: ") + std::strerror(errno);
        return false;
    }
    uint8_t chunk[64 * 1024];
    for (;;) {
        int64_t got = plat::files::read_some(fd, chunk, sizeof chunk);
        if (got < 0 || bytes.size() + size_t(got) > kLargestFile) {
            why = got < 0 ? std::string("cannot read the file: ") + std::strerror(errno)
                          : "the file is too large";
            plat::files::close(fd);
            return false;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    plat::files::close(fd);
    return true;
}

struct Header {
    uint32_t width = 0, height = 0;
    int depth = 0, color = 0, compression = 0, filter = 0, interlace = 0;
    int channels() const {
        switch (color) {
            case 0:
                return 1;  // gray
            case 2:
                return 3;  // RGB
            case 3:
                return 1;  // palette index
            case 4:
                return 2;  // gray and alpha
            case 6:
                return 4;  // RGBA
            default:
                return 0;
        }
    }
    bool known_depth() const {
        switch (color) {
            case 0:
                return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
            case 3:
                return depth == 1 || depth == 2 || depth == 4 || depth == 8;
            case 2:
            case 4:
            case 6:
                return depth == 8 || depth == 16;
            default:
                return false;
        }
    }
    // Bytes of one row of w pixels, without its filter byte.
    size_t row_bytes(uint32_t w) const { return (size_t(w) * channels() * depth + 7) / 8; }
    // The filter's unit: bytes of a pixel, at least one.
    size_t unit() const { return std::max<size_t>(1, size_t(channels()) * depth / 8); }
};

// Why the header cannot be read, or "".
std::string check_header(const Header& h) {
    if (h.width == 0 || h.height == 0)
        return "the header gives the picture no pixels (" + std::to_string(h.width) + " x " +
               std::to_string(h.height) + ")";
    if (uint64_t(h.width) * h.height > kLargestPicture)
        return "the header gives a picture too large for a frame (" + std::to_string(h.width) +
               " x " + std::to_string(h.height) + ")";
    if (!h.known_depth())
        return "the header names no PNG pixel format (color type " + std::to_string(h.color) +
               ", bit depth " + std::to_string(h.depth) + ")";
    if (h.compression != 0 || h.filter != 0 || h.interlace > 1)
        return "the header names a compression, filter or interlace method PNG does not have";
    return "";
}

uint8_t paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes the filters of the rows of one image (a pass, when interlaced) in place;
// data points at its first filter byte. False on an unknown filter.
bool unfilter(uint8_t* data, size_t row, uint32_t rows, size_t unit) {
    const uint8_t* above = nullptr;
    for (uint32_t y = 0; y < rows; ++y, data += row + 1) {
        uint8_t* p = data + 1;
        const uint8_t filter = data[0];
        for (size_t i = 0; i < row; ++i) {
            const int a = i >= unit ? p[i - unit] : 0, b = above ? above[i] : 0,
                      c = above && i >= unit ? above[i - unit] : 0;
            switch (filter) {
                case 0:
                    break;
                case 1:
                    p[i] = uint8_t(p[i] + a);
                    break;
                case 2:
                    p[i] = uint8_t(p[i] + b);
                    break;
                case 3:
                    p[i] = uint8_t(p[i] + (a + b) / 2);
                    break;
                case 4:
                    p[i] = uint8_t(p[i] + paeth(a, b, c));
                    break;
                default:
                    return false;
            }
        }
        above = p;
    }
    return true;
}

// The x-th sample of a row, as 8 bits: the high byte of 16, low depths widened.
uint32_t sample(const uint8_t* row, size_t x, int depth, bool index) {
    switch (depth) {
        case 16:
            return row[2 * x];
        case 8:
            return row[x];
        default: {
            const size_t bit = x * size_t(depth);
            const uint32_t v = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
            return index ? v : v * 255 / ((1u << depth) - 1);
        }
    }
}

bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A chunk of image data in the file.
struct Span {
    const uint8_t* data;
    uint32_t size;
};

// Inflates the image data into rows[], which it fills exactly. Data beyond the rows
// is inflated only to be dropped (the picture is whole, as other readers take it), up
// to the stream's end, whose check value is compared.
bool inflate_rows(const std::vector<Span>& spans, std::vector<uint8_t>& rows, std::string& why) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        why = "cannot start zlib";
        return false;
    }
    uint8_t surplus[4096];
    size_t span = 0, made = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (z.avail_in == 0) {
            if (span == spans.size()) break;
            z.next_in = const_cast<Bytef*>(spans[span].data);
            z.avail_in = spans[span].size;
            ++span;
        }
        // At most a gigabyte at a time, which avail_out holds on every system.
        const bool into_rows = made < rows.size();
        const size_t room =
            into_rows ? std::min<size_t>(rows.size() - made, size_t(1) << 30) : sizeof surplus;
        z.next_out = into_rows ? rows.data() + made : surplus;
        z.avail_out = uInt(room);
        status = inflate(&z, Z_NO_FLUSH);  // Z_BUF_ERROR: no progress with both left
        if (into_rows) made += room - z.avail_out;
    }
    const std::string message = z.msg ? z.msg : "";
    inflateEnd(&z);
    if (status != Z_OK && status != Z_STREAM_END) {
        why = "the image data is damaged (zlib: " + (message.empty() ? "error" : message) + ")";
        return false;
    }
    if (made < rows.size()) {
        why = "too little image data: its rows need " + std::to_string(rows.size()) +
              " bytes, it holds " + std::to_string(made);
        return false;
    }
    return true;
}

}  // namespace

bool read_png_bytes(const uint8_t* f, size_t size, Picture& picture, std::string& why) {
    picture = Picture{};
    static const uint8_t kSignature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    if (size < 8 || std::memcmp(f, kSignature, 8) != 0) {
        why = "not a PNG file (its first eight bytes are not PNG's signature)";
        return false;
    }
    Header h;
    bool header = false, ended = false;
    std::vector<uint8_t> palette;
    std::vector<Span> spans;
    uint64_t packed = 0;
    for (size_t at = 8; !ended;) {
        if (size - at < 12) {
            why = at == size ? "the file ends before its last chunk (IEND)"
                             : "the file ends inside a chunk";
            return false;
        }
        const uint32_t length = be32(&f[at]);
        if (length > size - at - 12) {
            why = "the file ends inside a chunk";
            return false;
        }
        const uint8_t* type = &f[at + 4];
        const uint8_t* body = type + 4;
        const std::string name(type, type + 4);
        if (!std::all_of(type, type + 4, is_letter)) {
            why = "a chunk's type is not four letters: the file is damaged";
            return false;
        }
        if (uint32_t(crc32(0, type, uInt(length + 4))) != be32(body + length)) {
            why = "the CRC of a chunk (" + name + ") is wrong: the file is damaged";
            return false;
        }
        if (!header && name != "IHDR") {
            why = "the file does not begin with its header (IHDR)";
            return false;
        }
        if (name == "IHDR") {
            if (header || length != 13) {
                why = header ? "a second header (IHDR)" : "the header (IHDR) is not 13 bytes";
                return false;
            }
            h = Header{be32(body), be32(body + 4), body[8], body[9], body[10], body[11], body[12]};
            why = check_header(h);
            if (!why.empty()) return false;
            header = true;
        } else if (name == "PLTE") {
            if (h.color == 3) {
                if (length == 0 || length % 3 != 0 || length > 3 * 256) {
                    why = "the palette (PLTE) is not of 1 to 256 colors";
                    return false;
                }
                palette.assign(body, body + length);
            }  // else only a suggestion, for a screen of few colors
        } else if (name == "IDAT") {
            if (length > 0) spans.push_back({body, length});
            packed += length;
        } else if (name == "IEND") {
            ended = true;
        } else if (!(type[0] & 0x20)) {  // an upper-case first letter: critical
            why = "a chunk this reader does not know and cannot skip (" + name + ")";
            return false;
        }
        at += 12 + length;
    }
    if (h.color == 3 && palette.empty()) {
        why = "a palette image without its palette (PLTE)";
        return false;
    }

    // The passes: one, or Adam7's seven, each of its own width and height.
    struct Pass {
        uint32_t x0, y0, dx, dy;
    };
    static const Pass kWhole[] = {{0, 0, 1, 1}};
    static const Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const Pass* passes = h.interlace ? kAdam7 : kWhole;
    const int pass_count = h.interlace ? 7 : 1;
    auto pass_width = [&](const Pass& p) {
        return h.width > p.x0 ? (h.width - p.x0 + p.dx - 1) / p.dx : 0;
    };
    auto pass_rows = [&](const Pass& p) {
        return h.height > p.y0 ? (h.height - p.y0 + p.dy - 1) / p.dy : 0;
    };
    size_t total = 0;
    for (int i = 0; i < pass_count; ++i) {
        const uint32_t w = pass_width(passes[i]), rows = pass_rows(passes[i]);
        if (w > 0 && rows > 0) total += (h.row_bytes(w) + 1) * rows;
    }
    if (packed == 0 || total / kLargestInflation > packed) {
        why = packed == 0 ? "no image data (IDAT)"
                          : "too little image data: " + std::to_string(packed) +
                                " bytes cannot inflate to the " + std::to_string(total) +
                                " bytes of its rows";
        return false;
    }
    std::vector<uint8_t> data(total);
    if (!inflate_rows(spans, data, why)) return false;

    Picture read;
    read.width = int(h.width);
    read.height = int(h.height);
    read.pixels.assign(size_t(h.width) * h.height, 0);
    const int channels = h.channels();
    const size_t colors = palette.size() / 3;
    uint8_t* at = data.data();
    for (int i = 0; i < pass_count; ++i) {
        const Pass& p = passes[i];
        const uint32_t w = pass_width(p), rows = pass_rows(p);
        if (w == 0 || rows == 0) continue;
        const size_t row = h.row_bytes(w);
        if (!unfilter(at, row, rows, h.unit())) {
            why = "a row's filter type is not one of PNG's five";
            return false;
        }
        for (uint32_t y = 0; y < rows; ++y) {
            const uint8_t* r = at + y * (row + 1) + 1;
            uint32_t* out = &read.pixels[size_t(p.y0 + y * p.dy) * h.width + p.x0];
            for (uint32_t x = 0; x < w; ++x, out += p.dx) {
                uint32_t red, green, blue;
                if (h.color == 3) {
                    const uint32_t index = sample(r, x, h.depth, true);
                    if (index >= colors) {
                        why = "a pixel names color " + std::to_string(index) + " of a palette of " +
                              std::to_string(colors);
                        return false;
                    }
                    red = palette[index * 3];
                    green = palette[index * 3 + 1];
                    blue = palette[index * 3 + 2];
                } else if (channels <= 2) {  // gray, with or without alpha
                    red = green = blue = sample(r, size_t(x) * channels, h.depth, false);
                } else {
                    red = sample(r, size_t(x) * channels, h.depth, false);
                    green = sample(r, size_t(x) * channels + 1, h.depth, false);
                    blue = sample(r, size_t(x) * channels + 2, h.depth, false);
                }
                *out = red << 16 | green << 8 | blue;
            }
        }
        at += (row + 1) * rows;
    }
    picture = std::move(read);
    return true;
}

bool read_png(const std::string& path, Picture& picture, std::string& why) {
    std::vector<uint8_t> bytes;
    if (!read_file(path, bytes, why)) {
        picture = Picture{};
        return false;
    }
    return read_png_bytes(bytes.data(), bytes.size(), picture, why);
}

}  // namespace headless
