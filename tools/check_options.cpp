/*
 * Turns tovik-check's command line into CheckOptions with getopt_long, driven by one table,
 * kSettings, from which long_options builds getopt's options and whose index gives each option's
 * id. Each option found stores its text, runs its value's parser or sets its switch; a bad value,
 * a missing value or an unknown option ends with status 2, and --help or --version print and end.
 * After the loop come the checks that need every option, the submissions from the remaining
 * arguments, and the default number of jobs. say and reason give messages the program's prefix and
 * errno's wording.
 */
#include "check_options.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <thread>
#include <vector>

#include "tovik.h"

namespace {

constexpr const char* kProgram = "tovik-check";

constexpr const char* kHelp =
    "Usage: tovik-check --reference PROGRAM --scripts DIR [OPTION]... [SUBMISSION]...\n"
    "Check each SUBMISSION against the reference PROGRAM on every script DIR/*.scr.\n"
    "Every program is linked with the headless TOVIK library; each plays the script\n"
    "from its start, in a directory of its own, and the frames it shows and the lines\n"
    "it logs are compared with the reference's. With no SUBMISSION, only the\n"
    "reference runs: a check of the scripts.\n"
    "\n"
    "  --reference PROGRAM    the program whose runs are right\n"
    "  --scripts DIR          the scripts, DIR/*.scr\n"
    "  --compare LIST         what to compare, a comma-separated list of: frames (every\n"
    "                         frame shown), log (the message log's lines), calls (the\n"
    "                         line of every drawing call), last (the last frame);\n"
    "                         default frames,log\n"
    "  --tolerance D,P        compare frames by their pixels: a pixel differs when one\n"
    "                         of its channels differs by more than D, a frame when more\n"
    "                         than P pixels do; default: exactly\n"
    "  --timeout SECONDS      the time limit of one run (default 10)\n"
    "  -j, --jobs N           runs at once (default: the number of cores)\n"
    "  --reference-cache DIR  keep the reference's runs in DIR and reuse them while the\n"
    "                         program and the script stay the same (default: a private\n"
    "                         directory, removed at the end)\n"
    "  --runs DIR             keep every run's files, and the pictures of each\n"
    "                         difference, in DIR/SUBMISSION/SCRIPT (default: removed)\n"
    "  --junit FILE           write the results as JUnit XML\n"
    "  --gradescope FILE      write the results as Gradescope's results.json: a test per\n"
    "                         submission and script, 1 point when it passes\n"
    "  --visibility WHEN      the Gradescope tests' visibility (default visible)\n"
    "  --html DIR             write an HTML report: DIR/index.html, a page per\n"
    "                         submission, the pictures of every difference\n"
    "  --quiet                no progress line (shown only when stderr is a terminal)\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n"
    "\n"
    "Verdicts: pass; wrong (a frame, a log line, a call line or the last frame\n"
    "differs: the first of each is named, with its event and script line); crash (a\n"
    "signal, or an exit status the reference did not end with); timeout (the time\n"
    "limit, or more events than the script has and the program still not ended);\n"
    "refused (the reference cannot play the script, or the submission did not play\n"
    "it: not linked with the headless library, or its playback stopped early).\n"
    "\n"
    "Exit status: 0 when every submission passed on every script, 4 when some did\n"
    "not, 1 when the check could not be made (a file that cannot be read or written,\n"
    "a script the reference cannot play), 2 for a wrong command line.\n";

// Returns 2, the help text's status for a wrong command line, after the message and the hint.
int usage_error(const std::string& what) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, what.c_str(),
                 kProgram);
    return 2;
}

// Writes text to standard output: 0, or 1 when it cannot.
int print(const std::string& text) {
    // The bool becomes the status: a failed write or flush gives 1, so --help and --version report
    // a stdout that cannot be written.
    return std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0;
}

