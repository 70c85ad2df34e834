// The part of the environment run that every library links (environment_run.h):
// TOVIK_RECORD=FILE records from the first wait into FILE.
//
// The recording is the Record command's own, started at gx_open: the Run menu's
// Record item is checked, and Ctrl+R stops it as it stops any recording. Only its
// file differs; once it has stopped, the Record command records into the script file
// again. It is stopped, its pending periodic run written, at gx_close or, for a
// program that never calls it, when the process ends.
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

std::string g_record;  // where TOVIK_RECORD records, absolute; kept while recording into it

// Fails now rather than at the first event when FILE cannot be written, without ever
// waiting (a FIFO is refused); leaves no file behind (the recording makes it at its
// first write, as the Record command does).
void check_record(const char* path) {
    plat::files::OutputPlace place;
    if (!plat::files::check_output(path, &place)) {
        int error = errno;
        std::string why = error == EINVAL ? std::string("not a regular file")
                                          : std::string("cannot write: ") + std::strerror(error);
        environment_refuse("TOVIK_RECORD", path, why.c_str());
    }
    std::error_code ec;
    g_record = std::filesystem::absolute(path, ec).string();
    if (ec) g_record = path;
}

void end_recording_at_exit() { environment_end_recording(); }

}  // namespace

void environment_refuse(const char* variable, const char* value, const char* why) {
    std::fprintf(stderr, "%s: %s=%s: %s\n", environment_speaker(), variable, value, why);
    std::fflush(nullptr);
    std::exit(1);
}

void environment_run_open() {
    static bool opened = false;  // a second gx_open finds the run as the first left it
    if (opened) return;
    opened = true;
    const char* record = std::getenv("TOVIK_RECORD");
    EnvironmentAsked asked;
    asked.record = record && *record;
    if (asked.record) check_record(record);
    environment_backend_open(asked);
    if (!asked.record) return;
    script_record_into(g_record.c_str());
    std::atexit(end_recording_at_exit);
}

void environment_end_recording() {
    if (!g_record.empty()) script_end_recording_into();
}

void environment_run_close() { environment_end_recording(); }
