// From a run's ending and the files it left to a verdict: what the headless library
// said on stderr, how the program ended, and the logs and last frame compared with
// the reference's.
#pragma once

#include <string>

#include "check_class.h"
#include "check_options.h"
#include "check_run.h"

// The lines the headless library writes on stderr that the checker reads.
struct LibraryReport {
    std::string difference;  // TOVIK_CHECK's line about the first frame that differs
    long frame = 0, event = 0, script_line = 0;  // named by that line, 0 where not
    std::string event_kind;                      // "mouse", "key", "periodic" or "quit"
    std::string limit;                           // TOVIK_TIMEOUT's or TOVIK_MAX_EVENTS's line
    std::string playback_stopped;                // the warning that the playback stopped early
    std::string bad_value;                       // a variable refused at gx_open
    std::string last_line;                       // the last line on stderr at all
};
LibraryReport read_library_report(const std::string& stderr_text);

// Whether the headless library began the message log in the run directory dir: its
// log.txt, or the temporary file beside it that becomes log.txt when the run ends (a
// process ended by a sanitizer or outright never gets that far).
bool library_began_log(const std::string& dir);

// How a run ended, before anything is compared: kPass when it played the script and
// ended as the reference does (exit status 0), or found the first differing frame
// (kWrong, with report.difference). result.what says the rest, naming the script
// (its file's name) where a frame differs.
void judge_ending(const RunOutcome& run, const LibraryReport& report, bool wrote_log,
                  const std::string& script, Result& result);

// "frame 12 differs, after event 11 (mouse) from line 2 of hits.scr".
std::string describe_frame_difference(const LibraryReport& report, const std::string& script);

// Compares two logs of "EVENT<TAB>TEXT" lines; up_to_event >= 0 leaves out the lines of
// later events (the run stopped there).
LineDifference compare_logs(const std::string& expected, const std::string& actual,
                            long up_to_event);

// One line about a log's first difference: "log line 3: expected "...", got "..."".
std::string describe_line_difference(const char* log, const LineDifference& d);

// The signal's name and description: "SIGSEGV, Segmentation fault".
std::string signal_description(int signal);
