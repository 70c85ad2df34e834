// Reading the frames a run is checked against (frame_check.h) on zlib alone, for the
// Windows build, where Debian has no libpng: PNG files of every color type and bit
// depth, interlaced or not, with their chunks' CRCs checked. A channel of 16 bits is
// read by its high byte, and gray or a palette index is widened as libpng widens it;
// transparency is dropped.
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

// Reads four bytes as a big-endian number, the order PNG uses for its lengths, sizes and CRCs:
// bytes 00 00 00 0D give 13.
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Appends the whole file to bytes, 64 KiB at a time, until a read returns 0; on failure why holds
// the reason and the descriptor is closed before returning false.
bool read_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    int fd = plat::files::open_regular(path.c_str(), plat::files::Access::Read);
    if (fd < 0) {
        why = std::string("cannot open the file: ") + std::strerror(errno);
        return false;
    }
    uint8_t chunk[64 * 1024];
    for (;;) {
        int64_t got = plat::files::read_some(fd, chunk, sizeof chunk);
        // The limit is checked before appending, so bytes never grows past kLargestFile.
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

// The IHDR fields as read: color is PNG's color type, depth the bits per sample, and interlace is
// 1 for Adam7.
struct Header {
    uint32_t width = 0, height = 0;
    int depth = 0, color = 0, interlace = 0;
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
    bool valid() const {
        // Each side may be 1 to 16777216 pixels; a color type with no channel count is refused on
        // the next line.
        if (width == 0 || height == 0 || width > (1u << 24) || height > (1u << 24)) return false;
        if (interlace > 1 || channels() == 0) return false;
        // Gray takes depths 1 to 16 and palette indices 1 to 8; the types with more than one
        // channel take only 8 or 16.
        switch (color) {
            case 0:
                return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
            case 3:
                return depth == 1 || depth == 2 || depth == 4 || depth == 8;
            default:
                return depth == 8 || depth == 16;
        }
    }
    // Bytes of one row of w pixels, without its filter byte.
    size_t row_bytes(uint32_t w) const { return (size_t(w) * channels() * depth + 7) / 8; }
    // The filter's unit: bytes of a pixel, at least one.
    size_t unit() const { return std::max<size_t>(1, size_t(channels()) * depth / 8); }
};

// The Paeth predictor picks whichever of left a, above b and upper-left c is nearest a+b-c, with
// ties going to a, then b: a=10, b=20, c=15 gives p=15 and returns c.
uint8_t paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes the filters of the rows of one image (a pass, when interlaced) in place;
// data points at its first filter byte. False on an unknown filter.
bool unfilter(uint8_t* data, size_t row, uint32_t rows, size_t unit) {
    // Row 0 has no row above, so b and c read as 0 there; after each row, above points at that
    // row's now unfiltered bytes, which the next row's filters add.
    const uint8_t* above = nullptr;
    for (uint32_t y = 0; y < rows; ++y, data += row + 1) {
        uint8_t* p = data + 1;
        const uint8_t filter = data[0];
        for (size_t i = 0; i < row; ++i) {
            // a lies one pixel to the left, unit bytes back; for depths under 8 the unit is one
            // byte, so a is simply the previous byte.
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
            // Low depths pack samples from the high bit down: at depth 2, x=5 starts at bit 10, so
            // the value is byte 1 shifted right by 4 and masked with 3; gray is then scaled to
            // 0-255, turning 2 into 170, while a palette index stays as it is.
            const uint32_t v = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
            return index ? v : v * 255 / ((1u << depth) - 1);
        }
    }
}

}  // namespace