// A whole number from min up, or -1.
long whole_number(const char* text, long min) {
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(text, &end, 10);
    // Refused: a value out of long's range (errno set), no digits, anything after them, or less
    // than min; "12x" and "" both give -1. Callers pass min 0 or 1, so -1 is never a valid result.
    return errno || end == text || *end || n < min ? -1 : n;
}

bool parse_compare(const std::string& list, CheckOptions& o) {
    // Every flag is cleared first, so the list replaces the default frames,log rather than adding
    // to it: "calls" alone compares only call lines.
    o.frames = o.log = o.calls = o.last = false;
    size_t start = 0;
    // Each comma-separated item is checked in turn; an empty item, from an empty list, "," or a
    // trailing comma, matches nothing and fails the whole list. A repeated item is accepted.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? comma : comma - start);
        if (item == "frames")
            o.frames = true;
        else if (item == "log")
            o.log = true;
        else if (item == "calls")
            o.calls = true;
        else if (item == "last")
            o.last = true;
        else
            return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

bool parse_tolerance(const char* text, Tolerance& t) {
    const char* comma = std::strchr(text, ',');
    if (!comma) return false;
    std::string distance(text, comma);
    // "3,10" gives distance 3 and 10 pixels; a second comma makes the pixel part fail whole_number
    // because of its trailing text.
    long d = whole_number(distance.c_str(), 0), p = whole_number(comma + 1, 0);
    if (d < 0 || d > 255 || p < 0) return false;
    t = {true, int(d), p};
    return true;
}

// The value's parsers: "" when it is good, else what the option takes.
std::string set_timeout(CheckOptions& o, const std::string& value) {
    char* end = nullptr;
    // o.timeout is written even when the value is bad; the caller then stops with a usage error.
    o.timeout = std::strtod(value.c_str(), &end);
    // Rejected: no number at all, trailing text, inf or nan, and zero or below; "2.5" is accepted.
    bool good = end != value.c_str() && !*end && std::isfinite(o.timeout) && o.timeout > 0;
    return good ? "" : "a number of seconds above 0";
}

std::string set_jobs(CheckOptions& o, const std::string& value) {
    // Clamping at 1025 before the int cast keeps a huge value from overflowing the int while still
    // failing the range check; a bad value gives -1, which fails too: "5000" becomes 1025 and is
    // refused.
    o.jobs = int(std::min(whole_number(value.c_str(), 1), 1025L));
    return o.jobs >= 1 && o.jobs <= 1024 ? "" : "a number from 1 to 1024";
}

std::string set_visibility(CheckOptions& o, const std::string& value) {
    // Only these four exact strings are kept; anything else leaves the default and returns the
    // list for the message.
    for (const char* v : {"visible", "hidden", "after_due_date", "after_published"})
        if (value == v) {
            o.visibility = value;
            return "";
        }
    return "visible, hidden, after_due_date or after_published";
}

// The options of the help text but --help and --version, in its order: each sets a
// text, parses its value, or sets a switch.
struct Setting {
    const char* name;
    std::string CheckOptions::*text;
    std::string (*set)(CheckOptions&, const std::string&);
    bool CheckOptions::*on;
};
// Each entry uses one of its members: a text field to store, a parser returning "" or what it
// expected, or a switch; only the entry with a switch takes no value in long_options.
constexpr Setting kSettings[] = {
    {"reference", &CheckOptions::reference, nullptr, nullptr},
    {"scripts", &CheckOptions::scripts, nullptr, nullptr},
    {"compare", nullptr,
     [](CheckOptions& o, const std::string& v) -> std::string {
         return parse_compare(v, o) ? "" : "a list of frames, log, calls and last";
     },
     nullptr},
    {"tolerance", nullptr,
     [](CheckOptions& o, const std::string& v) -> std::string {
         return parse_tolerance(v.c_str(), o.tolerance)
                    ? ""
                    : "DISTANCE,PIXELS (a distance from 0 to 255 and a number of pixels)";
     },
     nullptr},
    {"timeout", nullptr, set_timeout, nullptr},
    {"jobs", nullptr, set_jobs, nullptr},
    {"reference-cache", &CheckOptions::reference_cache, nullptr, nullptr},
    {"runs", &CheckOptions::runs, nullptr, nullptr},
    {"junit", &CheckOptions::junit, nullptr, nullptr},
    {"gradescope", &CheckOptions::gradescope, nullptr, nullptr},
    {"visibility", nullptr, set_visibility, nullptr},
    {"html", &CheckOptions::html, nullptr, nullptr},
    {"quiet", nullptr, nullptr, &CheckOptions::quiet},
};
// The index of jobs in kSettings, so that -j can be mapped onto --jobs; the static_assert stops
// the build if the table is reordered.
constexpr size_t kJobs = 5;  // -j is --jobs
static_assert(std::string_view(kSettings[kJobs].name) == "jobs");

// getopt's ids: a setting's is kFirstSetting plus its index.
enum OptionId { kHelpOption = 256, kVersion, kFirstSetting };

// getopt's table: the settings, then --help and --version, then the end.
std::vector<option> long_options() {
    std::vector<option> all(std::size(kSettings));
    std::transform(std::begin(kSettings), std::end(kSettings), all.begin(), [](const Setting& s) {
        // The id comes from the entry's address: kSettings[3] gets kFirstSetting + 3, which
        // parse_check_options maps back by subtraction; ids from 258 up cannot clash with a short
        // option's character.
        int id = kFirstSetting + int(&s - kSettings);
        return option{s.name, s.on ? no_argument : required_argument, nullptr, id};
    });
    // getopt_long needs the all-zero entry to mark the end of the table.
    all.insert(all.end(), {{"help", no_argument, nullptr, kHelpOption},
                           {"version", no_argument, nullptr, kVersion},
                           {nullptr, 0, nullptr, 0}});
    return all;
}

}  // namespace

