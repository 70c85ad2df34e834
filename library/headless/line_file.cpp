/*
 * Buffers each LineFile's text in a fixed 64 KiB block allocated at open and written out when
 * full, at flush and at close, while the file itself is an OutputFile from output_file.h. Once a
 * write fails, error keeps its errno and every later put is dropped; close then removes the file.
 */
#include "line_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files.h"

namespace headless {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

// Writes all of data to f's file; false with f.error set when it cannot.
bool write_all(LineFile& f, const char* data, size_t size) {
    if (plat::files::write_all(f.out.fd, data, size)) return true;
    f.error = errno;
    return false;
}

void put_char(LineFile& f, char c) {
    // A full buffer is flushed first; if that fails, the character is dropped, since error is now
    // set.
    if (f.used == kBufferSize && !flush(f)) return;
    f.buffer[f.used++] = c;
}

}  // namespace

bool open_line_file(LineFile& f, const std::string& path, OnSignal on_signal) {
    abandon(f);
    f = LineFile{};
    if (!begin_output(f.out, path, on_signal)) return false;
    f.buffer.reset(new char[kBufferSize]);
    return true;
}

void put(LineFile& f, const char* data, size_t size) {
    if (!f.open() || f.error) return;
    if (f.used + size > kBufferSize) {
        if (!flush(f)) return;
        // Data larger than the whole buffer goes straight to the file after the flush, so byte
        // order is kept.
        if (size > kBufferSize) {
            write_all(f, data, size);
            return;
        }
    }
    std::memcpy(f.buffer.get() + f.used, data, size);
    f.used += size;
}

void put_log_line(LineFile& f, long long event, const char* text) {
    if (!f.open() || f.error) return;
    char head[32];
    int n = std::snprintf(head, sizeof head, "%lld\t", event);
    put(f, head, size_t(n));
    size_t length = std::strlen(text);
    // Only one trailing newline is dropped: event 42 with text "a\nb\n" writes 42, a tab, a, a
    // backslash, n, b and one newline.
    if (length > 0 && text[length - 1] == '\n') --length;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\n' || c == '\r' || c == '\\') {
            put_char(f, '\\');
            c = c == '\n' ? 'n' : c == '\r' ? 'r' : '\\';
        }
        put_char(f, c);
    }
    put_char(f, '\n');
}

bool flush(LineFile& f) {
    if (!f.open() || f.error) return !f.error;
    size_t used = f.used;
    // used is cleared before the write, so a failed write drops the buffered bytes rather than
    // keeping them.
    f.used = 0;
    return write_all(f, f.buffer.get(), used);
}

bool close(LineFile& f) {
    if (!f.open()) return !f.error;
    if (!flush(f)) {
        abandon_output(f.out);
        return false;
    }
    if (!finish_output(f.out)) {
        f.error = errno;
        return false;
    }
    return true;
}

void abandon(LineFile& f) {
    abandon_output(f.out);
    f.used = 0;
}

void flush_from_signal(LineFile& f) {
    // The buffer check covers the moment after begin_output when the file is open but its buffer
    // is not yet allocated; the loop stops at the first write that fails or writes nothing.
    if (!f.open() || f.error || !f.buffer) return;
    size_t used = f.used;
    f.used = 0;
    for (const char* at = f.buffer.get(); used > 0;) {
        ssize_t n = ::write(f.out.fd, at, used);
        if (n <= 0) return;
        at += n;
        used -= size_t(n);
    }
}

}  // namespace headless
