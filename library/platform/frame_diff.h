// Where a frame differs from the frame shown before it, by rows: behind the browser's
// and the Windows present and the GIF writer's frames. (The desktop present compares
// whole tiles instead, fltk/fltk_tiles.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform.h"

namespace plat {

struct Span {  // [left, right): empty when left >= right
    int left = 0, right = 0;
};

// The pixels of two rows of width pixels from the first that differs to the last.
inline Span changed_span(const uint32_t* a, const uint32_t* b, int width) {
    if (width <= 0 || std::memcmp(a, b, size_t(width) * sizeof(uint32_t)) == 0) return {};
    int left = 0, right = width;
    while (a[left] == b[left]) ++left;
    while (a[right - 1] == b[right - 1]) --right;
    return {left, right};
}

// The smallest box holding every pixel where frames a and b (width pixels to a row)
// differ in rows top to bottom - 1; empty (is_empty) when they are the same there.
inline Rect changed_box(const uint32_t* a, const uint32_t* b, int width, int top, int bottom) {
    Rect box{width, bottom, 0, top};
    for (int y = top; y < bottom; ++y) {
        size_t at = size_t(y) * size_t(width);
        Span s = changed_span(a + at, b + at, width);
        if (s.left >= s.right) continue;
        if (s.left < box.left) box.left = s.left;
        if (s.right > box.right) box.right = s.right;
        if (y < box.top) box.top = y;
        box.bottom = y + 1;
    }
    return box;
}

}  // namespace plat
