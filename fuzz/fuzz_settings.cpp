// Fuzz target: the values of an unattended run, read as the headless library reads
// its TOVIK_ variables at gx_open (read_unattended_settings, unattended_settings.h),
// with the environment given by the input.
//
// An input is an environment, one "NAME=VALUE" a line (a line feed ends a line; a
// line without '=' or of another name counts for nothing; a later line of a name
// replaces an earlier one; "NAME=" sets it empty). A path's value is kept inside the target's
// private directory, which holds a few files to name (below): a leading '/' reads as that
// directory, and "..", which would climb out of it, as "__".
//
// What is checked, from the header's contract and tovik_headless.h, not from the
// reader: the answer is "" or the line "NAME=VALUE: why" of a variable that was set,
// with its value as given, and an empty value is always refused; nothing is left
// behind in the directory, and reading the same environment again gives the same
// answer and settings. When every value is good: each path set is the absolute,
// normal form of the value; TOVIK_MAX_EVENTS is
// the whole number written with digits only, at least 1; TOVIK_TIMEOUT a positive
// number of digits and at most one point; TOVIK_TOLERANCE two whole numbers "D,P"
// with D at most 255, and only with TOVIK_CHECK naming a directory of frames; and a
// run is asked for exactly when one of the variables that make it is set. A good
// TOVIK_MAX_EVENTS or TOVIK_TIMEOUT is never the value refused. Any difference is
// printed and aborts.
//
// The private directory: "file" (a regular file), "frames/frame_000001.png" (a
// directory of frames), "empty/" (a directory), "list" (a hash list), "old-list"
// (one of the older form), "other-list" (of an unknown algorithm), "junk" (no
// list), "dangling" (a symlink to nothing).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "unattended_settings.h"

extern const char kFuzzTarget[] = "fuzz_settings";

