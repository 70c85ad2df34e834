// A frame compared with the frame expected of it, pixel by pixel: what TOVIK_CHECK
// does with a directory of frames, and the pictures TOVIK_DIFF saves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "unattended_settings.h"

namespace headless {

// Pixels as the library keeps them: 0x00RRGGBB, width to a row.
struct Picture {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
};

// Reads a PNG file of any color type, bit depth and interlace into picture, by its
// stored samples, the same on every system: a 16-bit channel by its high byte, gray
// as three equal channels, a palette index as its color; transparency is dropped,
// and gamma or color chunks change nothing. False with why set (one phrase, never
// empty) when it cannot, the picture then empty. Image data too short to fill the
// picture its header gives is refused before the picture is allocated.
bool read_png(const std::string& path, Picture& picture, std::string& why);

// The same, of a file's bytes in memory.
bool read_png_bytes(const uint8_t* bytes, size_t size, Picture& picture, std::string& why);

// How many pixels of actual differ from expected's beyond the tolerance's distance (a
// pixel differs when one of its channels does by more than it). The two are of one
// size.
long long differing_pixels(const uint32_t* expected, const uint32_t* actual, size_t count,
                           int distance);

// The difference picture: expected faded toward white, with every pixel that differs
// beyond distance in pure red.
Picture difference_picture(const Picture& expected, const uint32_t* actual, int distance);

}  // namespace headless
