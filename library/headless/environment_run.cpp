// The headless library's part of the environment run (environment_run.h): a program
// run unattended, as the TOVIK_ variables of tovik_headless.h ask.
//
// The values are read at gx_open, where a bad one ends the process before the
// program runs. TOVIK_PLAY plays a private copy of the script (private_script_run.h);
// with no script, a wait that can never end gets a quit instead of ending the process.
// TOVIK_PACE=recorded paces that playback. What the run keeps and writes is unattended_run.h's;
// this file ends the process when the run asks for it (a frame that differs, an output that failed,
// a limit reached), and at the program's own end writes everything and removes the private copy, on
// every way out: the program's exit, a limit, a fatal signal.
//
// TOVIK_TIMEOUT is watched on a thread of its own, on the wall clock, so that a program
// that never waits is caught too. At the limit the program ends itself at its next call
// into the library; one that makes none for a moment is ended from the watching thread.
// One lock keeps the two threads from writing the outputs at once.
//
// A program that drives the waits itself (an idle hook or a stall handler set before
// gx_open) gets no unattended run.
#include "environment_run.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "headless/headless.h"
#include "library_access.h"
#include "present_observer.h"
#include "private_script_run.h"
#include "process_guard.h"
#include "tovik.h"
#include "unattended_run.h"

namespace {

constexpr const char* kPlayPrefix = "tovik-play-";
// How long a program past its time limit has to reach the library and end itself
// before the watching thread ends it: far longer than any program that calls into
// the library at all goes without doing so.
constexpr auto kGrace = std::chrono::milliseconds(250);

headless::UnattendedSettings g_settings;
std::atomic<bool> g_timed_out{false};
// Taken around every step of the run, by the program's thread and the watching one;
// the thread that ends the process keeps it. Recursive: ending the run may log a line.
std::recursive_mutex& run_lock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;  // never destroyed
    return *lock;
}
bool g_ending = false;  // the process is being ended: the steps do nothing more

void say(const std::string& line) {
    if (!line.empty()) std::fprintf(stderr, "%s: %s\n", environment_speaker(), line.c_str());
}

// Everything written, the private copy removed; the lock is held.
headless::Ending wind_up(bool complete) {
    g_ending = true;
    environment_end_recording();
    headless::Ending e = headless::finish_unattended_run(complete);
    headless::end_private_script_run();
    return e;
}

// Ends the process as the run asks: everything written first, then the line. The lock
// is held.
[[noreturn]] void end_process(const headless::Ending& why) {
    headless::Ending more = wind_up(false);
    say(why.line);
    say(why.also);
    if (more.line != why.line) say(more.line);
    std::fflush(nullptr);
    std::_Exit(why.status);
}

void end_if(const headless::Ending& e) {
    if (e) end_process(e);
}

// At each step of the run: a time limit reached ends the process now.
void check_time() {
    if (g_timed_out.load(std::memory_order_relaxed))
        end_process(headless::unattended_limit_ending(true));
}

void watch_time(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    g_timed_out = true;
    std::this_thread::sleep_for(kGrace);
    std::lock_guard lock(run_lock());
    if (!g_ending) end_process(headless::unattended_limit_ending(true));
}

// At exit, after the program's own end.
void finish_at_exit() {
    std::lock_guard lock(run_lock());
    if (g_ending) return;
    headless::Ending e = wind_up(true);
    if (!e) return;
    say(e.line);
    std::fflush(nullptr);
    std::_Exit(e.status);
}

void on_present(const uint32_t* pixels, int width, int height) {
    std::lock_guard lock(run_lock());
    if (g_ending) return;
    end_if(headless::unattended_frame(pixels, width, height));
    check_time();  // after the frame: the last frame presented is in every output
}

void on_fatal_signal() { headless::flush_unattended_run_from_signal(); }

// With no script, a wait that nothing can ever end is a quit.
void quit_when_stalled(const char*, void*) { plat::post_quit(); }

