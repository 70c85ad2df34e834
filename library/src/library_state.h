// The library's shared records and internal operations, declared once.
//
// Each record has one owner module, named beside it, which defines it; the other
// modules read and set its fields directly where their behaviour says so. Menu
// check marks are always set by command id. Code outside the library sees it
// only through the accessors of library_access.h.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <span>

#include "../platform/platform.h"
#include "library_access.h"
#include "tovik.h"

// ---------------------------------------------------------------------------
// Windows and canvas (windows.cpp)
// ---------------------------------------------------------------------------

constexpr int kCanvasWidth = GX_CANVAS_WIDTH;
constexpr int kCanvasHeight = GX_CANVAS_HEIGHT;
constexpr int kFrameTimerId = 2;
constexpr int kFramePeriodMs = 100;

enum RunCommand : int32_t {
    kCmdAnimate = 1,
    kCmdHalt = 2,
    kCmdStep = 3,
    kCmdLogging = 4,
    kCmdRecord = 5,
    kCmdPlayback = 6,
    kCmdPlayOne = 7,
    kCmdQuit = 8,
    kCmdInfo = 9,
};

struct CanvasState {
    plat::WindowId graphics = plat::kNoWindow;  // 0 until gx_open has created it
    plat::WindowId log = plat::kNoWindow;
    plat::Surface canvas;    // 601 x 540, all rendering goes here
    int32_t cx = 0, cy = 0;  // device position of the library origin
    bool dirty = true;       // the canvas holds changes not yet shown
    plat::MenuId run_menu = 0;
    bool window_context = false;  // held from gx_open to gx_close
    bool opened = false;          // gx_open has run: the library opens once
};
extern CanvasState g_canvas;

intptr_t graphics_window_proc(const plat::Message& m);
// The check at the start of every public call but gx_open: before gx_open, one line on
// stderr, "SPEAKER: CALL called before gx_open, which must come first: WHAT" (the log
// does not exist yet), and true: the call then does nothing and returns what its
// contract gives before gx_open. False once the library is open.
bool called_before_open(const char* call, const char* what);

// ---------------------------------------------------------------------------
// Message log (message_log.cpp)
// ---------------------------------------------------------------------------

constexpr int kLogSlots = 25;
constexpr int kFormatBuffer = 1024;
// The log window's lines: the fixed-pitch face at a 12-pixel em, one line for each
// slot of the ring. Its line height is the face's line_height().
constexpr plat::TextLines kLogLines{plat::Font{plat::Face::Mono, 12}, kLogSlots};

struct MessageLog {
    char* lines[kLogSlots] = {};  // each sized exactly to its text plus the terminator
    int oldest = -1;              // -1 while empty
    int next = 0;
    bool logging = true;  // the call log of the drawing operations
};
extern MessageLog g_log;

intptr_t log_window_proc(const plat::Message& m);
// Appends an already formatted line (what gx_log_printf does after formatting).
void log_append(char* text);
// Formats as vsnprintf does into buffer, cut to kFormatBuffer - 1 characters; an
// encoding error leaves it empty. Returns the characters kept, or a negative
// number for an encoding error. (gx_log_printf and gx_printf_text.)
int format_cut(char (&buffer)[kFormatBuffer], const char* format, va_list args);

// ---------------------------------------------------------------------------
// Drawing (drawing.cpp)
// ---------------------------------------------------------------------------

// The kinds of DrawRecord, numbered from 0 in this order.
enum ShapeKind : uint32_t {
    GX_SHAPE_TRIANGLE,
    GX_SHAPE_RECTANGLE,
    GX_SHAPE_OVAL,
    GX_SHAPE_LINE,
    GX_SHAPE_PIXEL,
    GX_SHAPE_TEXT,
};

struct DrawRecord {
    uint32_t kind = GX_SHAPE_RECTANGLE;
    int32_t color = 0;
    int32_t width = 0;       // closed shapes: 0 filled
    int64_t x1 = 0, y1 = 0;  // 64-bit: an oval's box (x - r, y + r) can leave the int32 range
    int64_t x2 = 0, y2 = 0;  // text: x2 is the point size
    int64_t x3 = 0, y3 = 0;
    const char* text = nullptr;  // text: the caller's copy, freed after rendering
};

struct ColorEntry {
    plat::Color rgb;
    const char* name;
};
extern const ColorEntry ColorTable[GX_COLOR_COUNT];

int gx_check_color(int color);
void gx_render(const DrawRecord& r);

// ---------------------------------------------------------------------------
// Script recording and playback (script.cpp owns the state; script_format,
// script_reader and script_recorder do the file's work)
// ---------------------------------------------------------------------------

// The playback's stream: the script file's descriptor, or the private copy that the
// sharing rule moved it to, read through a buffer of its own. Positions count the
// script file's bytes and lines, a copy's included.
struct ScriptReader {
    int file = -1;              // descriptor on the script file; -1 when closed or on a copy
    std::FILE* copy = nullptr;  // the private copy of what was still to be read
    char buffer[4096];
    int begin = 0, end = 0;  // the bytes of buffer not read yet
    int error = 0;           // a failure the next read reports (a copy that failed part way)
    int64_t limit = -1;      // the reader stops at this offset; -1: at the end of its file
    int64_t offset = 0;      // bytes of the file read so far
    int64_t newlines = 0;    // line ends read so far
    int64_t line = 0;        // line of the statement read last (1 for the first line)
    bool at_end = false;     // the last read met the end of the file
    // Closed at the end of its file: line, offset and at_end still say where the
    // playback ended, until the next open or close.
    bool ended_closed = false;
};

