// The reference's runs, kept in a cache directory: one entry per program and script,
// named by the script and a hash of both files' contents, holding what the
// submissions are compared with. Each output reaches the entry (by a rename) only
// from a run that played the whole script, so an entry never holds a part of a run,
// and checkers sharing the cache at the same time cannot spoil it.
//   ENTRY/hashes.txt  the hash of every frame (TOVIK_HASHES), for an exact check
//   ENTRY/frames/     every frame (TOVIK_FRAMES), for --tolerance and for pictures
//   ENTRY/log.txt     the message log (TOVIK_LOG); ENTRY/calls.txt the call log
//   ENTRY/last.png    the last frame
#pragma once

#include <mutex>
#include <string>

#include "check_class.h"
#include "check_options.h"
#include "check_run.h"

struct ReferenceCache {
    std::string dir;
    bool made_here = false;  // a private directory, removed at the end
    std::string program;     // the reference, absolute
    unsigned long long program_hash = 0;
};

// Opens --reference-cache (made when missing) or a private directory. False after
// saying why.
bool open_reference_cache(const CheckOptions& o, const std::string& program, ReferenceCache& c);
void close_reference_cache(ReferenceCache& c);

// The reference's run of one script.
struct ReferenceScript {
    std::string entry;    // the cache entry's directory
    bool played = false;  // false: the reference cannot play the script
    std::string refusal;  // then why, in a line
    bool cached = false;  // every output came from an earlier check
    double seconds = 0;   // the run's wall time, when it ran
    // The frames, made the first time a picture needs them.
    std::mutex frames_lock;
    bool frames_tried = false;
    std::string frames_error;
};

// Finds the entry's outputs that the options compare, or runs the reference for the
// missing ones. Fills r; r.played false when the reference cannot play the script.
// Returns whether the reference ran.
bool prepare_reference(const CheckOptions& o, const ReferenceCache& c, const Script& s,
                       ReferenceScript& r);

// The entry's frames directory, made now when it is missing (by one thread; the others
// wait). Empty after a failure, whose reason is r.frames_error.
std::string reference_frames(const CheckOptions& o, const ReferenceCache& c, const Script& s,
                             ReferenceScript& r);

// The limit of events a run of a script gets: more than the script holds, so that a
// program that goes on after the script's end is stopped soon.
long long event_limit(const Script& s);

// The settings of every run of a program on a script: the script, the limits (the
// library's and the checker's own), the message log as log.txt.
void add_run_settings(RunRequest& run, const CheckOptions& o, const Script& s);
