// Pixel surfaces: sizing and copying. Their PNG output is in surface_png.cpp, which
// every build but the browser's links.
#include <algorithm>
#include <cstring>

#include "platform.h"

namespace plat {

void Surface::resize(int w, int h, Color fill) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    pixels.assign(size_t(width) * size_t(height), fill);
}

void copy_surface(Surface& dst, const Surface& src, int w, int h) {
    w = std::min({w, dst.width, src.width});
    h = std::min({h, dst.height, src.height});
    if (w <= 0 || h <= 0) return;
    if (w == dst.width && w == src.width) {
        std::memcpy(dst.row(0), src.row(0), size_t(w) * size_t(h) * sizeof(uint32_t));
        return;
    }
    for (int y = 0; y < h; ++y) std::memcpy(dst.row(y), src.row(y), size_t(w) * sizeof(uint32_t));
}

}  // namespace plat
