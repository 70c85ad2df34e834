// Script recording and playback: the file "TOVIK.SCR" in the current directory,
// one statement per line, each line ending in a carriage return and a line feed.
//
//   TOVIK_MOUSE(x, y);     one click at library coordinates
//   TOVIK_KBD(k);          one character, as a signed 8-bit number
//   TOVIK_PERIODIC(n);     n periodic events in a row
//
// The reader looks only at a line's seventh character and its number runs. A
// script is outside input: the reader never looks past the line it holds,
// saturates numbers to 32 bits, and ends the playback at any line it cannot use.
#include <climits>
#include <cstdint>

#include "library_state.h"

ScriptState g_script;

namespace {

constexpr int kLineBuffer = 512;  // a line is read in pieces of at most 511 characters
const char* g_script_path = kScriptFileName;  // where the script file is opened (script_set_path)

struct ScriptLine {
    char text[kLineBuffer];
    int length = 0;         // characters before the end of the line
    bool complete = false;  // a whole line or a full piece: the end of the file did not come first
    bool newline = false;   // ends with the end of a line
};

bool open_stream(bool for_writing) {
    if (g_script.stream) return g_script.stream_writes == for_writing;
    g_script.stream = std::fopen(g_script_path, for_writing ? "wb" : "rb");
    g_script.stream_writes = for_writing;
    if (!g_script.stream) {
        gx_log_printf(for_writing ? "Cannot open script file %s for writing\n"
                                  : "Cannot open script file %s for reading\n",
                      kScriptFileName);
        return false;
    }
    return true;
}

// Reads one piece: the characters up to the next line feed, or 511 of them. A
// carriage return right before the line feed belongs to the line's end.
void read_piece(FILE* f, ScriptLine& line) {
    line.length = 0;
    line.complete = false;
    line.newline = false;
    while (line.length < kLineBuffer - 1) {
        int c = std::fgetc(f);
        if (c == EOF) return;
        if (c == '\n') {
            if (line.length > 0 && line.text[line.length - 1] == '\r') --line.length;
            line.complete = line.newline = true;
            return;
        }
        line.text[line.length++] = char(c);
    }
    line.complete = true;  // a full piece: the rest of the line follows as the next piece
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Finds the next run of characters accepted by `in_run` starting at *pos, and
// converts it: an optional leading minus, then the digits up to the first other
// character, saturated to the 32-bit range. Leaves *pos after the run.
template <typename InRun>
bool next_number(const ScriptLine& line, int* pos, InRun in_run, int32_t* value) {
    int i = *pos;
    while (i < line.length && !in_run(line.text[i])) ++i;
    if (i >= line.length) return false;
    int end = i;
    while (end < line.length && in_run(line.text[end])) ++end;
    bool negative = line.text[i] == '-';
    int64_t magnitude = 0;
    for (int d = i + (negative ? 1 : 0); d < end && is_digit(line.text[d]); ++d) {
        magnitude = magnitude * 10 + (line.text[d] - '0');
        if (magnitude > int64_t(INT32_MAX) + 1) magnitude = int64_t(INT32_MAX) + 1;
    }
    int64_t v = negative ? -magnitude : magnitude;
    *value = int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    *pos = end;
    return true;
}

bool digit_or_minus(char c) { return is_digit(c) || c == '-'; }

// Fills the pending event from one statement. False for a line it cannot use.
bool parse_statement(const ScriptLine& line) {
    if (line.length < 7) return false;
    int pos = 6;
    int32_t a = 0, b = 0;
    switch (line.text[6]) {
        case 'K':
            if (!next_number(line, &pos, digit_or_minus, &a)) return false;
            g_pending.kind = GX_EVENT_KEY;
            g_pending.key = int8_t(uint8_t(uint32_t(a) & 0xFF));
            return true;
        case 'M':
            if (!next_number(line, &pos, digit_or_minus, &a)) return false;
            if (!next_number(line, &pos, digit_or_minus, &b)) return false;
            g_pending.kind = GX_EVENT_MOUSE;
            g_pending.x = a;
            g_pending.y = b;
            return true;
        case 'P':
            if (!next_number(line, &pos, is_digit, &a)) return false;
            g_pending.kind = GX_EVENT_PERIODIC;
            g_script.periodic_run = a - 1;  // a >= 0: no overflow
            return true;
        default:
            return false;
    }
}

}  // namespace

void script_set_path(const char* path) { g_script_path = path ? path : kScriptFileName; }

void script_write_event(int kind, int32_t x, int32_t y, int8_t key) {
    if (!open_stream(true)) return;  // failed, or open for playback: nothing is written
    FILE* f = g_script.stream;
    switch (kind) {
        case GX_EVENT_MOUSE:
            std::fprintf(f, "TOVIK_MOUSE(%d, %d);\r\n", int(x), int(y));
            break;
        case GX_EVENT_KEY:
            std::fprintf(f, "TOVIK_KBD(%d);\r\n", int(key));
            break;
        case GX_EVENT_PERIODIC:
            std::fprintf(f, "TOVIK_PERIODIC(%d);\r\n", int(g_script.periodic_run));
            break;
        default:
            return;
    }
    std::fflush(f);  // a program killed mid-recording keeps every event written so far
}

int script_read_event() {
    if (!g_script.stream && !open_stream(false)) {
        script_stop_playback();
        return 0;
    }
    ScriptLine line;
    if (g_script.stream_writes) {
        // A stream open for recording cannot be read: the playback ends as at the
        // end of the file, before it could replay the recording's own pending run.
        line.complete = false;
    } else if (g_script.periodic_run > 0) {
        --g_script.periodic_run;
        g_pending.kind = GX_EVENT_PERIODIC;
        return 1;
    } else {
        do read_piece(g_script.stream, line);
        while (line.complete && line.newline && line.length == 0);
    }
    if (!line.complete) {
        gx_log_printf("EOF encountered in script file %s\n", kScriptFileName);
        script_stop_playback();
        return 0;
    }
    if (!parse_statement(line)) {
        script_stop_playback();
        return 0;
    }
    return 1;
}

void script_stop_playback() {
    g_script.playing = false;
    g_script.play_one = false;
    plat::check_menu_item(g_canvas.run_menu, kCmdPlayback, false);
}

void script_close() {
    if (!g_script.stream) return;
    std::fclose(g_script.stream);
    g_script.stream = nullptr;
}
