// The values of an unattended run (tovik_headless.h documents each variable), read
// and checked before anything is made: a value that is bad is one line naming the
// variable and why, and nothing is left behind by the check.
#pragma once

#include <memory>
#include <string>

#include "hash_list.h"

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
    // TOVIK_CHECK's list, opened by the check and read by the run from there: a list may
    // be a pipe, which can be read once only. Null: the run opens check itself.
    std::shared_ptr<plat::HashList> check_list;
    std::string diff;
    Tolerance tolerance;
    std::string frames;
    std::string log, calls;
    long long max_events = 0;  // 0: no limit
    double timeout = 0;        // seconds of wall clock; 0: no limit
    std::string timeout_given;
    // TOVIK_RECORD, read here only to be kept apart from the inputs: the recording is
    // the library's own (environment_run.h).
    std::string record;

    // Whether any of them was set: the program then runs unattended.
    bool any() const;
};

// Reads the variables through lookup (getenv, or a test's table), which returns null
// for a variable not set; an empty value is a bad one. Returns "" when every value is
// good, or the line that says which is not: "NAME=VALUE: why". Besides each value's own
// rules: a file that the run writes is a regular file or a new one (never a FIFO, which
// would stop the run before it starts, nor a directory; a character device such as
// /dev/null is written in place), and no output of the run may be one of its inputs,
// TOVIK_PLAY's script and TOVIK_CHECK's list or frames, by the same name, a link or a
// symlink, nor a frame of TOVIK_FRAMES. TOVIK_PLAY's script is read when its private
// copy is made (private_script_run.h).
using Lookup = const char* (*)(const char* name);
std::string read_unattended_settings(UnattendedSettings& settings, Lookup lookup);

}  // namespace headless
