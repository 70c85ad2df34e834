/*
 * Reads and writes lists of frame hashes. A written list is a format line, then one "name:hex"
 * line per frame, hashed with the newest algorithm. open_hash_list accepts that form, taking the
 * algorithm from the first hash line. It also accepts the older form of bare 16-digit hex lines,
 * read as fnv1a64. compare_frame then consumes one line per frame, and hash_list_goes_on tells
 * whether lines are left over.
 */
#include "hash_list.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "replay_messages.h"

namespace {

constexpr size_t kLineSize = 128;

// After the format line: the first hash names the algorithm of the whole list.
bool read_algorithm(HashList& list) {
    long at = std::ftell(list.file);
    char first[kLineSize] = "";
    // A list with nothing after the format line keeps the default algorithm, and its first compare
    // reports kEnded.
    if (std::fgets(first, sizeof first, list.file)) {
        const char* colon = std::strchr(first, ':');
        list.algorithm = colon ? find_frame_hash(first, size_t(colon - first)) : nullptr;
        if (!list.algorithm) {
            say("%s:2: not a hash of a known algorithm: %.*s", list.path.c_str(),
                int(std::strcspn(first, "\r\n")), first);
            return false;
        }
    }
    std::fseek(list.file, at, SEEK_SET);
    list.line = 1;
    return true;
}

}  // namespace

bool write_hash_list_format(FILE* list) { return std::fprintf(list, "%s\n", kHashListFormat) >= 0; }

bool write_frame_hash(FILE* list, const uint32_t* pixels, size_t count) {
    return std::fprintf(list, "%s:%016llx\n", kNewestFrameHash.name,
                        static_cast<unsigned long long>(kNewestFrameHash.hash(pixels, count))) >= 0;
}

bool open_hash_list(HashList& list, const std::string& path) {
    list.path = path;
    list.file = std::fopen(path.c_str(), "r");
    if (!list.file) {
        say("%s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    char line[kLineSize] = "";
    if (!std::fgets(line, sizeof line, list.file)) line[0] = 0;
    line[std::strcspn(line, "\r\n")] = 0;
    if (std::strcmp(line, kHashListFormat) == 0) return read_algorithm(list);
    if (std::strlen(line) == 16 && std::strspn(line, "0123456789abcdef") == 16) {
        list.algorithm = find_frame_hash("fnv1a64", 7);  // the older form: bare hex lines
        std::rewind(list.file);
        return true;
    }
    say("%s: not a list of frame hashes written by %s --hashes", path.c_str(), kProgram);
    return false;
}

Compared compare_frame(HashList& list, const uint32_t* pixels, size_t count) {
    char line[kLineSize];
    // Counted before reading, so on kEnded the count names the missing line.
    ++list.line;
    if (!std::fgets(line, sizeof line, list.file))
        return std::ferror(list.file) ? Compared::kReadError : Compared::kEnded;
    const char* colon = std::strchr(line, ':');
    // Lines of the older form have no colon, so the whole line is the hex and no algorithm is
    // checked.
    const char* hex = colon ? colon + 1 : line;
    if (colon && find_frame_hash(line, size_t(colon - line)) != list.algorithm)
        return Compared::kOtherAlgorithm;
    uint64_t expected = std::strtoull(hex, nullptr, 16);
    return list.algorithm->hash(pixels, count) == expected ? Compared::kSame : Compared::kDiffers;
}

bool hash_list_goes_on(HashList& list) {
    char line[kLineSize];
    return list.file && std::fgets(line, sizeof line, list.file);
}

void close_hash_list(HashList& list) {
    if (list.file) std::fclose(list.file);
    list.file = nullptr;
}
