/*
 * Keeps the books of an unattended run: it counts the events and frames delivered, writes frame
 * hashes, log lines and call lines to text files, saves frames as pictures, and checks each frame
 * against TOVIK_CHECK, either a hash list or a directory of expected pictures. All of it lives in
 * one global run that open_unattended_run resets and opens; unattended_event and unattended_frame
 * are then called for each event and frame, and finish_unattended_run closes everything once. Each
 * returns an Ending that is empty while the run may go on, its message naming the setting and,
 * through after_event, where the run stood.
 */
#include "unattended_run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "files.h"
#include "frame_check.h"
#include "frame_names.h"
#include "hash_list.h"
#include "line_file.h"
#include "output_file.h"
#include "platform.h"
#include "tovik.h"
#include "tovik_headless.h"

namespace headless {
namespace {

namespace fs = std::filesystem;

// Where the run stands: what the messages about a frame or a limit tell.
struct Position {
    long frame = 0;           // frames shown; 1 for the first
    long long events = 0;     // events delivered
    int last_kind = 0;        // the last of them (an EventKind)
    long long last_line = 0;  // its script line, or 0
};

// open is set only when open_unattended_run has succeeded and finished only by
// finish_unattended_run; the per-event and per-frame calls do nothing unless open is set and
// finished is not.
struct UnattendedRun {
    bool open = false;
    bool finished = false;
    UnattendedSettings settings;  // its check_list: TOVIK_CHECK's hash list, opened, while read
    Position at;
    LineFile hashes, log, calls;
    Picture expected;  // a frame of TOVIK_CHECK's directory, read for the frame being checked
};
UnattendedRun g_run;

// "TOVIK_LOG" and "out.txt" give "TOVIK_LOG=out.txt", the head of the failure messages about a
// setting.
std::string named(const char* variable, const std::string& value) {
    return std::string(variable) + "=" + value;
}

const char* kind_name(int kind) {
    switch (kind) {
        case GX_EVENT_MOUSE:
            return "mouse";
        case GX_EVENT_KEY:
            return "key";
        case GX_EVENT_PERIODIC:
            return "periodic";
        case GX_EVENT_QUIT:
            return "quit";
        default:
            return "none";
    }
}

// ", after event 11 (mouse) from line 5 of moves.scr", or ", before any event".
std::string after_event() {
    const Position& at = g_run.at;
    if (at.events == 0) return ", before any event";
    std::string s =
        ", after event " + std::to_string(at.events) + " (" + kind_name(at.last_kind) + ")";
    // A script line is named only when both a positive line and the script's name, play_given, are
    // known.
    if (at.last_line > 0 && !g_run.settings.play_given.empty())
        s += " from line " + std::to_string(at.last_line) + " of " + g_run.settings.play_given;
    return s;
}

Ending failed(const std::string& line) { return Ending{kStatusFailed, line, ""}; }

Ending not_written(const char* variable, const std::string& path, int error) {
    // An error of 0 is reported as EIO, so the message never gives success as its reason.
    return failed(named(variable, path) + ": cannot write: " + std::strerror(error ? error : EIO));
}

std::string frame_in_directory(long n) {
    return (fs::path(g_run.settings.check) / frame_file_name(n)).string();
}

// A picture saved whole at path, or the reason why not.
bool save_picture(const std::string& path, const uint32_t* pixels, int width, int height,
                  std::string& why) {
    // The picture is written through write_whole_output with save_png as its writer; errno is read
    // straight after a failure, 0 becoming EIO.
    if (write_whole_output(
            path, [&](const char* name) { return plat::save_png(pixels, width, height, name); }))
        return true;
    int error = errno ? errno : EIO;
    why = plat::files::output_reason(error);
    return false;
}

// TOVIK_DIFF: the frame shown, and the one expected when it is known.
Ending save_difference(const uint32_t* pixels, int width, int height, bool expected_known) {
    const std::string& dir = g_run.settings.diff;
    if (dir.empty()) return {};  // made by open_unattended_run
    auto save = [&](const char* name, const uint32_t* p, int w, int h) {
        std::string why;
        return save_picture((fs::path(dir) / name).string(), p, w, h, why)
                   ? Ending{}
                   : failed(named("TOVIK_DIFF", dir) + ": cannot write " + name + ": " + why);
    };
    // Saves stop at the first failure: actual.png always, expected.png only when the expected
    // frame was read, and difference.png only when both have the same size. An expected 320 x 200
    // against a shown 640 x 400 leaves actual.png and expected.png alone.
    Ending e = save("actual.png", pixels, width, height);
    if (e || !expected_known) return e;
    const Picture& x = g_run.expected;
    e = save("expected.png", x.pixels.data(), x.width, x.height);
    if (e || x.width != width || x.height != height) return e;
    Picture d = difference_picture(x, pixels, g_run.settings.tolerance.distance);
    return save("difference.png", d.pixels.data(), d.width, d.height);
}

// A difference found: the line, after the pictures (whose failure is told after it).
Ending differs(const std::string& what, const uint32_t* pixels, int width, int height,
               bool expected_known) {
    // The difference stays the failure's line; a picture that could not be saved goes into also.
    Ending d =
        failed("TOVIK_CHECK: frame " + std::to_string(g_run.at.frame) + " " + what + after_event());
    if (Ending e = save_difference(pixels, width, height, expected_known)) d.also = e.line;
    return d;
}

// check.line is the list's line the comparison reached, as the messages show it. A list holds no
// picture, so only actual.png is saved for a difference.
Ending check_with_list(const uint32_t* pixels, int width, int height) {
    const std::string& list = g_run.settings.check_given;
    plat::HashList& check = *g_run.settings.check_list;
    size_t count = size_t(width) * size_t(height);
    std::string what;
    switch (plat::compare_frame(check, pixels, count)) {
        case plat::Compared::kSame:
            return {};
        case plat::Compared::kDiffers:
            what = "differs from line " + std::to_string(check.line) + " of " + list;
            break;
        case plat::Compared::kEnded:
            what = "is not in " + list + ", which ends before it";
            break;
        case plat::Compared::kOtherAlgorithm:
            what = "cannot be compared: line " + std::to_string(check.line) + " of " + list +
                   " is a hash of another algorithm than the lines before";
            break;
        case plat::Compared::kNotAHash:
            what = "cannot be compared: line " + std::to_string(check.line) + " of " + list +
                   " is not a frame hash";
            break;
        case plat::Compared::kReadError: {
            // Kept before the message is built, since building it may change errno.
            int error = errno;
            return failed(named("TOVIK_CHECK", list) + ": cannot read: " + std::strerror(error));
        }
    }
    return differs(what, pixels, width, height, false);
}

Ending check_with_directory(const uint32_t* pixels, int width, int height) {
    std::string path = frame_in_directory(g_run.at.frame);
    std::string shown = g_run.settings.check_given + "/" + frame_file_name(g_run.at.frame);
    std::error_code ec;
    // No file for this frame: the run has shown more frames than the directory holds.
    if (!fs::exists(path, ec))
        return differs("is not in " + g_run.settings.check_given + ", which ends before it", pixels,
                       width, height, false);
    std::string why;
    // A picture that cannot be read is a failure of the setting, not a difference, and saves no
    // pictures.
    if (!read_png(path, g_run.expected, why))
        return failed(named("TOVIK_CHECK", g_run.settings.check_given) + ": cannot read " +
                      frame_file_name(g_run.at.frame) + ": " + why);
    const Picture& x = g_run.expected;
    // With sizes that differ, expected.png is saved but difference.png is not, as the pictures
    // cannot be laid over each other.
    if (x.width != width || x.height != height)
        return differs("differs from " + shown + ", which is " + std::to_string(x.width) + " x " +
                           std::to_string(x.height) + " pixels, not " + std::to_string(width) +
                           " x " + std::to_string(height),
                       pixels, width, height, true);
    const Tolerance& t = g_run.settings.tolerance;
    // x.pixels.size() equals width times height once the sizes match; distance decides whether a
    // pixel differs and pixels how many may, so a pixels tolerance of 0 fails on the first
    // differing pixel.
    long long n = differing_pixels(x.pixels.data(), pixels, x.pixels.size(), t.distance);
    if (n <= t.pixels) return {};
    return differs("differs from " + shown + " in " + std::to_string(n) + " pixels", pixels, width,
                   height, true);
}

// At the end of a run that ended by itself: the frames expected after the last shown.
Ending check_ended() {
    // With 12 frames shown, a directory that holds frame 13, or a hash list with lines left, gives
    // "frame 13 never came".
    if (g_run.settings.check.empty()) return {};
    bool more = g_run.settings.check_is_frames
                    ? fs::exists(frame_in_directory(g_run.at.frame + 1))
                    : plat::hash_list_goes_on(*g_run.settings.check_list);
    if (!more) return {};
    return failed("TOVIK_CHECK: frame " + std::to_string(g_run.at.frame + 1) +
                  " never came: the run ended after " + std::to_string(g_run.at.frame) +
                  " frames and " + g_run.settings.check_given + " holds more" + after_event());
}

Ending close_text(LineFile& file, const char* variable, const std::string& path) {
    return close(file) ? Ending{} : not_written(variable, path, file.error);
}

}  // namespace

std::string open_unattended_run(const UnattendedSettings& s) {
    // Replaces any earlier run whole, its finished flag included.
    g_run = UnattendedRun{};
    g_run.settings = s;
    // Undoes a partial open: all three text files are abandoned, opened or not, and the hash list
    // is closed; g_run.open stays false, so later calls do nothing.
    auto cannot = [](const char* variable, const std::string& path, const std::string& why) {
        for (LineFile* f : {&g_run.hashes, &g_run.log, &g_run.calls}) abandon(*f);
        std::shared_ptr<plat::HashList>& list = g_run.settings.check_list;
        if (list) plat::close_hash_list(*list);
        list.reset();
        return named(variable, path) + ": " + why;
    };
    std::error_code ec;
    // A directory that exists is used as it is; create_directory makes only the last level, so a
    // missing parent fails.
    for (const auto& [variable, dir] :
         {std::pair{"TOVIK_FRAMES", s.frames}, {"TOVIK_DIFF", s.diff}})
        if (!dir.empty() && !fs::is_directory(dir, ec) && !fs::create_directory(dir, ec))
            return cannot(variable, dir, "cannot make it: " + ec.message());
    if (!s.check.empty() && !s.check_is_frames) {
        std::shared_ptr<plat::HashList>& list = g_run.settings.check_list;
        // A hash list already given in the settings is used as it is and not opened again.
        if (!list) {
            list = plat::shared_hash_list();
            if (plat::open_hash_list(*list, s.check.c_str()).status !=
                plat::HashListOpened::kOpened)
                return cannot("TOVIK_CHECK", s.check_given, "cannot read it");
        }
    }
    const std::pair<const char*, std::pair<LineFile*, std::string>> texts[] = {
        {"TOVIK_HASHES", {&g_run.hashes, s.hashes}},
        {"TOVIK_LOG", {&g_run.log, s.log}},
        {"TOVIK_CALLS", {&g_run.calls, s.calls}},
    };
    // A fatal signal puts them in place as they stand: everything up to it.
    for (const auto& [variable, file] : texts) {
        if (file.second.empty() || open_line_file(*file.first, file.second, OnSignal::kKeep))
            continue;
        return cannot(variable, file.second, plat::files::output_reason(errno, "cannot write: "));
    }
    if (g_run.hashes.open()) {
        // The hash file begins with the format line, before any frame's hash.
        plat::HashLine format = plat::hash_list_format_line();
        put(g_run.hashes, format.text, format.size);
    }
    g_run.open = true;
    return "";
}

bool unattended_run_open() { return g_run.open && !g_run.finished; }

Ending unattended_event(int kind, long long script_line) {
    if (!unattended_run_open()) return {};
    long long max = g_run.settings.max_events;
    // The limit is tested before counting: with TOVIK_MAX_EVENTS at 100, events 1 to 100 are
    // counted and the 101st call returns the limit's ending with the count left at 100. A max of 0
    // or less sets no limit.
    if (max > 0 && g_run.at.events == max) return unattended_limit_ending(false);
    Position& at = g_run.at;
    ++at.events;
    at.last_kind = kind;
    at.last_line = script_line;
    return {};
}

long long unattended_events() { return g_run.at.events; }

void unattended_log_line(const char* text) {
    // Each log line is written with the count of events delivered so far.
    if (unattended_run_open()) put_log_line(g_run.log, g_run.at.events, text);
}

// Lets a caller skip building call text when no TOVIK_CALLS file is open.
bool unattended_wants_call_lines() { return unattended_run_open() && g_run.calls.open(); }

void unattended_call_line(const char* text) {
    if (unattended_run_open()) put_log_line(g_run.calls, g_run.at.events, text);
}

Ending unattended_frame(const uint32_t* pixels, int width, int height) {
    if (!unattended_run_open()) return {};
    const UnattendedSettings& s = g_run.settings;
    // Counted first, so the first frame is 1 and the file names, checks and messages all use the
    // new number.
    long n = ++g_run.at.frame;
    size_t count = size_t(width) * size_t(height);
    if (g_run.hashes.open()) {
        plat::HashLine line = plat::frame_hash_line(pixels, count);
        put(g_run.hashes, line.text, line.size);
        // A failed hash write ends the frame here, before any picture is saved or checked.
        if (g_run.hashes.error) return not_written("TOVIK_HASHES", s.hashes, g_run.hashes.error);
    }
    std::string why;
    if (!s.frames.empty() && !save_picture((fs::path(s.frames) / frame_file_name(n)).string(),
                                           pixels, width, height, why))
        return failed(named("TOVIK_FRAMES", s.frames) + ": cannot write " + frame_file_name(n) +
                      ": " + why);
    if (s.check.empty()) return {};
    return s.check_is_frames ? check_with_directory(pixels, width, height)
                             : check_with_list(pixels, width, height);
}

Ending unattended_limit_ending(bool timeout) {
    const UnattendedSettings& s = g_run.settings;
    const std::string& seconds = s.timeout_given;
    std::string line = timeout
                           ? "TOVIK_TIMEOUT=" + seconds + ": the program was still running after " +
                                 seconds + " s and was ended"
                           : "TOVIK_MAX_EVENTS=" + std::to_string(s.max_events) +
                                 ": the program asked for more than " +
                                 std::to_string(s.max_events) + " events and was ended";
    // Ends with kStatusLimit rather than kStatusFailed, and does not test whether the run is open.
    return Ending{kStatusLimit, line + after_event(), ""};
}

Ending finish_unattended_run(bool complete) {
    // Runs once: a second call, or one without an open run, returns an empty ending.
    if (!g_run.open || g_run.finished) return {};
    g_run.finished = true;
    const UnattendedSettings& s = g_run.settings;
    // Frames still expected are reported only when complete is true.
    Ending first = complete ? check_ended() : Ending{};
    std::shared_ptr<plat::HashList>& list = g_run.settings.check_list;
    if (list) plat::close_hash_list(*list);
    list.reset();
    Ending texts[] = {close_text(g_run.hashes, "TOVIK_HASHES", s.hashes),
                      close_text(g_run.log, "TOVIK_LOG", s.log),
                      close_text(g_run.calls, "TOVIK_CALLS", s.calls)};
    // Every file is closed even after a failure; the first failure wins, in the order missing
    // frames, hashes, log, calls, last frame.
    for (Ending& e : texts)
        if (!first) first = e;
    // The last frame is taken from the graphics window's shown pixels and written whole even when
    // an earlier failure is kept; its own failure then goes unreported.
    if (!s.last_frame.empty() &&
        !write_whole_output(
            s.last_frame,
            [](const char* name) { return tvh_save_window_png(TVH_GRAPHICS, name); }) &&
        !first)
        first = failed(named("TOVIK_LAST_FRAME", s.last_frame) + ": cannot write the last frame");
    return first;
}

void flush_unattended_run_from_signal() {
    // Flushes the three text files through flush_from_signal, once a run has been opened.
    if (!g_run.open) return;
    flush_from_signal(g_run.hashes);
    flush_from_signal(g_run.log);
    flush_from_signal(g_run.calls);
}

}  // namespace headless
