/*
 * Reads each unattended-run variable through lookup in a fixed order and checks it; each reader
 * stores an absolute path or a number into the one settings object. Later readers see what earlier
 * ones stored: TOVIK_DIFF and TOVIK_TOLERANCE test what TOVIK_CHECK set. Only the first refusal
 * becomes the error line, "NAME=VALUE: why". When every value passes, outputs_apart compares each
 * output with the inputs and with the other outputs. On any error the hash list that TOVIK_CHECK
 * opened is released.
 */
#include "unattended_settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "files.h"
#include "frame_names.h"
#include "hash_list.h"

namespace headless {
namespace {

namespace fs = std::filesystem;

// One variable being read: its name and value (never empty), and the line that
// refuses it.
struct Reading {
    const char* name;
    const char* value;
    std::string* error;

    // Only the first refusal is kept. It always returns false, so a reader can end with `return
    // r.refuse(...)`.
    bool refuse(const std::string& why) const {
        if (error->empty()) *error = std::string(name) + "=" + value + ": " + why;
        return false;
    }
};

// If fs::absolute fails, the path is kept as given. Otherwise ".." and "." are folded, so
// "/a/./b/../c" becomes "/a/c".
std::string absolute(const char* path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? std::string(path) : p.lexically_normal().string();
}

// A file that the run writes: it can be written now, without waiting. Leaves nothing
// behind.
bool writable_file(const Reading& r, std::string& into) {
    plat::files::OutputPlace place;
    // The reason is built from errno as check_output left it, before any other call can change it.
    if (!plat::files::check_output(r.value, &place)) {
        return r.refuse(plat::files::output_reason(errno, "cannot write: "));
    }
    into = absolute(r.value);
    return true;
}

// Takes a pointer to a member, so one reader serves last_frame, hashes, log and calls.
template <std::string UnattendedSettings::*path>
bool output_file(const Reading& r, UnattendedSettings& s) {
    return writable_file(r, s.*path);
}

// A directory that the run makes when it is missing: it is one, or it can be made.
bool directory_to_make(const Reading& r, std::string& into) {
    // Uses the error_code overload, so a missing path is not an error here but takes the else
    // branch.
    std::error_code ec;
    fs::file_status st = fs::status(r.value, ec);
    if (fs::exists(st)) {
        if (!fs::is_directory(st)) return r.refuse("not a directory");
    } else {
        // Only the last level may be missing: "out/new" passes when "out" is a directory, but
        // "out/a/b" with no "out/a" is refused.
        fs::path parent = fs::path(absolute(r.value)).parent_path();
        if (!fs::is_directory(parent, ec))
            return r.refuse(std::string("cannot make it: ") + std::strerror(ENOENT));
    }
    into = absolute(r.value);
    return true;
}

// A whole number of at least least, written with digits only.
bool whole_number(const char* text, long long least, long long& into) {
    // Digits only, so a sign, a space, "0x10" or an empty text is refused before strtoll. That
    // leaves overflow as strtoll's only failure, and it is caught by ERANGE. With least 1, "12"
    // gives 12 and "0" is refused.
    if (!*text || std::strspn(text, "0123456789") != std::strlen(text)) return false;
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(text, &end, 10);
    if (errno == ERANGE || n < least) return false;
    into = n;
    return true;
}

bool max_events(const Reading& r, UnattendedSettings& s) {
    return whole_number(r.value, 1, s.max_events) || r.refuse("not a positive whole number");
}

bool timeout(const Reading& r, UnattendedSettings& s) {
    char* end = nullptr;
    errno = 0;
    double seconds = std::strtod(r.value, &end);
    // strtod alone would accept "-1", "inf", "nan", "0x1p3" and leading spaces. *end still catches
    // "1.2.3", where strtod stops at the second dot. "0.5" gives half a second, and "0" is refused
    // by seconds <= 0.
    bool plain = std::strspn(r.value, "0123456789.") == std::strlen(r.value);  // no sign, no hex
    if (!plain || *end || errno == ERANGE || !std::isfinite(seconds) || seconds <= 0)
        return r.refuse("not a positive number of seconds");
    s.timeout = seconds;
    s.timeout_given = r.value;
    return true;
}

bool play(const Reading& r, UnattendedSettings& s) {
    s.play = absolute(r.value);
    s.play_given = r.value;
    return true;
}

bool check_list(const Reading& r, UnattendedSettings& s) {
    std::error_code ec;
    if (fs::is_directory(r.value, ec)) {
        if (!holds_frames(r.value)) return r.refuse("a directory that holds no frame_NNNNNN.png");
        s.check_is_frames = true;
    } else {
        std::shared_ptr<plat::HashList> list = plat::shared_hash_list();
        plat::HashListOpened opened = plat::open_hash_list(*list, r.value);
        // errno is saved straight after the open, before anything else can change it.
        int error = errno;
        switch (opened.status) {
            case plat::HashListOpened::kOpened:
                break;
            case plat::HashListOpened::kCannotOpen:
                return r.refuse(std::string("cannot read: ") + std::strerror(error));
            case plat::HashListOpened::kNotAList:
                return r.refuse("neither a list of frame hashes nor a directory of frames");
            case plat::HashListOpened::kUnknownAlgorithm:
                return r.refuse("line 2 is not a hash of a known algorithm: " + opened.detail);
        }
        s.check_list = list;
    }
    s.check = absolute(r.value);
    s.check_given = r.value;
    return true;
}

bool diff_directory(const Reading& r, UnattendedSettings& s) {
    // TOVIK_CHECK is read before this step, so an empty check means that variable was not set.
    if (s.check.empty()) return r.refuse("needs TOVIK_CHECK");
    return directory_to_make(r, s.diff);
}

bool frames_directory(const Reading& r, UnattendedSettings& s) {
    if (!directory_to_make(r, s.frames)) return false;
    // Passes only when the directory holds no frame files yet.
    return !holds_frames(s.frames) || r.refuse("holds frames already");
}

bool tolerance(const Reading& r, UnattendedSettings& s) {
    if (s.check.empty()) return r.refuse("needs TOVIK_CHECK");
    // Tolerance applies only to comparing frames, which needs a directory of frames as
    // TOVIK_CHECK.
    if (!s.check_is_frames)
        return r.refuse("needs TOVIK_CHECK to name a directory of frames (a hash list is exact)");
    std::string text = r.value;
    size_t comma = text.find(',');
    long long distance = 0, pixels = 0;
    // "3,100" gives distance 3 and 100 pixels. "3" has no comma, "256,0" is above 255, "3,-1" has
    // a sign and "3,4,5" leaves "4,5" after the comma; all four are refused.
    if (comma == std::string::npos || !whole_number(text.substr(0, comma).c_str(), 0, distance) ||
        !whole_number(text.substr(comma + 1).c_str(), 0, pixels) || distance > 255)
        return r.refuse("not DISTANCE,PIXELS: two whole numbers, DISTANCE at most 255");
    s.tolerance = Tolerance{int(distance), pixels};
    return true;
}

bool record(const Reading& r, UnattendedSettings& s) {
    // Nothing is checked here beyond making the path absolute.
    s.record = absolute(r.value);  // its own checks are the library's
    return true;
}

// ---- No output over an input --------------------------------------------------

bool is_difference_name(const std::string& name) {
    return name == "actual.png" || name == "expected.png" || name == "difference.png";
}

bool same(const std::string& a, const std::string& b) {
    // An empty path is an unset variable, so it never matches anything.
    return !a.empty() && !b.empty() && plat::files::same_file_by_path(a.c_str(), b.c_str());
}

// The first output, in the order of the variables, that would write over an input
// (TOVIK_PLAY's script, TOVIK_CHECK's list or frames) or over what another output
// writes (a frame of TOVIK_FRAMES, a picture of TOVIK_DIFF): "" or the line.
std::string outputs_apart(const UnattendedSettings& s, const Lookup lookup) {
    // A directory output is tested with written_in and its file-name test. A file output is tested
    // by identity with each input, and against the files that TOVIK_FRAMES and TOVIK_DIFF would
    // write.
    struct Output {
        const char* name;
        const std::string& path;
        bool (*names)(const std::string&);  // a directory's files; null for a file
    };
    const Output outputs[] = {
        {"TOVIK_LAST_FRAME", s.last_frame, nullptr},
        {"TOVIK_HASHES", s.hashes, nullptr},
        {"TOVIK_FRAMES", s.frames, is_frame_name},
        {"TOVIK_DIFF", s.diff, is_difference_name},
        {"TOVIK_LOG", s.log, nullptr},
        {"TOVIK_CALLS", s.calls, nullptr},
        {"TOVIK_RECORD", s.record, nullptr},
    };
    for (const Output& o : outputs) {
        if (o.path.empty()) continue;
        const char* why = nullptr;
        if (o.names) {
            // Each later test that matches replaces why, so when several apply, the last one
            // tested is the one reported.
            if (written_in(s.play, o.path, o.names)) why = "would overwrite TOVIK_PLAY";
            if (!s.check_is_frames && written_in(s.check, o.path, o.names))
                why = "would overwrite TOVIK_CHECK";
            if (s.check_is_frames && same(o.path, s.check)) why = "is TOVIK_CHECK's directory";
        } else {
            if (same(o.path, s.play)) why = "would overwrite TOVIK_PLAY";
            if (s.check_is_frames ? written_in(o.path, s.check, is_frame_name)
                                  : same(o.path, s.check))
                why = "would overwrite TOVIK_CHECK";
            if (written_in(o.path, s.frames, is_frame_name))
                why = "is also written by TOVIK_FRAMES";
            if (written_in(o.path, s.diff, is_difference_name))
                why = "is also written by TOVIK_DIFF";
        }
        // lookup gives the value as the user wrote it, not the absolute path, for the message.
        if (why) return std::string(o.name) + "=" + lookup(o.name) + ": " + why;
    }
    return "";
}

}  // namespace

// TOVIK_DIFF, TOVIK_TOLERANCE and TOVIK_RECORD are not counted. TOVIK_DIFF and TOVIK_TOLERANCE are
// refused unless TOVIK_CHECK is set, and TOVIK_CHECK is counted.
bool UnattendedSettings::any() const {
    return !play.empty() || !last_frame.empty() || !hashes.empty() || !check.empty() ||
           !frames.empty() || !log.empty() || !calls.empty() || max_events > 0 || timeout > 0;
}

std::string read_unattended_settings(UnattendedSettings& s, Lookup lookup) {
    // Starts from defaults, so a reused object keeps nothing from an earlier read.
    s = UnattendedSettings{};
    // In this order, each needing the ones before it; the first bad value is the one told.
    struct Step {
        const char* name;
        bool (*read)(const Reading&, UnattendedSettings&);
    };
    const Step steps[] = {
        {"TOVIK_PLAY", play},
        {"TOVIK_LAST_FRAME", output_file<&UnattendedSettings::last_frame>},
        {"TOVIK_HASHES", output_file<&UnattendedSettings::hashes>},
        {"TOVIK_CHECK", check_list},
        {"TOVIK_DIFF", diff_directory},
        {"TOVIK_TOLERANCE", tolerance},
        {"TOVIK_FRAMES", frames_directory},
        {"TOVIK_LOG", output_file<&UnattendedSettings::log>},
        {"TOVIK_CALLS", output_file<&UnattendedSettings::calls>},
        {"TOVIK_MAX_EVENTS", max_events},
        {"TOVIK_TIMEOUT", timeout},
        {"TOVIK_RECORD", record},
    };
    std::string error;
    for (const Step& step : steps) {
        Reading r{step.name, lookup(step.name), &error};
        // An unset variable is skipped and keeps its default.
        if (!r.value) continue;
        // An empty value is refused without calling its reader. The loop stops at the first
        // failure, so later variables are not read.
        if (!*r.value ? !r.refuse("an empty value") : !step.read(r, s)) break;
    }
    // The overlap check runs only when every single value is good.
    if (error.empty()) error = outputs_apart(s, lookup);
    // Drops this object's reference to the list opened by check_list.
    if (!error.empty()) s.check_list.reset();  // nothing is kept open
    return error;
}

}  // namespace headless
