/*
 * Turns what a run left behind into a verdict. read_library_report scans the run's stderr for the
 * headless library's lines: a stopped playback, a limit ending, the first frame difference and a
 * bad variable value. judge_ending then weighs those against the process's exit, the checker's
 * kill and whether a message log was begun, choosing one verdict with a one-line reason.
 * compare_logs and describe_line_difference find and word the first line where two logs part,
 * optionally counting only lines up to a given event. The fixed phrases matched here must agree
 * with the wording of the library's messages.
 */
#include "check_verdict.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// The lines of a text, without their ends.
std::vector<std::string> lines_of(const std::string& text) {
    // A last line without an end is kept, a trailing '\n' adds no empty line, and a '\r' before
    // '\n' is dropped. For example, "a\r\nb" gives "a" and "b", and "a\n\n" gives "a" and "".
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
        lines.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

// The number after "WORD " in a line (as in "frame 12"), or 0.
long number_after(const std::string& line, const char* word) {
    std::string key = std::string(word) + " ";
    // Each occurrence is tried in turn, and the first that begins a word and is followed by a
    // digit wins. In "keyframe 3, frame 12", the match inside "keyframe" is passed over, giving
    // 12.
    for (size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + 1)) {
        bool starts_word = at == 0 || !std::isalnum(static_cast<unsigned char>(line[at - 1]));
        const char* digits = line.c_str() + at + key.size();
        if (starts_word && std::isdigit(static_cast<unsigned char>(*digits)))
            return std::strtol(digits, nullptr, 10);
    }
    return 0;
}

// The event number of a log line, "EVENT<TAB>TEXT"; -1 for a line of no such form.
long event_of(const std::string& line) {
    // strtol must read at least one digit and stop right at a tab. "12\tdraw" gives 12, while
    // "draw" and "12 draw" give -1.
    char* end = nullptr;
    long event = std::strtol(line.c_str(), &end, 10);
    return end != line.c_str() && *end == '\t' ? event : -1;
}

std::vector<std::string> log_lines(const std::string& text, long up_to_event) {
    std::vector<std::string> lines = lines_of(text);
    // A negative limit keeps every line. Otherwise a line stays when its event is at most the
    // limit; a line of no event form also stays, since its -1 is never above a limit of zero or
    // more.
    if (up_to_event < 0) return lines;
    std::vector<std::string> kept;
    for (std::string& l : lines)
        if (event_of(l) <= up_to_event) kept.push_back(std::move(l));
    return kept;
}

// A line shown in a message: at most 160 characters, the tab as one space.
std::string shown(const std::string& line) {
    // A 200-character line shows its first 160 characters followed by "...".
    std::string s = line.substr(0, 160);
    for (char& c : s)
        if (c == '\t') c = ' ';
    return "\"" + s + (line.size() > 160 ? "...\"" : "\"");
}

// A line of the library's without the name it starts with.
std::string library_words(const std::string& line) {
    const std::string speaker = "tovik headless: ";
    return line.rfind(speaker, 0) == 0 ? line.substr(speaker.size()) : line;
}

// "time limit: the program ran for 3 seconds and was ended, ..." from the library's
// "TOVIK_TIMEOUT=3: the program ran ...".
std::string describe_limit(const std::string& line) {
    std::string words = library_words(line);
    // The limit's name depends only on whether the stripped words begin with TOVIK_TIMEOUT=, and
    // everything from the first ": " is kept. A line without ": " comes back stripped but
    // otherwise unchanged.
    size_t colon = words.find(": ");
    std::string limit = words.rfind("TOVIK_TIMEOUT=", 0) == 0 ? "time limit" : "event limit";
    return colon == std::string::npos ? words : limit + words.substr(colon);
}

}  // namespace

LibraryReport read_library_report(const std::string& stderr_text) {
    LibraryReport r;
    // Every non-empty line is looked at, so last_line ends as the last of them. A line falls into
    // at most one branch, tried in order, so a limit or difference line is never taken as a bad
    // value even though it names a TOVIK_ variable. playback_stopped, difference and bad_value
    // keep their first match, while limit keeps its last.
    for (const std::string& line : lines_of(stderr_text)) {
        if (line.empty()) continue;
        r.last_line = line;
        if (line.find(": warning: the playback stopped") != std::string::npos) {
            if (r.playback_stopped.empty()) r.playback_stopped = line;
        } else if ((line.find("TOVIK_TIMEOUT=") != std::string::npos ||
                    line.find("TOVIK_MAX_EVENTS=") != std::string::npos) &&
                   line.find(" and was ended") != std::string::npos) {
            r.limit = line;
        } else if (r.difference.empty() && line.find("TOVIK_CHECK: frame ") != std::string::npos) {
            r.difference = line;
            r.frame = number_after(line, "frame");
            // ", after event 11 (mouse) from line 5 of moves.scr" ends the line.
            size_t after = line.rfind(", after event ");
            if (after != std::string::npos) {
                std::string event = line.substr(after);
                r.event = number_after(event, "event");
                r.script_line = number_after(event, "line");
                size_t open = event.find('('), close = event.find(')');
                if (open != std::string::npos && close > open)
                    r.event_kind = event.substr(open + 1, close - open - 1);
            }
        } else if (r.bad_value.empty() && line.find("TOVIK_") != std::string::npos &&
                   line.find('=') != std::string::npos) {
            r.bad_value = line;
        }
    }
    return r;
}

