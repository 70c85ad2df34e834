#include "check_class.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>

#include "check_pictures.h"
#include "check_reference.h"
#include "check_run.h"
#include "check_verdict.h"
#include "frame_names.h"
#include "script_format.h"

namespace fs = std::filesystem;

namespace {

// The events a script plays, as the library's reader counts them: each line is parsed
// by the reader's own script_parse_line, a click or a key is one event, a periodic
// statement its count of them (at least one); empty lines are skipped; a line the
// reader refuses, or a last line with no end, ends it.
long long count_events(const std::string& text) {
    long long events = 0;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        ParsedLine p = script_parse_line(line);
        if (!p.usable) break;
        events += p.event.kind == GX_EVENT_PERIODIC ? std::max<long long>(1, p.periodic_count) : 1;
    }
    return events;
}

// An executable regular file, made absolute. False after saying why.
bool find_program(const std::string& path, std::string& absolute) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        say(path + ": " + reason(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) {
        say(path + ": not an executable program");
        return false;
    }
    absolute = fs::absolute(path).lexically_normal().string();
    return true;
}

// The last k parts of a path ("alice/catch" for k = 2).
std::string path_end(const fs::path& p, size_t k) {
    std::vector<std::string> parts;
    for (const fs::path& part : p) parts.push_back(part.string());
    std::string end;
    for (size_t i = parts.size() > k ? parts.size() - k : 0; i < parts.size(); ++i)
        end += (end.empty() || end == "/" ? "" : "/") + parts[i];
    return end;
}

// Each label is the shortest end of its path that no other submission's path ends
// in: the file's name, or with as many of its directories as it takes.
void give_labels(std::vector<Submission>& subs) {
    for (Submission& sub : subs) {
        for (size_t k = 1;; ++k) {
            sub.label = path_end(sub.path, k);
            bool shared = false;
            for (const Submission& other : subs)
                shared = shared || (other.path != sub.path && path_end(other.path, k) == sub.label);
            if (!shared || sub.label == sub.path) break;
        }
    }
}

// A name made of the label for a directory: its '/' as '_'.
std::string file_name_of(const std::string& label) {
    std::string s = label;
    std::replace(s.begin(), s.end(), '/', '_');
    return s;
}

// Where the run of a submission on a script goes.
std::string run_directory(const Class& c, const Submission& sub, const Script& s) {
    return c.runs_dir + "/" + file_name_of(sub.label) + "/" + fs::path(s.name).stem().string();
}

// Runs count jobs, at most workers at once; stops taking new ones after an interrupt.
template <class Job>
void run_jobs(size_t count, int workers, Job&& job) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    size_t n = std::min(count, size_t(std::max(1, workers)));
    for (size_t w = 0; w < n; ++w)
        threads.emplace_back([&] {
            for (size_t i; !interrupted() && (i = next++) < count;) job(i);
        });
    for (std::thread& t : threads) t.join();
}

// The progress line, on a terminal only: "tovik-check: 37/120 runs".
struct Progress {
    bool on = false;
    long done = 0, total = 0;
    std::mutex lock;
    void step() {
        if (!on) return;
        std::lock_guard<std::mutex> hold(lock);
        ++done;
        std::fprintf(stderr, "\rtovik-check: %ld/%ld runs", done, total);
        std::fflush(stderr);
    }
    void end() {
        if (on && done) std::fprintf(stderr, "\r\033[K");
    }
};

// The pictures of the first differing frame: the actual one from the run's
// TOVIK_DIFF; the expected one from the reference's frames when the library could not
// save it (an exact check compares hashes); the difference drawn here when missing.
void frame_pictures(const CheckOptions& o, const ReferenceCache& cache, const Script& s,
                    ReferenceScript& ref, Result& r) {
    std::string dir = r.run_dir + "/difference";
    std::string expected = dir + "/expected.png", actual = dir + "/actual.png",
                difference = dir + "/difference.png";
    std::error_code ec;
    if (!exists(expected) && r.frame > 0) {
        std::string frames = reference_frames(o, cache, s, ref);
        std::string frame = frames + "/" + headless::frame_file_name(r.frame);
        if (!frames.empty() && exists(frame)) fs::copy_file(frame, expected, ec);
    }
    if (exists(expected)) r.expected_png = expected;
    if (exists(actual)) r.actual_png = actual;
    if (r.expected_png.empty() || r.actual_png.empty()) return;
    PictureComparison c =
        compare_pictures(expected, actual, o.tolerance, exists(difference) ? "" : difference);
    if (c.read) r.differing_pixels = long(c.differing);
    if (exists(difference)) r.difference_png = difference;
}

