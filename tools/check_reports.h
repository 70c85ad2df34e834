// tovik-check's reports of a checked class: the summary on the terminal, JUnit XML,
// Gradescope's results.json and the HTML pages. Each writer returns false after
// saying which file it could not write and why.
#pragma once

#include <cstdio>
#include <string>

#include "check_class.h"
#include "check_options.h"

// The table of verdicts, then a paragraph per result that did not pass.
bool print_summary(FILE* out, const CheckOptions& o, const Class& c);

// A testsuite per submission, a testcase per script: a wrong result or a refusal by
// the submission is a failure, a crash or a time-out an error, a script the
// reference refuses skipped.
bool write_junit(const std::string& path, const Class& c);

// A test per submission and script, "SUBMISSION: SCRIPT", 1 point when it passes
// (0 of 0 for a script the reference refuses), all with the given visibility.
bool write_gradescope(const std::string& path, const CheckOptions& o, const Class& c);

// DIR/index.html (the table), DIR/SUBMISSION.html (each result with its pictures,
// copied into DIR/pictures/).
bool write_html(const std::string& dir, const CheckOptions& o, const Class& c);

// ---- Shared by the writers -----------------------------------------------------

// Everything a report tells of one result, in lines: what happened, the first
// differing frame and log lines, the pictures, the end of stderr.
std::string result_details(const Result& r, bool with_paths);

// The text as valid UTF-8 (any other byte as '?'), without control characters but
// the tab and the line end.
std::string clean_text(const std::string& text);

// The text cleaned, with &, <, > and " as XML and HTML write them.
std::string markup_escaped(const std::string& text);

// A file written whole, or false after saying why.
bool write_file(const std::string& path, const std::string& text);
