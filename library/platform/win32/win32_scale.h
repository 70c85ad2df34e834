// How many screen pixels a library pixel takes on Windows: whole numbers only, so
// that every pixel is a block of N x N screen pixels and nothing is smoothed.
#pragma once

namespace plat::win32 {

// Makes the process aware of each monitor's resolution (Windows draws nothing of
// ours enlarged) and returns the scale for the primary screen (plat::choose_scale). Called once,
// before the first window is made.
int choose_scale();

}  // namespace plat::win32
