// tovik-check's records: the class (the reference, the scripts, the submissions) and
// the result of each submission on each script; and the run of the whole class.
#pragma once

#include <string>
#include <vector>

#include "check_options.h"

// A result's verdict, from the best to the worst that the report tells first.
enum class Verdict {
    kPass,     // every comparison agreed
    kWrong,    // a frame, a log line, a call line or the last frame differs
    kRefused,  // the script was not played: by the reference, or by the submission
    kTimeout,  // a time limit or the limit of events ended the run
    kCrash,    // a signal, or an exit status the reference did not have
};
const char* verdict_name(Verdict v);

// The first line where two logs ("EVENT<TAB>TEXT" lines) differ.
struct LineDifference {
    long line = 0;                  // 1 for the first line; 0: no difference
    std::string expected, actual;   // the lines; empty where that log has none
    bool expected_missing = false;  // the expected log ends before line
    bool actual_missing = false;    // the submission's log ends before line
};

struct Result {
    Verdict verdict = Verdict::kPass;
    std::string what;           // one line: what happened, for every verdict but kPass
    bool by_reference = false;  // kRefused because the reference cannot play the script
    // The first frame that differs, and what led to it; frame 0: none found.
    long frame = 0, event = 0, script_line = 0;
    std::string frame_report;  // the library's own line about it
    long differing_pixels = -1;
    LineDifference log, calls;
    bool last_differs = false;
    // The pictures of the difference (of the frame, or of the last frame), or empty.
    std::string expected_png, actual_png, difference_png;
    double seconds = 0;
    std::string run_dir;      // where the program ran: its logs and stderr
    std::string stderr_tail;  // the end of what the program wrote on stderr
};

struct Script {
    std::string path;  // absolute
    std::string name;  // the file's name, NAME.scr
    long long events = 0;
};

struct Submission {
    std::string given;            // as the command line named it
    std::string path;             // absolute
    std::string label;            // the shortest end of the path that no other submission shares
    std::vector<Result> results;  // one per script, in the scripts' order
};

struct Class {
    std::string reference;  // absolute
    std::vector<Script> scripts;
    std::vector<Submission> submissions;
    std::vector<std::string> reference_refusals;  // one line per script the reference refuses
    std::string runs_dir;                         // every run's directory is RUNS/LABEL/SCRIPT
    bool runs_made_here = false;
    double wall_seconds = 0;
    long runs = 0;  // the programs run, the reference's included
    bool interrupted = false;
};

// The reference, the scripts DIR/*.scr (by name) and the submissions, each named
// with its absolute path and its label. False after saying what is wrong.
bool find_class(const CheckOptions& o, Class& c);

// Makes --runs, or a private directory for the runs. False after saying why.
bool open_runs(const CheckOptions& o, Class& c);
// Removes the private directory.
void close_runs(Class& c);

// Runs the reference on every script (or takes its runs from the cache), then every
// submission on every script, o.jobs at a time, and fills every result. False when
// the check could not be made (said why); c.interrupted after an interrupt.
bool run_class(const CheckOptions& o, Class& c);

bool every_result_passed(const Class& c);
