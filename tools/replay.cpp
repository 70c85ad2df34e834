// tovik-replay: runs the beetle game headless with a script as its input.
//
// The game starts as it would on the desktop and the script is played exactly as
// Ctrl+P right after the start would play it. The library reads "TOVIK.SCR" in
// the current directory, so the replay runs in a private temporary directory
// holding a copy of SCRIPT; the user's own files are never touched. When the
// script ends (or after --until events), the game window is closed and the game
// ends as it would on a quit. The options are those of the help text below and
// of the manual page tovik-replay.1.
#include <fcntl.h>
#include <getopt.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "frame_files.h"
#include "frame_hash.h"
#include "game_flow.h"
#include "gif_writer.h"
#include "tovik.h"
#include "tovik_headless.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgram = "tovik-replay";
constexpr int kPlaybackCommand = 6;
constexpr int kTickDelayCs = 10;  // a frame after a periodic event: the game's 100 ms
constexpr int kInputDelayCs = 5;  // a frame after a click or a key
constexpr int kFrameWidth = 601;  // the headless drawing area
constexpr int kFrameHeight = 501;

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

// ---- Messages --------------------------------------------------------------

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::fprintf(stderr, "%s: ", kProgram);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

int usage_error(const char* format, const char* what) {
    std::fprintf(stderr, "%s: ", kProgram);
    std::fprintf(stderr, format, what);
    std::fprintf(stderr, "\nTry '%s --help' for more information.\n", kProgram);
    return 2;
}

std::string reason(int error) { return error ? std::strerror(error) : "write error"; }

// ---- The command line ------------------------------------------------------

struct Options {
    std::string script, png, frames, hashes, check, png_diff, gif;
    bool state = false, stats = false, quiet = false, force = false;
    long long until = -1;
};

enum OptionId {
    kState = 256,
    kStats,
    kPng,
    kFrames,
    kForce,
    kHashes,
    kCheck,
    kPngDiff,
    kGif,
    kUntil,
    kQuiet,
    kHelpOption,
    kVersion
};