// Compares the last frames; on a difference, its pictures go to the run's
// last-difference directory, unless a frame's are there already.
bool last_frames_differ(const CheckOptions& o, const ReferenceScript& ref, Result& r) {
    std::string expected = ref.entry + "/last.png", actual = r.run_dir + "/last.png";
    if (!exists(actual)) {
        r.last_differs = true;
        return true;
    }
    std::string dir = r.run_dir + "/last-difference";
    std::error_code ec;
    fs::create_directories(dir, ec);
    PictureComparison c = compare_pictures(expected, actual, o.tolerance, dir + "/difference.png");
    if (!c.differs) {
        fs::remove_all(dir, ec);
        return false;
    }
    r.last_differs = true;
    if (!r.expected_png.empty()) return true;
    r.differing_pixels = long(c.differing);
    if (fs::copy_file(expected, dir + "/expected.png", ec)) r.expected_png = dir + "/expected.png";
    if (fs::copy_file(actual, dir + "/actual.png", ec)) r.actual_png = dir + "/actual.png";
    if (exists(dir + "/difference.png")) r.difference_png = dir + "/difference.png";
    return true;
}

// The logs and the last frame, for a run that ended as it should or at a frame.
void compare_outputs(const CheckOptions& o, const ReferenceScript& ref, Result& r) {
    long up_to = r.frame > 0 ? r.event : -1;  // a run stopped at a frame logged no further
    std::vector<std::string> found;
    struct Log {
        bool on;
        const char* name;
        const char* file;
        LineDifference Result::*difference;
    };
    for (const Log& log : {Log{o.log, "log", "log.txt", &Result::log},
                           Log{o.calls, "call log", "calls.txt", &Result::calls}}) {
        if (!log.on) continue;
        std::string expected, actual;
        read_text_file(ref.entry + "/" + log.file, expected);
        read_text_file(r.run_dir + "/" + log.file, actual);
        LineDifference d = compare_logs(expected, actual, up_to);
        if (d.line == 0) continue;
        r.*log.difference = d;
        found.push_back(describe_line_difference(log.name, d));
    }
    if (o.last && r.frame == 0 && last_frames_differ(o, ref, r)) {
        std::string what = "the last frame differs";
        if (r.differing_pixels >= 0) what += ": " + std::to_string(r.differing_pixels) + " pixels";
        found.push_back(what);
    }
    // The verdict's line tells the first difference; the details tell them all.
    if (!found.empty() && r.what.empty()) r.what = found.front();
    if (!found.empty()) r.verdict = Verdict::kWrong;
}

// The end of a text: its last lines, at most 20.
std::string tail_of(const std::string& text) {
    size_t at = text.size();
    for (int lines = 0; at > 0 && lines <= 20;)
        if (text[--at] == '\n') ++lines;
    return text.substr(at == 0 ? 0 : at + 1);
}

void check_submission(const CheckOptions& o, const ReferenceCache& cache, const Script& s,
                      ReferenceScript& ref, const std::string& program, const std::string& dir,
                      Result& r) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    RunRequest run{program, dir, {}, 0};
    add_run_settings(run, o, s);
    if (o.frames) {
        bool pixels = o.tolerance.on;
        run.environment.push_back(
            {"TOVIK_CHECK", ref.entry + (pixels ? "/frames" : "/hashes.txt")});
        run.environment.push_back({"TOVIK_DIFF", dir + "/difference"});
        if (pixels)
            run.environment.push_back(
                {"TOVIK_TOLERANCE",
                 std::to_string(o.tolerance.distance) + "," + std::to_string(o.tolerance.pixels)});
    }
    if (o.calls) run.environment.push_back({"TOVIK_CALLS", dir + "/calls.txt"});
    if (o.last) run.environment.push_back({"TOVIK_LAST_FRAME", dir + "/last.png"});
    RunOutcome outcome = run_program(run);
    r.run_dir = dir;
    r.seconds = outcome.seconds;
    r.stderr_tail = tail_of(outcome.stderr_text);
    judge_ending(outcome, read_library_report(outcome.stderr_text), library_began_log(dir), s.name,
                 r);
    if (r.verdict == Verdict::kWrong) frame_pictures(o, cache, s, ref, r);
    if (r.verdict == Verdict::kPass || r.verdict == Verdict::kWrong) compare_outputs(o, ref, r);
}

}  // namespace