// Checks the signature, walks the chunks up to IEND checking each CRC, inflates the joined IDAT
// data into filtered rows, then unfilters each pass and stores every pixel with red in bits 16-23,
// green in 8-15 and blue in 0-7.
bool read_png(const std::string& path, Picture& picture, std::string& why) {
    std::vector<uint8_t> f;
    if (!read_file(path, f, why)) return false;
    static const uint8_t kSignature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    if (f.size() < 8 || std::memcmp(f.data(), kSignature, 8) != 0) {
        why = "not a PNG file";
        return false;
    }
    Header h;
    bool header = false, ended = false;
    std::vector<uint8_t> palette, packed;
    for (size_t at = 8; !ended;) {
        // at never passes f.size(), because a chunk is taken only when its body fits, so this
        // subtraction cannot wrap; the 12 bytes are the length, the type and the CRC.
        if (f.size() - at < 12) {
            why = "the file ends before its last chunk";
            return false;
        }
        const uint32_t length = be32(&f[at]);
        if (length > f.size() - at - 12) {
            why = "a chunk runs past the end of the file";
            return false;
        }
        const uint8_t* type = &f[at + 4];
        const uint8_t* body = type + 4;
        if (uint32_t(crc32(0, type, uInt(length + 4))) != be32(body + length)) {
            why = "a chunk's CRC is wrong: the file is damaged";
            return false;
        }
        // An IHDR of any other length falls to the last branch and is skipped like an unknown
        // chunk; bytes 10 and 11, the compression and filter methods, must be 0.
        if (std::memcmp(type, "IHDR", 4) == 0 && length == 13) {
            h = Header{be32(body), be32(body + 4), body[8], body[9], body[12]};
            header = h.valid() && body[10] == 0 && body[11] == 0;
            if (!header) {
                why = "a header this reader does not know";
                return false;
            }
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            palette.assign(body, body + length);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // IDAT bodies are joined in file order into one zlib stream; chunks of other types are
            // skipped.
            packed.insert(packed.end(), body, body + length);
        } else {
            ended = std::memcmp(type, "IEND", 4) == 0;
        }
        at += 12 + length;
    }
    if (!header || (h.color == 3 && palette.empty())) {
        why = header ? "a palette image without its palette" : "no header";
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
    size_t total = 0;
    for (int i = 0; i < pass_count; ++i) {
        const Pass& p = passes[i];
        // For width 10, Adam7's second pass (x0 4, dx 8) has (10-4+7)/8 = 1 column; a pass that
        // starts past the image has no pixels and adds nothing, not even filter bytes.
        const uint32_t w = h.width > p.x0 ? (h.width - p.x0 + p.dx - 1) / p.dx : 0;
        const uint32_t rows = h.height > p.y0 ? (h.height - p.y0 + p.dy - 1) / p.dy : 0;
        if (w > 0 && rows > 0) total += (h.row_bytes(w) + 1) * rows;
    }
    std::vector<uint8_t> data(total);
    uLongf size = uLongf(total);
    // The stream must inflate to exactly the bytes the passes need.
    if (uncompress(data.data(), &size, packed.data(), uLong(packed.size())) != Z_OK ||
        size != total) {
        why = "the image data does not inflate to its rows";
        return false;
    }

    picture.width = int(h.width);
    picture.height = int(h.height);
    picture.pixels.assign(size_t(h.width) * h.height, 0);
    const int channels = h.channels();
    uint8_t* at = data.data();
    for (int i = 0; i < pass_count; ++i) {
        const Pass& p = passes[i];
        const uint32_t w = h.width > p.x0 ? (h.width - p.x0 + p.dx - 1) / p.dx : 0;
        const uint32_t rows = h.height > p.y0 ? (h.height - p.y0 + p.dy - 1) / p.dy : 0;
        if (w == 0 || rows == 0) continue;
        const size_t row = h.row_bytes(w);
        if (!unfilter(at, row, rows, h.unit())) {
            why = "a row filter this reader does not know";
            return false;
        }
        for (uint32_t y = 0; y < rows; ++y) {
            const uint8_t* r = at + y * (row + 1) + 1;
            // Pixel x,y of a pass lands in image column x0+x*dx and row y0+y*dy, so out steps by
            // dx along the row.
            uint32_t* out = &picture.pixels[size_t(p.y0 + y * p.dy) * h.width + p.x0];
            for (uint32_t x = 0; x < w; ++x, out += p.dx) {
                uint32_t red, green, blue;
                if (h.color == 3) {
                    const uint32_t index = sample(r, x, h.depth, true);
                    // Each palette entry takes three bytes, so index i needs bytes 3i to 3i+2: a
                    // 6-byte palette refuses index 2.
                    if (size_t(index) * 3 + 2 >= palette.size()) {
                        why = "a pixel names a color beyond the palette";
                        return false;
                    }
                    red = palette[index * 3];
                    green = palette[index * 3 + 1];
                    blue = palette[index * 3 + 2];
                } else if (channels <= 2) {  // gray, with or without alpha
                    // With alpha the sample stride is 2 and only the gray sample is read; RGBA's
                    // fourth sample is likewise skipped.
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
    return true;
}

}  // namespace headless
