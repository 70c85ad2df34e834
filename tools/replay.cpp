// tovik-replay: runs the beetle game headless with a script as its input.
//
// The game starts as it would on the desktop and the script is played exactly as
// Ctrl+P right after the start would play it, from a private copy, so the user's
// own TOVIK.SCR is never touched. When the script ends (or after --until events),
// the game gets a quit and ends. The options are those of the help text
// (replay_options.cpp) and of the manual page tovik-replay.1.
#include <cerrno>

#include "replay_messages.h"
#include "replay_options.h"
#include "replay_outputs.h"
#include "replay_report.h"
#include "replay_run.h"

int main(int argc, char** argv) {
    // The command line and the files it names, checked before anything is written.
    Options o;
    if (int status = parse_options(argc, argv, o); status >= 0) return status;
    long long script_size = 0;
    if (!check_named_files(o, &script_size)) return 1;
    Outputs out;
    if (!open_outputs(out, o)) {
        drop_outputs(out);
        return 1;
    }

    // The game plays SCRIPT; every frame it shows goes to the outputs.
    ReplayResult r;
    if (!run_replay(o, script_size, out, r)) {
        drop_outputs(out);
        return 1;
    }

    // What is left to tell: the outputs' and the script's faults, --state, --stats.
    if (!r.failed && !r.until_reached && !check_list_ended(out, r.frames)) r.failed = true;
    bool outputs_ok = close_outputs(out, r.failed);
    bool script_ok = report_script(o, r);
    if (o.state && !print_state(r)) {
        say("standard output: %s", reason(errno).c_str());
        return 1;
    }
    if (o.stats) print_stats(r);
    return r.failed || !outputs_ok || !script_ok ? 1 : r.status;
}
