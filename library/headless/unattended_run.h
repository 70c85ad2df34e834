// What an unattended run keeps and writes (unattended_settings.h names the values):
// the events counted, the frames hashed, saved and checked, the message log and the
// call log. It never ends the process itself: each step says whether the run must end
// (an Ending), and environment_run.cpp ends it. One run a process.
#pragma once

#include <cstdint>
#include <string>

#include "unattended_settings.h"

namespace headless {

// How the run must end: status 0 goes on; otherwise the exit status and the line for
// stderr (without the speaker), and a second one when a fault followed the first.
struct Ending {
    int status = 0;
    std::string line;
    std::string also;
    explicit operator bool() const { return status != 0; }
};
inline constexpr int kStatusFailed = 1;  // a bad value, a difference, an output not written
inline constexpr int kStatusLimit = 3;   // TOVIK_MAX_EVENTS or TOVIK_TIMEOUT

// Makes the outputs (files emptied, directories made). Returns "" or, when one cannot
// be made, the line "NAME=VALUE: why"; nothing is kept then.
std::string open_unattended_run(const UnattendedSettings& settings);
bool unattended_run_open();

// An event the wait returns, of this kind; script_line is the script's line it came
// from, or 0. Ends the run when it is one more than TOVIK_MAX_EVENTS allows.
Ending unattended_event(int kind, long long script_line);
long long unattended_events();

// A line the message log receives, and a drawing call's line.
void unattended_log_line(const char* text);
bool unattended_wants_call_lines();
void unattended_call_line(const char* text);

// A frame shown: hashed, saved, compared. Ends the run when it differs from the one
// expected or an output cannot be written.
Ending unattended_frame(const uint32_t* pixels, int width, int height);

// The run's end, for a limit reached after this many seconds (timeout) or events.
Ending unattended_limit_ending(bool timeout);

// Writes and closes every output; complete: the program has ended by itself, so a
// TOVIK_CHECK that expects more frames fails. TOVIK_LAST_FRAME is saved from the
// graphics window. Returns the first failure. Safe to call more than once.
Ending finish_unattended_run(bool complete);

// From a signal handler: what the text outputs hold reaches their files.
void flush_unattended_run_from_signal();

}  // namespace headless
