// tovik-check: checks a class of programs against a reference program, script by
// script, every program linked with the headless library and run unattended.
//
// Each run plays one script from the program's start in a directory of its own,
// with a time limit, and is compared with the reference's run of the same script:
// every frame (in the submission's own process, through the reference's frame
// hashes, or its frames with a tolerance), the message log, the call log and the
// last frame, as asked. The reference's runs are cached. The options are those of
// the help text (check_options.cpp) and of the manual page tovik-check.1.
#include <cstdio>

#include "check_class.h"
#include "check_options.h"
#include "check_reports.h"
#include "check_run.h"

namespace {

constexpr int kSomeFailed = 4;
constexpr int kInterrupted = 130;

}  // namespace

int main(int argc, char** argv) {
    // The command line, and the programs and scripts it names.
    CheckOptions o;
    if (int status = parse_check_options(argc, argv, o); status >= 0) return status;
    Class c;
    if (!find_class(o, c) || !open_runs(o, c)) return 1;

    // The reference on every script, then every submission on every script.
    install_interrupt_handler();
    bool checked = run_class(o, c);
    if (c.interrupted) {
        say("interrupted; no report written");
        close_runs(c);
        return kInterrupted;
    }

    // The summary, the reports asked for, and the scripts the reference refused.
    bool reported = checked && print_summary(stdout, o, c);
    if (checked && !o.junit.empty()) reported = write_junit(o.junit, c) && reported;
    if (checked && !o.gradescope.empty())
        reported = write_gradescope(o.gradescope, o, c) && reported;
    if (checked && !o.html.empty()) reported = write_html(o.html, o, c) && reported;
    for (const std::string& refusal : c.reference_refusals) say(refusal);
    close_runs(c);
    if (!reported || !c.reference_refusals.empty()) return 1;
    return every_result_passed(c) ? 0 : kSomeFailed;
}
