// Pictures of a difference: PNG files read and written as 0x00RRGGBB pixels, compared
// as TOVIK_TOLERANCE compares them, and the difference drawn as the headless
// library's TOVIK_DIFF draws it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check_options.h"

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row-major
};

// False after putting the reason into error.
bool read_picture(const std::string& path, Picture& p, std::string& error);
bool write_picture(const std::string& path, const Picture& p, std::string& error);

// The pixels that differ: a pixel differs when one of its channels differs by more
// than t.distance (by anything, without a tolerance). Pictures of two sizes differ
// in every pixel of the larger.
long differing_pixels(const Picture& expected, const Picture& actual, const Tolerance& t);
// Whether the pictures differ: more than t.pixels differing pixels (any, without a
// tolerance).
bool pictures_differ(long differing, const Tolerance& t);

// The expected picture dimmed toward white, with the differing pixels in red.
Picture difference_picture(const Picture& expected, const Picture& actual, const Tolerance& t);
