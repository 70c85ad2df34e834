// tovik-replay's command line: the options of its help text (and of the manual
// page tovik-replay.1), and the checks of the files they name that need nothing
// opened.
#pragma once

#include <string>

struct Options {
    std::string script, png, frames, hashes, check, png_diff, gif;
    bool state = false, stats = false, quiet = false, force = false;
    long long until = -1;  // -1: to the end of the script
};

// Returns -1 to go on, or the exit status: 0 after --help or --version, 2 after
// saying what is wrong, 1 when standard output cannot be written.
int parse_options(int argc, char** argv, Options& o);

// SCRIPT is a regular file (its size goes to script_size), and no output would
// overwrite an input or another output. False after saying why.
bool check_named_files(const Options& o, long long* script_size);
