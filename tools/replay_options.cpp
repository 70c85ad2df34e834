/*
 * Turns tovik-replay's command line into Options with getopt_long, then checks the files it names
 * before any output is opened. The long options are --until, --help and --version plus the
 * kSettings table. Each table entry's index maps to a getopt id above 255, so no id clashes with a
 * letter or with getopt's ':' and '?' codes. parse_options runs first. check_named_files then
 * stats SCRIPT and calls outputs_are_apart, which compares every output with each input and with
 * the outputs after it.
 */
#include "replay_options.h"

#include <getopt.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "files.h"
#include "frame_names.h"
#include "replay_messages.h"
#include "tovik.h"

namespace {

constexpr const char* kHelp =
    "Usage: tovik-replay [OPTION]... SCRIPT\n"
    "Replay the beetle game with SCRIPT as its input, as Ctrl+P right after the\n"
    "start would play it, with no display. The user's own TOVIK.SCR is never touched.\n"
    "\n"
    "  --state            print the game's state after the last event on stdout:\n"
    "                     a line per beetle (INDEX X Y SIZE SPEED COLOR HEADING\n"
    "                     STATE LEG_PHASE), then score=N level=L running=R\n"
    "  --stats            print events, frames, score, level, wall time and events\n"
    "                     per second (without start-up) on stderr\n"
    "  --png FILE         save the last frame as PNG\n"
    "  --frames DIR       save every frame as DIR/frame_NNNNNN.png; DIR is made if\n"
    "                     missing and must not hold frames already\n"
    "  --force            let --frames overwrite the frames in DIR\n"
    "  --hashes FILE      write a hash of every frame\n"
    "  --check FILE       compare every frame with a list written by --hashes;\n"
    "                     report the first that differs and exit 1\n"
    "  --png-diff DIR     with --check: save the frame that differs, and the one\n"
    "                     before it, as DIR/differs.png and DIR/before.png\n"
    "  --gif FILE         save the replay as an animated GIF: 100 ms a frame after\n"
    "                     a periodic event, 50 ms after a click or a key\n"
    "  --until N          stop after N events\n"
    "  --quiet            no progress on stderr (shown only when it is a terminal)\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0 when the replay and every output succeeded (a warning names the\n"
    "line where a playback stopped before the end of SCRIPT), 1 when something\n"
    "failed or --check found a difference, 2 for a wrong command line.\n";

// The options that set a text or a switch of Options, in the order of the help.
struct Setting {
    const char* name;
    // One of text and on is set per entry: text marks an option that takes a value, on marks a
    // switch. long_options chooses required_argument from whether text is non-null.
    std::string Options::*text;  // set to the option's value, or
    bool Options::*on;           // set
};
// An entry's getopt id is computed from its index both when the table is built and when a result
// is read back, so entries can be added or reordered without touching the ids.
const Setting kSettings[] = {
    {"state", nullptr, &Options::state}, {"stats", nullptr, &Options::stats},
    {"png", &Options::png, nullptr},     {"frames", &Options::frames, nullptr},
    {"force", nullptr, &Options::force}, {"hashes", &Options::hashes, nullptr},
    {"check", &Options::check, nullptr}, {"png-diff", &Options::png_diff, nullptr},
    {"gif", &Options::gif, nullptr},     {"quiet", nullptr, &Options::quiet},
};

// getopt's ids: a setting's is kFirstSetting plus its index.
enum OptionId { kUntil = 256, kHelpOption, kVersion, kFirstSetting };

// Builds getopt_long's table. The vector must outlive the parse, and the all-null entry at its end
// marks where the table stops.
std::vector<option> long_options() {
    std::vector<option> all = {{"until", required_argument, nullptr, kUntil},
                               {"help", no_argument, nullptr, kHelpOption},
                               {"version", no_argument, nullptr, kVersion}};
    for (size_t i = 0; i < std::size(kSettings); ++i)
        all.push_back({kSettings[i].name, kSettings[i].text ? required_argument : no_argument,
                       nullptr, kFirstSetting + int(i)});
    all.push_back({nullptr, 0, nullptr, 0});
    return all;
}

// Writes text to standard output: 0, or 1 when it cannot.
int print(const char* text) { return std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0; }

// These are the two names save_difference writes into the --png-diff directory. They are used to
// ask whether that directory would write over another file.
bool is_difference_name(const std::string& name) {
    return name == "differs.png" || name == "before.png";
}

bool same_file(const std::string& a, const std::string& b) {
    return plat::files::same_file_by_path(a.c_str(), b.c_str());
}

// Refuses outputs that would overwrite an input or each other, before anything
// is opened: the same file by another name, a link or a symlink included, and a
// file that --frames or --png-diff writes in its directory. Returns false after
// saying why.
bool outputs_are_apart(const Options& o) {
    // path refers into Options, so a Named is valid only while o is.
    struct Named {
        const char* option;
        const std::string& path;
        bool (*writes)(const std::string&) = nullptr;  // a directory's files; null for a file
    };
    const Named inputs[] = {{"SCRIPT", o.script}, {"--check", o.check}};
    const Named outputs[] = {{"--png", o.png},
                             {"--hashes", o.hashes},
                             {"--gif", o.gif},
                             {"--frames", o.frames, headless::is_frame_name},
                             {"--png-diff", o.png_diff, is_difference_name}};
    // Each output is compared with both inputs, then only with the outputs after it, so each pair
    // of outputs is looked at once.
    for (size_t i = 0; i < std::size(outputs); ++i) {
        const Named& out = outputs[i];
        if (out.path.empty()) continue;
        for (const Named& in : inputs) {
            if (in.path.empty()) continue;
            // For a directory output, the question is whether the input is one of the files it
            // would write, as with SCRIPT named DIR/before.png and --png-diff DIR. For a file
            // output, the question is whether the two names are one file.
            bool over = out.writes ? headless::written_in(in.path, out.path, out.writes)
                                   : same_file(out.path, in.path);
            if (!over) continue;
            // When a directory would write over the input, the input's path is named, because the
            // directory's own path is not the file at stake.
            say("%s: %s would overwrite %s: refused", (out.writes ? in : out).path.c_str(),
                out.option, in.option);
            return false;
        }
        for (size_t j = i + 1; j < std::size(outputs); ++j) {
            const Named& other = outputs[j];
            // Two directory outputs are let through, so one directory may serve both --frames and
            // --png-diff.
            if (other.path.empty() || (out.writes && other.writes)) continue;
            // The outputs with a directory come last in the array, so out here is always a file.
            // It is tested as a file inside other's directory, as with --png DIR/before.png and
            // --png-diff DIR.
            bool both = other.writes ? headless::written_in(out.path, other.path, other.writes)
                                     : same_file(out.path, other.path);
            if (!both) continue;
            say("%s: named by both %s and %s", out.path.c_str(), out.option, other.option);
            return false;
        }
    }
    return true;
}

}  // namespace