const char* verdict_name(Verdict v) {
    switch (v) {
        case Verdict::kPass:
            return "pass";
        case Verdict::kWrong:
            return "wrong";
        case Verdict::kRefused:
            return "refused";
        case Verdict::kTimeout:
            return "timeout";
        case Verdict::kCrash:
            return "crash";
    }
    return "?";
}

bool find_class(const CheckOptions& o, Class& c) {
    if (!find_program(o.reference, c.reference)) return false;
    std::error_code ec;
    fs::directory_iterator it(o.scripts, ec);
    if (ec) {
        say(o.scripts + ": " + ec.message());
        return false;
    }
    for (const fs::directory_entry& e : it) {
        if (e.path().extension() != ".scr" || !e.is_regular_file(ec)) continue;
        Script s{fs::absolute(e.path()).lexically_normal().string(), e.path().filename(), 0};
        std::string text;
        if (!read_text_file(s.path, text)) {
            say(s.path + ": " + reason(errno));
            return false;
        }
        s.events = count_events(text);
        c.scripts.push_back(s);
    }
    if (c.scripts.empty()) {
        say(o.scripts + ": holds no script (*.scr)");
        return false;
    }
    std::sort(c.scripts.begin(), c.scripts.end(),
              [](const Script& a, const Script& b) { return a.name < b.name; });
    for (const std::string& path : o.submissions) {
        Submission sub;
        sub.given = path;
        if (!find_program(path, sub.path)) return false;
        for (const Submission& other : c.submissions) {
            if (other.path != sub.path) continue;
            say(path + ": named twice");
            return false;
        }
        c.submissions.push_back(sub);
    }
    give_labels(c.submissions);
    return true;
}

bool open_runs(const CheckOptions& o, Class& c) {
    c.runs_dir = open_directory(o.runs, "tovik-check-runs", &c.runs_made_here);
    return !c.runs_dir.empty();
}

void close_runs(Class& c) { close_directory(c.runs_dir, &c.runs_made_here); }

bool run_class(const CheckOptions& o, Class& c) {
    auto start = std::chrono::steady_clock::now();
    ReferenceCache cache;
    if (!open_reference_cache(o, c.reference, cache)) return false;
    std::deque<ReferenceScript> refs(c.scripts.size());  // a mutex each: never moved
    Progress progress;
    progress.on = !o.quiet && ::isatty(2);
    progress.total = long(c.scripts.size() * (1 + c.submissions.size()));
    std::atomic<long> runs{0};

    // The reference first: what every submission is compared with.
    run_jobs(c.scripts.size(), o.jobs, [&](size_t i) {
        if (prepare_reference(o, cache, c.scripts[i], refs[i])) ++runs;
        progress.step();
    });
    for (size_t i = 0; i < c.scripts.size(); ++i)
        if (!refs[i].played)
            c.reference_refusals.push_back(c.scripts[i].name +
                                           ": the reference cannot play it: " + refs[i].refusal);

    // Then every submission on every script.
    for (Submission& sub : c.submissions) sub.results.assign(c.scripts.size(), Result{});
    size_t per = c.scripts.size();
    run_jobs(c.submissions.size() * per, o.jobs, [&](size_t job) {
        Submission& sub = c.submissions[job / per];
        size_t i = job % per;
        Result& r = sub.results[i];
        if (!refs[i].played) {
            r.verdict = Verdict::kRefused;
            r.by_reference = true;
            r.what = "the reference cannot play this script: " + refs[i].refusal;
        } else {
            check_submission(o, cache, c.scripts[i], refs[i], sub.path,
                             run_directory(c, sub, c.scripts[i]), r);
            ++runs;
        }
        progress.step();
    });
    progress.end();
    close_reference_cache(cache);
    c.runs = runs;
    c.interrupted = interrupted();
    c.wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}

bool every_result_passed(const Class& c) {
    for (const Submission& sub : c.submissions)
        for (const Result& r : sub.results)
            if (r.verdict != Verdict::kPass) return false;
    return true;
}
