// A list of frame hashes (frame_hash.h) on file: written by --hashes, compared
// frame by frame by --check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "frame_hash.h"

// Writing: the format line, then a line a frame with the newest algorithm.
// Each is false when the write failed (errno then tells why).
bool write_hash_list_format(FILE* list);
bool write_frame_hash(FILE* list, const uint32_t* pixels, size_t count);

// Reading, for --check.
struct HashList {
    std::string path;
    FILE* file = nullptr;
    const FrameHash* algorithm = &kNewestFrameHash;
    long line = 0;  // the line compared last
};

// Opens the list and reads its format line (a list of the older form has none).
// False after saying why.
bool open_hash_list(HashList& list, const std::string& path);

enum class Compared {
    kSame,
    kDiffers,
    kEnded,           // the list has no line for this frame
    kOtherAlgorithm,  // the line names another algorithm than the lines before
    kReadError,       // errno tells why
};
// Compares a frame with the next line of the list.
Compared compare_frame(HashList& list, const uint32_t* pixels, size_t count);

// Whether the list holds a line after the one compared last.
bool hash_list_goes_on(HashList& list);

void close_hash_list(HashList& list);
