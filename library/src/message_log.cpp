// The message log: a ring of the last 25 lines, shown in the log window like a
// terminal (each new line pushes the earlier ones up by one line).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "environment_run.h"
#include "library_state.h"

MessageLog g_log;

namespace {

constexpr plat::Font kLogFont = kLogLines.font;
constexpr int kLeftMargin = 5;
constexpr plat::Color kLogBackground = 0xFFFFFF;
constexpr plat::Color kLogText = 0x000000;

int advance(int index) { return index == kLogSlots - 1 ? 0 : index + 1; }

// Scrolls the log window up by one line and draws text in the uncovered bottom
// strip. A newline at the end of text is removed, in place.
void paint_line(char* text) {
    plat::Surface* surface = plat::window_surface(g_canvas.log);
    if (!surface) return;  // the user closed the log window
    int h = plat::font_metrics(kLogFont).line_height();
    plat::scroll_window_up(g_canvas.log, h);
    plat::Rect client = plat::client_rect(g_canvas.log);
    plat::fill_rect(*surface,
                    plat::Rect{client.left, client.bottom - h, client.right, client.bottom + 1},
                    kLogBackground);
    size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\n') text[--length] = '\0';
    plat::draw_text(*surface, kLogFont, client.left + kLeftMargin, client.bottom - h, text, length,
                    kLogText, true, kLogBackground);
    plat::window_changed(g_canvas.log,
                         plat::Rect{client.left, client.bottom - h, client.right, client.bottom});
}

// Replays the stored lines, oldest first, so the newest end up at the bottom.
void repaint() {
    plat::Surface* surface = plat::window_surface(g_canvas.log);
    if (!surface) return;
    plat::fill_rect(*surface, plat::Rect{0, 0, surface->width, surface->height}, kLogBackground);
    if (g_log.oldest != -1) {
        int i = g_log.oldest;
        do {
            if (g_log.lines[i]) paint_line(g_log.lines[i]);
            i = advance(i);
        } while (i != g_log.next);
    }
    plat::window_changed(g_canvas.log, plat::Rect{0, 0, surface->width, surface->height});
}

}  // namespace

void log_append(char* text) {
    environment_log_line(text);
    if (g_log.oldest != -1 && g_log.next == g_log.oldest) {
        std::free(g_log.lines[g_log.oldest]);
        g_log.lines[g_log.oldest] = nullptr;
        g_log.oldest = advance(g_log.oldest);
    }
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy) {  // a line whose copy cannot be made is shown but not stored
        std::memcpy(copy, text, length + 1);
        g_log.lines[g_log.next] = copy;
        if (g_log.oldest == -1) g_log.oldest = g_log.next;
        g_log.next = advance(g_log.next);
    }
    paint_line(text);
}

int format_cut(char (&buffer)[kFormatBuffer], const char* format, va_list args) {
    int count = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (count < 0) buffer[0] = '\0';
    return count < kFormatBuffer ? count : kFormatBuffer - 1;
}

extern "C" int gx_log_printf(const char* format, ...) {
    if (called_before_open("gx_log_printf", "nothing is logged")) return 0;
    if (!format) {
        char line[] = "gx_log_printf with a NULL format: nothing to log\n";
        log_append(line);
        return 0;
    }
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    int count = format_cut(buffer, format, args);
    va_end(args);
    log_append(buffer);
    return count;
}

extern "C" int gx_set_logging(int on) {
    if (called_before_open("gx_set_logging", "logging is not changed")) return 0;
    if (g_canvas.graphics == plat::kNoWindow) return 0;
    g_log.logging = on != 0;
    plat::check_menu_item(g_canvas.run_menu, kCmdLogging, g_log.logging);
    if (g_log.logging) plat::show_window(g_canvas.log);
    return 1;
}

intptr_t log_window_proc(const plat::Message& m) {
    switch (m.kind) {
        case plat::Msg::Paint:
            repaint();
            return 0;
        case plat::Msg::KeyDown:
        case plat::Msg::KeyUp:
            plat::post(plat::Message{g_canvas.graphics, m.kind, m.a, m.b});
            return 0;
        default:
            return plat::default_proc(m);
    }
}

int lib::log_line_count() {
    if (g_log.oldest == -1) return 0;
    int n = (g_log.next - g_log.oldest + kLogSlots) % kLogSlots;
    return n == 0 ? kLogSlots : n;
}

const char* lib::log_line(int index) {
    if (index < 0 || index >= log_line_count()) return nullptr;
    const char* line = g_log.lines[(g_log.oldest + index) % kLogSlots];
    return line ? line : "";
}
