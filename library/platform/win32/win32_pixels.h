// A native window's pixels: what it shows of its record's surface, sent to the
// screen with SetDIBitsToDevice, enlarged by whole pixels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "../platform.h"

namespace plat::win32 {

// What a window shows, in library pixels. A pixel of unknown content (the window
// has just been made or sized) holds kUnknownPixel, which no surface pixel equals.
struct ShownPixels {
    Surface shown;
    std::vector<uint32_t> scratch;  // a box enlarged to screen pixels
};
constexpr uint32_t kUnknownPixel = 0xFF000000u;

// Sends what differs between surface and what the window shows inside area
// (library pixels), band by band of rows, each band as the one box that holds its
// changes; what was sent is then shown. Called to present a frame and for the
// changes of a surface drawn by the library.
void show_changes(HDC dc, const Surface& surface, ShownPixels& p, int scale, Rect area);

// Sends area of surface as it is, changed or not (the window lost those pixels).
// Called for WM_PAINT.
void repaint(HDC dc, const Surface& surface, ShownPixels& p, int scale, Rect area);

// Sends box of surface to the same place of the window, each pixel as a block of
// scale x scale screen pixels. box must lie on the surface.
void blit(HDC dc, const Surface& surface, const Rect& box, int scale,
          std::vector<uint32_t>& scratch);

}  // namespace plat::win32
