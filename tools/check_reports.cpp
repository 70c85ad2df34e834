/*
 * Turns a checked class's results into its reports: a plain-text summary table with a paragraph
 * per failing result, a JUnit XML document with one testsuite per submission, and a Gradescope
 * JSON file. Text taken from a result passes through clean_text, either directly or through
 * markup_escaped and json_string, so every report is valid UTF-8 without stray control characters.
 * result_details is the one place where a result's details are worded, and all three writers reuse
 * it. The two file writers end in write_file, which says why it failed before returning false.
 */
#include "check_reports.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "check_verdict.h"

namespace {

// Three decimals, the form used by both the summary and the JUnit time attributes; 1.23456 becomes
// "1.235".
std::string seconds_text(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

// The text is cleaned first, so the only control characters that can remain are the tab and the
// line end; together with the quote and the backslash, they are the only characters escaped. For
// example, a"b and a line end become "a\"b\n".
std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (char c : clean_text(text)) {
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + "\"";
}

// A result counts as the reference's refusal through by_reference alone, whatever its verdict; the
// JUnit and Gradescope writers both use this test.
bool reference_refused(const Result& r) { return r.by_reference; }

// What a result is to JUnit: skipped when the reference refused the script, else a
// failure when the submission is wrong or was refused, else an error unless it passed.
enum class Outcome { kPassed, kFailure, kError, kSkipped };
// The reference's refusal is tested first, so such a result is skipped even when its verdict is
// wrong or refused.
Outcome junit_outcome(const Result& r) {
    if (reference_refused(r)) return Outcome::kSkipped;
    if (r.verdict == Verdict::kWrong || r.verdict == Verdict::kRefused) return Outcome::kFailure;
    return r.verdict == Verdict::kPass ? Outcome::kPassed : Outcome::kError;
}

// The counts a JUnit suite names.
struct Counts {
    long tests = 0, failures = 0, errors = 0, skipped = 0;
    double seconds = 0;
    // Every result adds to tests and seconds, but a passing one adds to none of the other three
    // counters, so tests minus those three counters is the number passed.
    void add(const Result& r) {
        ++tests;
        seconds += r.seconds;
        switch (junit_outcome(r)) {
            case Outcome::kPassed:
                break;
            case Outcome::kFailure:
                ++failures;
                break;
            case Outcome::kError:
                ++errors;
                break;
            case Outcome::kSkipped:
                ++skipped;
                break;
        }
    }
    // The suite element's attribute text under JUnit's attribute names; the values are all
    // numbers, so nothing in them needs escaping.
    std::string attributes() const {
        return "tests=\"" + std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
               "\" errors=\"" + std::to_string(errors) + "\" skipped=\"" + std::to_string(skipped) +
               "\" time=\"" + seconds_text(seconds) + "\"";
    }
};

// A non-passing result becomes a testcase with one child element named by junit_outcome. That
// element carries the verdict's name as its type, the one-line what as its message and the full
// details, paths included, as its text. The captured end of stderr follows when there is any.
std::string junit_case(const Submission& sub, const Script& s, const Result& r) {
    std::string x = "    <testcase classname=\"" + markup_escaped(sub.label) + "\" name=\"" +
                    markup_escaped(s.name) + "\" time=\"" + seconds_text(r.seconds) + "\"";
    // This is tested before junit_outcome, so a passing verdict always gives a self-closing
    // testcase.
    if (r.verdict == Verdict::kPass) return x + "/>\n";
    Outcome outcome = junit_outcome(r);
    // kPassed cannot reach this point, because a passing verdict has already returned.
    const char* element = outcome == Outcome::kSkipped   ? "skipped"
                          : outcome == Outcome::kFailure ? "failure"
                                                         : "error";
    x += ">\n      <" + std::string(element) + " type=\"" + verdict_name(r.verdict) +
         "\" message=\"" + markup_escaped(r.what) + "\">" +
         markup_escaped(result_details(r, true)) + "</" + element + ">\n";
    if (!r.stderr_tail.empty())
        x += "      <system-err>" + markup_escaped(r.stderr_tail) + "</system-err>\n";
    return x + "    </testcase>\n";
}

// A path below the working directory as relative to it, any other as it is.
std::string shown_path(const std::string& path) {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    // lexically_proximate gives a relative form when one exists. When current_path fails, or the
    // relative form climbs out with "..", the path is kept as given. With the working directory
    // /home/x, /home/x/out/a.png shows as out/a.png, while /tmp/a.png stays as it is.
    std::string relative = std::filesystem::path(path).lexically_proximate(cwd).string();
    return ec || relative.rfind("..", 0) == 0 ? path : relative;
}

// The first column's width is the longest submission label, but never narrower than its heading.
size_t widest(const Class& c) {
    size_t w = std::string("SUBMISSION").size();
    for (const Submission& sub : c.submissions) w = std::max(w, sub.label.size());
    return w;
}

}  // namespace

// The apostrophe is left as it is; every attribute this file writes is quoted with double quotes.
std::string markup_escaped(const std::string& text) {
    std::string out;
    for (char c : clean_text(text)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string clean_text(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: below 0x80 it is one byte, 110xxxxx two,
        // 1110xxxx three and 11110xxx four. A lone continuation byte (10xxxxxx) or a byte of 0xF8
        // and above gets 0 and so becomes '?'.
        size_t length = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
        // A sequence must fit in the text, and each byte after the lead must be a continuation
        // byte. For example, C3 A9 is kept whole, while C3 followed by 'A' gives '?' and then
        // keeps 'A', since only one byte is skipped on a failure.
        bool whole = length > 0 && i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
        if (!whole) {
            out += '?';
            ++i;
        } else if (length == 1 && c < 0x20 && c != '\t' && c != '\n') {
            ++i;  // the other control characters, '\r' included, have no place in a report
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

bool write_file(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // errno is taken right after the write so that fclose cannot change it. When fopen itself
    // failed, the error reported is fopen's.
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    int error = errno;
    // A close that fails after a good write still fails the whole call, since buffered data may
    // not have reached the file; its errno then replaces the saved one.
    if (f && std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) say(path + ": " + reason(error));
    return ok;
}

// The lines come in a fixed order: the verdict with its what, the frame line, the first differing
// line of each log, the last-frame note, then the picture paths when asked for. The frame line
// appears only when a frame was found; its event, script line and pixel count are each added only
// when known. Every line ends in '\n', which print_summary's indenting loop relies on.
std::string result_details(const Result& r, bool with_paths) {
    std::string d =
        std::string(verdict_name(r.verdict)) + (r.what.empty() ? "" : ": " + r.what) + "\n";
    if (r.frame > 0) {
        d += "first differing frame: " + std::to_string(r.frame);
        if (r.event > 0) d += ", after event " + std::to_string(r.event);
        if (r.script_line > 0) d += ", script line " + std::to_string(r.script_line);
        // A count of zero is still shown; only a negative count is left out.
        if (r.differing_pixels >= 0)
            d += ", " + std::to_string(r.differing_pixels) + " pixels differ";
        d += "\n";
    }
    if (r.log.line) d += "first differing " + describe_line_difference("log", r.log) + "\n";
    if (r.calls.line)
        d += "first differing " + describe_line_difference("call log", r.calls) + "\n";
    if (r.last_differs) d += "the last frame differs\n";
    if (with_paths) {
        if (!r.expected_png.empty()) d += "expected: " + shown_path(r.expected_png) + "\n";
        if (!r.actual_png.empty()) d += "actual: " + shown_path(r.actual_png) + "\n";
        if (!r.difference_png.empty()) d += "difference: " + shown_path(r.difference_png) + "\n";
    }
    return d;
}

// The whole summary is built in one string and cleaned once before a single fputs, so one false
// return covers both the write and the flush.
bool print_summary(FILE* out, const CheckOptions& o, const Class& c) {
    std::string s = "tovik-check: " + std::to_string(c.submissions.size()) + " submission" +
                    (c.submissions.size() == 1 ? "" : "s") + " on " +
                    std::to_string(c.scripts.size()) + " script" +
                    (c.scripts.size() == 1 ? "" : "s") + ", " + std::to_string(c.runs) +
                    " runs in " + seconds_text(c.wall_seconds) + " s\n";
    for (const std::string& refusal : c.reference_refusals) s += "  " + refusal + "\n";
    size_t w = widest(c);
    if (!c.submissions.empty()) {
        char cell[512];
        // Cells are padded with %-* so that each verdict lines up under its header. The label
        // column takes the widest label; each verdict cell takes its script name's length. For
        // example, a 4-character verdict under a 5-character script name gets one trailing space.
        std::snprintf(cell, sizeof cell, "%-*s", int(w), "SUBMISSION");
        s += cell;
        for (const Script& script : c.scripts) s += "  " + script.name;
        s += "\n";
    }
    long passed = 0, total = 0, all_passed = 0;
    for (const Submission& sub : c.submissions) {
        char cell[512];
        std::snprintf(cell, sizeof cell, "%-*s", int(w), sub.label.c_str());
        s += cell;
        bool every = true;
        for (size_t i = 0; i < c.scripts.size(); ++i) {
            std::snprintf(cell, sizeof cell, "  %-*s", int(c.scripts[i].name.size()),
                          verdict_name(sub.results[i].verdict));
            s += cell;
            ++total;
            // passed counts single runs, while all_passed counts submissions whose every verdict
            // passed. A submission checked on no scripts counts as passing all of them, since
            // every stays true.
            passed += sub.results[i].verdict == Verdict::kPass;
            every = every && sub.results[i].verdict == Verdict::kPass;
        }
        all_passed += every;
        while (s.back() == ' ') s.pop_back();
        s += "\n";
    }
    for (const Submission& sub : c.submissions) {
        for (size_t i = 0; i < c.scripts.size(); ++i) {
            const Result& r = sub.results[i];
            // Results that passed, and results the reference refused, get no paragraph.
            if (r.verdict == Verdict::kPass || r.by_reference) continue;
            // Picture paths are included only when o.runs is not empty.
            std::string details = result_details(r, !o.runs.empty());
            s += "\n" + sub.label + " on " + c.scripts[i].name + ": ";
            // Every details line after the first is indented four spaces under the "LABEL on
            // SCRIPT: " lead. Because result_details ends every line with '\n', end is never npos
            // here.
            for (size_t at = 0; at < details.size();) {
                size_t end = details.find('\n', at);
                s += (at ? "    " : "") + details.substr(at, end - at + 1);
                at = end + 1;
            }
        }
    }
    if (!c.submissions.empty())
        s += "\n" + std::to_string(passed) + " of " + std::to_string(total) + " runs passed; " +
             std::to_string(all_passed) + " of " + std::to_string(c.submissions.size()) +
             " submissions passed every script\n";
    return std::fputs(clean_text(s).c_str(), out) >= 0 && std::fflush(out) == 0;
}

bool write_junit(const std::string& path, const Class& c) {
    Counts all;
    std::string suites;
    for (const Submission& sub : c.submissions) {
        Counts counts;
        std::string cases;
        for (size_t i = 0; i < c.scripts.size(); ++i) {
            // Each result is added to both its suite's counts and the overall counts, so the
            // testsuites totals are the sums over the suites.
            counts.add(sub.results[i]);
            all.add(sub.results[i]);
            cases += junit_case(sub, c.scripts[i], sub.results[i]);
        }
        suites += "  <testsuite name=\"" + markup_escaped(sub.label) + "\" " + counts.attributes() +
                  ">\n" + cases + "  </testsuite>\n";
    }
    return write_file(path, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
                                "<testsuites name=\"tovik-check\" " + all.attributes() + ">\n" +
                                suites + "</testsuites>\n");
}

bool write_gradescope(const std::string& path, const CheckOptions& o, const Class& c) {
    std::string tests;
    long score = 0;
    for (const Submission& sub : c.submissions) {
        for (size_t i = 0; i < c.scripts.size(); ++i) {
            const Result& r = sub.results[i];
            bool pass = r.verdict == Verdict::kPass;
            // A script the reference refused is worth 0 of 0 points, so its failure costs the
            // submission nothing.
            int max_score = reference_refused(r) ? 0 : 1;
            // The top-level score sums passing results over all submissions and scripts together.
            score += pass;
            // The separator is put before every test but the first, so the JSON array never gets a
            // trailing comma. The output is worded without picture paths.
            tests += std::string(tests.empty() ? "" : ",\n") +
                     "    {\"name\": " + json_string(sub.label + ": " + c.scripts[i].name) +
                     ", \"score\": " + std::to_string(pass ? max_score : 0) +
                     ", \"max_score\": " + std::to_string(max_score) + ", \"status\": \"" +
                     (pass ? "passed" : "failed") +
                     "\", \"visibility\": " + json_string(o.visibility) +
                     ", \"output\": " + json_string(result_details(r, false)) + "}";
        }
    }
    std::string json = "{\n  \"score\": " + std::to_string(score) +
                       ",\n  \"execution_time\": " + seconds_text(c.wall_seconds) +
                       ",\n  \"visibility\": " + json_string(o.visibility) +
                       ",\n  \"stdout_visibility\": \"hidden\",\n  \"tests\": [\n" + tests +
                       "\n  ]\n}\n";
    return write_file(path, json);
}
