// The script recorder: the recording's stream on the script file and the rules
// by which delivered events become statements.
//
// A periodic event only counts; any other event first writes the run counted so
// far as one periodic statement, then its own statement (a quit has none, but
// still opens the file). Every write is checked and reaches the file at once: a
// program killed mid-recording keeps every event written so far, and a recording
// that cannot be written is stopped with one log line, the file ending with its
// last whole statement.
//
// One recorder per script file: a recording locks its file when it opens it, and
// a recording whose file another recording holds (another program's, in the same
// directory) records nothing: it logs the cannot-open line and why, and stops,
// so that it never empties or writes into the other's file, then or later.
#include <cerrno>
#include <climits>
#include <cstring>

#include "../platform/files.h"
#include "script_format.h"
#include "script_streams.h"

namespace files = plat::files;
using lib::kScriptFileName;

namespace {

// The one place that sets the recording flag, so its check mark always follows it.
void show_recording(bool on) {
    g_script.recording = on;
    plat::check_menu_item(g_canvas.run_menu, kCmdRecord, on);
}

// The recording's file, and the name its messages give.
const char* recording_path() {
    return g_script.record_into ? g_script.record_into : script_file_path();
}
const char* recording_name() {
    return g_script.record_into ? g_script.record_into : kScriptFileName;
}

// The file is another recording's: this one stops, and records nothing.
void recording_refused() {
    show_recording(false);
    g_script.record_run = 0;
    gx_log_printf("Cannot open script file %s for writing\n", recording_name());
    gx_log_printf("%s is being recorded by another program; recording stopped\n", recording_name());
    g_script.record_into = nullptr;
}

// Opens the recording's file and empties it, once it holds the file's lock. A file
// system without locks records as before: only another holder refuses.
bool open_writer() {
    if (g_script.writer >= 0) return true;
    g_script.writer = files::open_regular(recording_path(), files::Access::Write);
    if (g_script.writer >= 0 && !files::lock_for_recording(g_script.writer) &&
        (errno == EWOULDBLOCK || errno == EAGAIN)) {
        script_recorder_close();
        recording_refused();
        return false;
    }
    if (g_script.writer >= 0 && script_share_file(true) && files::truncate(g_script.writer, 0)) {
        g_script.written = 0;
        return true;
    }
    script_recorder_close();
    gx_log_printf("Cannot open script file %s for writing\n", recording_name());
    return false;
}

// A write or the close failed: the recording stops, and the file ends with the
// last whole statement.
void recording_failed(int error) {
    if (g_script.writer >= 0) {
        (void)files::truncate(g_script.writer, g_script.written);
        script_recorder_close();
    }
    show_recording(false);
    g_script.record_run = 0;
    gx_log_printf("Cannot write script file %s: %s; recording stopped\n", recording_name(),
                  std::strerror(error));
    g_script.record_into = nullptr;
}

}  // namespace

void script_write_event(int kind, int32_t x, int32_t y, int8_t key) {
    if (!open_writer()) return;
    StatementText t = script_statement_text(PendingEvent{kind, x, y, key}, g_script.record_run);
    if (t.size == 0) return;  // the file has still been created or emptied
    if (!files::write_all(g_script.writer, t.text, t.size)) {
        recording_failed(errno);
        return;
    }
    g_script.written += int64_t(t.size);
}

void script_record_event(const PendingEvent& e) {
    if (!g_script.recording) return;
    if (e.kind == GX_EVENT_PERIODIC) {
        if (g_script.record_run == INT32_MAX) {  // the statement's limit: start a new run
            script_write_event(GX_EVENT_PERIODIC, 0, 0, 0);
            g_script.record_run = 0;
        }
        ++g_script.record_run;
        return;
    }
    if (g_script.record_run > 0) {
        script_write_event(GX_EVENT_PERIODIC, 0, 0, 0);
        g_script.record_run = 0;
        if (!g_script.recording) return;  // the write failed
    }
    script_write_event(e.kind, e.x, e.y, e.key);
}

void script_start_recording() {
    show_recording(true);
    g_script.record_run = 0;
}

void script_stop_recording() {
    show_recording(false);
    if (g_script.record_run > 0) script_write_event(GX_EVENT_PERIODIC, 0, 0, 0);
    g_script.record_run = 0;
    if (g_script.writer >= 0) {
        int fd = g_script.writer;
        g_script.writer = -1;
        if (!files::close(fd)) recording_failed(errno);
    }
    g_script.record_into = nullptr;  // the next recording goes to the script file
}

void script_record_into(const char* path) {
    if (g_script.recording) script_stop_recording();
    script_start_recording();
    g_script.record_into = path;
}

void script_end_recording_into() {
    if (g_script.recording && g_script.record_into) script_stop_recording();
}

void script_recorder_close() {
    if (g_script.writer >= 0) files::close(g_script.writer);
    g_script.writer = -1;
}
