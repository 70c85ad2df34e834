// Script recording and playback: the script state, its one owner. Every change
// of the recording and playback flags and of their check marks goes through the
// operations here and in script_recorder.cpp; the wait and the Run commands call
// them. The file's work is done by script_format (the statements), script_reader
// (the playback's stream) and script_recorder (the recording's stream).
//
// The script file is "TOVIK.SCR" in the current directory (lib::use_script_file
// moves it; script_play_from and script_record_into give one playback or recording a
// file of its own). Recording and playback each open it on first use; this module's
// one rule decides how they share it while both have it open. A playback reads the
// file its name names when it starts: a stream left open on a file since replaced
// is dropped.
#include "../platform/files.h"
#include "script_streams.h"

ScriptState g_script;

using lib::kScriptFileName;

namespace {

const char* g_script_path = kScriptFileName;  // where the script file is opened (use_script_file)

// The one place that sets the playing flag, so its check mark always follows it.
void show_playing(bool on) {
    g_script.playing = on;
    plat::check_menu_item(g_canvas.run_menu, kCmdPlayback, on);
}

// A stream left open (by a line that ended a playback, or by Play One) on a file
// that the playback's file name no longer names, since another file was saved or
// loaded in its place, is closed with the rest of its periodic run: the next read
// opens the new file from its start. A stream on the file itself, or on the
// private copy of one that a recording emptied, stays where it stands.
void drop_replaced_file() {
    const int reader = script_reader_file();
    if (reader < 0) return;
    const char* path = g_script.play_from ? g_script.play_from : g_script_path;
    const int now = plat::files::open_regular(path, plat::files::Access::Read);
    const bool same = now >= 0 && plat::files::same_file(reader, now);
    if (now >= 0) plat::files::close(now);
    if (same) return;
    script_reader_close();
    g_script.play_run = 0;
}

}  // namespace

const char* script_file_path() { return g_script_path; }

// The one rule for the script file while a recording and a playback overlap:
// the recording writes every event delivered, live or played, and a playback
// reads the file as it stood when the playback opened it. So a reader opened on
// the file the recorder is writing stops where the recorder stood, and before a
// recorder empties the file an open reader on it moves to a private copy of what
// it has still to read.
bool script_share_file(bool recorder_opened) {
    int reader = script_reader_file();
    if (g_script.writer < 0 || reader < 0) return true;
    if (!plat::files::same_file(g_script.writer, reader)) return true;
    if (!recorder_opened) {
        script_reader_stop_at(g_script.written);
        return true;
    }
    return script_reader_move_to_copy();
}

void script_start_playback() {
    drop_replaced_file();
    show_playing(true);
    g_script.play_end = {};
}

void script_stop_playback() {
    show_playing(false);
    g_script.play_one = false;
    g_script.paced = false;
    if (g_script.play_from) {  // its file is done with: the next playback reads the script file
        script_reader_close();
        g_script.play_from = nullptr;
        g_script.play_run = 0;
    }
}

void script_play_from(const char* path) {
    if (g_script.playing) script_stop_playback();
    script_reader_close();
    g_script.play_from = path;
}

bool script_event_waits_for_tick() { return g_script.paced && g_pending.kind == GX_EVENT_PERIODIC; }

void script_close_playback() { script_reader_close(); }

void script_play_one() {
    if (!g_script.playing) drop_replaced_file();
    g_script.play_one = true;
}

bool script_has_events() { return g_script.playing || g_script.play_one; }

bool script_take_event() {
    if (!script_has_events()) return false;
    g_script.play_one = false;  // this read is the one event the request asked for
    return script_read_event() == 1;
}

void script_close() {
    script_reader_close();
    script_recorder_close();
}

lib::ScriptPosition lib::script_position() {
    const ScriptReader& r = g_script.reader;
    if (!script_playback_open() && !r.ended_closed) return {};
    return {r.line, r.offset, r.at_end};
}

lib::PlaybackEnd lib::playback_end() { return g_script.play_end; }

bool lib::playback_on() { return g_script.playing; }

void lib::pace_playback() { g_script.paced = true; }

void lib::use_script_file(const char* path) {
    script_close();
    g_script_path = path ? path : kScriptFileName;
}
