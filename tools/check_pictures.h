// Pictures of a difference, made as the headless library's TOVIK_CHECK and TOVIK_DIFF
// make them (frame_check.h): the pixels that differ beyond a tolerance, and the
// expected picture faded with those pixels in red.
#pragma once

#include <string>

#include "check_options.h"

struct PictureComparison {
    bool read = false;  // false: a picture could not be read (error says why)
    std::string error;
    long long differing = 0;  // the pixels that differ; all of them for two sizes
    bool differs = false;     // more than the tolerance's pixels (any, without one)
};

// Compares two PNG files; with difference not empty, saves the difference picture
// there when they are of one size.
PictureComparison compare_pictures(const std::string& expected, const std::string& actual,
                                   const Tolerance& t, const std::string& difference);