int parse_options(int argc, char** argv, Options& o) {
    const std::vector<option> options = long_options();
    // Silences getopt's own messages, so every error is reported through usage_error.
    opterr = 0;
    // The leading ':' makes getopt return ':' instead of '?' when an option's value is missing.
    for (int c; (c = getopt_long(argc, argv, ":", options.data(), nullptr)) != -1;) {
        if (c >= kFirstSetting) {
            const Setting& s = kSettings[c - kFirstSetting];
            // An empty value such as --png '' is refused, because everywhere else an empty path
            // means the option is off.
            if (s.text && !*optarg)
                return usage_error("option --%s needs a value, not an empty one", s.name);
            if (s.text)
                o.*s.text = optarg;
            else
                o.*s.on = true;
        } else if (c == kUntil) {
            char* end = nullptr;
            errno = 0;
            // The end check refuses "10x" and "", errno catches values out of range, and counts
            // below 1 are refused. For example, "--until 5" gives 5, while "--until 0" exits with
            // status 2.
            o.until = std::strtoll(optarg, &end, 10);
            if (errno || end == optarg || *end || o.until < 1)
                return usage_error("--until needs a number of events of at least 1, not '%s'",
                                   optarg);
        } else if (c == kHelpOption) {
            // print's 0 or 1 becomes the exit status, and it is 1 when stdout cannot be written.
            return print(kHelp);
        } else if (c == kVersion) {
            return print((std::string(kProgram) + " " + TOVIK_VERSION + "\n").c_str());
        } else if (c == ':') {
            // getopt has already stepped past the option, so argv[optind - 1] is the option that
            // lacked its value.
            return usage_error("option %s needs a value", argv[optind - 1]);
        } else if (optopt != 0 && optopt < 256) {  // a letter, as a signed char
            // A letter (none is known): getopt stays on its argument while letters
            // of the same argument follow it, so the argument before may be another.
            const char letter[] = {'-', char(optopt), '\0'};
            return usage_error("unknown option %s", letter);
        } else {
            // A long option that getopt refused lands here. getopt has moved past it, so
            // argv[optind - 1] names it as written.
            return usage_error("unknown option %s", argv[optind - 1]);
        }
    }
    // getopt_long moves non-options to the end, so what is left from optind on are the positional
    // arguments. For example, "a.scr --stats" still gives SCRIPT a.scr.
    if (optind == argc) return usage_error("%s", "no SCRIPT given");
    // argv[optind + 1] is the first extra argument.
    if (argc - optind > 1) return usage_error("one SCRIPT only, not also '%s'", argv[optind + 1]);
    o.script = argv[optind];
    // This is checked after the count, because "" still counts as an argument.
    if (o.script.empty()) return usage_error("%s", "SCRIPT needs a file name, not an empty one");
    // --png-diff only saves frames that differ from the --check list, so it needs that list.
    if (!o.png_diff.empty() && o.check.empty())
        return usage_error("%s", "--png-diff needs --check");
    return -1;
}

// stat follows symlinks, so a link to a regular file is accepted, and its target's size is the one
// taken.
bool check_named_files(const Options& o, long long* script_size) {
    struct stat st;
    if (::stat(o.script.c_str(), &st) != 0) {
        say("%s: %s", o.script.c_str(), std::strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        say("%s: not a regular file", o.script.c_str());
        return false;
    }
    *script_size = st.st_size;
    // The overlap check runs only after SCRIPT is known to exist.
    return outputs_are_apart(o);
}
