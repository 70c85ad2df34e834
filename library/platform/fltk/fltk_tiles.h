// Which tiles of a window's surface a present changes, and the boxes that send
// them: the part of the desktop presentation that knows nothing of X (its tests
// and its benchmark run headless).
//
// A present compares the new frame with the surface (what the window shows) row
// by row; a row that differs is searched in blocks of tiles and a block that
// differs tile by tile (kTile x kTile library pixels), all in the cache by then.
// Only what differs is copied into the surface, and the tiles it lies in are
// noted with the box of their changed pixels. The boxes to send are the runs of
// noted tiles in each band of tiles, each the box around the changed pixels of
// its tiles, grown down over the same run in the bands below.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../platform.h"

namespace plat::fltk {

// The side of the square tiles, in library pixels.
constexpr int kTile = 16;

struct Box {  // library pixels, right and bottom excluded
    int left = 0, top = 0, right = 0, bottom = 0;
};

// What a take changed: a flag per tile, row by row of tiles (bands), and where
// flagged the box of the tile's pixels that changed.
struct ChangedTiles {
    int tiles_x = 0, bands = 0;
    std::vector<uint8_t> taken;
    std::vector<Box> changed;
};

// Sizes t for a surface of width x height, nothing noted. Called when the image
// a window sends from is made.
inline void size_tiles(ChangedTiles& t, int width, int height) {
    t.tiles_x = (std::max(width, 0) + kTile - 1) / kTile;
    t.bands = (std::max(height, 0) + kTile - 1) / kTile;
    t.taken.assign(size_t(t.tiles_x) * size_t(t.bands), 0);
    t.changed.assign(t.taken.size(), Box{});
}

namespace tiles_detail {

// Whether the n pixels at a and b differ. The comparison of a whole tile has a
// fixed length, which the compiler makes a few word compares.
inline bool differ(const uint32_t* a, const uint32_t* b, int n) {
    if (n == kTile) return std::memcmp(a, b, kTile * sizeof(uint32_t)) != 0;
    return std::memcmp(a, b, size_t(n) * sizeof(uint32_t)) != 0;
}

}  // namespace tiles_detail

// Brings the top-left w x h of shown up to frame (both at least that large;
// t sized for shown): every piece of a row that differs (with what lies between
// the changes of tiles side by side) is handed to copied(const uint32_t* pixels,
// int x, int y, int n) and then copied into shown, and its tiles noted in t,
// which holds only this take's changes. Returns whether
// anything differed; when nothing did, copied was never called.
template <class Copied>
bool take_changed_tiles(ChangedTiles& t, Surface& shown, const Surface& frame, int w, int h,
                        Copied&& copied) {
    using tiles_detail::differ;
    constexpr int kBlock = 4 * kTile;
    std::fill(t.taken.begin(), t.taken.end(), uint8_t(0));
    bool any = false;
    for (int y = 0; y < h; ++y) {
        const uint32_t* in = frame.row(y);
        uint32_t* out = shown.row(y);
        if (!differ(in, out, w)) continue;  // most rows: one comparison
        any = true;
        // What differs in tiles side by side is copied in one piece.
        int piece = 0, piece_end = 0, piece_tiles_end = -1;
        auto copy_piece = [&] {
            if (piece_end <= piece) return;
            copied(in + piece, piece, y, piece_end - piece);
            std::copy(in + piece, in + piece_end, out + piece);
        };
        const size_t row_of_tiles = size_t(y / kTile) * size_t(t.tiles_x);
        for (int block = 0; block < w; block += kBlock) {
            const int block_end = std::min(block + kBlock, w);
            if (!differ(in + block, out + block, block_end - block)) continue;
            for (int x = block; x < block_end; x += kTile) {
                const int n = std::min(kTile, block_end - x);
                if (!differ(in + x, out + x, n)) continue;
                int first = x, last = x + n - 1;  // the pixels that differ, at least one
                while (in[first] == out[first]) ++first;
                while (in[last] == out[last]) --last;
                const size_t tile = row_of_tiles + size_t(x / kTile);
                Box& b = t.changed[tile];
                if (!t.taken[tile]) {
                    t.taken[tile] = 1;
                    b = Box{first, y, last + 1, y + 1};
                } else {
                    b.left = std::min(b.left, first);
                    b.right = std::max(b.right, last + 1);
                    b.bottom = y + 1;
                }
                if (x != piece_tiles_end) {
                    copy_piece();
                    piece = first;
                }
                piece_end = last + 1;
                piece_tiles_end = x + n;
            }
        }
        copy_piece();
    }
    return any;
}

// The boxes that send what t notes, in bands from the top, replacing what boxes
// held.
inline void changed_boxes(const ChangedTiles& t, std::vector<Box>& boxes) {
    struct Run {
        Box box;
        int first, end;  // tiles first to end - 1 of a band
        int band;        // the last band the run has taken in
    };
    std::vector<Run> runs;
    for (int band = 0; band < t.bands; ++band) {
        const size_t row_of_tiles = size_t(band) * size_t(t.tiles_x);
        for (int tx = 0; tx < t.tiles_x;) {
            if (!t.taken[row_of_tiles + size_t(tx)]) {
                ++tx;
                continue;
            }
            Run run{t.changed[row_of_tiles + size_t(tx)], tx, tx, band};
            for (; tx < t.tiles_x && t.taken[row_of_tiles + size_t(tx)]; ++tx) {
                const Box& b = t.changed[row_of_tiles + size_t(tx)];
                run.box = Box{std::min(run.box.left, b.left), std::min(run.box.top, b.top),
                              std::max(run.box.right, b.right), std::max(run.box.bottom, b.bottom)};
            }
            run.end = tx;
            auto above = std::find_if(runs.begin(), runs.end(), [&](const Run& a) {
                return a.first == run.first && a.end == run.end && a.band == band - 1;
            });
            if (above == runs.end()) {
                runs.push_back(run);
                continue;
            }
            above->box.left = std::min(above->box.left, run.box.left);
            above->box.right = std::max(above->box.right, run.box.right);
            above->box.bottom = run.box.bottom;
            above->band = band;
        }
    }
    boxes.clear();
    for (const Run& r : runs) boxes.push_back(r.box);
}

}  // namespace plat::fltk
