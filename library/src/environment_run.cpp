// The part of the environment run that every library links (environment_run.h):
// TOVIK_RECORD=FILE records from the first wait into FILE; TOVIK_PLAY=FILE plays FILE
// from the first wait, and TOVIK_PACE=recorded plays it at the pace it was recorded,
// where the backend's part leaves those two to this one (the desktop and the browser).
//
// The recording is the Record command's own, started at gx_open: the Run menu's
// Record item is checked, and Ctrl+R stops it as it stops any recording. Only its
// file differs; once it has stopped, the Record command records into the script file
// again. It is stopped, its pending periodic run written, at gx_close or, for a
// program that never calls it, when the process ends.
//
// The playback is the Playback command's own, started at the first wait: the ticks
// halt, the Playback item is checked, and Ctrl+P stops it as it stops any playback.
// Only its file differs (FILE is only read); once it has ended or stopped, the program
// goes on with live input and the Playback command plays the script file again.
#include "environment_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../platform/files.h"
#include "library_state.h"

namespace {

namespace fs = std::filesystem;

std::string g_record;       // where TOVIK_RECORD records, absolute; kept while recording into it
std::string g_play;         // the script TOVIK_PLAY plays, absolute; kept while it plays
bool g_play_waits = false;  // the first wait starts g_play's playback
bool g_pace = false;        // TOVIK_PACE=recorded

std::string absolute(const char* path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? std::string(path) : p.string();
}

// Fails now rather than at the first event when FILE cannot be written, without ever
// waiting (a FIFO is refused); leaves no file behind (the recording makes it at its
// first write, as the Record command does).
void check_record(const char* path) {
    plat::files::OutputPlace place;
    if (!plat::files::check_output(path, &place)) {
        std::string why = plat::files::output_reason(errno, "cannot write: ");
        environment_refuse("TOVIK_RECORD", path, why.c_str());
    }
    g_record = absolute(path);
}

// The script can be read now: a regular file (a symlink is followed) that opens for
// reading, found without ever waiting.
void check_play(const char* path) {
    int fd = plat::files::open_regular(path, plat::files::Access::Read);
    if (fd < 0) {
        int error = errno;
        std::string why = error == EINVAL
                              ? std::string("the script is not a file")
                              : std::string("cannot read the script: ") + std::strerror(error);
        environment_refuse("TOVIK_PLAY", path, why.c_str());
    }
    plat::files::close(fd);
    g_play = absolute(path);
}

// TOVIK_PACE has one pace, and paces TOVIK_PLAY's playback only.
bool read_pace(const char* pace, bool play) {
    if (!pace || !*pace) return false;
    if (std::strcmp(pace, "recorded") != 0)
        environment_refuse("TOVIK_PACE", pace,
                           "not a pace: recorded is the one (without TOVIK_PACE a script plays "
                           "at full speed)");
    if (!play) environment_refuse("TOVIK_PACE", pace, "needs TOVIK_PLAY");
    return true;
}

}  // namespace

void environment_refuse(const char* variable, const char* value, const char* why) {
    std::fprintf(stderr, "%s: %s=%s: %s\n", environment_speaker(), variable, value, why);
    std::fflush(nullptr);
    std::exit(1);
}

// gx_open runs once, so this does too.
void environment_run_open() {
    const char* record = std::getenv("TOVIK_RECORD");
    const char* play = std::getenv("TOVIK_PLAY");
    const char* pace = std::getenv("TOVIK_PACE");
    // A variable set to nothing is a mistake to point out, not a wish for nothing.
    const char* const named[][2] = {
        {"TOVIK_RECORD", record}, {"TOVIK_PLAY", play}, {"TOVIK_PACE", pace}};
    for (const auto& [name, value] : named)
        if (value && !*value) environment_refuse(name, value, "an empty value");
    EnvironmentAsked asked;
    asked.record = record != nullptr;
    asked.play = play != nullptr;
    if (asked.record && asked.play && plat::files::same_file_by_path(record, play))
        environment_refuse("TOVIK_RECORD", record, "would overwrite TOVIK_PLAY");
    if (asked.record) check_record(record);
    asked.pace = read_pace(pace, asked.play);
    bool backend_plays = environment_backend_open(asked);
    if (asked.play && !backend_plays) {
        check_play(play);
        g_play_waits = true;
        g_pace = asked.pace;
    }
    if (!asked.record) return;
    script_record_into(g_record.c_str());
    std::atexit(environment_end_recording);
}

void environment_wait_begins() {
    if (!g_play_waits) return;
    g_play_waits = false;
    script_play_from(g_play.c_str());
    if (g_pace) lib::pace_playback();
    run_command(kCmdPlayback);  // as Ctrl+P now: the ticks halt and the script plays
}

void environment_end_recording() {
    if (!g_record.empty()) script_end_recording_into();
}
