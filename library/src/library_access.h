// The library's state as code outside the library sees it: the few accessors
// through which the library's headless side (library/headless/: the test interface
// and the unattended run) reads a program's windows, canvas, log and script, and
// drives its script file. Each is defined by the module that owns what it reads;
// none changes anything unless its name says so.
#pragma once

#include <cstdint>

#include "../platform/platform.h"

namespace lib {

// The script file's name: the file opened in the current directory, and the name
// its messages give wherever it is opened.
inline constexpr const char* kScriptFileName = "TOVIK.SCR";

// ---- Windows and canvas (windows.cpp) -----------------------------------------

// The graphics and log windows and the Run menu: kNoWindow and 0 until gx_open
// has made them.
plat::WindowId graphics_window();
plat::WindowId log_window();
plat::MenuId run_menu();
// The canvas (601 x 540 from gx_open on; no pixels before).
const plat::Surface& canvas();

// ---- Message log (message_log.cpp) ---------------------------------------------

// The stored lines, oldest first: at most 25. A line is null out of range and ""
// where its copy could not be stored.
int log_line_count();
const char* log_line(int index);

// ---- Run commands (run_commands.cpp) -------------------------------------------

// Posts the Playback command to the graphics window, as choosing it in the Run
// menu does.
void post_playback_command();

// ---- Script recording and playback (script.cpp) --------------------------------

// Where the playback stands: the line of the statement read last (1 for the first
// line), the bytes read so far, and whether the last read met the end of the file;
// after the end of the file, which closes the stream, where the playback ended; all
// 0 while no script is open for playback otherwise.
struct ScriptPosition {
    int64_t line = 0;
    int64_t offset = 0;
    bool at_end = false;
};
ScriptPosition script_position();

// How the playback last ended by itself (the Playback command's stop is not an end of
// this kind), and the script line where it did: what a run from a script tells its
// user when the script could not be played to its end.
struct PlaybackEnd {
    enum Why {
        kNone,            // none has ended by itself since the last playback started
        kEndOfFile,       // after the last line
        kUnfinishedLine,  // at a last line without its line end, which was not played
        kNotAStatement,   // at a line that is not a statement
        kReadError,       // the script could not be read (error: errno)
        kCannotOpen,      // the script file could not be opened
    } why = kNone;
    int64_t line = 0;
    int error = 0;
};
PlaybackEnd playback_end();

// Whether a playback is on (the Playback item's check mark).
bool playback_on();

// Paces the playback now on, or else the next one to start: each periodic event it plays
// is delivered at the frame timer's next tick, as a live tick is, instead of at once;
// a click or key comes as soon as the event before it has. The playback's end or stop
// ends the pacing: a later playback plays at full speed again.
void pace_playback();

// Closes both script streams without writing a pending run; from then on the
// script file is opened at path (kept alive by the caller) instead of
// kScriptFileName in the current directory. NULL restores the usual file.
void use_script_file(const char* path);

}  // namespace lib