void say(const std::string& line) { std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str()); }

std::string reason(int error) { return error ? std::strerror(error) : "write error"; }

int parse_check_options(int argc, char** argv, CheckOptions& o) {
    const std::vector<option> options = long_options();
    // opterr 0 silences getopt's own messages, and the leading ':' in ":j:" makes a missing value
    // return ':' instead of '?', so both cases get this program's usage_error.
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":j:", options.data(), nullptr)) != -1;) {
        if (c == 'j') c = kFirstSetting + int(kJobs);
        if (c >= kFirstSetting) {
            const Setting& s = kSettings[c - kFirstSetting];
            // optarg is null for a switch such as --quiet, so value is then empty.
            std::string value = optarg ? optarg : "";
            std::string wrong;
            // A text is stored as given, even empty: "--reference=" leaves reference empty and is
            // caught after the loop.
            if (s.text) o.*s.text = value;
            if (s.set) wrong = s.set(o, value);
            if (s.on) o.*s.on = true;
            if (!wrong.empty())
                return usage_error("--" + std::string(s.name) + " takes " + wrong + ", not '" +
                                   value + "'");
        } else if (c == kHelpOption) {
            return print(kHelp);
        } else if (c == kVersion) {
            return print(std::string(kProgram) + " " + TOVIK_VERSION + "\n");
        } else if (c == ':') {
            return usage_error(std::string("option ") + argv[optind - 1] + " needs a value");
        } else {
            return usage_error(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    // These checks run only after every option is read, so order on the command line does not
    // matter: --tolerance before --compare still sees the final list.
    if (o.reference.empty()) return usage_error("no --reference PROGRAM given");
    if (o.scripts.empty()) return usage_error("no --scripts DIR given");
    if (!o.frames && !o.log && !o.calls && !o.last) return usage_error("--compare names nothing");
    if (o.tolerance.on && !o.frames && !o.last)
        return usage_error("--tolerance needs frames or last in --compare");
    for (int i = optind; i < argc; ++i) o.submissions.push_back(argv[i]);
    // hardware_concurrency may return 0 when it cannot tell, hence at least one job; a --jobs
    // value is never 0 here.
    if (o.jobs == 0) o.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    return -1;
}
