// Sending surfaces to windows (win32_pixels.h).
//
// A surface's pixels, 0x00RRGGBB in memory order, are the layout of a 32-bit
// top-down device-independent bitmap (blue, green, red, unused), so at scale 1 the
// rows go to the screen straight from the surface.
#include "win32_pixels.h"

#include <algorithm>

#include "../frame_diff.h"

namespace plat::win32 {
namespace {

// Rows compared and sent together: a change is sent as the box that holds it in its
// band, so a small change costs a small box and a scattered one a few.
constexpr int kBandRows = 16;

BITMAPINFO top_down(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // the first row is the top one
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

void match_size(ShownPixels& p, const Surface& surface) {
    if (p.shown.width != surface.width || p.shown.height != surface.height)
        p.shown.resize(surface.width, surface.height, kUnknownPixel);
}

void take_box(ShownPixels& p, const Surface& surface, const Rect& box) {
    for (int64_t y = box.top; y < box.bottom; ++y)
        std::copy(surface.row(int(y)) + box.left, surface.row(int(y)) + box.right,
                  p.shown.row(int(y)) + box.left);
}

}  // namespace

void blit(HDC dc, const Surface& surface, const Rect& box, int scale,
          std::vector<uint32_t>& scratch) {
    const int left = int(box.left), top = int(box.top);
    const int w = int(box.right - box.left), h = int(box.bottom - box.top);
    if (w <= 0 || h <= 0) return;
    if (scale == 1) {
        // The box's rows as a bitmap as wide as the surface, from its left column.
        BITMAPINFO info = top_down(surface.width, h);
        SetDIBitsToDevice(dc, left, top, DWORD(w), DWORD(h), left, 0, 0, UINT(h), surface.row(top),
                          &info, DIB_RGB_COLORS);
        return;
    }
    const int sw = w * scale, sh = h * scale;
    scratch.resize(size_t(sw) * size_t(sh));
    for (int y = 0; y < h; ++y) {
        uint32_t* out = scratch.data() + size_t(y) * size_t(scale) * size_t(sw);
        const uint32_t* in = surface.row(top + y) + left;
        for (int x = 0; x < w; ++x) std::fill_n(out + size_t(x) * size_t(scale), scale, in[x]);
        for (int r = 1; r < scale; ++r) std::copy(out, out + sw, out + size_t(r) * size_t(sw));
    }
    BITMAPINFO info = top_down(sw, sh);
    SetDIBitsToDevice(dc, left * scale, top * scale, DWORD(sw), DWORD(sh), 0, 0, 0, UINT(sh),
                      scratch.data(), &info, DIB_RGB_COLORS);
}

void show_changes(HDC dc, const Surface& surface, ShownPixels& p, int scale, Rect area) {
    match_size(p, surface);
    area = clip_to_surface(surface, area);
    if (is_empty(area)) return;
    for (int64_t top = area.top; top < area.bottom; top += kBandRows) {
        int bottom = int(std::min<int64_t>(top + kBandRows, area.bottom));
        Rect box = changed_box(p.shown.pixels.data(), surface.pixels.data(), surface.width,
                               int(top), bottom);
        if (is_empty(box)) continue;
        take_box(p, surface, box);
        blit(dc, surface, box, scale, p.scratch);
    }
}

void repaint(HDC dc, const Surface& surface, ShownPixels& p, int scale, Rect area) {
    match_size(p, surface);
    area = clip_to_surface(surface, area);
    if (is_empty(area)) return;
    take_box(p, surface, area);
    blit(dc, surface, area, scale, p.scratch);
}

}  // namespace plat::win32
