// The text files of a run (the hash lists, the message log and the call log): written
// through a buffer of their own that never moves, so that a fatal signal can still hand
// what it holds to the file (flush_from_signal), and every failure kept for the end.
// Each is an output (output_file.h): in place at its path only once closed, or, kept
// on a signal, once the signal has ended the process.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "output_file.h"

namespace headless {

struct LineFile {
    OutputFile out;
    std::unique_ptr<char[]> buffer;
    size_t used = 0;
    int error = 0;  // errno of the first write that failed; later writes are dropped

    bool open() const { return out.fd >= 0; }
};

// Begins the file, empty. False with errno set.
bool open_line_file(LineFile& file, const std::string& path, OnSignal on_signal);

// Appends the bytes; they reach the file when the buffer is full, at flush and at close.
void put(LineFile& file, const char* data, size_t size);

// A line of a log: "EVENT<TAB>TEXT", TEXT without the newline at its end; a line end
// (a newline or a carriage return) or a backslash inside TEXT is written \n, \r or \\,
// so that every line of the file is one line of the log.
void put_log_line(LineFile& file, long long event, const char* text);

// Writes what the buffer holds. False when a write has failed (error says why).
bool flush(LineFile& file);
// Flushes, closes and puts the file in place; false when a write, the close or the
// rename has failed (error says why), and the file is removed then. Safe when not open.
bool close(LineFile& file);
// Closes and removes the file, the path keeping what it held. Safe when not open.
void abandon(LineFile& file);

// From a signal handler: writes what the buffer holds with the system's own call, and
// nothing else.
void flush_from_signal(LineFile& file);

}  // namespace headless
