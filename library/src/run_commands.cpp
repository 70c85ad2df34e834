// The Run menu: its one table of items, its commands and their Control-letter shortcuts.
#include "library_state.h"

namespace {

// The information lines cannot be chosen: the version and where the guide is, what
// serves on a Mac, where the Windows build lies, and where the changes of each version
// are told.
constexpr RunMenuEntry kRunMenu[] = {
    {"&Animate", kCmdAnimate, 0, 'A'},
    {"&Halt animation", kCmdHalt, 0, 'H'},
    {"Advance one &frame", kCmdStep, 0, 'F'},
    {"", 0, plat::kMenuSeparator, 0},
    {"&Logging", kCmdLogging, plat::kMenuChecked, 'L'},
    {"", 0, plat::kMenuSeparator, 0},
    {"&Record Script", kCmdRecord, 0, 'R'},
    {"&Playback Script", kCmdPlayback, 0, 'P'},
    {"Play &One Script", kCmdPlayOne, 0, 'O'},
    {"", 0, plat::kMenuSeparator, 0},
    {"&Quit", kCmdQuit, 0, 'Q'},
    {"", 0, plat::kMenuSeparator, 0},
    {"TOVIK " TOVIK_VERSION ": man tovik, docs/using-tovik.md", kCmdInfo, plat::kMenuGrayed, 0},
    {"MAC: the web pages, in any browser (README.md, In the browser)", kCmdInfo, plat::kMenuGrayed,
     0},
    {"WINDOWS: build/windows/tovik-" TOVIK_VERSION "-win64.zip (./dev windows)", kCmdInfo,
     plat::kMenuGrayed, 0},
    {"UPDATES: CHANGELOG.md lists each version's changes", kCmdInfo, plat::kMenuGrayed, 0},
};

void toggle_logging() {
    g_log.logging = !g_log.logging;
    plat::check_menu_item(g_canvas.run_menu, kCmdLogging, g_log.logging);
}

void toggle_recording() {
    if (g_script.recording)
        script_stop_recording();
    else
        script_start_recording();  // the file is created by the first write, not here
}

void toggle_playback() {
    if (g_script.playing) {
        // The stop ends a play-one request too: none is left to read the file's first
        // line once the stream has closed.
        script_stop_playback();
        script_close_playback();
    } else {
        // The script's own periodic events drive the program while it plays.
        g_run.animating = false;
        g_run.step_requested = false;
        script_start_playback();
    }
}

// The command of a letter key pressed with Control, or 0.
int32_t command_of_key(int32_t virtual_key) {
    for (const RunMenuEntry& e : run_menu_entries())
        if (e.control_key != 0 && e.control_key == virtual_key) return e.id;
    return 0;
}

}  // namespace

void run_command(int32_t id) {
    switch (id) {
        case kCmdAnimate:
            g_run.animating = true;
            break;
        case kCmdHalt:
            g_run.animating = false;
            break;
        case kCmdStep:
            g_run.animating = false;
            g_run.step_requested = true;
            break;
        case kCmdLogging:
            toggle_logging();
            break;
        case kCmdRecord:
            toggle_recording();
            break;
        case kCmdPlayback:
            toggle_playback();
            break;
        case kCmdPlayOne:
            script_play_one();
            g_run.animating = false;
            g_run.step_requested = false;
            break;
        case kCmdQuit:
            plat::post_quit();
            break;
        default:
            break;
    }
}

std::span<const RunMenuEntry> run_menu_entries() { return kRunMenu; }

bool run_commands_handle(const plat::Message& m) {
    if (m.kind != plat::Msg::KeyDown) return false;
    // Every key-down counts, auto-repeats included.
    if (g_run.control_held) run_command(command_of_key(m.a));
    return true;
}

void lib::post_playback_command() {
    plat::post(plat::Message{g_canvas.graphics, plat::Msg::Command, kCmdPlayback, 0});
}