// The script has ended: a playback that stopped before the script's end says where.
void on_playback_ended(void*) {
    lib::PlaybackEnd end = lib::playback_end();
    std::string where = "TOVIK_PLAY=" + g_settings.play_given;
    std::string at = where + ":" + std::to_string(end.line);
    std::string played =
        "; " + std::to_string(headless::unattended_events()) + " events were played";
    switch (end.why) {
        case lib::PlaybackEnd::kNone:
        case lib::PlaybackEnd::kEndOfFile:
            return;
        case lib::PlaybackEnd::kNotAStatement:
            say(at + ": warning: the playback stopped here, at a line that is not a statement" +
                played);
            return;
        case lib::PlaybackEnd::kUnfinishedLine:
            say(at +
                ": warning: the playback stopped here, at a last line without its line "
                "end, which was not played" +
                played);
            return;
        case lib::PlaybackEnd::kReadError:
            say(at + ": warning: the playback stopped here: the script cannot be read: " +
                std::strerror(end.error) + played);
            return;
        case lib::PlaybackEnd::kCannotOpen:
            say(where +
                ": warning: the private copy of the script cannot be opened; no event was "
                "played");
            return;
    }
}

std::string start_play() {
    const char* script = g_settings.play_given.c_str();
    auto bad = [&](const std::string& why) {
        return "TOVIK_PLAY=" + std::string(script) + ": " + why;
    };
    headless::ScriptRunHooks hooks{nullptr, on_playback_ended, nullptr};
    headless::ScriptRunFailure f =
        headless::start_private_script_run(g_settings.play.c_str(), kPlayPrefix, hooks);
    switch (f.step) {
        case headless::ScriptRunFailure::kNone:
            return "";
        case headless::ScriptRunFailure::kNotAFile:
            return bad("the script is not a file");
        case headless::ScriptRunFailure::kNoDirectory:
            return bad("cannot make a private directory for the script");
        case headless::ScriptRunFailure::kNoCopy:
            return bad("cannot copy the script into a private directory: " + f.reason);
        case headless::ScriptRunFailure::kUnreadable:
            break;
    }
    return bad("cannot read the script: " + f.reason);
}

const char* lookup(const char* name) { return std::getenv(name); }

}  // namespace

const char* environment_speaker() { return "tovik headless"; }

bool environment_backend_open(const EnvironmentAsked& asked) {
    if (plat::headless::driven_by_hooks()) return true;  // TOVIK_PLAY is not for such a program
    std::string error = headless::read_unattended_settings(g_settings, lookup);
    bool wanted = g_settings.any() || asked.record;
    if (error.empty() && !g_settings.play.empty()) error = start_play();
    if (error.empty() && asked.pace) lib::pace_playback();
    if (error.empty() && wanted) error = headless::open_unattended_run(g_settings);
    if (!error.empty()) {
        headless::end_private_script_run();
        say(error);
        std::fflush(nullptr);
        std::exit(1);
    }
    if (!wanted) return true;
    if (g_settings.play.empty()) plat::headless::set_stall_handler(quit_when_stalled, nullptr);
    headless::observe_presents(on_present);
    // The frames are read as they are presented, so the window may show the canvas
    // itself and no copy is made at each present; the last frame, saved at the end, is
    // the window's own copy (the canvas may have changed since it was presented).
    bool frames_read =
        !g_settings.hashes.empty() || !g_settings.check.empty() || !g_settings.frames.empty();
    if (frames_read && g_settings.last_frame.empty()) plat::headless::set_present_in_place(true);
    headless::guard::on_fatal_signal_call(on_fatal_signal);
    std::atexit(finish_at_exit);
    if (g_settings.timeout > 0) {
        // The termination signals always reach the program's thread, whose steps hold
        // them back where a signal must not cut them.
        headless::guard::SignalsHeld held;
        std::thread(watch_time, g_settings.timeout).detach();
    }
    return true;
}

void environment_event_delivered(int kind) {
    if (!headless::unattended_run_open()) return;
    std::lock_guard lock(run_lock());
    if (g_ending) return;
    check_time();
    long long line = kind == GX_EVENT_QUIT ? 0 : lib::script_position().line;
    end_if(headless::unattended_event(kind, line));
}

void environment_log_line(const char* text) {
    if (!headless::unattended_run_open()) return;
    std::lock_guard lock(run_lock());
    if (g_ending) return;
    check_time();
    headless::unattended_log_line(text);
}

bool environment_wants_call_lines() {
    if (!headless::unattended_run_open()) return false;
    if (g_timed_out.load(std::memory_order_relaxed)) {
        std::lock_guard lock(run_lock());
        if (!g_ending) check_time();
    }
    return headless::unattended_wants_call_lines();
}

void environment_call_line(const char* text) {
    if (!headless::unattended_run_open()) return;
    std::lock_guard lock(run_lock());
    if (!g_ending) headless::unattended_call_line(text);
}
