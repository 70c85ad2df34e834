// What tovik-replay tells after a replay: the script's own faults, the game's
// state (--state, on standard output) and the figures (--stats, on standard error).
#pragma once

#include "replay_options.h"
#include "replay_run.h"

// Says where the playback stopped before the end of the script, if it did. False
// when the script replayed nothing.
bool report_script(const Options& o, const ReplayResult& r);

// A line per beetle, then the score, level and running flag. False when standard
// output cannot be written.
bool print_state(const ReplayResult& r);

void print_stats(const ReplayResult& r);
