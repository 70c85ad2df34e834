// The names of the files in a directory of frames: "frame_NNNNNN.png", as TOVIK_FRAMES
// and tovik-replay --frames write them and TOVIK_CHECK and tovik-check read them.
#pragma once

#include <string>

namespace headless {

// The name of frame number n (1 for the first): "frame_NNNNNN.png", six digits at least.
std::string frame_file_name(long n);

// Whether a file name (no directory) is one of a frame: "frame_" first, ".png" last.
bool is_frame_name(const std::string& name);

// Whether the directory dir holds a file whose name is_frame_name takes. False for a
// directory that cannot be read or does not exist.
bool holds_frames(const std::string& dir);

// Whether writing the names that is_written takes into dir would write over file: its
// name is one of them and its directory is dir, by the same name, a link or a symlink.
// False when dir is empty.
bool written_in(const std::string& file, const std::string& dir,
                bool (*is_written)(const std::string&));

}  // namespace headless