// Recording and playback each have a stream of their own on the one script file
// (its name and path: library_access.h); script_share_file in script.cpp is the
// rule by which they share it. Only the script module writes these fields: the
// others call the operations below.
struct ScriptState {
    // Recording: the file is opened by the first write and closed at the stop.
    bool recording = false;
    const char* record_into = nullptr;  // the file of script_record_into's recording, while on
    int writer = -1;                    // file descriptor, -1 while closed
    int64_t written = 0;                // bytes of whole statements the writer has written
    int32_t record_run = 0;  // periodic events delivered since the last statement written
    // Playback: the file is opened by the first read and closed by the user's stop,
    // the end of the file, a read that fails or gx_close.
    bool playing = false;
    bool play_one = false;
    ScriptReader reader;
    int32_t play_run = 0;             // periodic events still to replay from the last periodic line
    lib::PlaybackEnd play_end;        // how the playback last ended by itself
    const char* play_from = nullptr;  // the file of script_play_from's playback, while it lasts
    bool paced = false;  // each played periodic event waits for a timer tick (lib::pace_playback)
};
extern ScriptState g_script;

// The Record command. On: counting starts from nothing, no file is opened yet.
// Off: writes the pending run, closes the file. Both set the Record check mark.
void script_start_recording();
void script_stop_recording();
// A recording into path (kept alive by the caller) instead of the script file: the
// Record command's start, whose file stays path until this recording stops (by the
// Record command, a failed write or script_end_recording_into); recordings after it
// go to the script file again.
void script_record_into(const char* path);
// Stops the recording that script_record_into started, if it still runs, as the
// Record command would.
void script_end_recording_into();
// The recording rules, applied by the wait to every event it delivers.
void script_record_event(const struct PendingEvent& e);
// Appends one statement for the event to the recording (periodic: record_run).
void script_write_event(int kind, int32_t x, int32_t y, int8_t key);

// The Playback command's start: sets the playing flag and checks the item.
void script_start_playback();
// Ends a playback: clears the playing flag, the play-one request and the pacing, and
// removes the check mark; the stream stays where it is (the reader closes it at the end
// of the file), unless it was script_play_from's, which is closed: the next playback
// reads the script file again.
void script_stop_playback();
// The next playback reads path (kept alive by the caller) instead of the script file,
// until it ends or is stopped; its messages name path. A playback in progress is
// stopped first. The Playback command then starts it.
void script_play_from(const char* path);
// Whether the event the script has just given is a periodic one that waits for the
// frame timer's tick (a paced playback, lib::pace_playback).
bool script_event_waits_for_tick();
// The user stops a playback: closes its stream, so the next one starts over.
void script_close_playback();
// The Play One command: the wait takes exactly one event from the script.
void script_play_one();
// Whether the wait takes its events from the script: playing or a play-one request.
bool script_has_events();
// The wait's read: when script_has_events, uses up a play-one request and reads
// the next event into g_pending. True when it did; false when nothing was asked or
// the playback has ended (and has been stopped).
bool script_take_event();
// 1 when the next scripted event is in g_pending, 0 when the playback must end.
int script_read_event();
// Whether a playback's stream is open.
bool script_playback_open();

// gx_close: closes both streams without writing a pending run.
void script_close();

// ---------------------------------------------------------------------------
// Event wait and run modes (event_wait.cpp)
// ---------------------------------------------------------------------------

struct PendingEvent {
    int32_t kind = GX_EVENT_NONE;
    int32_t x = 0, y = 0;
    int8_t key = 0;
};
extern PendingEvent g_pending;

struct RunState {
    bool animating = false;
    bool step_requested = false;
    bool quit_requested = false;
    bool timer_fired = false;
    bool control_held = false;
};
extern RunState g_run;

// Copies the canvas to the graphics window if it is dirty (and the library is
// open), and clears the flag.
void gx_present();
// One pass of the pump: takes at most one message (blocking first when allowed),
// dispatches it and presents. Returns true when it took the quit message.
bool gx_pump_one(bool may_block, bool timer_ends_block);

// The event wait's handlers in the graphics window procedure. Return true when
// they handled the message.
bool event_wait_handle(const plat::Message& m);

// ---------------------------------------------------------------------------
// Run commands (run_commands.cpp)
// ---------------------------------------------------------------------------

// The Run menu, item by item in order: the one table from which the menu is built,
// its shortcut texts are written and the Control letters are looked up. An item's
// text is its label, then, when it has a letter, a tab and "Ctrl+" with the letter.
struct RunMenuEntry {
    const char* label;
    int32_t id;
    unsigned flags;    // plat::MenuFlags
    char control_key;  // 0: no shortcut
};
std::span<const RunMenuEntry> run_menu_entries();

void run_command(int32_t id);
// The letter keys with Control held. Returns true when the message was a KeyDown.
bool run_commands_handle(const plat::Message& m);
