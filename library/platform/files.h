// Files, as the script module and the unattended run need them, on the system the
// library runs on: the one place that knows its calls. Chosen when linking, as a
// backend is: files_posix.cpp (Linux, the browser), files_win32.cpp (Windows).
//
// Descriptors are the C runtime's small integers on every system. Every open is
// in binary mode (what is written is what is read back: no line-end translation)
// and is not inherited by programs the process starts.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace plat::files {

enum class Access {
    Read,   // an existing file, for reading
    Write,  // for writing, created (read and write for everyone, less the umask) when missing
};

// Opens path without ever waiting (a FIFO with no writer, a device) and keeps it
// only when it is a regular file (a symlink is followed). Returns the descriptor,
// or -1 with errno set (EINVAL for a file that is not a regular one). Nothing is
// truncated. Called by the script module when a recording or a playback opens the
// script file.
int open_regular(const char* path, Access access);

// Whether two open descriptors are the same file (the same file reached by two
// names or links included). Called by the script module when a recording and a
// playback both have the script file open.
bool same_file(int a, int b);

// Takes the advisory lock that marks the file as one recording's, without
// waiting: true when this descriptor now holds it; false with errno EWOULDBLOCK
// while another descriptor holds it, in this process or any other, and with
// another errno when the file system gives no such locks. It guards nothing
// else: reads and writes through any descriptor go on as before. The lock lasts
// until the descriptor is closed (or the process ends, however it ends). Called
// by the script module when a recording opens its file.
bool lock_for_recording(int fd);

// Cuts or extends the file to length bytes. False with errno set when it cannot.
bool truncate(int fd, int64_t length);

// Writes all of data, going on after interrupted or short writes. False with errno
// set when it cannot (EIO when the system wrote nothing and said nothing).
bool write_all(int fd, const void* data, size_t size);

// Reads at most size bytes; returns how many (0 at the end of the file), or -1 with
// errno set. Goes on after an interrupted read.
int64_t read_some(int fd, void* data, size_t size);

// Closes the descriptor. False with errno set when the system reports a failure
// (a write it could not finish); the descriptor is closed all the same.
bool close(int fd);

// A temporary file open for reading and writing, removed when it is closed (or
// when the process ends); null when none can be made. Called by the script module
// for a playback's private copy of what it has still to read.
std::FILE* temporary_file();

// Makes a new directory that only this user can enter, named prefix followed by
// characters that make it unique, in the system's temporary directory, and
// returns its path; "" with errno set when it cannot. Called for the private copy
// of a script that an unattended run plays.
std::string make_private_directory(const char* prefix);

// ---- Outputs: what a run writes appears at its path only when whole ------------
//
// An output is written to a new file beside its path (in the same directory, under a
// hidden name of its own) and renamed onto the path once whole, so that the path holds
// either what it held before or the whole output, never a part. A symlink at the path
// is followed: its target is replaced and the link stays. Called by tovik-replay and the
// unattended run for every file they write.

enum class OutputPlace {
    kBeside,   // a regular file, or none yet: written beside it and renamed into place
    kInPlace,  // a character device (/dev/null, a terminal), or a regular file in a
               // directory where no file can be made: written where it is
};

// Whether path can take an output now, found without ever waiting (a FIFO with no
// reader, a device) and leaving nothing changed: a regular file or a character device
// that this process may write, or a name in a directory where it may make a file. False
// with errno set: EINVAL for anything else (a FIFO, a socket, a block device), EISDIR
// for a directory, or the system's reason why it cannot be written.
bool check_output(const char* path, OutputPlace* place);

// Why an output cannot be made or written, from check_output's or open_output's errno:
// "not a regular file" for EINVAL, else prefix followed by the system's text for error.
inline std::string output_reason(int error, const char* prefix = "") {
    return error == EINVAL ? std::string("not a regular file")
                           : std::string(prefix) + std::strerror(error);
}

// The names of an output being written.
struct Beside {
    std::string target;     // the file it replaces: the path, its symlinks followed
    std::string temporary;  // where it is written meanwhile; "" when written in place
};

// Opens path's output for writing, as check_output finds its place: a new file beside
// the target (read and write for everyone less the umask, or the permissions of the
// file it replaces), or the target itself, emptied when it is a regular file. Returns
// the descriptor, or -1 with errno set (check_output's reasons).
int open_output(const char* path, Beside& beside);

// Renames the temporary file onto the target (nothing to do for one written in place).
// False with errno set when it cannot; the temporary file is then still there.
bool rename_into_place(const Beside& beside);

// Removes a file; false with errno set when it cannot.
bool remove_file(const char* path);

// Whether two paths name the same file: one file reached by two names, a hard link or
// a symlink included. A path that names nothing yet is the same as another only when
// both name the same place once made absolute, their existing symlinks followed.
bool same_file_by_path(const char* a, const char* b);

}  // namespace plat::files
