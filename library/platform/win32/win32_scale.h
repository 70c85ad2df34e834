// How many screen pixels a library pixel takes on Windows: whole numbers only, so
// that every pixel is a block of N x N screen pixels and nothing is smoothed.
#pragma once

namespace plat::win32 {

// The scale for a screen of dpi dots per inch and size screen_width x
// screen_height, or forced (TOVIK_SCALE's value: "1", "2" or "3"; null or "" when
// unset): 2 from 192 dpi, 3 from 288, 1 below; lowered while the graphics window's
// outer 601 x 540 would not fit the screen at that scale. A forced value other than
// 1, 2 or 3 is ignored, and *ignored is set (a report for stderr).
int scale_for(int dpi, int screen_width, int screen_height, const char* forced, bool* ignored);

// Makes the process aware of each monitor's resolution (Windows draws nothing of
// ours enlarged) and returns the scale for the primary screen. Called once, before
// the first window is made.
int choose_scale();

}  // namespace plat::win32
