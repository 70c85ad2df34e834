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
//
// Only a regular file (a symlink is followed) is a script: anything else is
// refused when it is opened, which never waits (a FIFO with no writer, a device).
// Every write is checked: a recording that cannot be written is stopped with one
// log line, and the file keeps its last whole statement.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "library_state.h"

ScriptState g_script;

using lib::kScriptFileName;

namespace {

constexpr int kLineBuffer = 512;              // a line is read in pieces of at most 511 characters
const char* g_script_path = kScriptFileName;  // where the script file is opened (use_script_file)

struct ScriptLine {
    char text[kLineBuffer];
    int length = 0;         // characters before the end of the line
    bool complete = false;  // a whole line or a full piece: the end of the file did not come first
    bool newline = false;   // ends with the end of a line
    int error = 0;          // errno of a read that failed, 0 at the end of the file
};

// Opens the script file without waiting and keeps it only if it is a regular
// file. Returns the descriptor, or -1.
int open_script_file(int flags) {
    int fd = ::open(g_script_path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool same_file(int a, int b) {
    struct stat sa, sb;
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Moves the reader to a private copy of what it has still to read. False when
// the copy cannot be made; the reader is then unchanged.
bool move_reader_to_copy() {
    FILE* copy = std::tmpfile();
    if (!copy) return false;
    FILE* from = g_script.reader;
    int64_t left =
        g_script.read_limit >= 0 ? g_script.read_limit - g_script.read_offset : INT64_MAX;
    char buffer[8192];
    while (left > 0) {
        size_t want = size_t(std::min<int64_t>(left, int64_t(sizeof buffer)));
        size_t got = std::fread(buffer, 1, want, from);
        if (got == 0) break;
        if (std::fwrite(buffer, 1, got, copy) != got) break;
        left -= int64_t(got);
    }
    if (std::ferror(from) || std::ferror(copy) || std::fflush(copy) != 0 ||
        std::fseek(copy, 0, SEEK_SET) != 0) {
        std::fclose(copy);
        return false;
    }
    std::fclose(from);
    g_script.reader = copy;
    g_script.read_limit = -1;  // the copy ends where the reader had to stop
    return true;
}

// The one rule for the script file while a recording and a playback overlap:
// the recording writes every event delivered, live or played, and a playback
// reads the file as it stood when the playback opened it. So a reader opened on
// the file the writer is writing stops where the writer stood, and before a
// writer empties the file an open reader on it moves to a private copy of what
// it has still to read. Called by each stream right after it opened; false when
// the writer must not go on (the copy could not be made).
bool share_script_file(bool writer_opened) {
    if (g_script.writer < 0 || !g_script.reader) return true;
    if (!same_file(g_script.writer, fileno(g_script.reader))) return true;
    if (!writer_opened) {
        g_script.read_limit = g_script.written;
        return true;
    }
    return move_reader_to_copy();
}

bool open_writer() {
    if (g_script.writer >= 0) return true;
    g_script.writer = open_script_file(O_WRONLY | O_CREAT);
    if (g_script.writer >= 0 && share_script_file(true) && ::ftruncate(g_script.writer, 0) == 0) {
        g_script.written = 0;
        return true;
    }
    if (g_script.writer >= 0) ::close(g_script.writer);
    g_script.writer = -1;
    gx_log_printf("Cannot open script file %s for writing\n", kScriptFileName);
    return false;
}

// A write or the close failed: the recording stops, and the file ends with the
// last whole statement.
void recording_failed(int error) {
    if (g_script.writer >= 0) {
        (void)!::ftruncate(g_script.writer, g_script.written);
        ::close(g_script.writer);
    }
    g_script.writer = -1;
    g_script.recording = false;
    g_script.record_run = 0;
    plat::check_menu_item(g_canvas.run_menu, kCmdRecord, false);
    gx_log_printf("Cannot write script file %s: %s; recording stopped\n", kScriptFileName,
                  std::strerror(error));
}

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool open_reader() {
    int fd = open_script_file(O_RDONLY);
    FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        gx_log_printf("Cannot open script file %s for reading\n", kScriptFileName);
        return false;
    }
    g_script.reader = f;
    g_script.read_limit = -1;
    g_script.read_offset = 0;
    g_script.read_newlines = 0;
    g_script.read_line = 0;
    g_script.read_at_end = false;
    share_script_file(false);
    return true;
}

void close_reader() {
    if (!g_script.reader) return;
    std::fclose(g_script.reader);
    g_script.reader = nullptr;
}

// Reads one piece: the characters up to the next line feed, or 511 of them. A
// carriage return right before the line feed belongs to the line's end.
void read_piece(ScriptLine& line) {
    FILE* f = g_script.reader;
    line.length = 0;
    line.complete = false;
    line.newline = false;
    g_script.read_line = g_script.read_newlines + 1;
    g_script.read_at_end = false;
    int64_t left =
        g_script.read_limit >= 0 ? g_script.read_limit - g_script.read_offset : INT64_MAX;
    while (line.length < kLineBuffer - 1) {
        int c = left-- > 0 ? getc_unlocked(f) : EOF;
        if (c == EOF) {
            if (left >= 0 && std::ferror(f)) line.error = errno ? errno : EIO;
            g_script.read_at_end = !line.error;
            return;
        }
        ++g_script.read_offset;
        if (c == '\n') {
            ++g_script.read_newlines;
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
            g_script.play_run = a - 1;  // a >= 0: no overflow
            return true;
        default:
            return false;
    }
}

}  // namespace

void script_write_event(int kind, int32_t x, int32_t y, int8_t key) {
    if (!open_writer()) return;
    char text[64];
    int n = 0;
    switch (kind) {
        case GX_EVENT_MOUSE:
            n = std::snprintf(text, sizeof text, "TOVIK_MOUSE(%d, %d);\r\n", int(x), int(y));
            break;
        case GX_EVENT_KEY:
            n = std::snprintf(text, sizeof text, "TOVIK_KBD(%d);\r\n", int(key));
            break;
        case GX_EVENT_PERIODIC:
            n = std::snprintf(text, sizeof text, "TOVIK_PERIODIC(%d);\r\n",
                              int(g_script.record_run));
            break;
        default:
            return;  // the file has still been created or emptied
    }
    // Each statement reaches the file at once: a program killed mid-recording
    // keeps every event written so far.
    if (!write_all(g_script.writer, text, size_t(n))) {
        recording_failed(errno);
        return;
    }
    g_script.written += n;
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
    g_script.recording = true;
    g_script.record_run = 0;
    plat::check_menu_item(g_canvas.run_menu, kCmdRecord, true);
}

void script_stop_recording() {
    g_script.recording = false;
    plat::check_menu_item(g_canvas.run_menu, kCmdRecord, false);
    if (g_script.record_run > 0) script_write_event(GX_EVENT_PERIODIC, 0, 0, 0);
    g_script.record_run = 0;
    if (g_script.writer < 0) return;
    int fd = g_script.writer;
    g_script.writer = -1;
    if (::close(fd) != 0 && errno != EINTR) recording_failed(errno);
}

int script_read_event() {
    if (!g_script.reader && !open_reader()) {
        script_stop_playback();
        return 0;
    }
    if (g_script.play_run > 0) {
        --g_script.play_run;
        g_pending.kind = GX_EVENT_PERIODIC;
        return 1;
    }
    ScriptLine line;
    do read_piece(line);
    while (line.complete && line.newline && line.length == 0);
    if (line.error) {
        gx_log_printf("Cannot read script file %s: %s\n", kScriptFileName,
                      std::strerror(line.error));
        script_stop_playback();
        close_reader();  // nothing more can be read from it; the next use opens the file again
        return 0;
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

void script_close_playback() { close_reader(); }

void script_close() {
    close_reader();
    if (g_script.writer >= 0) ::close(g_script.writer);
    g_script.writer = -1;
}

lib::ScriptPosition lib::script_position() {
    if (!g_script.reader) return {};
    return {g_script.read_line, g_script.read_offset, g_script.read_at_end};
}

void lib::use_script_file(const char* path) {
    script_close();
    g_script_path = path ? path : kScriptFileName;
}
