// The replay itself: the beetle game, headless, playing a private copy of SCRIPT
// (private_script_run.h) from its first wait, each frame handed to the outputs as
// it is shown, until the script has ended, --until is reached or an output fails.
#pragma once

#include "game_flow.h"
#include "replay_options.h"
#include "replay_outputs.h"
#include "swarm.h"

struct ReplayResult {
    int status = 0;  // the game's own exit status
    long events = 0, frames = 0;
    bool failed = false;         // an output failed or --check found a difference (said)
    bool until_reached = false;  // --until stopped the playback
    long long end_line = 0;      // where the playback ended: the line read last
    bool end_at_end = false;     // ...and whether it met the end of the script
    GameState state;             // after the last event
    Swarm swarm;
    double wall_seconds = 0;  // the whole run
    double play_seconds = 0;  // from the playback's start to its end
};

// Runs the replay. False, after saying why, when the private copy of the script
// cannot be made: nothing was replayed then. script_size is for the progress.
bool run_replay(const Options& o, long long script_size, Outputs& out, ReplayResult& result);
