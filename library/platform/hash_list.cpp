#include "hash_list.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

constexpr size_t kLineSize = 128;

// After the format line: the first hash names the algorithm of the whole list.
HashListOpened read_algorithm(HashList& list) {
    long at = std::ftell(list.file);
    char first[kLineSize] = "";
    if (std::fgets(first, sizeof first, list.file)) {
        const char* colon = std::strchr(first, ':');
        list.algorithm = colon ? find_frame_hash(first, size_t(colon - first)) : nullptr;
        if (!list.algorithm)
            return {HashListOpened::kUnknownAlgorithm,
                    std::string(first, std::strcspn(first, "\r\n"))};
    }
    std::fseek(list.file, at, SEEK_SET);
    list.line = 1;
    return {};
}

}  // namespace

HashLine hash_list_format_line() {
    HashLine line;
    int n = std::snprintf(line.text, sizeof line.text, "%s\n", kHashListFormat);
    line.size = n > 0 ? size_t(n) : 0;
    return line;
}

HashLine frame_hash_line(const uint32_t* pixels, size_t count) {
    HashLine line;
    int n = std::snprintf(line.text, sizeof line.text, "%s:%016llx\n", kNewestFrameHash.name,
                          static_cast<unsigned long long>(kNewestFrameHash.hash(pixels, count)));
    line.size = n > 0 ? size_t(n) : 0;
    return line;
}

HashListOpened open_hash_list(HashList& list, const char* path) {
    list = HashList{};
    list.file = std::fopen(path, "r");
    if (!list.file) return {HashListOpened::kCannotOpen, ""};
    char line[kLineSize] = "";
    if (!std::fgets(line, sizeof line, list.file)) line[0] = 0;
    line[std::strcspn(line, "\r\n")] = 0;
    HashListOpened opened;
    if (std::strcmp(line, kHashListFormat) == 0) {
        opened = read_algorithm(list);
    } else if (std::strlen(line) == 16 && std::strspn(line, "0123456789abcdef") == 16) {
        list.algorithm = find_frame_hash("fnv1a64", 7);  // the older form: bare hex lines
        std::rewind(list.file);
    } else {
        opened.status = HashListOpened::kNotAList;
    }
    if (opened.status != HashListOpened::kOpened) close_hash_list(list);
    return opened;
}

Compared compare_frame(HashList& list, const uint32_t* pixels, size_t count) {
    char line[kLineSize];
    ++list.line;
    if (!std::fgets(line, sizeof line, list.file))
        return std::ferror(list.file) ? Compared::kReadError : Compared::kEnded;
    const char* colon = std::strchr(line, ':');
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

}  // namespace plat
