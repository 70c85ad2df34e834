// One run of a program: started in a directory of its own with the TOVIK_ variables
// asked for (and none of the caller's), its stdout and stderr in files there, its
// standard input empty, and ended by the checker when it outlives its limit.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct RunRequest {
    std::string program;    // absolute path
    std::string directory;  // exists; the program's working directory
    std::vector<std::pair<std::string, std::string>> environment;  // added TOVIK_ variables
    double kill_after = 0;  // seconds after which the program and its children are killed
};

struct RunOutcome {
    std::string start_error;   // not empty: the program could not be started
    int status = -1;           // the exit status, when it exited
    int signal = 0;            // the signal that ended it, when one did
    bool killed = false;       // the checker ended it at kill_after
    bool interrupted = false;  // the checker was interrupted and ended it
    double seconds = 0;        // wall time
    std::string stderr_text;   // what it wrote on stderr (its first 64 kB)
};

RunOutcome run_program(const RunRequest& r);

// Set from a signal handler: every run in progress is ended at once, and no other
// starts. Installed by install_interrupt_handler (SIGINT, SIGTERM, SIGHUP).
void install_interrupt_handler();
bool interrupted();

// A directory for the check's files: the one given (made when missing), or, when
// none is, a new private one under $TMPDIR named from private_name ("tovik-check"),
// which *made_here says is to be removed. Absolute; empty after saying why not.
std::string open_directory(const std::string& given, const char* private_name, bool* made_here);
// Removes a private directory that open_directory made.
void close_directory(const std::string& dir, bool* made_here);

// A text file's contents; false when it cannot be read.
bool read_text_file(const std::string& path, std::string& text, size_t limit = size_t(-1));

// Whether path names anything (a symlink by what it points to).
bool exists(const std::string& path);
