#include "unattended_settings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "hash_list.h"

namespace headless {
namespace {

namespace fs = std::filesystem;

// One variable being read: its name and value, and the line that refuses it.
struct Reading {
    const char* name;
    const char* value;  // null or "" when not set
    std::string* error;

    bool set() const { return value && *value; }
    bool refuse(const std::string& why) const {
        if (error->empty()) *error = std::string(name) + "=" + value + ": " + why;
        return false;
    }
};

std::string absolute(const char* path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? std::string(path) : p.lexically_normal().string();
}

// A file that the run writes: it can be written now. Leaves no file behind.
bool writable_file(const Reading& r, std::string& into) {
    if (!r.set()) return true;
    std::error_code ec;
    bool existed = fs::exists(r.value, ec);
    FILE* f = std::fopen(r.value, "ab");
    if (!f) return r.refuse(std::string("cannot write: ") + std::strerror(errno));
    std::fclose(f);
    if (!existed) std::remove(r.value);
    into = absolute(r.value);
    return true;
}

// A directory that the run makes when it is missing: it is one, or it can be made.
bool directory_to_make(const Reading& r, std::string& into) {
    if (!r.set()) return true;
    std::error_code ec;
    fs::file_status st = fs::status(r.value, ec);
    if (fs::exists(st)) {
        if (!fs::is_directory(st)) return r.refuse("not a directory");
    } else {
        fs::path parent = fs::path(absolute(r.value)).parent_path();
        if (!fs::is_directory(parent, ec))
            return r.refuse(std::string("cannot make it: ") + std::strerror(ENOENT));
    }
    into = absolute(r.value);
    return true;
}

bool holds_frames(const std::string& dir) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind("frame_", 0) == 0 && e.path().extension() == ".png") return true;
    }
    return false;
}

// A whole number of at least least, written with digits only.
bool whole_number(const char* text, long long least, long long& into) {
    if (!*text || std::strspn(text, "0123456789") != std::strlen(text)) return false;
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(text, &end, 10);
    if (errno == ERANGE || n < least) return false;
    into = n;
    return true;
}

bool positive_whole_number(const Reading& r, long long& into) {
    if (!r.set()) return true;
    return whole_number(r.value, 1, into) || r.refuse("not a positive whole number");
}

bool positive_seconds(const Reading& r, double& into, std::string& given) {
    if (!r.set()) return true;
    char* end = nullptr;
    errno = 0;
    double s = std::strtod(r.value, &end);
    bool plain = std::strspn(r.value, "0123456789.") == std::strlen(r.value);  // no sign, no hex
    if (!plain || *end || errno == ERANGE || !std::isfinite(s) || s <= 0)
        return r.refuse("not a positive number of seconds");
    into = s;
    given = r.value;
    return true;
}

bool check_list(const Reading& r, UnattendedSettings& s) {
    if (!r.set()) return true;
    std::error_code ec;
    if (fs::is_directory(r.value, ec)) {
        if (!holds_frames(r.value)) return r.refuse("a directory that holds no frame_NNNNNN.png");
        s.check_is_frames = true;
    } else {
        plat::HashList list;
        plat::HashListOpened opened = plat::open_hash_list(list, r.value);
        plat::close_hash_list(list);
        switch (opened.status) {
            case plat::HashListOpened::kOpened:
                break;
            case plat::HashListOpened::kCannotOpen:
                return r.refuse(std::string("cannot read: ") + std::strerror(errno));
            case plat::HashListOpened::kNotAList:
                return r.refuse("neither a list of frame hashes nor a directory of frames");
            case plat::HashListOpened::kUnknownAlgorithm:
                return r.refuse("line 2 is not a hash of a known algorithm: " + opened.detail);
        }
    }
    s.check = absolute(r.value);
    s.check_given = r.value;
    return true;
}

bool diff_directory(const Reading& r, UnattendedSettings& s) {
    if (r.set() && s.check.empty()) return r.refuse("needs TOVIK_CHECK");
    return directory_to_make(r, s.diff);
}

bool frames_directory(const Reading& r, UnattendedSettings& s) {
    if (!directory_to_make(r, s.frames)) return false;
    return s.frames.empty() || !holds_frames(s.frames) || r.refuse("holds frames already");
}

bool tolerance(const Reading& r, UnattendedSettings& s) {
    if (!r.set()) return true;
    if (s.check.empty()) return r.refuse("needs TOVIK_CHECK");
    if (!s.check_is_frames)
        return r.refuse("needs TOVIK_CHECK to name a directory of frames (a hash list is exact)");
    std::string text = r.value;
    size_t comma = text.find(',');
    long long distance = 0, pixels = 0;
    if (comma == std::string::npos || !whole_number(text.substr(0, comma).c_str(), 0, distance) ||
        !whole_number(text.substr(comma + 1).c_str(), 0, pixels) || distance > 255)
        return r.refuse("not DISTANCE,PIXELS: two whole numbers, DISTANCE at most 255");
    s.tolerance = Tolerance{int(distance), pixels};
    return true;
}

}  // namespace

bool UnattendedSettings::any() const {
    return !play.empty() || !last_frame.empty() || !hashes.empty() || !check.empty() ||
           !frames.empty() || !log.empty() || !calls.empty() || max_events > 0 || timeout > 0;
}

std::string read_unattended_settings(UnattendedSettings& s, Lookup lookup) {
    s = UnattendedSettings{};
    std::string error;
    auto reading = [&](const char* name) { return Reading{name, lookup(name), &error}; };

    Reading play = reading("TOVIK_PLAY");
    if (play.set()) {
        s.play = absolute(play.value);
        s.play_given = play.value;
    }
    // In this order, each needing the ones before it; the first bad value is the one told.
    (void)(writable_file(reading("TOVIK_LAST_FRAME"), s.last_frame) &&
           writable_file(reading("TOVIK_HASHES"), s.hashes) &&
           check_list(reading("TOVIK_CHECK"), s) && diff_directory(reading("TOVIK_DIFF"), s) &&
           tolerance(reading("TOVIK_TOLERANCE"), s) &&
           frames_directory(reading("TOVIK_FRAMES"), s) &&
           writable_file(reading("TOVIK_LOG"), s.log) &&
           writable_file(reading("TOVIK_CALLS"), s.calls) &&
           positive_whole_number(reading("TOVIK_MAX_EVENTS"), s.max_events) &&
           positive_seconds(reading("TOVIK_TIMEOUT"), s.timeout, s.timeout_given));
    return error;
}

std::string frame_file_name(long n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06ld.png", n);
    return name;
}

}  // namespace headless
