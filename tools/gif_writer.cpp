#include "gif_writer.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "frame_diff.h"

namespace {

constexpr int kTransparent = 0;  // palette index of the pixels a frame leaves as they were
constexpr int kMaxColors = 255;  // besides the transparent index

std::string gif_error(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "GIF error";
}

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

// The smallest box holding every pixel where a and b differ; right <= left when none do.
Box changed_box(const uint32_t* a, const uint32_t* b, int width, int height) {
    plat::Rect r = plat::changed_box(a, b, width, 0, height);
    if (plat::is_empty(r)) return Box{width, height, 0, 0};
    return Box{int(r.left), int(r.top), int(r.right), int(r.bottom)};
}

// The palette of the changed pixels in a box: colors mapped to indices from 1.
struct Palette {
    std::vector<uint32_t> colors;  // index i + 1 is colors[i]
    std::unordered_map<uint32_t, uint8_t> index;
    bool quantised = false;

    uint8_t nearest(uint32_t c) {
        auto found = index.find(c);
        if (found != index.end()) return found->second;
        int best = 0;
        int64_t best_d = INT64_MAX;
        for (size_t i = 0; i < colors.size(); ++i) {
            int64_t dr = int64_t((c >> 16) & 255) - int64_t((colors[i] >> 16) & 255);
            int64_t dg = int64_t((c >> 8) & 255) - int64_t((colors[i] >> 8) & 255);
            int64_t db = int64_t(c & 255) - int64_t(colors[i] & 255);
            int64_t d = dr * dr + dg * dg + db * db;
            if (d < best_d) best_d = d, best = int(i);
        }
        return index[c] = uint8_t(best + 1);
    }
};

Palette make_palette(const uint32_t* frame, const uint32_t* before, int width, const Box& box) {
    // Counted by runs of one color: a frame is mostly long runs.
    std::unordered_map<uint32_t, uint32_t> counts;
    uint32_t run_color = 0, run = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        const uint32_t* row = frame + size_t(y) * size_t(width);
        const uint32_t* old = before ? before + size_t(y) * size_t(width) : nullptr;
        for (int x = box.left; x < box.right; ++x) {
            if (old && old[x] == row[x]) continue;
            if (run && row[x] == run_color) {
                ++run;
                continue;
            }
            if (run) counts[run_color] += run;
            run_color = row[x];
            run = 1;
        }
    }
    if (run) counts[run_color] += run;
    std::vector<std::pair<uint32_t, uint32_t>> by_count(counts.begin(), counts.end());
    Palette p;
    p.quantised = by_count.size() > size_t(kMaxColors);
    std::sort(by_count.begin(), by_count.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    if (p.quantised) by_count.resize(size_t(kMaxColors));
    std::sort(by_count.begin(), by_count.end());  // the palette in color order
    for (const auto& [color, count] : by_count) {
        p.index[color] = uint8_t(p.colors.size() + 1);
        p.colors.push_back(color);
    }
    return p;
}

}  // namespace

GifWriter::~GifWriter() {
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
    width_ = width;
    height_ = height;
    held_.resize(size_t(width) * size_t(height));
    shown_.resize(held_.size());
    indices_.resize(size_t(width));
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
    size_t bytes = held_.size() * sizeof(uint32_t);
    if (have_held_ && std::memcmp(held_.data(), pixels, bytes) == 0) {
        held_delay_ += delay_cs;
        return true;
    }
    if (have_held_ && !write_held(error)) return false;
    std::memcpy(held_.data(), pixels, bytes);
    held_delay_ = delay_cs;
    held_number_ = frames_added_;
    have_held_ = true;
    return true;
}

bool GifWriter::write_held(std::string* error) {
    const uint32_t* before = have_shown_ ? shown_.data() : nullptr;
    errno = 0;
    Box box =
        before ? changed_box(held_.data(), before, width_, height_) : Box{0, 0, width_, height_};
    if (box.right <= box.left) box = Box{0, 0, 1, 1};  // shows the same as before: one clear pixel
    Palette palette = make_palette(held_.data(), before, width_, box);
    if (palette.quantised && !first_quantised_) first_quantised_ = held_number_;

    int bits = 1;
    while ((1 << bits) < int(palette.colors.size()) + 1) ++bits;
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    if (!map) {
        *error = "out of memory";
        return false;
    }
    for (size_t i = 0; i < palette.colors.size(); ++i) {
        GifColorType& c = map->Colors[i + 1];
        c.Red = GifByteType(palette.colors[i] >> 16);
        c.Green = GifByteType(palette.colors[i] >> 8);
        c.Blue = GifByteType(palette.colors[i]);
    }
    GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, std::min(held_delay_, 65535), kTransparent};
    GifByteType extension[4];
    size_t length = EGifGCBToExtension(&gcb, extension);
    bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_ERROR &&
              EGifPutImageDesc(gif_, box.left, box.top, box.right - box.left, box.bottom - box.top,
                               false, map) != GIF_ERROR;
    GifFreeMapObject(map);
    for (int y = box.top; ok && y < box.bottom; ++y) {
        const uint32_t* row = held_.data() + size_t(y) * size_t(width_);
        const uint32_t* old = before ? before + size_t(y) * size_t(width_) : nullptr;
        uint32_t last = 0xFFFFFFFF;
        uint8_t last_index = 0;
        for (int x = box.left; x < box.right; ++x) {
            uint8_t& out = indices_[size_t(x - box.left)];
            if (old && old[x] == row[x]) {
                out = kTransparent;
            } else {
                if (row[x] != last) last = row[x], last_index = palette.nearest(last);
                out = last_index;
            }
        }
        ok = EGifPutLine(gif_, indices_.data(), box.right - box.left) != GIF_ERROR;
    }
    if (!ok) {
        *error = errno ? std::strerror(errno) : gif_error(gif_->Error);
        return false;
    }
    // What the frame shows: the written colors (after any reduction) over the last.
    for (int y = box.top; y < box.bottom; ++y) {
        uint32_t* dst = shown_.data() + size_t(y) * size_t(width_);
        const uint32_t* src = held_.data() + size_t(y) * size_t(width_);
        for (int x = box.left; x < box.right; ++x)
            if (!before || dst[x] != src[x]) dst[x] = palette.colors[palette.nearest(src[x]) - 1];
    }
    have_shown_ = true;
    ++frames_written_;
    return true;
}

bool GifWriter::close(std::string* error) {
    if (!gif_) return true;
    bool ok = !have_held_ || write_held(error);
    have_held_ = false;
    int code = 0;
    errno = 0;
    if (EGifCloseFile(gif_, &code) == GIF_ERROR && ok) {
        *error = errno ? std::strerror(errno) : gif_error(code);
        ok = false;
    }
    gif_ = nullptr;
    return ok;
}