// Returns -1 to go on, or the exit status.
int parse_options(int argc, char** argv, Options& o) {
    static const option kLong[] = {
        {"state", no_argument, nullptr, kState},
        {"stats", no_argument, nullptr, kStats},
        {"png", required_argument, nullptr, kPng},
        {"frames", required_argument, nullptr, kFrames},
        {"force", no_argument, nullptr, kForce},
        {"hashes", required_argument, nullptr, kHashes},
        {"check", required_argument, nullptr, kCheck},
        {"png-diff", required_argument, nullptr, kPngDiff},
        {"gif", required_argument, nullptr, kGif},
        {"until", required_argument, nullptr, kUntil},
        {"quiet", no_argument, nullptr, kQuiet},
        {"help", no_argument, nullptr, kHelpOption},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    for (;;) {
        int c = getopt_long(argc, argv, ":", kLong, nullptr);
        if (c == -1) break;
        switch (c) {
            case kState:
                o.state = true;
                break;
            case kStats:
                o.stats = true;
                break;
            case kPng:
                o.png = optarg;
                break;
            case kFrames:
                o.frames = optarg;
                break;
            case kForce:
                o.force = true;
                break;
            case kHashes:
                o.hashes = optarg;
                break;
            case kCheck:
                o.check = optarg;
                break;
            case kPngDiff:
                o.png_diff = optarg;
                break;
            case kGif:
                o.gif = optarg;
                break;
            case kQuiet:
                o.quiet = true;
                break;
            case kUntil: {
                char* end = nullptr;
                errno = 0;
                o.until = std::strtoll(optarg, &end, 10);
                if (errno || end == optarg || *end || o.until < 1)
                    return usage_error("--until needs a number of events of at least 1, not '%s'",
                                       optarg);
                break;
            }
            case kHelpOption:
                if (std::fputs(kHelp, stdout) < 0 || std::fflush(stdout) != 0) return 1;
                return 0;
            case kVersion:
                if (std::printf("%s %s\n", kProgram, TOVIK_VERSION) < 0 || std::fflush(stdout) != 0)
                    return 1;
                return 0;
            case ':':
                return usage_error("option %s needs a value", argv[optind - 1]);
            default:
                return usage_error("unknown option %s", argv[optind - 1]);
        }
    }
    if (optind == argc) return usage_error("%s", "no SCRIPT given");
    if (argc - optind > 1) return usage_error("one SCRIPT only, not also '%s'", argv[optind + 1]);
    o.script = argv[optind];
    if (!o.png_diff.empty() && o.check.empty())
        return usage_error("%s", "--png-diff needs --check");
    return -1;
}

// Whether two paths name the same file: the same inode when both exist, else
// the same path once made absolute and normal.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::error_code ec;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Refuses outputs that would overwrite an input or each other, before anything
// is opened. Returns false after saying why.
bool outputs_are_apart(const Options& o) {
    struct Named {
        const char* option;
        const std::string& path;
    };
    const Named inputs[] = {{"SCRIPT", o.script}, {"--check", o.check}};
    const Named outputs[] = {{"--png", o.png}, {"--hashes", o.hashes}, {"--gif", o.gif}};
    for (size_t i = 0; i < std::size(outputs); ++i) {
        const Named& out = outputs[i];
        if (out.path.empty()) continue;
        for (const Named& in : inputs) {
            if (in.path.empty() || !same_file(out.path, in.path)) continue;
            say("%s: %s would overwrite %s: refused", out.path.c_str(), out.option, in.option);
            return false;
        }
        for (size_t j = i + 1; j < std::size(outputs); ++j) {
            if (outputs[j].path.empty() || !same_file(out.path, outputs[j].path)) continue;
            say("%s: named by both %s and %s", out.path.c_str(), out.option, outputs[j].option);
            return false;
        }
    }
    return true;
}

// Makes DIR when it is missing. False after saying why.
bool make_directory(const std::string& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        say("%s: %s", dir.c_str(), std::strerror(ENOTDIR));
        return false;
    }
    if (::mkdir(dir.c_str(), 0777) == 0) return true;
    say("%s: %s", dir.c_str(), std::strerror(errno));
    return false;
}

bool holds_frames(const std::string& dir) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind("frame_", 0) == 0 && e.path().extension() == ".png") return true;
    }
    return false;
}

// ---- The private directory -------------------------------------------------
// Named tovik-replay-PID-XXXXXX and locked for the process's life, so that one
// left by a process that was killed outright is recognised and removed by the
// next start. Every other end removes it, signals included.

constexpr const char* kPrivatePrefix = "tovik-replay-";

char g_private_dir[4096];
char g_private_script[4096 + 16];
volatile sig_atomic_t g_have_private_dir = 0;

void remove_private_dir() {
    if (!g_have_private_dir) return;
    g_have_private_dir = 0;
    ::unlink(g_private_script);
    ::rmdir(g_private_dir);
}

void on_fatal_signal(int sig) {
    remove_private_dir();  // unlink and rmdir only: safe in a signal handler
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void catch_fatal_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT})
        ::sigaction(sig, &sa, nullptr);
}

// A process has ended when there is none of that number, or when it has exited
// and waits only to be reaped (a zombie: killed outright under a parent that has
// not yet waited for it, as `timeout -s KILL` leaves it for a moment).
bool process_has_ended(pid_t pid) {
    if (pid <= 0) return false;
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char text[512];
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    const char* name_end = std::strrchr(text, ')');  // "PID (NAME) STATE ..."
    return name_end && name_end[1] == ' ' && (name_end[2] == 'Z' || name_end[2] == 'X');
}

// Removes the private directories of this user whose process has ended.
void remove_stale_private_dirs(const fs::path& base) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(base, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(kPrivatePrefix, 0) != 0) continue;
        pid_t pid = pid_t(std::atol(name.c_str() + std::strlen(kPrivatePrefix)));
        struct stat st;
        if (!process_has_ended(pid) || ::lstat(e.path().c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        int fd = ::open(e.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) fs::remove_all(e.path(), ec);  // no owner holds it
        ::close(fd);
    }
}