std::string describe_frame_difference(const LibraryReport& report, const std::string& script) {
    const std::string& line = report.difference;
    std::string frame = "frame " + std::to_string(report.frame);
    std::string what;
    if (line.find(" never came") != std::string::npos)
        what = frame + " never came: the run ended before the reference's did";
    else if (line.find(" is not in ") != std::string::npos)
        what = frame + " is one more than the reference showed";
    else if (line.find(" cannot be compared") != std::string::npos)
        what = frame + " cannot be compared: the reference's hashes are of two algorithms";
    else
        what = frame + " differs";
    if (report.event == 0) return what + ", before any event";
    what += ", after event " + std::to_string(report.event);
    if (!report.event_kind.empty()) what += " (" + report.event_kind + ")";
    if (report.script_line > 0) what += " from line " + std::to_string(report.script_line);
    return what + " of " + script;
}

// With glibc, 11 gives "SIGSEGV 11, Segmentation fault"; a number without a known abbreviation
// starts with "signal" instead.
std::string signal_description(int signal) {
    const char* abbreviation = sigabbrev_np(signal);
    const char* description = strsignal(signal);
    std::string s = abbreviation ? std::string("SIG") + abbreviation : "signal";
    return s + " " + std::to_string(signal) + ", " + (description ? description : "unknown");
}

// The log counts as begun when log.txt exists or when a file named .log.txt.*.tmp is in the run's
// directory. An error reading the directory ends the scan with false.
bool library_began_log(const std::string& dir) {
    std::error_code ec;
    if (std::filesystem::exists(dir + "/log.txt", ec)) return true;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(".log.txt.") && name.ends_with(".tmp")) return true;
    }
    return false;
}

void judge_ending(const RunOutcome& run, const LibraryReport& report, bool wrote_log,
                  const std::string& script, Result& result) {
    // The tests run in a fixed order, and the first that holds decides: a failed start, the
    // checker's kill, a signal, exit 3 with a limit line, exit 1 with a difference, exit 1 with a
    // bad value, no log begun, any other non-zero status, a stopped playback, and otherwise a
    // pass. So a killed run is a time-out even when its stderr holds a difference line, and an
    // exit of 1 without either library line falls through to the log test.
    auto verdict = [&result](Verdict v, const std::string& what) {
        result.verdict = v;
        result.what = what;
    };
    char seconds[32];
    // %.3g keeps three significant digits, so 5.0012 seconds shows as "5 s".
    std::snprintf(seconds, sizeof seconds, "%.3g s", run.seconds);
    // The library's last stderr line, when there is one, is added to the exit-status messages as a
    // hint.
    std::string said = report.last_line.empty() ? "" : ": " + library_words(report.last_line);
    if (!run.start_error.empty())
        verdict(Verdict::kRefused, "could not be started: " + run.start_error);
    else if (run.killed)
        verdict(Verdict::kTimeout,
                std::string("still running after ") + seconds + ", so the checker ended it");
    else if (run.signal)
        verdict(Verdict::kCrash, "ended by a signal (" + signal_description(run.signal) + ")");
    else if (run.status == 3 && !report.limit.empty())
        verdict(Verdict::kTimeout, describe_limit(report.limit));
    else if (run.status == 1 && !report.difference.empty())
        verdict(Verdict::kWrong, describe_frame_difference(report, script));
    else if (run.status == 1 && !report.bad_value.empty())
        verdict(Verdict::kRefused, library_words(report.bad_value));
    else if (!wrote_log)
        verdict(Verdict::kRefused,
                "the headless library never ran: no message log was written (is the program "
                "linked with tovik-headless, and does it call gx_open?); it ended with exit "
                "status " +
                    std::to_string(run.status) + said);
    else if (run.status != 0)
        verdict(Verdict::kCrash, "ended with exit status " + std::to_string(run.status) + said);
    else if (!report.playback_stopped.empty())
        verdict(Verdict::kRefused, library_words(report.playback_stopped));
    else
        verdict(Verdict::kPass, "");
    // The frame fields are filled only for a wrong verdict; for any other verdict they are left as
    // they were.
    if (result.verdict == Verdict::kWrong) {
        result.frame = report.frame;
        result.event = report.event;
        result.script_line = report.script_line;
        result.frame_report = report.difference;
    }
}

LineDifference compare_logs(const std::string& expected, const std::string& actual,
                            long up_to_event) {
    std::vector<std::string> e = log_lines(expected, up_to_event);
    std::vector<std::string> a = log_lines(actual, up_to_event);
    LineDifference d;
    size_t n = std::max(e.size(), a.size());
    for (size_t i = 0; i < n; ++i) {
        bool has_e = i < e.size(), has_a = i < a.size();
        if (has_e && has_a && e[i] == a[i]) continue;
        d.line = long(i + 1);
        d.expected_missing = !has_e;
        d.actual_missing = !has_a;
        if (has_e) d.expected = e[i];
        if (has_a) d.actual = a[i];
        break;
    }
    return d;
}

std::string describe_line_difference(const char* log, const LineDifference& d) {
    std::string at = std::string(log) + " line " + std::to_string(d.line);
    // expected_missing means the actual log ran longer than the expected one, so only the actual
    // line can be shown.
    if (d.expected_missing) return at + ": expected no more lines, got " + shown(d.actual);
    if (d.actual_missing) return at + ": expected " + shown(d.expected) + ", got no more lines";
    return at + ": expected " + shown(d.expected) + ", got " + shown(d.actual);
}