namespace {

namespace fs = std::filesystem;

struct Variable {
    const char* name;
    bool path;
    bool makes_run;  // any() is true when it is set (and every value is good)
};
const Variable kVariables[] = {
    {"TOVIK_PLAY", true, true},     {"TOVIK_LAST_FRAME", true, true},
    {"TOVIK_HASHES", true, true},   {"TOVIK_CHECK", true, true},
    {"TOVIK_DIFF", true, false},    {"TOVIK_TOLERANCE", false, false},
    {"TOVIK_FRAMES", true, true},   {"TOVIK_LOG", true, true},
    {"TOVIK_CALLS", true, true},    {"TOVIK_MAX_EVENTS", false, true},
    {"TOVIK_TIMEOUT", false, true}, {"TOVIK_RECORD", true, false},
};

std::map<std::string, std::string> g_env;  // what lookup answers
std::string g_dir;                         // the private directory

const char* lookup(const char* name) {
    auto it = g_env.find(name);
    return it == g_env.end() ? nullptr : it->second.c_str();
}

std::string inside(std::string value) {
    for (size_t at; (at = value.find("..")) != std::string::npos;) value.replace(at, 2, "__");
    if (!value.empty() && value[0] == '/') value = g_dir + value;
    return value;
}

// The directory's entries with their kind and size, to see that nothing is left.
std::string listing() {
    std::string all;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(g_dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        struct stat st;
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        all += it->path().string() + " " + std::to_string(st.st_mode) + " " +
               std::to_string(st.st_size) + "\n";
    }
    return all;
}

// A whole number written with digits only, at least 1, within long long.
bool good_max_events(std::string_view v, long long& n) {
    if (v.empty() || v.find_first_not_of("0123456789") != std::string_view::npos) return false;
    std::string_view digits = v.substr(std::min(v.find_first_not_of('0'), v.size()));
    if (digits.empty()) return false;  // 0
    const std::string_view kMost = "9223372036854775807";
    if (digits.size() > kMost.size() || (digits.size() == kMost.size() && digits > kMost))
        return false;
    n = std::stoll(std::string(digits));
    return true;
}

// Digits with at most one point: the form of a number of seconds.
bool plain_seconds(std::string_view v) {
    return v.find_first_not_of("0123456789.") == std::string_view::npos &&
           v.find('.') == v.rfind('.') && v.find_first_of("0123456789") != std::string_view::npos;
}

// In that form with some digit not 0: a positive number of seconds (short enough
// that its value is no concern).
bool good_timeout(std::string_view v) {
    return v.size() <= 300 && plain_seconds(v) &&
           v.find_first_of("123456789") != std::string_view::npos;
}

bool same_settings(const headless::UnattendedSettings& a, const headless::UnattendedSettings& b) {
    return a.play == b.play && a.play_given == b.play_given && a.last_frame == b.last_frame &&
           a.hashes == b.hashes && a.check == b.check && a.check_given == b.check_given &&
           a.check_is_frames == b.check_is_frames && a.diff == b.diff &&
           a.tolerance.distance == b.tolerance.distance &&
           a.tolerance.pixels == b.tolerance.pixels && a.frames == b.frames && a.log == b.log &&
           a.calls == b.calls && a.max_events == b.max_events && a.timeout == b.timeout &&
           a.timeout_given == b.timeout_given && a.record == b.record &&
           bool(a.check_list) == bool(b.check_list);
}

const std::string* path_setting(const headless::UnattendedSettings& s, std::string_view name) {
    if (name == "TOVIK_PLAY") return &s.play;
    if (name == "TOVIK_LAST_FRAME") return &s.last_frame;
    if (name == "TOVIK_HASHES") return &s.hashes;
    if (name == "TOVIK_CHECK") return &s.check;
    if (name == "TOVIK_DIFF") return &s.diff;
    if (name == "TOVIK_FRAMES") return &s.frames;
    if (name == "TOVIK_LOG") return &s.log;
    if (name == "TOVIK_CALLS") return &s.calls;
    if (name == "TOVIK_RECORD") return &s.record;
    return nullptr;
}

void check_good(const headless::UnattendedSettings& s) {
    bool run = false;
    for (const Variable& v : kVariables) {
        const char* value = lookup(v.name);
        if (value && !*value) fail("%s= taken: an empty value must be refused", v.name);
        const bool set = value != nullptr;
        run = run || (set && v.makes_run);
        if (!v.path) continue;
        const std::string& p = *path_setting(s, v.name);
        if (!set) {
            if (!p.empty()) fail("%s not set, yet its path is \"%s\"", v.name, p.c_str());
            continue;
        }
        const std::string want = fs::absolute(value).lexically_normal().string();
        if (p != want)
            fail("%s=%s: the path \"%s\", not \"%s\"", v.name, value, p.c_str(), want.c_str());
    }
    if (s.any() != run) fail("any() is %d for this environment", int(s.any()));
    // The numbers: read as written, or 0 when not set.
    const char* max = lookup("TOVIK_MAX_EVENTS");
    const bool max_set = max && *max;
    long long n = 0;
    if (max_set ? !good_max_events(max, n) || s.max_events != n : s.max_events != 0)
        fail("TOVIK_MAX_EVENTS=%s taken as %lld", max_set ? max : "", s.max_events);
    const char* timeout = lookup("TOVIK_TIMEOUT");
    const bool timeout_set = timeout && *timeout;
    if (timeout_set ? !plain_seconds(timeout) || !(s.timeout > 0) || s.timeout_given != timeout
                    : s.timeout != 0)
        fail("TOVIK_TIMEOUT=%s taken as %g", timeout_set ? timeout : "", s.timeout);
    const char* tolerance = lookup("TOVIK_TOLERANCE");
    if (tolerance && *tolerance) {
        const std::string_view t = tolerance;
        const size_t comma = t.find(',');
        long long d = 0, p = 0;
        const bool two = comma != std::string_view::npos &&
                         (t.substr(0, comma).find_first_not_of('0') == std::string_view::npos ||
                          good_max_events(t.substr(0, comma), d)) &&
                         (t.substr(comma + 1).find_first_not_of('0') == std::string_view::npos ||
                          good_max_events(t.substr(comma + 1), p)) &&
                         comma > 0 && comma + 1 < t.size();
        if (!two || d > 255 || s.tolerance.distance != d || s.tolerance.pixels != p ||
            !s.check_is_frames)
            fail("TOVIK_TOLERANCE=%s taken as %d,%lld (a directory of frames: %d)", tolerance,
                 s.tolerance.distance, s.tolerance.pixels, int(s.check_is_frames));
    }
}

void check_refusal(const std::string& line) {
    for (const Variable& v : kVariables) {
        const char* value = lookup(v.name);
        if (!value) continue;
        const std::string head = std::string(v.name) + "=" + value + ": ";
        if (line.rfind(head, 0) != 0 || line.size() == head.size()) continue;
        long long n = 0;
        if (std::string_view(v.name) == "TOVIK_MAX_EVENTS" && good_max_events(value, n))
            fail("the good value %s refused: %s", value, line.c_str());
        if (std::string_view(v.name) == "TOVIK_TIMEOUT" && good_timeout(value))
            fail("the good value %s refused: %s", value, line.c_str());
        return;
    }
    fail("the refusal \"%s\" names no variable set with its value", line.c_str());
}

void make_fixture() {
    g_dir = private_directory("tovik-fuzz-settings-");
    auto write = [](const std::string& name, const std::string& bytes) {
        std::ofstream(g_dir + "/" + name, std::ios::binary) << bytes;
    };
    fs::create_directory(g_dir + "/frames");
    fs::create_directory(g_dir + "/empty");
    write("file", "a file\n");
    write("frames/frame_000001.png", "\x89PNG");
    write("list", "tovik-replay frame hashes 1\nfnv1a64x8:0123456789abcdef\n");
    write("old-list", "0123456789abcdef\n");
    write("other-list", "tovik-replay frame hashes 1\nmd5:0123\n");
    write("junk", "not a list\n");
    std::error_code ec;
    fs::create_symlink("nowhere/at/all", g_dir + "/dangling", ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    make_fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_env.clear();
    std::string_view in(reinterpret_cast<const char*>(data), size);
    while (!in.empty()) {
        const size_t end = std::min(in.find('\n'), in.size());
        const std::string_view line = in.substr(0, end);
        in.remove_prefix(std::min(end + 1, in.size()));
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string name(line.substr(0, eq));
        std::string value(line.substr(eq + 1));
        if (value.find('\0') != std::string::npos) continue;  // no such environment value
        for (const Variable& v : kVariables) {
            if (name != v.name) continue;
            g_env[name] = v.path ? inside(value) : value;
        }
    }
    const std::string home = fs::current_path().string();
    if (::chdir(g_dir.c_str()) != 0) fail("cannot enter %s", g_dir.c_str());
    const std::string before = listing();
    headless::UnattendedSettings first, second;
    const std::string answer = headless::read_unattended_settings(first, lookup);
    if (listing() != before)
        fail("the check left something behind (answer \"%s\")", answer.c_str());
    const std::string again = headless::read_unattended_settings(second, lookup);
    if (again != answer || !same_settings(first, second))
        fail("read twice: \"%s\", then \"%s\"", answer.c_str(), again.c_str());
    if (answer.empty())
        check_good(first);
    else
        check_refusal(answer);
    if (::chdir(home.c_str()) != 0) fail("cannot return to %s", home.c_str());
    return 0;
}