// Makes the private directory with a copy of the script in it and enters it.
bool enter_private_dir(const std::string& script) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    remove_stale_private_dirs(base);
    std::string pattern =
        (base / (kPrivatePrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (pattern.size() >= sizeof g_private_dir) {
        say("%s: %s", base.c_str(), std::strerror(ENAMETOOLONG));
        return false;
    }
    std::strcpy(g_private_dir, pattern.c_str());
    std::snprintf(g_private_script, sizeof g_private_script, "%s/TOVIK.SCR", g_private_dir);
    catch_fatal_signals();
    if (!::mkdtemp(g_private_dir)) {
        say("%s: cannot make a private directory: %s", base.c_str(), std::strerror(errno));
        return false;
    }
    std::snprintf(g_private_script, sizeof g_private_script, "%s/TOVIK.SCR", g_private_dir);
    g_have_private_dir = 1;
    int lock = ::open(g_private_dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock >= 0) ::flock(lock, LOCK_EX);  // held until the process ends
    fs::copy_file(fs::absolute(script), g_private_script, ec);
    if (ec) {
        say("%s: cannot copy it into %s: %s", script.c_str(), g_private_dir, ec.message().c_str());
        return false;
    }
    if (::chdir(g_private_dir) != 0) {
        say("%s: %s", g_private_dir, std::strerror(errno));
        return false;
    }
    return true;
}

// ---- The replay ------------------------------------------------------------

struct HashList {
    FILE* file = nullptr;
    const FrameHash* algorithm = &kNewestFrameHash;
    long line = 0;
};

struct Replay {
    Options options;
    // The outputs written after the replay has entered its private directory,
    // made absolute (messages name them as given).
    std::string png_path, frames_path, diff_path;
    long long script_size = 0;
    FILE* hashes = nullptr;
    HashList check;
    std::unique_ptr<GifWriter> gif;
    std::unique_ptr<FrameFiles> frame_files;
    std::vector<uint32_t> previous_frame;  // for --png-diff
    bool tty_progress = false;

    long events = 0;
    long frames = 0;
    int last_kind = GX_EVENT_NONE;
    long long last_line = 0;  // the script line of the last event
    int idle_calls = 0;
    bool stopping = false;  // the window is being closed
    bool failed = false;    // an output failed or --check found a difference
    bool until_reached = false;
    long long end_line = 0, end_offset = 0;  // where the playback ended
    int end_at_end = 0;                      // ...and whether at the end of the file
    bool have_state = false;
    GameState state;
    Swarm swarm;
    std::chrono::steady_clock::time_point play_start, play_end, last_progress;
};

void stop(Replay& r) {
    if (r.stopping) return;
    r.stopping = true;
    tvh_close_window(TVH_GRAPHICS);
}

void fail(Replay& r, const std::string& path, const std::string& why) {
    say("%s: %s", path.c_str(), why.c_str());
    r.failed = true;
    stop(r);
}

void show_progress(Replay& r, bool done) {
    if (!r.tty_progress) return;
    if (done) {
        std::fputs("\r\033[K", stderr);
        return;
    }
    auto now = std::chrono::steady_clock::now();
    if (now - r.last_progress < std::chrono::milliseconds(250)) return;
    r.last_progress = now;
    long long offset = 0;
    tvh_script_position(nullptr, &offset, nullptr);
    int percent = r.script_size > 0 ? int(100 * offset / r.script_size) : 100;
    std::fprintf(stderr, "\r%s: %3d%% of the script, %ld events", kProgram, percent, r.events);
}

void on_event(int kind, const GameState* state, const Swarm* swarm, void* user) {
    Replay& r = *static_cast<Replay*>(user);
    if (kind == GX_EVENT_QUIT) return;  // the quit is the replayer's own, not the script's
    ++r.events;
    r.last_kind = kind;
    tvh_script_position(&r.last_line, nullptr, nullptr);
    if (state && swarm) {
        r.have_state = true;
        r.state = *state;
        r.swarm = *swarm;
    }
    if ((r.events & 1023) == 0) show_progress(r, false);
    if (r.options.until == r.events && !r.stopping) {
        r.until_reached = true;
        tvh_menu_command(kPlaybackCommand);  // stops the playback: the next wait is for live input
    }
}

std::string describe_last_event(const Replay& r) {
    if (r.events == 0) return "before any event";
    const char* what = r.last_kind == GX_EVENT_MOUSE ? "a click"
                       : r.last_kind == GX_EVENT_KEY ? "a key"
                                                     : "a periodic event";
    return "after event " + std::to_string(r.events) + ", " + what + " from line " +
           std::to_string(r.last_line) + " of " + r.options.script;
}

// Compares a frame with the next line of the --check list.
void check_frame(Replay& r, const uint32_t* pixels, int width, int height) {
    char line[128];
    ++r.check.line;
    const std::string& list = r.options.check;
    if (!std::fgets(line, sizeof line, r.check.file)) {
        if (std::ferror(r.check.file)) return fail(r, list, reason(errno));
        say("frame %ld (%s): %s ends before it", r.frames, describe_last_event(r).c_str(),
            list.c_str());
        r.failed = true;
        return stop(r);
    }
    const char* colon = std::strchr(line, ':');
    const char* hex = colon ? colon + 1 : line;
    if (colon && find_frame_hash(line, size_t(colon - line)) != r.check.algorithm) {
        say("%s:%ld: a hash of another algorithm than the lines before", list.c_str(),
            r.check.line);
        r.failed = true;
        return stop(r);
    }
    uint64_t expected = std::strtoull(hex, nullptr, 16);
    uint64_t got = r.check.algorithm->hash(pixels, size_t(width) * size_t(height));
    if (got == expected) return;
    say("frame %ld differs from line %ld of %s (%s)", r.frames, r.check.line, list.c_str(),
        describe_last_event(r).c_str());
    r.failed = true;
    if (!r.options.png_diff.empty()) {
        // This frame, and the one before it (the last that agreed), kept by the present hook.
        const char* names[] = {"/differs.png", "/before.png"};
        const uint32_t* frames[] = {pixels,
                                    r.previous_frame.empty() ? nullptr : r.previous_frame.data()};
        for (int i = 0; i < 2 && frames[i]; ++i) {
            errno = 0;
            if (!tvh_save_pixels_png(frames[i], width, height, (r.diff_path + names[i]).c_str()))
                say("%s%s: %s", r.options.png_diff.c_str(), names[i], reason(errno).c_str());
        }
    }
    stop(r);
}

void on_present(const uint32_t* pixels, int width, int height, void* user) {
    Replay& r = *static_cast<Replay*>(user);
    if (r.stopping) return;
    ++r.frames;
    if (width != kFrameWidth || height != kFrameHeight)
        return fail(r, "the drawing area", "not the expected 601 x 501 pixels");
    size_t count = size_t(width) * size_t(height);
    if (r.hashes &&
        std::fprintf(r.hashes, "%s:%016llx\n", kNewestFrameHash.name,
                     static_cast<unsigned long long>(kNewestFrameHash.hash(pixels, count))) < 0)
        return fail(r, r.options.hashes, reason(errno));
    if (r.check.file) check_frame(r, pixels, width, height);
    if (r.frame_files) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06ld.png", r.frames);
        std::string failed, error;
        if (!r.frame_files->add(r.frames_path + name, r.options.frames + name, pixels, width,
                                height, &failed, &error))
            return fail(r, failed, error);
    }
    if (r.gif) {
        std::string error;
        int delay = r.last_kind == GX_EVENT_MOUSE || r.last_kind == GX_EVENT_KEY ? kInputDelayCs
                                                                                 : kTickDelayCs;
        if (!r.gif->add(pixels, delay, &error)) return fail(r, r.options.gif, error);
    }
    if (!r.options.png_diff.empty()) r.previous_frame.assign(pixels, pixels + count);
}

