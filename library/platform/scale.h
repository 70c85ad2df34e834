// How many screen pixels a library pixel takes on a desktop: whole numbers only, so
// that every pixel is a block of N x N screen pixels and nothing is smoothed. The rule
// of every desktop backend, which each calls with its own screen's resolution and size.
#pragma once

namespace plat {

// The scale for a screen of dpi dots per inch and size screen_width x
// screen_height, or forced (TOVIK_SCALE's value: "1", "2" or "3"; null or "" when
// unset): 2 from 192 dpi, 3 from 288, 1 below; lowered while the graphics window's
// outer 601 x 540 would not fit the screen at that scale. A forced value other than
// 1, 2 or 3 is ignored, and *ignored is set (a report for stderr).
int scale_for(double dpi, int screen_width, int screen_height, const char* forced, bool* ignored);

// scale_for with TOVIK_SCALE's value, saying on stderr when it is ignored.
int choose_scale(double dpi, int screen_width, int screen_height);

}  // namespace plat
