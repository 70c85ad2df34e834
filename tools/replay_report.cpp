/*
 * Turns a finished replay's result into what the tool reports afterwards: report_script judges the
 * script itself, print_state writes the beetles and game state to standard output, and print_stats
 * writes the counts and timings to standard error.
 */
#include "replay_report.h"

#include <cstdio>

#include "replay_messages.h"

bool report_script(const Options& o, const ReplayResult& r) {
    const char* script = o.script.c_str();
    // Neither case is judged here: --until ends the playback before the script's end on purpose,
    // and a failure was already reported.
    if (r.until_reached || r.failed) return true;
    bool early = !r.end_at_end;
    // With no event delivered, the result is false either way; the message depends on whether
    // playback stopped at a non-statement line or at the script's end.
    if (r.events == 0) {
        if (early)
            say("%s:%lld: not a script statement; nothing was replayed", script, r.end_line);
        else
            say("%s: no statement to replay", script);
        return false;
    }
    if (early) {
        say("%s:%lld: warning: the playback stopped here, at a line that is not a statement; %ld "
            "events were replayed",
            script, r.end_line, r.events);
    }
    return true;
}

bool print_state(const ReplayResult& r) {
    for (int i = 0; i < SWARM_SIZE; ++i) {
        const Beetle& b = r.swarm.beetles[i];
        std::printf("%d %d %d %d %d %d %d %d %d\n", i, b.x, b.y, b.size, b.speed, b.color,
                    b.heading, b.state, b.leg_phase);
    }
    std::printf("score=%d level=%d running=%d\n", r.state.score, r.state.level, r.state.running);
    // Checking after the flush also catches a write error left by any of the printf calls above.
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

void print_stats(const ReplayResult& r) {
    double play = r.play_seconds;
    // The events/s rate divides by play time only, not wall time; a play time of zero prints 0
    // instead.
    std::fprintf(stderr, "events %ld\nframes %ld\nscore %d\nlevel %d\nwall %.3f s\nevents/s %.0f\n",
                 r.events, r.frames, r.state.score, r.state.level, r.wall_seconds,
                 play > 0 ? double(r.events) / play : 0.0);
}
