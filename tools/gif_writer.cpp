#include "gif_writer.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "frame_diff.h"
#include "frame_pool.h"

namespace {

constexpr int kTransparent = 0;  // palette index of the pixels a frame leaves as they were
constexpr int kMaxColors = 255;  // besides the transparent index

std::string gif_error(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "GIF error";
}

// The color map of a palette, index i + 1 holding palette[i]; null when out of memory.
ColorMapObject* make_map(const std::vector<uint32_t>& palette) {
    int bits = 1;
    while ((1 << bits) < int(palette.size()) + 1) ++bits;
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    if (!map) return nullptr;
    for (size_t i = 0; i < palette.size(); ++i) {
        GifColorType& c = map->Colors[i + 1];
        c.Red = GifByteType(palette[i] >> 16);
        c.Green = GifByteType(palette[i] >> 8);
        c.Blue = GifByteType(palette[i]);
    }
    return map;
}

int append_output(GifFileType* gif, const GifByteType* data, int size);

}  // namespace

// A frame on its way into the file: made by add, compressed by a worker,
// written by the pool's done in the order of the frames.
struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint32_t> palette;  // index i + 1 is palette[i]
    // width x height: kTransparent, or a changed pixel's color as its place in
    // the colors met plus one, which lut turns into its palette index (or, when
    // mapped, the palette index itself).
    std::vector<uint8_t> indices;
    uint8_t lut[256] = {};
    bool mapped = false;
    int delay_cs = 0;
    // The worker's: the image as giflib writes it, its compressed data's blocks
    // from data_start on; or why it could not.
    std::vector<uint8_t> encoded;
    size_t data_start = 0;
    std::string error;
};

namespace {

int append_output(GifFileType* gif, const GifByteType* data, int size) {
    auto& out = static_cast<GifFrame*>(gif->UserData)->encoded;
    out.insert(out.end(), data, data + size);
    return size;
}

// The image of a frame, through a giflib writer of its own into memory.
void compress(GifFrame& f) {
    if (!f.mapped)
        for (uint8_t& index : f.indices) index = f.lut[index];
    f.encoded.clear();
    f.error.clear();
    int code = 0;
    GifFileType* gif = EGifOpen(&f, append_output, &code);
    ColorMapObject* map = gif ? make_map(f.palette) : nullptr;
    bool ok =
        map && EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, map) != GIF_ERROR;
    f.data_start = f.encoded.size();
    for (int y = 0; ok && y < f.height; ++y)
        ok = EGifPutLine(gif, f.indices.data() + size_t(y) * size_t(f.width), f.width) != GIF_ERROR;
    if (!ok) f.error = !gif ? gif_error(code) : !map ? "out of memory" : gif_error(gif->Error);
    if (map) GifFreeMapObject(map);
    if (gif) EGifCloseFile(gif, nullptr);
}

}  // namespace

GifWriter::GifWriter(int workers)
    : workers_(workers < 0 ? FramePool::default_workers() : workers) {}

GifWriter::~GifWriter() {
    pool_.reset();  // before the frames its workers may still hold
    if (gif_) EGifCloseFile(gif_, nullptr);
}

bool GifWriter::open(const char* path, int width, int height, std::string* error) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    int code = 0;
    gif_ = EGifOpenFileHandle(fd, &code);  // closes fd when it fails
    if (!gif_) {
        *error = gif_error(code);
        return false;
    }
    // Zero pages cost nothing until a color's slot is written.
    slots_.reset(static_cast<uint32_t*>(std::calloc(size_t(1) << 24, sizeof(uint32_t))));
    if (!slots_) {
        *error = "out of memory";
        return false;
    }
    width_ = width;
    height_ = height;
    shown_.resize(size_t(width) * size_t(height));
    // Two frames for every worker, one compressed and one waiting, and the one
    // whose delay may still grow.
    const int slots = 2 * workers_ + 2;
    frames_ = std::make_unique<GifFrame[]>(size_t(slots));
    pool_ = std::make_unique<FramePool>(
        workers_, slots, [this](int slot) { compress(frames_[size_t(slot)]); },
        [this](int slot) { write_frame(frames_[size_t(slot)]); });
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) == GIF_ERROR) {
        *error = errno ? std::strerror(errno) : gif_error(gif_->Error);
        return false;
    }
    // Loop for ever.
    unsigned char loop[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    unsigned char count[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof loop, loop) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof count, count) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
        *error = errno ? std::strerror(errno) : gif_error(gif_->Error);
        return false;
    }
    return true;
}

