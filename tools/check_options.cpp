#include "check_options.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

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

enum OptionId {
    kReference = 256,
    kScripts,
    kCompare,
    kTolerance,
    kTimeout,
    kReferenceCache,
    kRuns,
    kJunit,
    kGradescope,
    kVisibility,
    kHtml,
    kQuiet,
    kHelpOption,
    kVersion,
};

const option kLongOptions[] = {
    {"reference", required_argument, nullptr, kReference},
    {"scripts", required_argument, nullptr, kScripts},
    {"compare", required_argument, nullptr, kCompare},
    {"tolerance", required_argument, nullptr, kTolerance},
    {"timeout", required_argument, nullptr, kTimeout},
    {"jobs", required_argument, nullptr, 'j'},
    {"reference-cache", required_argument, nullptr, kReferenceCache},
    {"runs", required_argument, nullptr, kRuns},
    {"junit", required_argument, nullptr, kJunit},
    {"gradescope", required_argument, nullptr, kGradescope},
    {"visibility", required_argument, nullptr, kVisibility},
    {"html", required_argument, nullptr, kHtml},
    {"quiet", no_argument, nullptr, kQuiet},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

int usage_error(const std::string& what) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, what.c_str(),
                 kProgram);
    return 2;
}

// Writes text to standard output: 0, or 1 when it cannot.
int print(const std::string& text) {
    return std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0;
}

// A whole number from min up, or -1.
long whole_number(const char* text, long min) {
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(text, &end, 10);
    return errno || end == text || *end || n < min ? -1 : n;
}

bool parse_compare(const std::string& list, CheckOptions& o) {
    o.frames = o.log = o.calls = o.last = false;
    size_t start = 0;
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
    long d = whole_number(distance.c_str(), 0), p = whole_number(comma + 1, 0);
    if (d < 0 || d > 255 || p < 0) return false;
    t = {true, int(d), p};
    return true;
}

}  // namespace

void say(const std::string& line) { std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str()); }

std::string reason(int error) { return error ? std::strerror(error) : "write error"; }

int parse_check_options(int argc, char** argv, CheckOptions& o) {
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":j:", kLongOptions, nullptr)) != -1;) {
        std::string value = optarg ? optarg : "";
        switch (c) {
            case kReference:
                o.reference = value;
                break;
            case kScripts:
                o.scripts = value;
                break;
            case kCompare:
                if (!parse_compare(value, o))
                    return usage_error(
                        "--compare takes a list of frames, log, calls and last, "
                        "not '" +
                        value + "'");
                break;
            case kTolerance:
                if (!parse_tolerance(optarg, o.tolerance))
                    return usage_error(
                        "--tolerance takes DISTANCE,PIXELS (a distance from 0 to "
                        "255 and a number of pixels), not '" +
                        value + "'");
                break;
            case kTimeout: {
                char* end = nullptr;
                o.timeout = std::strtod(optarg, &end);
                if (end == optarg || *end || !std::isfinite(o.timeout) || o.timeout <= 0)
                    return usage_error("--timeout takes a number of seconds above 0, not '" +
                                       value + "'");
                break;
            }
            case 'j':
                o.jobs = int(whole_number(optarg, 1));
                if (o.jobs < 1 || o.jobs > 1024)
                    return usage_error("--jobs takes a number from 1 to 1024, not '" + value + "'");
                break;
            case kReferenceCache:
                o.reference_cache = value;
                break;
            case kRuns:
                o.runs = value;
                break;
            case kJunit:
                o.junit = value;
                break;
            case kGradescope:
                o.gradescope = value;
                break;
            case kVisibility:
                if (value != "visible" && value != "hidden" && value != "after_due_date" &&
                    value != "after_published")
                    return usage_error(
                        "--visibility takes visible, hidden, after_due_date or "
                        "after_published, not '" +
                        value + "'");
                o.visibility = value;
                break;
            case kHtml:
                o.html = value;
                break;
            case kQuiet:
                o.quiet = true;
                break;
            case kHelpOption:
                return print(kHelp);
            case kVersion:
                return print(std::string(kProgram) + " " + TOVIK_VERSION + "\n");
            case ':':
                return usage_error(std::string("option ") + argv[optind - 1] + " needs a value");
            default:
                return usage_error(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    if (o.reference.empty()) return usage_error("no --reference PROGRAM given");
    if (o.scripts.empty()) return usage_error("no --scripts DIR given");
    if (!o.frames && !o.log && !o.calls && !o.last) return usage_error("--compare names nothing");
    if (o.tolerance.on && !o.frames && !o.last)
        return usage_error("--tolerance needs frames or last in --compare");
    for (int i = optind; i < argc; ++i) o.submissions.push_back(argv[i]);
    if (o.jobs == 0) o.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    return -1;
}
