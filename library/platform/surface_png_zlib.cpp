// PNG output of pixel surfaces on zlib alone, for the systems that have no libpng
// (the Windows build): the PNG that surface_png.cpp writes through libpng, 8-bit
// RGB rows with no filter at zlib's fastest level, written through files.h (so a
// path is UTF-8 on every system).
//
// The file: the PNG signature, an IHDR chunk, the compressed rows in IDAT chunks
// of at most kIdatBytes each, and IEND; every chunk is its length, its type, its
// data and the CRC-32 of type and data.
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "files.h"
#include "platform.h"

namespace plat {
namespace {

constexpr int kLevel = 1;  // the fastest: frames are large areas of one color
constexpr size_t kIdatBytes = size_t(1) << 16;

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

bool write_chunk(int fd, const char (&type)[5], const uint8_t* data, size_t size) {
    std::vector<uint8_t> head;
    put_u32(head, uint32_t(size));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (size > 0) crc = crc32(crc, data, uInt(size));
    std::vector<uint8_t> tail;
    put_u32(tail, uint32_t(crc));
    return files::write_all(fd, head.data(), head.size()) &&
           (size == 0 || files::write_all(fd, data, size)) &&
           files::write_all(fd, tail.data(), tail.size());
}

// Compresses the rows one by one and writes each full buffer as an IDAT chunk.
bool write_image(int fd, const uint32_t* pixels, int width, int height) {
    z_stream z{};
    if (deflateInit(&z, kLevel) != Z_OK) {
        errno = ENOMEM;
        return false;
    }
    std::vector<uint8_t> row(1 + size_t(width) * 3);  // filter byte 0, then R, G, B
    std::vector<uint8_t> out(kIdatBytes);
    bool ok = true;
    auto flush = [&](int mode) {
        int status = Z_OK;
        do {
            status = deflate(&z, mode);
            if (status == Z_STREAM_ERROR) {
                errno = EIO;
                return false;
            }
            if (z.avail_out == 0 || (mode == Z_FINISH && z.next_out != out.data())) {
                if (!write_chunk(fd, "IDAT", out.data(), size_t(z.next_out - out.data())))
                    return false;
                z.next_out = out.data();
                z.avail_out = uInt(out.size());
            }
        } while (mode == Z_FINISH ? status != Z_STREAM_END : z.avail_in > 0);
        return true;
    };
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    for (int y = 0; ok && y < height; ++y) {
        const uint32_t* p = pixels + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            row[1 + size_t(x) * 3] = uint8_t(p[x] >> 16);
            row[2 + size_t(x) * 3] = uint8_t(p[x] >> 8);
            row[3 + size_t(x) * 3] = uint8_t(p[x]);
        }
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        ok = flush(Z_NO_FLUSH);
    }
    ok = ok && flush(Z_FINISH);
    deflateEnd(&z);
    return ok;
}

bool write_png(int fd, const uint32_t* pixels, int width, int height) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put_u32(header, uint32_t(width));
    put_u32(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    return files::write_all(fd, kSignature, sizeof kSignature) &&
           write_chunk(fd, "IHDR", header.data(), header.size()) &&
           write_image(fd, pixels, width, height) && write_chunk(fd, "IEND", nullptr, 0);
}

}  // namespace

bool save_png(const uint32_t* pixels, int width, int height, const char* path) {
    if (!pixels || width <= 0 || height <= 0) {
        errno = EINVAL;
        return false;
    }
    int fd = files::open_regular(path, files::Access::Write);
    if (fd < 0) return false;
    bool written = files::truncate(fd, 0) && write_png(fd, pixels, width, height);
    int error = errno;
    bool closed = files::close(fd);
    if (written && !closed) return false;  // errno from the close
    errno = error;
    return written;
}

bool save_png(const Surface& s, const char* path) {
    return save_png(s.pixels.data(), s.width, s.height, path);
}

}  // namespace plat
