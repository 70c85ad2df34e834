/*
 * Drives the headless game over a private copy of the script and hands each shown frame to the
 * outputs. run_replay makes the copy, installs on_event as the game observer and on_present as the
 * present hook, then runs game_main until the game ends. The hooks share one Replay, which tracks
 * the position in FrameSource and fills ReplayResult as events and frames arrive. Once stopping is
 * set, later frames and the playback-end hook are ignored, and the window close issued by stop
 * ends the game as a quit would.
 */
#include "replay_run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform.h"
#include "private_script_run.h"
#include "replay_messages.h"
#include "tovik.h"
#include "tovik_headless.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPrivatePrefix = "tovik-replay-";

struct Replay {
    Replay(const Options& o, long long size, Outputs& outputs, ReplayResult& r)
        : options(o),
          out(outputs),
          result(r),
          script_size(size),
          tty_progress(!o.quiet && ::isatty(STDERR_FILENO)) {}

    const Options& options;
    Outputs& out;
    ReplayResult& result;
    long long script_size;
    bool tty_progress;      // the progress goes to a terminal
    FrameSource at;         // where the replay stands
    bool stopping = false;  // the game is being ended
    Clock::time_point play_start, play_end, last_progress;
};

// Closes the game window: the game then ends as it would on a quit.
void stop(Replay& r) {
    // The guard closes the window only once, however many failures follow.
    if (r.stopping) return;
    r.stopping = true;
    tvh_close_window(TVH_GRAPHICS);
}

void fail(Replay& r) {
    r.result.failed = true;
    stop(r);
}

void show_progress(Replay& r, bool done) {
    if (!r.tty_progress) return;
    if (done) {
        std::fputs("\r\033[K", stderr);
        return;
    }
    Clock::time_point now = Clock::now();
    // Redrawn at most every 250 ms; on_event also calls this only every 1024 events, so the clock
    // is rarely read.
    if (now - r.last_progress < std::chrono::milliseconds(250)) return;
    r.last_progress = now;
    long long offset = 0;
    tvh_script_position(nullptr, &offset, nullptr);
    // Percent is the byte offset over the script size: offset 512 of 2048 gives 25; a size of 0
    // shows 100.
    int percent = r.script_size > 0 ? int(100 * offset / r.script_size) : 100;
    std::fprintf(stderr, "\r%s: %3d%% of the script, %ld events", kProgram, percent, r.at.events);
}

void on_event(int kind, const GameState* state, const Swarm* swarm, void* user) {
    Replay& r = *static_cast<Replay*>(user);
    if (kind == GX_EVENT_QUIT) return;  // the quit is the replayer's own, not the script's
    r.result.events = ++r.at.events;
    r.at.last_kind = kind;
    // The line is kept so --check messages can point at the statement behind a frame.
    tvh_script_position(&r.at.last_line, nullptr, nullptr);
    if (state && swarm) {  // the title screen has neither
        r.result.state = *state;
        r.result.swarm = *swarm;
    }
    if ((r.at.events & 1023) == 0) show_progress(r, false);
    // Equality is tested after each increment, so this fires on exactly the until-th event; since
    // events start at 1, an until of 0 never matches.
    if (r.options.until == r.at.events && !r.stopping) {
        r.result.until_reached = true;
        headless::stop_private_script_playback();  // the next wait is for live input: the end
    }
}

void on_present(const uint32_t* pixels, int width, int height, void* user) {
    Replay& r = *static_cast<Replay*>(user);
    // Frames shown after stopping are neither counted nor written.
    if (r.stopping) return;
    r.result.frames = ++r.at.frame;
    // The size is checked before write_frame because every output assumes frames of the drawing
    // area's size.
    if (width != plat::kDrawingAreaWidth || height != plat::kDrawingAreaHeight) {
        say("the drawing area: not the expected %d x %d pixels", plat::kDrawingAreaWidth,
            plat::kDrawingAreaHeight);
        return fail(r);
    }
    if (!write_frame(r.out, pixels, r.at)) fail(r);
}

void on_playback_started(void* user) { static_cast<Replay*>(user)->play_start = Clock::now(); }

// The script has ended (or --until stopped it): the last frame is on the screen.
void on_playback_ended(void* user) {
    Replay& r = *static_cast<Replay*>(user);
    // After a failure, neither the end time nor the last frame is recorded.
    if (r.stopping) return;
    r.play_end = Clock::now();
    int at_end = 0;
    tvh_script_position(&r.result.end_line, nullptr, &at_end);
    r.result.end_at_end = at_end != 0;
    if (!save_last_frame(r.out)) return fail(r);
    // Setting stopping here, without closing the window, keeps on_present from writing any frame
    // after the saved one.
    r.stopping = true;  // the quit that follows ends the game
}

// Makes the private copy of the script, which the game plays. False after saying why.
bool start_playing(const Options& o, Replay& r) {
    headless::ScriptRunHooks hooks{on_playback_started, on_playback_ended, &r};
    headless::ScriptRunFailure f =
        headless::start_private_script_run(o.script.c_str(), kPrivatePrefix, hooks);
    const char* script = o.script.c_str();
    // Each failure step gets its own message; kNone is the only success.
    switch (f.step) {
        case headless::ScriptRunFailure::kNone:
            return true;
        case headless::ScriptRunFailure::kNotAFile:
            say("%s: not a regular file", script);
            break;
        case headless::ScriptRunFailure::kUnreadable:
            say("%s: %s", script, f.reason.c_str());
            break;
        case headless::ScriptRunFailure::kNoDirectory:
            say("%s: cannot make a private directory: %s", f.place.c_str(), f.reason.c_str());
            break;
        case headless::ScriptRunFailure::kNoCopy:
            say("%s: cannot copy it into %s: %s", script, f.place.c_str(), f.reason.c_str());
            break;
    }
    return false;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

bool run_replay(const Options& o, long long script_size, Outputs& out, ReplayResult& result) {
    Replay r(o, script_size, out, result);
    if (!start_playing(o, r)) return false;
    game_set_observer(on_event, &r);
    tvh_set_present_hook(on_present, &r);
    tvh_show_frames_in_place(1);

    Clock::time_point start = Clock::now();
    // game_main blocks until the game ends, and every hook above runs inside this call.
    result.status = game_main(nullptr, nullptr, "", GX_SHOW_NORMAL);
    result.wall_seconds = seconds(Clock::now() - start);
    result.play_seconds = seconds(r.play_end - r.play_start);
    // Clears the progress line so later messages start on a clean line.
    show_progress(r, true);

    // The hooks are removed before r is destroyed, since both hold a pointer to it.
    game_set_observer(nullptr, nullptr);
    tvh_set_present_hook(nullptr, nullptr);
    headless::end_private_script_run();
    // Returns true even when an output failed: that outcome is carried in result.failed.
    return true;
}
