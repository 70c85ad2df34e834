// The unattended run of a program linked with the headless library (tovik_headless.h):
// TOVIK_PLAY plays a script from a private copy (private_script_run.h), and
// TOVIK_LAST_FRAME saves the graphics window's last frame when the process ends.
// The values are checked at gx_open, where a bad one ends the process with one line
// on stderr and status 1; a last frame that cannot be saved at the end makes the exit
// status 1 as well. A program that drives the waits itself (an idle hook or a stall
// handler set before gx_open) gets no unattended run.
#include "environment_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "headless/headless.h"
#include "private_script_run.h"
#include "tovik_headless.h"

namespace {

constexpr const char* kPlayPrefix = "tovik-play-";

std::string g_last_frame;  // where the last frame goes at exit, absolute

void say(const std::string& line) { std::fprintf(stderr, "tovik headless: %s\n", line.c_str()); }

std::string bad_value(const char* name, const char* value, const std::string& why) {
    return std::string(name) + "=" + value + ": " + why;
}

// Fails now rather than at exit when the file cannot be written; leaves no file behind.
std::string check_last_frame(const char* path) {
    std::error_code ec;
    bool existed = std::filesystem::exists(path, ec);
    FILE* f = std::fopen(path, "ab");
    if (!f)
        return bad_value("TOVIK_LAST_FRAME", path,
                         std::string("cannot write: ") + std::strerror(errno));
    std::fclose(f);
    if (!existed) std::remove(path);
    g_last_frame = std::filesystem::absolute(path, ec).string();
    return "";
}

std::string start_play(const char* script) {
    headless::ScriptRunFailure f = headless::start_private_script_run(script, kPlayPrefix);
    switch (f.step) {
        case headless::ScriptRunFailure::kNone:
            return "";
        case headless::ScriptRunFailure::kNotAFile:
            return bad_value("TOVIK_PLAY", script, "the script is not a file");
        case headless::ScriptRunFailure::kNoDirectory:
            return bad_value("TOVIK_PLAY", script,
                             "cannot make a private directory for the script");
        case headless::ScriptRunFailure::kUnreadable:
        case headless::ScriptRunFailure::kNoCopy:
            break;
    }
    return bad_value("TOVIK_PLAY", script, "cannot read the script: " + f.reason);
}

// At exit, after the program's own end.
void finish() {
    bool saved = g_last_frame.empty() || tvh_save_window_png(TVH_GRAPHICS, g_last_frame.c_str());
    headless::end_private_script_run();
    if (saved) return;
    say("TOVIK_LAST_FRAME=" + g_last_frame + ": cannot write the last frame");
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

void environment_run_open() {
    static bool opened = false;  // a second gx_open finds the run as the first left it
    if (opened) return;
    opened = true;
    if (plat::headless::driven_by_hooks()) return;
    const char* play = std::getenv("TOVIK_PLAY");
    const char* frame = std::getenv("TOVIK_LAST_FRAME");
    bool playing = play && *play, saving = frame && *frame;
    std::string error = saving ? check_last_frame(frame) : "";
    if (error.empty() && playing) error = start_play(play);
    if (!error.empty()) {
        say(error);
        std::exit(1);
    }
    if (playing || saving) std::atexit(finish);
}
