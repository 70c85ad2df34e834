#include "check_reference.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "check_run.h"
#include "check_verdict.h"
#include "tovik.h"

namespace fs = std::filesystem;

namespace {

// A run's own ending comes from the library's watchdog at the time limit; the checker
// kills a program only this much later (one that blocks its watchdog, or is not
// linked with the headless library at all).
constexpr double kKillGrace = 2;
// Runs that go on after the script's end get this many events more.
constexpr long long kEventsAfterScript = 100;

constexpr unsigned long long kFnvOffset = 1469598103934665603ull;
constexpr unsigned long long kFnvPrime = 1099511628211ull;

// FNV-1a over a file's bytes, from hash; false when it cannot be read.
bool hash_file(const std::string& path, unsigned long long& hash) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        for (size_t i = 0; i < n; ++i) hash = (hash ^ buffer[i]) * kFnvPrime;
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// A fresh directory inside the cache for one run, or "" after saying why.
std::string run_directory(const ReferenceCache& c, const std::string& stem) {
    std::string pattern = c.dir + "/.run-" + stem + "-XXXXXX";
    if (::mkdtemp(pattern.data())) return pattern;
    say(c.dir + ": " + reason(errno));
    return "";
}

// Moves a run's output into the entry, unless the entry has it already (from a
// checker beside this one).
void move_in(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!exists(to)) fs::rename(from, to, ec);
}

// Why a run of the reference cannot serve as one, or "".
std::string refusal_of(const RunOutcome& run, const std::string& dir) {
    LibraryReport report = read_library_report(run.stderr_text);
    Result r;
    judge_ending(run, report, library_began_log(dir), "the script", r);
    return r.verdict == Verdict::kPass ? "" : r.what;
}

}  // namespace

bool open_reference_cache(const CheckOptions& o, const std::string& program, ReferenceCache& c) {
    c.program = program;
    c.program_hash = kFnvOffset;
    for (char ch : std::string("tovik-check ") + TOVIK_VERSION)
        c.program_hash = (c.program_hash ^ static_cast<unsigned char>(ch)) * kFnvPrime;
    if (!hash_file(program, c.program_hash)) {
        say(program + ": " + reason(errno));
        return false;
    }
    c.dir = open_directory(o.reference_cache, "tovik-check-reference", &c.made_here);
    return !c.dir.empty();
}

void close_reference_cache(ReferenceCache& c) { close_directory(c.dir, &c.made_here); }

long long event_limit(const Script& s) { return s.events + kEventsAfterScript; }

void add_run_settings(RunRequest& run, const CheckOptions& o, const Script& s) {
    char timeout[32];
    std::snprintf(timeout, sizeof timeout, "%.3f", o.timeout);
    run.environment.push_back({"TOVIK_PLAY", s.path});
    run.environment.push_back({"TOVIK_TIMEOUT", timeout});
    run.environment.push_back({"TOVIK_MAX_EVENTS", std::to_string(event_limit(s))});
    run.environment.push_back({"TOVIK_LOG", run.directory + "/log.txt"});
    run.kill_after = o.timeout + kKillGrace;
}

bool prepare_reference(const CheckOptions& o, const ReferenceCache& c, const Script& s,
                       ReferenceScript& r) {
    unsigned long long key = c.program_hash;
    std::string stem = fs::path(s.name).stem().string();
    if (!hash_file(s.path, key)) {
        r.refusal = s.path + ": " + reason(errno);
        return false;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", key);
    r.entry = c.dir + "/" + stem + "-" + hex;
    std::error_code ec;
    fs::create_directories(r.entry, ec);

    // The outputs this check needs: (variable, file in the entry).
    std::vector<std::pair<const char*, const char*>> needed = {{"TOVIK_LOG", "log.txt"}};
    if (o.frames && !o.tolerance.on) needed.push_back({"TOVIK_HASHES", "hashes.txt"});
    if (o.frames && o.tolerance.on) needed.push_back({"TOVIK_FRAMES", "frames"});
    if (o.calls) needed.push_back({"TOVIK_CALLS", "calls.txt"});
    if (o.last) needed.push_back({"TOVIK_LAST_FRAME", "last.png"});
    bool complete = true;
    for (const auto& [variable, file] : needed) complete = complete && exists(r.entry + "/" + file);
    if (complete) {
        r.played = r.cached = true;
        return false;
    }

    std::string dir = run_directory(c, stem);
    if (dir.empty()) {
        r.refusal = "the cache cannot hold a run";
        return false;
    }
    RunRequest run{c.program, dir, {}, 0};
    add_run_settings(run, o, s);
    for (const auto& [variable, file] : needed)
        if (std::string(variable) != "TOVIK_LOG")
            run.environment.push_back({variable, dir + "/" + file});
    RunOutcome outcome = run_program(run);
    r.seconds = outcome.seconds;
    r.refusal = refusal_of(outcome, dir);
    r.played = r.refusal.empty();
    if (r.played)
        for (const auto& [variable, file] : needed) move_in(dir + "/" + file, r.entry + "/" + file);
    fs::remove_all(dir, ec);
    return true;
}

std::string reference_frames(const CheckOptions& o, const ReferenceCache& c, const Script& s,
                             ReferenceScript& r) {
    std::lock_guard<std::mutex> hold(r.frames_lock);
    std::string frames = r.entry + "/frames";
    if (exists(frames)) return frames;
    if (r.frames_tried) return "";
    r.frames_tried = true;
    std::string dir = run_directory(c, fs::path(s.name).stem().string());
    if (dir.empty()) {
        r.frames_error = "the cache cannot hold a run";
        return "";
    }
    RunRequest run{c.program, dir, {{"TOVIK_FRAMES", dir + "/frames"}}, 0};
    add_run_settings(run, o, s);
    RunOutcome outcome = run_program(run);
    r.frames_error = refusal_of(outcome, dir);
    if (r.frames_error.empty()) move_in(dir + "/frames", frames);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return exists(frames) ? frames : "";
}
