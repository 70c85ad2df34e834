// A list of frame hashes on file (the format is frame_hash.h's): written a frame at
// a time and compared with frame by frame. tovik-replay's --hashes and --check and the
// headless library's TOVIK_HASHES and TOVIK_CHECK both use it, so that a list written
// by either is checked by the other. Nothing here prints: the callers phrase the
// failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "frame_hash.h"

namespace plat {

// One line of a list, with its line end.
struct HashLine {
    char text[64];
    size_t size = 0;
};

// The list's first line.
HashLine hash_list_format_line();
// A frame's line, with the newest algorithm.
HashLine frame_hash_line(const uint32_t* pixels, size_t count);

// A list being compared with. It is read once, from its start to its end, so that it
// may be a pipe.
struct HashList {
    FILE* file = nullptr;
    const FrameHash* algorithm = &kNewestFrameHash;
    bool named = true;  // every line names its algorithm (the list has the format line)
    long line = 0;      // the line compared last (the format line is line 1)
    // The first frame's line, read when the list was opened to learn its algorithm.
    std::string held;
    bool holding = false;
};

// A list that is closed when the last of its holders lets it go.
std::shared_ptr<HashList> shared_hash_list();

struct HashListOpened {
    enum Status {
        kOpened,
        kCannotOpen,        // errno says why
        kNotAList,          // the first line is neither the format line nor a bare hash
        kUnknownAlgorithm,  // the first hash names no algorithm known here (detail: that line)
    } status = kOpened;
    std::string detail;
};

// Opens the list at path and reads as far as its first hash: after the format line,
// that hash's algorithm is the whole list's; a list of the older form (bare hex lines,
// no format line) is fnv1a64's. A directory, or a file that cannot be read, is
// kCannotOpen.
HashListOpened open_hash_list(HashList& list, const char* path);

enum class Compared {
    kSame,
    kDiffers,
    kEnded,           // the list has no line for this frame (blank lines end it too)
    kOtherAlgorithm,  // the line names another algorithm than the lines before
    kNotAHash,        // the line is not a frame hash of the list's form
    kReadError,       // errno tells why
};
// Compares a frame with the next line of the list. A line is a frame hash when it is
// exactly ALGORITHM:HEX (HEX alone in a list of the older form), HEX being the 16
// lower-case hex digits that the lists are written with, and a carriage return before
// its line end is allowed.
Compared compare_frame(HashList& list, const uint32_t* pixels, size_t count);

// Whether the list holds a line after the one compared last, blank lines at its end
// not counted.
bool hash_list_goes_on(HashList& list);

void close_hash_list(HashList& list);

}  // namespace plat
