// A program run from a private copy of a script: the one service behind tovik-replay
// and the unattended run (TOVIK_PLAY).
//
// The copy lies alone in a new directory that only this user can enter, in the
// system's temporary directory, and the library reads it as its script file, so the
// user's own TOVIK.SCR is never read nor written. The first wait that would block
// gets the Playback command, as Ctrl+P at that moment would; a playing script lets a
// wait block only for the timer tick of a paced periodic event (lib::pace_playback),
// so the next other wait that would block comes once the script has ended (or its
// playback was stopped): from then on every such wait gets a quit.
// The directory is removed by end_private_script_run, and when the process ends by
// a fatal signal; one left by a process killed outright is removed by the next run
// that uses the same prefix.
//
// One run at a time: starting one ends the run before it. A run takes the headless
// backend's idle hook, so it is started before the program's first wait, and the
// program sets no idle hook of its own.
#pragma once

#include <string>

namespace headless {

// Told at the two turns of a run. started: the first wait that would block, right
// before the Playback command is posted. ended: the first wait that would block after
// it, right before the first quit is posted (the last frame is then on the screen).
struct ScriptRunHooks {
    void (*started)(void* user) = nullptr;
    void (*ended)(void* user) = nullptr;
    void* user = nullptr;
};

// Why a run could not start. Nothing is left behind.
struct ScriptRunFailure {
    enum Step {
        kNone,         // it started
        kNotAFile,     // the script is not a regular file
        kUnreadable,   // the script cannot be opened or read (reason says why)
        kNoDirectory,  // the private directory cannot be made in place (reason says why)
        kNoCopy,       // the copy cannot be written into place, the private directory
    } step = kNone;
    std::string reason;  // the system's words for the call that failed
    std::string place;   // the directory named by kNoDirectory and kNoCopy
};

// Makes the private copy of script (the directory named prefix, the process id and a
// unique end, after removing the stale ones of that prefix), points the library's
// script file at it, and takes the idle hook for the run. Returns step kNone when it
// started.
ScriptRunFailure start_private_script_run(const char* script, const char* prefix,
                                          const ScriptRunHooks& hooks = {});

// Stops the playback now, as the Playback command does: the next wait that would
// block ends the run. Only while the script plays.
void stop_private_script_playback();

// Gives the idle hook back, points the library at its usual script file again and
// removes the directory with the copy. Does nothing when no run was started; safe to
// call more than once.
void end_private_script_run();

}  // namespace headless