bool GifWriter::add(const uint32_t* pixels, int delay_cs, std::string* error) {
    ++frames_added_;
    if (failed_) {
        *error = error_;
        return false;
    }
    const uint32_t* before = last_frame_ >= 0 ? shown_.data() : nullptr;
    Box box{0, 0, width_, height_};
    if (before) {
        // What is shown is the frame before, unless its colors were reduced.
        plat::Rect r = plat::changed_box(pixels, before, width_, 0, height_);
        bool same = previous_quantised_ ? std::memcmp(previous_.data(), pixels,
                                                      shown_.size() * sizeof(uint32_t)) == 0
                                        : plat::is_empty(r);
        if (same) {
            frames_[size_t(last_frame_)].delay_cs += delay_cs;
            return true;
        }
        // Shows the same as before though it is another frame: one clear pixel.
        box = plat::is_empty(r) ? Box{0, 0, 1, 1}
                                : Box{int(r.left), int(r.top), int(r.right), int(r.bottom)};
    }
    // The frame before is complete: the pool may write it from now on.
    int slot = pool_->take();
    if (failed_) {
        *error = error_;
        return false;
    }
    GifFrame& f = frames_[size_t(slot)];
    f.left = box.left, f.top = box.top;
    f.width = box.right - box.left, f.height = box.bottom - box.top;
    f.delay_cs = delay_cs;
    previous_quantised_ = !make_frame(pixels, before, box, f);
    if (previous_quantised_) {
        make_quantised_frame(pixels, before, f);
        if (!first_quantised_) first_quantised_ = frames_added_;
        previous_.assign(pixels, pixels + shown_.size());
    }
    last_frame_ = slot;
    pool_->submit(slot);
    return true;
}

// The frame's indices and its exact palette, and what it shows; false, with
// nothing shown changed, when its changed pixels have more than 255 colors.
bool GifWriter::make_frame(const uint32_t* pixels, const uint32_t* before, Box box, GifFrame& f) {
    f.indices.resize(size_t(f.width) * size_t(f.height));
    f.mapped = false;
    colors_.clear();
    // Plain locals in the loop: a byte store could alias any member.
    uint32_t* const slots = slots_.get();
    uint8_t* out = f.indices.data();
    spans_.resize(size_t(f.height));
    for (int y = box.top; y < box.bottom; ++y) {
        const uint32_t* row = pixels + size_t(y) * size_t(width_);
        const uint32_t* old = before ? before + size_t(y) * size_t(width_) : nullptr;
        // Only the row's changed span needs looking at: transparent around it.
        int left = box.left, right = box.right;
        if (old) {
            plat::Span span = plat::changed_span(row + box.left, old + box.left, f.width);
            left = box.left + std::min(span.left, span.right);
            right = box.left + span.right;
        }
        spans_[size_t(y - box.top)] = {left, right};
        std::memset(out, kTransparent, size_t(left - box.left));
        out += left - box.left;
        uint32_t last = 0;
        uint8_t last_place = 0;  // none yet
        for (int x = left; x < right; ++x) {
            // Eight pixels at a time while they are all unchanged, or all the
            // last color: frames are mostly long runs of either.
            while (x + 8 <= right) {
                uint32_t same_as_old = 0, same_as_last = 0;
                for (int k = 0; k < 8; ++k) {
                    same_as_old |= old ? old[x + k] ^ row[x + k] : 1;
                    same_as_last |= row[x + k] ^ last;
                }
                uint8_t fill = same_as_old == 0 ? uint8_t(kTransparent) : last_place;
                if (same_as_old != 0 && (same_as_last != 0 || last_place == 0)) break;
                if (same_as_old != 0 && old) {
                    // All the last color, but some of them unchanged.
                    for (int k = 0; k < 8; ++k)
                        out[k] = old[x + k] == row[x + k] ? uint8_t(kTransparent) : fill;
                } else {
                    std::memset(out, fill, 8);
                }
                out += 8;
                x += 8;
            }
            if (x == right) break;
            const uint32_t c = row[x];
            if (old && old[x] == c) {
                *out++ = kTransparent;
                continue;
            }
            if (last_place == 0 || c != last) {
                uint32_t& slot = slots[c & 0xFFFFFF];
                if (slot >= colors_.size() || colors_[slot] != c) {
                    if (colors_.size() == size_t(kMaxColors)) return false;
                    slot = uint32_t(colors_.size());
                    colors_.push_back(c);
                }
                last = c;
                last_place = uint8_t(slot + 1);
            }
            *out++ = last_place;
        }
        std::memset(out, kTransparent, size_t(box.right - right));
        out += box.right - right;
    }
    // The palette in color order.
    const size_t n = colors_.size();
    order_.resize(n);
    for (size_t i = 0; i < n; ++i) order_[i] = uint32_t(i);
    std::sort(order_.begin(), order_.end(),
              [this](uint32_t a, uint32_t b) { return colors_[a] < colors_[b]; });
    f.palette.resize(n);
    for (size_t i = 0; i < n; ++i) {
        f.palette[i] = colors_[order_[i]];
        f.lut[order_[i] + 1] = uint8_t(i + 1);
    }
    f.lut[0] = kTransparent;
    // Every color exact: the frame shows its own pixels, which differ from what
    // was shown only in the rows' changed spans.
    for (int y = box.top; y < box.bottom; ++y) {
        auto [left, right] = spans_[size_t(y - box.top)];
        size_t at = size_t(y) * size_t(width_) + size_t(left);
        std::memcpy(shown_.data() + at, pixels + at, size_t(right - left) * sizeof(uint32_t));
    }
    return true;
}

