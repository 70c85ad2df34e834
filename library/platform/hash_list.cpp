#include "hash_list.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

// A frame's line is far shorter: a longer one is no hash, and is read no further.
constexpr size_t kLongest = 127;

struct Line {
    std::string text;     // without its line end ("\n", or "\r\n")
    bool longer = false;  // more than kLongest characters: only they were read
};

bool blank(const Line& line) { return line.text.empty() && !line.longer; }

// Reads the next line: false at the end of the file or a read error.
bool read_line(FILE* f, Line& line) {
    line = Line{};
    int c = std::getc(f);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::getc(f)) {
        if (line.text.size() == kLongest) {
            line.longer = true;
            return true;
        }
        line.text.push_back(char(c));
    }
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    return true;
}

// The line after the one read last: the one held from the opening first.
bool next_line(HashList& list, Line& line) {
    if (!list.holding) return read_line(list.file, line);
    list.holding = false;
    line = Line{std::move(list.held), false};
    return true;
}

bool is_hex(const std::string& text, size_t at) {
    return text.size() - at == 16 && std::strspn(text.c_str() + at, "0123456789abcdef") == 16;
}

// The hash a line holds, as compare_frame takes it: kSame when it is one.
Compared parse(const HashList& list, const Line& line, uint64_t* hash) {
    if (line.longer) return Compared::kNotAHash;
    size_t colon = line.text.find(':');
    if (colon == std::string::npos && list.named) return Compared::kNotAHash;
    if (colon != std::string::npos && find_frame_hash(line.text.c_str(), colon) != list.algorithm)
        return Compared::kOtherAlgorithm;
    size_t hex = colon == std::string::npos ? 0 : colon + 1;
    if (!is_hex(line.text, hex)) return Compared::kNotAHash;
    *hash = std::strtoull(line.text.c_str() + hex, nullptr, 16);
    return Compared::kSame;
}

HashListOpened cannot_read(HashList& list) {
    int error = errno;
    close_hash_list(list);
    errno = error;
    return {HashListOpened::kCannotOpen, ""};
}

}  // namespace

std::shared_ptr<HashList> shared_hash_list() {
    return std::shared_ptr<HashList>(new HashList, [](HashList* list) {
        close_hash_list(*list);
        delete list;
    });
}

HashLine hash_list_format_line() {
    HashLine line;
    int n = std::snprintf(line.text, sizeof line.text, "%s\n", kHashListFormat);
    line.size = n > 0 ? size_t(n) : 0;
    return line;
}

HashLine frame_hash_line(const uint32_t* pixels, size_t count) {
    const FrameHashText hash = frame_hash_text(pixels, count);
    HashLine line;
    std::memcpy(line.text, hash.text, hash.size);
    line.text[hash.size] = '\n';
    line.text[hash.size + 1] = '\0';
    line.size = hash.size + 1;
    return line;
}

HashListOpened open_hash_list(HashList& list, const char* path) {
    close_hash_list(list);
    list = HashList{};
    // Binary: the positions that ftell gives a text stream are not all to be trusted
    // (on Windows). A line's CR before its LF ends its hex digits all the same.
    list.file = std::fopen(path, "rb");
    if (!list.file) return {HashListOpened::kCannotOpen, ""};
    Line first;
    errno = 0;
    if (!read_line(list.file, first) && std::ferror(list.file)) return cannot_read(list);
    HashListOpened opened;
    if (!first.longer && first.text == kHashListFormat) {
        // After the format line: the first hash names the algorithm of the whole list.
        list.line = 1;
        Line hash;
        if (read_line(list.file, hash)) {
            size_t colon = hash.text.find(':');
            if (!blank(hash))
                list.algorithm = colon == std::string::npos || hash.longer
                                     ? nullptr
                                     : find_frame_hash(hash.text.c_str(), colon);
            if (!list.algorithm) opened = {HashListOpened::kUnknownAlgorithm, hash.text};
            list.held = std::move(hash.text);
            list.holding = true;
        } else if (std::ferror(list.file)) {
            return cannot_read(list);
        }
    } else if (!first.longer && is_hex(first.text, 0)) {
        list.algorithm = find_frame_hash("fnv1a64", 7);  // the older form: bare hex lines
        list.named = false;
        list.held = std::move(first.text);
        list.holding = true;
    } else {
        opened.status = HashListOpened::kNotAList;
    }
    if (opened.status != HashListOpened::kOpened) close_hash_list(list);
    return opened;
}

Compared compare_frame(HashList& list, const uint32_t* pixels, size_t count) {
    Line line;
    ++list.line;
    if (!list.file) return Compared::kEnded;
    if (!next_line(list, line))
        return std::ferror(list.file) ? Compared::kReadError : Compared::kEnded;
    if (blank(line)) {
        // Blank lines at the end hold no frames; one before another line is no hash.
        long at = list.line;
        bool more = false;
        while (!more && read_line(list.file, line)) more = !blank(line);
        if (!more) return std::ferror(list.file) ? Compared::kReadError : Compared::kEnded;
        list.line = at;
        return Compared::kNotAHash;
    }
    uint64_t expected = 0;
    Compared parsed = parse(list, line, &expected);
    if (parsed != Compared::kSame) return parsed;
    return list.algorithm->hash(pixels, count) == expected ? Compared::kSame : Compared::kDiffers;
}

bool hash_list_goes_on(HashList& list) {
    if (!list.file) return false;
    Line line;
    while (next_line(list, line))
        if (!blank(line)) return true;
    return false;
}

void close_hash_list(HashList& list) {
    if (list.file) std::fclose(list.file);
    list.file = nullptr;
    list.holding = false;
}

}  // namespace plat
