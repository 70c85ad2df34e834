// The Run menu's commands and their Control-letter shortcuts.
#include "library_state.h"

namespace {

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
        g_script.playing = false;
        plat::check_menu_item(g_canvas.run_menu, kCmdPlayback, false);
        script_close_playback();
    } else {
        // The script's own periodic events drive the program while it plays.
        g_run.animating = false;
        g_run.step_requested = false;
        g_script.playing = true;
        plat::check_menu_item(g_canvas.run_menu, kCmdPlayback, true);
    }
}

// The command of a letter key pressed with Control, or 0.
int32_t command_of_key(int32_t virtual_key) {
    switch (virtual_key) {
        case 'A':
            return kCmdAnimate;
        case 'H':
            return kCmdHalt;
        case 'F':
            return kCmdStep;
        case 'L':
            return kCmdLogging;
        case 'R':
            return kCmdRecord;
        case 'P':
            return kCmdPlayback;
        case 'O':
            return kCmdPlayOne;
        case 'Q':
            return kCmdQuit;
        default:
            return 0;
    }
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
            g_script.play_one = true;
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

bool run_commands_handle(const plat::Message& m) {
    if (m.kind != plat::Msg::KeyDown) return false;
    // Every key-down counts, auto-repeats included.
    if (g_run.control_held) run_command(command_of_key(m.a));
    return true;
}

void lib::post_playback_command() {
    plat::post(plat::Message{g_canvas.graphics, plat::Msg::Command, kCmdPlayback, 0});
}
