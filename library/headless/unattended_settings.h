// The values of an unattended run (tovik_headless.h documents each variable), read
// and checked before anything is made: a value that is bad is one line naming the
// variable and why, and nothing is left behind by the check.
#pragma once

#include <string>

namespace headless {

// TOVIK_TOLERANCE=DISTANCE,PIXELS: a pixel differs only when one of its channels
// differs by more than distance, a frame only when more than pixels of its pixels do.
struct Tolerance {
    int distance = 0;
    long long pixels = 0;
};

// Paths are absolute (the program may change its directory); given keeps the value
// as the user wrote it, for the messages. An empty path is a variable not set.
struct UnattendedSettings {
    std::string play, play_given;
    std::string last_frame;
    std::string hashes;
    std::string check, check_given;
    bool check_is_frames = false;  // TOVIK_CHECK names a directory of frames, not a hash list
    std::string diff;
    Tolerance tolerance;
    std::string frames;
    std::string log, calls;
    long long max_events = 0;  // 0: no limit
    double timeout = 0;        // seconds of wall clock; 0: no limit
    std::string timeout_given;

    // Whether any of them was set: the program then runs unattended.
    bool any() const;
};

// Reads the variables through lookup (getenv, or a test's table), which returns null
// for a variable not set; an empty value is a variable not set. Returns "" when every
// value is good, or the line that says which is not: "NAME=VALUE: why". TOVIK_PLAY's
// script is checked when its private copy is made (private_script_run.h).
using Lookup = const char* (*)(const char* name);
std::string read_unattended_settings(UnattendedSettings& settings, Lookup lookup);

// The name of frame number n in a directory of frames: "frame_NNNNNN.png", as
// tovik-replay --frames names them.
std::string frame_file_name(long n);

}  // namespace headless
