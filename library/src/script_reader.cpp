// The script reader: the playback's stream on the script file, read line by line
// through a buffer of its own, and the parsed statement made the next event.
//
// A script is outside input: a line is read in pieces of at most 511 characters,
// the parser never looks past the piece it is given, and any line it cannot use
// ends the playback. Only a regular file (a symlink is followed) is a script, and
// opening it never waits (a FIFO with no writer, a device).
//
// The end of the file closes the stream (the position where it ended is kept for
// script_position), so that the next playback plays the file again from its
// start; a line that ends the playback leaves it open after that line, so that a
// script can be played in parts.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "../platform/files.h"
#include "script_format.h"
#include "script_streams.h"

namespace files = plat::files;
using lib::kScriptFileName;

namespace {

constexpr int kLineBuffer = 512;  // a line is read in pieces of at most 511 characters

struct ScriptLine {
    char text[kLineBuffer];
    int length = 0;         // characters before the end of the line
    bool complete = false;  // a whole line or a full piece: the end of the file did not come first
    bool newline = false;   // ends with the end of a line
    int error = 0;          // errno of a read that failed, 0 at the end of the file
};

// Reads at most size bytes from where the reader's source stands: the script file
// or the copy. Returns how many (0 at the end), or -1 with errno set.
int64_t read_source(ScriptReader& r, char* data, size_t size) {
    if (!r.copy) return files::read_some(r.file, data, size);
    size_t got = std::fread(data, 1, size, r.copy);
    if (got == 0 && std::ferror(r.copy)) {
        errno = errno ? errno : EIO;
        return -1;
    }
    return int64_t(got);
}

// Fills the empty buffer, never past the limit. Returns as read_source does.
int64_t refill(ScriptReader& r) {
    r.begin = r.end = 0;
    if (r.error) {
        errno = r.error;
        return -1;
    }
    int64_t want = int64_t(sizeof r.buffer);
    if (r.limit >= 0) want = std::min(want, r.limit - r.offset);
    if (want <= 0) return 0;
    int64_t got = read_source(r, r.buffer, size_t(want));
    if (got > 0) r.end = int(got);
    return got;
}

// Reads one piece: the characters up to the next line feed, or 511 of them. A
// carriage return right before the line feed belongs to the line's end.
void read_piece(ScriptReader& r, ScriptLine& line) {
    line.length = 0;
    line.complete = false;
    line.newline = false;
    r.line = r.newlines + 1;
    r.at_end = false;
    while (line.length < kLineBuffer - 1) {
        if (r.begin == r.end) {
            int64_t got = refill(r);
            if (got < 0) line.error = errno ? errno : EIO;
            if (got <= 0) {
                r.at_end = !line.error;
                return;
            }
        }
        char c = r.buffer[r.begin++];
        ++r.offset;
        if (c == '\n') {
            ++r.newlines;
            if (line.length > 0 && line.text[line.length - 1] == '\r') --line.length;
            line.complete = line.newline = true;
            return;
        }
        line.text[line.length++] = c;
    }
    line.complete = true;  // a full piece: the rest of the line follows as the next piece
}

// The playback's file, and the name its messages give.
const char* playback_path() { return g_script.play_from ? g_script.play_from : script_file_path(); }
const char* playback_name() { return g_script.play_from ? g_script.play_from : kScriptFileName; }

bool open_reader() {
    int fd = files::open_regular(playback_path(), files::Access::Read);
    if (fd < 0) {
        gx_log_printf("Cannot open script file %s for reading\n", playback_name());
        return false;
    }
    // No stream is open here (neither the file nor a copy): the reader starts anew.
    g_script.reader = ScriptReader{};
    g_script.reader.file = fd;
    script_share_file(false);
    return true;
}

// The statement's own fields: a scripted event leaves the others as they are.
void deliver(const ParsedLine& p) {
    g_pending.kind = p.event.kind;
    switch (p.event.kind) {
        case GX_EVENT_MOUSE:
            g_pending.x = p.event.x;
            g_pending.y = p.event.y;
            break;
        case GX_EVENT_KEY:
            g_pending.key = p.event.key;
            break;
        default:  // periodic: this event is the first of the run
            g_script.play_run = p.periodic_count - 1;
            break;
    }
}

// The playback ends by itself, for this reason, at the line read last.
int ended(lib::PlaybackEnd::Why why, int error = 0) {
    int64_t line = why == lib::PlaybackEnd::kCannotOpen ? 0 : g_script.reader.line;
    g_script.play_end = lib::PlaybackEnd{why, line, error};
    script_stop_playback();
    return 0;
}

}  // namespace

int script_read_event() {
    if (!script_playback_open() && !open_reader()) return ended(lib::PlaybackEnd::kCannotOpen);
    if (g_script.play_run > 0) {
        --g_script.play_run;
        g_pending.kind = GX_EVENT_PERIODIC;
        return 1;
    }
    ScriptLine line;
    do read_piece(g_script.reader, line);
    while (line.complete && line.newline && line.length == 0);
    if (line.error) {
        gx_log_printf("Cannot read script file %s: %s\n", playback_name(),
                      std::strerror(line.error));
        ended(lib::PlaybackEnd::kReadError, line.error);
        script_reader_close();  // nothing more can be read from it; the next use opens the file
                                // again
        return 0;
    }
    if (!line.complete) {
        gx_log_printf("EOF encountered in script file %s\n", playback_name());
        ended(line.length > 0 ? lib::PlaybackEnd::kUnfinishedLine : lib::PlaybackEnd::kEndOfFile);
        script_reader_close();
        g_script.reader.ended_closed = true;
        return 0;
    }
    ParsedLine p = script_parse_line(std::string_view(line.text, size_t(line.length)));
    if (!p.usable) return ended(lib::PlaybackEnd::kNotAStatement);
    deliver(p);
    return 1;
}

bool script_playback_open() { return g_script.reader.file >= 0 || g_script.reader.copy; }

int script_reader_file() { return g_script.reader.file; }

void script_reader_stop_at(int64_t offset) { g_script.reader.limit = offset; }

bool script_reader_move_to_copy() {
    std::FILE* copy = files::temporary_file();
    if (!copy) return false;
    ScriptReader& r = g_script.reader;
    // What the buffer holds comes first, then the rest of the source up to the limit.
    size_t buffered = size_t(r.end - r.begin);
    bool ok = std::fwrite(r.buffer + r.begin, 1, buffered, copy) == buffered;
    int64_t left = r.limit >= 0 ? r.limit - r.offset - int64_t(buffered) : INT64_MAX;
    char chunk[8192];
    while (ok && left > 0) {
        int64_t got = read_source(r, chunk, size_t(std::min<int64_t>(left, int64_t(sizeof chunk))));
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = std::fwrite(chunk, 1, size_t(got), copy) == size_t(got);
        left -= got;
    }
    if (!ok || std::fflush(copy) != 0 || std::fseek(copy, 0, SEEK_SET) != 0) {
        int error = errno ? errno : EIO;
        std::fclose(copy);
        r.begin = r.end = 0;  // what was taken from the source is gone with the copy
        r.error = error;
        return false;
    }
    script_reader_close();
    r.copy = copy;
    r.limit = -1;  // the copy ends where the reader had to stop
    return true;
}

void script_reader_close() {
    ScriptReader& r = g_script.reader;
    if (r.copy) std::fclose(r.copy);
    if (r.file >= 0) files::close(r.file);
    r.copy = nullptr;
    r.file = -1;
    r.begin = r.end = 0;
    r.ended_closed = false;
}
