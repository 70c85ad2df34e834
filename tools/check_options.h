// tovik-check's command line: the options of its help text (and of the manual page
// tovik-check.1), and how it speaks.
#pragma once

#include <string>
#include <vector>

struct Tolerance {
    bool on = false;   // off: frames are compared exactly, through their hashes
    int distance = 0;  // a pixel differs when a channel differs by more than this
    long pixels = 0;   // a frame differs when more than this many pixels do
};

struct CheckOptions {
    std::string reference, scripts;
    std::vector<std::string> submissions;
    bool frames = true, log = true, calls = false, last = false;  // --compare
    Tolerance tolerance;
    double timeout = 10;  // seconds, per run
    int jobs = 0;         // 0: the number of cores
    std::string reference_cache, runs, junit, gradescope, html;
    std::string visibility = "visible";  // of the Gradescope tests
    bool quiet = false;
};

// Returns -1 to go on, or the exit status: 0 after --help or --version, 2 after saying
// what is wrong, 1 when standard output cannot be written.
int parse_check_options(int argc, char** argv, CheckOptions& o);

// "tovik-check: " and the line, on stderr.
void say(const std::string& line);

// The system's words for an errno value, or "write error" when it is 0.
std::string reason(int error);