// The first time the game waits for live input, the user presses Ctrl+P; the
// next time, the script has ended (or --until stopped it): close the game.
void on_idle(void* user) {
    Replay& r = *static_cast<Replay*>(user);
    if (r.idle_calls++ == 0) {
        r.play_start = std::chrono::steady_clock::now();
        tvh_menu_command(kPlaybackCommand);
        return;
    }
    if (r.stopping) return;
    r.play_end = std::chrono::steady_clock::now();
    tvh_script_position(&r.end_line, &r.end_offset, &r.end_at_end);
    if (!r.options.png.empty()) {
        errno = 0;
        if (!tvh_save_window_png(TVH_GRAPHICS, r.png_path.c_str()))
            return fail(r, r.options.png, reason(errno));
    }
    stop(r);
}

void on_stall(const char*, void* user) { on_idle(user); }

bool print_state(const Replay& r) {
    for (int i = 0; i < SWARM_SIZE; ++i) {
        const Beetle& b = r.swarm.beetles[i];
        std::printf("%d %d %d %d %d %d %d %d %d\n", i, b.x, b.y, b.size, b.speed, b.color,
                    b.heading, b.state, b.leg_phase);
    }
    std::printf("score=%d level=%d running=%d\n", r.state.score, r.state.level, r.state.running);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

void print_stats(const Replay& r, double wall) {
    double play = std::chrono::duration<double>(r.play_end - r.play_start).count();
    std::fprintf(stderr, "events %ld\nframes %ld\nscore %d\nlevel %d\nwall %.3f s\nevents/s %.0f\n",
                 r.events, r.frames, r.state.score, r.state.level, wall,
                 play > 0 ? double(r.events) / play : 0.0);
}

// Opens the --check list and reads its format line.
bool open_check_list(Replay& r) {
    const std::string& path = r.options.check;
    r.check.file = std::fopen(path.c_str(), "r");
    if (!r.check.file) {
        say("%s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    char line[128] = "";
    if (!std::fgets(line, sizeof line, r.check.file)) line[0] = 0;
    line[std::strcspn(line, "\r\n")] = 0;
    if (std::strcmp(line, kHashListFormat) == 0) {
        long at = std::ftell(r.check.file);
        char first[128] = "";
        if (std::fgets(first, sizeof first, r.check.file)) {
            const char* colon = std::strchr(first, ':');
            r.check.algorithm = colon ? find_frame_hash(first, size_t(colon - first)) : nullptr;
            if (!r.check.algorithm) {
                say("%s:2: not a hash of a known algorithm: %.*s", path.c_str(),
                    int(std::strcspn(first, "\r\n")), first);
                return false;
            }
        }
        std::fseek(r.check.file, at, SEEK_SET);
        r.check.line = 1;
        return true;
    }
    if (std::strlen(line) == 16 && std::strspn(line, "0123456789abcdef") == 16) {
        r.check.algorithm = find_frame_hash("fnv1a64", 7);  // the older form: bare hex lines
        std::rewind(r.check.file);
        return true;
    }
    say("%s: not a list of frame hashes written by %s --hashes", path.c_str(), kProgram);
    return false;
}

// Opens every output, after the checks that need no file opened. False after
// saying why.
bool open_outputs(Replay& r) {
    const Options& o = r.options;
    if (!o.frames.empty()) {
        if (!make_directory(o.frames)) return false;
        if (holds_frames(o.frames) && !o.force) {
            say("%s: holds frames already (--force overwrites them)", o.frames.c_str());
            return false;
        }
    }
    if (!o.png_diff.empty() && !make_directory(o.png_diff)) return false;
    if (!o.check.empty() && !open_check_list(r)) return false;
    if (!o.hashes.empty()) {
        r.hashes = std::fopen(o.hashes.c_str(), "w");
        if (!r.hashes || std::fprintf(r.hashes, "%s\n", kHashListFormat) < 0) {
            say("%s: %s", o.hashes.c_str(), std::strerror(errno));
            return false;
        }
    }
    if (!o.frames.empty()) r.frame_files = std::make_unique<FrameFiles>();
    if (!o.gif.empty()) {
        r.gif = std::make_unique<GifWriter>();
        std::string error;
        if (!r.gif->open(o.gif.c_str(), kFrameWidth, kFrameHeight, &error)) {
            say("%s: %s", o.gif.c_str(), error.c_str());
            return false;
        }
    }
    return true;
}

// After the replay: a --check list must not hold more frames than were shown.
void check_list_ended(Replay& r) {
    char line[128];
    if (!r.check.file || r.failed || r.until_reached ||
        !std::fgets(line, sizeof line, r.check.file))
        return;
    say("%s: holds more frames than the %ld of the replay", r.options.check.c_str(), r.frames);
    r.failed = true;
}

// Closes every output; false when one of them failed.
bool close_outputs(Replay& r) {
    bool ok = true;
    if (r.hashes) {
        bool written = !std::ferror(r.hashes);
        errno = 0;
        if (std::fclose(r.hashes) != 0 || !written) {
            if (!r.failed) say("%s: %s", r.options.hashes.c_str(), reason(errno).c_str());
            ok = false;
        }
        r.hashes = nullptr;
    }
    if (r.frame_files) {
        std::string failed, error;
        if (!r.frame_files->finish(&failed, &error)) {
            if (!r.failed) say("%s: %s", failed.c_str(), error.c_str());
            ok = false;
        }
    }
    if (r.gif) {
        std::string error;
        if (!r.gif->close(&error)) {
            if (!r.failed) say("%s: %s", r.options.gif.c_str(), error.c_str());
            ok = false;
        }
        if (long q = r.gif->first_quantised())
            say("%s: warning: from frame %ld on, frames with more than 255 colors were reduced to "
                "255",
                r.options.gif.c_str(), q);
    }
    if (r.check.file) std::fclose(r.check.file);
    return ok;
}

// The script's own faults, told after the replay. Returns false for a script
// that replayed nothing.
bool report_script(const Replay& r) {
    const char* script = r.options.script.c_str();
    if (r.until_reached || r.failed) return true;
    bool early = !r.end_at_end;
    if (r.events == 0) {
        if (early)
            say("%s:%lld: not a script statement; nothing was replayed", script, r.end_line);
        else
            say("%s: no statement to replay", script);
        return false;
    }
    if (early) {
        say("%s:%lld: warning: the playback stopped here, at a line that is not a statement; %ld "
            "events "
            "were replayed",
            script, r.end_line, r.events);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Replay r;
    Options& o = r.options;
    if (int status = parse_options(argc, argv, o); status >= 0) return status;

    struct stat st;
    if (::stat(o.script.c_str(), &st) != 0) {
        say("%s: %s", o.script.c_str(), std::strerror(errno));
        return 1;
    }
    if (!S_ISREG(st.st_mode)) {
        say("%s: not a regular file", o.script.c_str());
        return 1;
    }
    r.script_size = st.st_size;
    if (!outputs_are_apart(o)) return 1;
    std::error_code ec;
    r.png_path = o.png.empty() ? "" : fs::absolute(o.png, ec).string();
    r.frames_path = o.frames.empty() ? "" : fs::absolute(o.frames, ec).string();
    r.diff_path = o.png_diff.empty() ? "" : fs::absolute(o.png_diff, ec).string();
    if (!open_outputs(r)) {
        close_outputs(r);
        return 1;
    }
    fs::path original = fs::current_path();
    if (!enter_private_dir(o.script)) {
        remove_private_dir();
        close_outputs(r);
        return 1;
    }

    r.tty_progress = !o.quiet && ::isatty(STDERR_FILENO);
    game_set_observer(on_event, &r);
    tvh_set_idle_hook(on_idle, &r);
    tvh_set_stall_handler(on_stall, &r);
    tvh_set_present_hook(on_present, &r);
    tvh_show_frames_in_place(1);

    auto start = std::chrono::steady_clock::now();
    int code = game_main(nullptr, nullptr, "", GX_SHOW_NORMAL);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    show_progress(r, true);

    [[maybe_unused]] int back = ::chdir(original.c_str());  // the removal uses absolute paths
    remove_private_dir();
    check_list_ended(r);
    bool outputs_ok = close_outputs(r);
    bool script_ok = report_script(r);
    if (o.state && !print_state(r)) {
        say("standard output: %s", reason(errno).c_str());
        return 1;
    }
    if (o.stats) print_stats(r, wall);
    if (r.failed || !outputs_ok || !script_ok) return 1;
    return code;
}
