// What a replay writes besides its messages: the last frame as PNG (--png), every
// frame as PNG (--frames), the animated GIF (--gif), the hash list (--hashes), and
// the comparison with a hash list (--check, --png-diff). Each frame is as wide and
// as tall as the platform's drawing area. Every file written appears at its name only
// when whole (output_file.h): one that fails, or that a signal cuts short, is removed,
// and the name keeps what it held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame_files.h"
#include "gif_writer.h"
#include "hash_list.h"
#include "line_file.h"
#include "output_file.h"
#include "replay_options.h"

// Where the replay stands at a frame: what its GIF delay and the messages of
// --check depend on.
struct FrameSource {
    long frame = 0;           // 1 for the first
    long events = 0;          // the events delivered before it
    int last_kind = 0;        // the last of them (an EventKind), when there is one
    long long last_line = 0;  // its line in the script
};

struct Outputs {
    Options options;
    headless::LineFile hashes;
    plat::HashList check;
    std::unique_ptr<FrameFiles> frame_files;  // --frames, saved on several threads
    std::unique_ptr<GifWriter> gif;
    headless::OutputFile gif_file;
    std::vector<uint32_t> previous_frame;  // for --png-diff: the frame before, the last that agreed
};

// Opens every output, after the checks that need no file opened. False after
// saying why.
bool open_outputs(Outputs& out, const Options& o);

// Writes one frame to every output. False when the replay must stop, after saying
// why: an output failed, or --check found a frame that differs.
bool write_frame(Outputs& out, const uint32_t* pixels, const FrameSource& at);

// Saves the frame the graphics window shows as --png. False after saying why.
bool save_last_frame(const Outputs& out);

// After a replay of this many frames: false, after saying so, when the --check list
// holds more.
bool check_list_ended(Outputs& out, long frames);

// Closes every output and puts it in place, but one that failed. False when one of
// them failed; says why unless quiet (a failure already said).
bool close_outputs(Outputs& out, bool quiet);

// Removes every output begun: for a replay that never ran.
void drop_outputs(Outputs& out);