// A frame of more than 255 colors: the 255 most frequent, ties by value, in
// color order, every other color drawn as the nearest of them (the first of the
// nearest in the palette's order); its indices, and what it shows.
void GifWriter::make_quantised_frame(const uint32_t* pixels, const uint32_t* before, GifFrame& f) {
    const int left = f.left, top = f.top, right = f.left + f.width, bottom = f.top + f.height;
    auto changed = [&](int x, int y) {
        size_t at = size_t(y) * size_t(width_) + size_t(x);
        return !before || before[at] != pixels[at];
    };
    colors_.clear();
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            if (!changed(x, y)) continue;
            uint32_t c = pixels[size_t(y) * size_t(width_) + size_t(x)];
            uint32_t& slot = slots_[c & 0xFFFFFF];
            if (slot < colors_.size() && colors_[slot] == c) continue;
            slot = uint32_t(colors_.size());
            colors_.push_back(c);
        }
    const size_t n = colors_.size();
    counts_.assign(n, 0);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (changed(x, y))
                ++counts_[slots_[pixels[size_t(y) * size_t(width_) + size_t(x)] & 0xFFFFFF]];
    order_.resize(n);
    for (size_t i = 0; i < n; ++i) order_[i] = uint32_t(i);
    std::sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) {
        return counts_[a] != counts_[b] ? counts_[a] > counts_[b] : colors_[a] < colors_[b];
    });
    order_.resize(size_t(kMaxColors));
    std::sort(order_.begin(), order_.end(),
              [this](uint32_t a, uint32_t b) { return colors_[a] < colors_[b]; });
    f.palette.clear();
    std::vector<uint8_t> index(n, 0);  // each color's palette index, by place
    for (uint32_t place : order_) {
        f.palette.push_back(colors_[place]);
        index[place] = uint8_t(f.palette.size());
    }
    for (size_t place = 0; place < n; ++place) {
        if (index[place]) continue;
        uint32_t c = colors_[place];
        int best = 0;
        int64_t best_d = INT64_MAX;
        for (size_t i = 0; i < f.palette.size(); ++i) {
            int64_t dr = int64_t((c >> 16) & 255) - int64_t((f.palette[i] >> 16) & 255);
            int64_t dg = int64_t((c >> 8) & 255) - int64_t((f.palette[i] >> 8) & 255);
            int64_t db = int64_t(c & 255) - int64_t(f.palette[i] & 255);
            int64_t d = dr * dr + dg * dg + db * db;
            if (d < best_d) best_d = d, best = int(i);
        }
        index[place] = uint8_t(best + 1);
    }
    // The indices, and what the frame shows: the written colors over the frame before.
    f.mapped = true;
    uint8_t* out = f.indices.data();
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            size_t at = size_t(y) * size_t(width_) + size_t(x);
            if (!changed(x, y)) {
                *out++ = kTransparent;
                continue;
            }
            uint8_t i = index[slots_[pixels[at] & 0xFFFFFF]];
            *out++ = i;
            shown_[at] = f.palette[size_t(i) - 1];
        }
}

// Writes a compressed frame after the ones before it, unless one of them failed.
void GifWriter::write_frame(GifFrame& f) {
    if (failed_) return;
    if (!f.error.empty()) {
        failed_ = true;
        error_ = f.error;
        return;
    }
    errno = 0;
    ColorMapObject* map = make_map(f.palette);
    GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, std::min(f.delay_cs, 65535), kTransparent};
    GifByteType extension[4];
    size_t length = EGifGCBToExtension(&gcb, extension);
    bool ok = map &&
              EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_ERROR &&
              EGifPutImageDesc(gif_, f.left, f.top, f.width, f.height, false, map) != GIF_ERROR;
    if (map) GifFreeMapObject(map);
    // The compressed data's blocks as the worker's writer made them, then the
    // empty block that ends them.
    size_t at = f.data_start;
    while (ok && at < f.encoded.size() && f.encoded[at] != 0) {
        ok = EGifPutCodeNext(gif_, f.encoded.data() + at) != GIF_ERROR;
        at += size_t(f.encoded[at]) + 1;
    }
    ok = ok && EGifPutCodeNext(gif_, nullptr) != GIF_ERROR;
    if (!ok) {
        failed_ = true;
        error_ = !map ? "out of memory" : errno ? std::strerror(errno) : gif_error(gif_->Error);
        return;
    }
    ++frames_written_;
}

bool GifWriter::close(std::string* error) {
    if (!gif_) return true;
    pool_->finish();
    bool ok = !failed_;
    if (!ok) *error = error_;
    int code = 0;
    errno = 0;
    if (EGifCloseFile(gif_, &code) == GIF_ERROR && ok) {
        *error = errno ? std::strerror(errno) : gif_error(code);
        ok = false;
    }
    gif_ = nullptr;
    return ok;
}
