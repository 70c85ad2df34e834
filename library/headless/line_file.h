// The text files of an unattended run (the hash list, the message log and the call
// log): written through a buffer of their own that never moves, so that a fatal
// signal can still hand what it holds to the file (flush_from_signal), and every
// failure kept for the end.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace headless {

struct LineFile {
    int fd = -1;
    std::unique_ptr<char[]> buffer;
    size_t used = 0;
    int error = 0;  // errno of the first write that failed; later writes are dropped
};

// Creates or empties the file. False with errno set.
bool open_line_file(LineFile& file, const std::string& path);

// Appends the bytes; they reach the file when the buffer is full, at flush and at close.
void put(LineFile& file, const char* data, size_t size);

// A line of a log: "EVENT<TAB>TEXT", TEXT without the newline at its end; a line end
// (a newline or a carriage return) or a backslash inside TEXT is written \n, \r or \\,
// so that every line of the file is one line of the log.
void put_log_line(LineFile& file, long long event, const char* text);

// Writes what the buffer holds. False when a write has failed (error says why).
bool flush(LineFile& file);
// Flushes and closes; false when a write or the close has failed. Safe when not open.
bool close(LineFile& file);

// From a signal handler: writes what the buffer holds with the system's own call, and
// nothing else.
void flush_from_signal(LineFile& file);

}  // namespace headless
