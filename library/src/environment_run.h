// The run that the environment asks for through TOVIK_ variables, in two parts.
//
// The part every library links (environment_run.cpp): TOVIK_RECORD records every
// delivered event from the first wait into a file, as the Record command at gx_open
// would, but into that file; TOVIK_PLAY plays a script from the first wait, as the
// Playback command at that moment would, but from that file, and the program then goes
// on with live input; TOVIK_PACE=recorded paces that playback (lib::pace_playback). The
// backend's part, chosen when linking as a backend is: the headless library's
// (library/headless/environment_run.cpp) runs a program unattended and plays TOVIK_PLAY
// its own way (from a private copy, with a quit at the script's end; TOVIK_LAST_FRAME,
// the frame lists and checks, the logs, the limits: tovik_headless.h documents them);
// the desktop and browser libraries' (environment_run_none.cpp) reads nothing and
// leaves TOVIK_PLAY to the common part.
//
// A value that is bad ends the process at gx_open, before the program runs, with one
// line on stderr that names the variable and why, and exit status 1.
#pragma once

// ---- The library's calls -------------------------------------------------------

// gx_open, once the windows, the canvas and the frame timer exist, right before it
// returns. Either the run is set up, or a value is bad and the process has ended.
void environment_run_open();
// gx_wait_event, at the start of every wait: the first one starts the common part's
// TOVIK_PLAY playback.
void environment_wait_begins();

// The observers, defined by the backend's part. Each does nothing unless a variable
// asks for it, and each may end the process (a check that failed, a limit reached),
// having written everything so far.
//
// The wait, for every event it returns (the kind it returns), before the recorder
// writes it.
void environment_event_delivered(int kind);
// The message log, for every line it receives, as it receives it (its newline, if it
// has one, still at its end).
void environment_log_line(const char* text);
// The drawing operations, for every call: whether the call's log line is wanted even
// while logging is off. When it is, or while logging is on, the call's line is given
// to environment_call_line as well.
bool environment_wants_call_lines();
void environment_call_line(const char* text);

// ---- Between the two parts -----------------------------------------------------

// What the part every library links was asked for, handed to the backend's part.
struct EnvironmentAsked {
    bool record = false;  // TOVIK_RECORD
    bool play = false;    // TOVIK_PLAY (its file not yet looked at)
    bool pace = false;    // TOVIK_PACE=recorded (only with TOVIK_PLAY)
};
// The backend's part of environment_run_open, after the common part's values were
// checked and before its recording starts. Ends the process as environment_run_open
// says when one of its own values is bad. Returns true when it deals with TOVIK_PLAY
// and TOVIK_PACE itself (it checks the script, plays it and paces it, or deliberately
// does not); false leaves them to the common part.
bool environment_backend_open(const EnvironmentAsked& asked);

// Ends the TOVIK_RECORD recording if it still runs: stops it as the Record command
// would, writing the pending periodic run. Called by gx_close, before it closes the
// script streams, and by the backend's part, before it ends the process itself.
void environment_end_recording();

// How the two parts speak on stderr: "tovik headless: ..." or "tovik: ...".
const char* environment_speaker();
// One line on stderr, then exit status 1: a bad value at gx_open.
[[noreturn]] void environment_refuse(const char* variable, const char* value, const char* why);
