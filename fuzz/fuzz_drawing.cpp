// Fuzz target: sequences of drawing calls with any arguments.
//
// Each input is decoded into calls of the public drawing and log operations with
// any numbers, any text bytes, any color and any point size. After each call the
// target checks its return value, the whole log against a model of it (the repair
// messages' wording and order, then the call's own description while logging is
// on, each line cut to 1023 characters, the last 25 kept), and that the call
// returned promptly. The model is written from the operations' contracts, not
// from the library's code.
//
// An input is a row of calls; each call is one byte, then its arguments:
//   byte & 7     0 gx_circle, 1 gx_rectangle, 2 gx_line, 3 gx_text, 4 gx_printf_text
//                ("%s" with the text), 5 gx_clear, 6 gx_set_logging (the next byte's
//                low bit), 7 gx_log_printf ("%s" with the text)
//   byte & 0x80  numbers are 32-bit; otherwise the color is 8-bit and every other
//                number 16-bit (signed, little-endian), which keeps shapes near
//                the canvas
//   byte & 0x40  the text's bytes are repeated (the next byte + 1 times)
// A text is a length byte and that many bytes; a NUL ends it, as it ends a C
// string. Bytes missing at the end of the input read as 0.
//
// Promptly: a shape is clipped before it is drawn, so no call may cost much more
// than filling the canvas, plus its log lines, plus its text's glyphs. The time
// is the thread's own CPU time (CLOCK_THREAD_CPUTIME_ID), which other processes
// on a loaded machine do not add to, compared with a bound made at start-up
// from the measured costs of a canvas fill, of a log line and of a text's glyph
// (one drawn before, and one never drawn at its size), times 50, plus 50 ms. A call over its bound
// is made twice more and fails only if its fastest run stays over it, so a single slow run (the
// scheduler, a cold cache) does not count, while a shape drawn without clipping
// (seconds for a far-away point or a huge radius) does.
#include <time.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tovik.h"
#include "tovik_headless.h"

extern const char kFuzzTarget[] = "fuzz_drawing";

namespace {

constexpr size_t kLineLimit = 1023;  // characters of a formatted line that are kept
constexpr size_t kLogLines = 25;
constexpr int kMaxPointSize = 127;
constexpr int kLoggingCommand = 4;

const char* const kColorNames[GX_COLOR_COUNT] = {
    "black",     "white",        "red",       "green",     "blue",       "yellow",
    "magenta",   "cyan",         "purple",    "navy blue", "dusty plum", "ice blue",
    "turquoise", "orange",       "brown",     "pink",      "chalk",      "gold",
    "peach",     "forest green", "sea green", "olive",     "50% gray",   "20% gray"};

// ---- The model of the log ------------------------------------------------------

std::string n(long long v) { return std::to_string(v); }

std::string cut(std::string line) {
    if (line.size() > kLineLimit) line.resize(kLineLimit);
    return line;
}

// What the log must hold. A ring of its own size, so that a run allocates as
// many lines as it frees, as the log does, and libFuzzer sees no leak to look for.
struct LogModel {
    std::array<std::string, kLogLines> ring;
    size_t oldest = 0, count = 0;
    bool logging = true;

    void add(const std::string& line) {
        std::string& slot = ring[(oldest + count) % kLogLines];
        slot = cut(line);
        if (count < kLogLines)
            ++count;
        else
            oldest = (oldest + 1) % kLogLines;
    }
    const std::string& line(size_t i) const { return ring[(oldest + i) % kLogLines]; }
};
LogModel g_model;

using Lines = std::vector<std::string>;  // the lines one call appends, in order

// The color a call draws with, after its repair message.
int checked_color(int color, Lines& out) {
    if (color >= 0 && color < GX_COLOR_COUNT) return color;
    out.push_back("Illegal color " + n(color) + "; using RED.\n");
    return GX_RED;
}

// A negative number becomes its negation (INT_MIN, which has none, INT_MAX).
int repaired(int v, const char* name, const char* word, Lines& out) {
    if (v >= 0) return v;
    int fixed = v == INT_MIN ? INT_MAX : -v;
    out.push_back(std::string(name) + " of " + n(v) + " not possible, using " + word + " " +
                  n(fixed) + "\n");
    return fixed;
}

std::string point(long long x, long long y) { return "(" + n(x) + "," + n(y) + ")"; }

Lines circle_lines(int color, int x, int y, int radius) {
    Lines out;
    color = checked_color(color, out);
    radius = repaired(radius, "Radius", "radius", out);
    if (g_model.logging)
        out.push_back(std::string(kColorNames[color]) + " circle at " + point(x, y) + ", radius " +
                      n(radius) + "\n");
    return out;
}

Lines rectangle_lines(int color, int x1, int y1, int x2, int y2, int width) {
    Lines out;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 < y2) std::swap(y1, y2);
    color = checked_color(color, out);
    width = repaired(width, "Width", "width", out);
    if (g_model.logging)
        out.push_back(std::string(kColorNames[color]) + " rectangle with bounding box " +
                      point(x1, y1) + " to " + point(x2, y2) +
                      (width == 0 ? ", filled\n" : " with line width " + n(width) + "\n"));
    return out;
}

Lines line_lines(int color, int x1, int y1, int x2, int y2, int width) {
    Lines out;
    width = repaired(width, "Width", "width", out);
    color = checked_color(color, out);
    if (g_model.logging)
        out.push_back(std::string(kColorNames[color]) + " line from " + point(x1, y1) + " to " +
                      point(x2, y2) + ", width " + n(width) + "\n");
    return out;
}

Lines text_lines(int color, int x, int y, int size, const std::string& text) {
    Lines out;
    size = repaired(size, "ptsize", "ptsize", out);
    if (size > kMaxPointSize)
        out.push_back("ptsize of " + n(size) + " not possible, using ptsize " + n(kMaxPointSize) +
                      "\n");
    color = checked_color(color, out);
    if (g_model.logging)
        out.push_back(std::string(kColorNames[color]) + " text at " + point(x, y) + ", \"" + text +
                      "\"\n");
    return out;
}

// ---- The input ---------------------------------------------------------------

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int32_t number(bool wide) {
        uint32_t v = byte();
        v |= uint32_t(byte()) << 8;
        if (!wide) return int16_t(uint16_t(v));
        v |= uint32_t(byte()) << 16;
        v |= uint32_t(byte()) << 24;
        return int32_t(v);
    }
    int32_t color(bool wide) { return wide ? number(true) : int8_t(byte()); }
    std::string text(bool repeated) {
        size_t length = byte();
        std::string bytes;
        for (size_t i = 0; i < length && !done(); ++i) bytes.push_back(char(byte()));
        bytes = bytes.substr(0, bytes.find('\0'));
        if (!repeated) return bytes;
        std::string all;
        for (int i = byte(); i >= 0; --i) all += bytes;
        return all;
    }
};

// ---- Checks --------------------------------------------------------------------

struct Costs {              // nanoseconds of thread CPU time
    int64_t fill = 0;       // gx_clear
    int64_t line = 0;       // a log line of 1023 characters
    int64_t new_glyph = 0;  // a character of a text, the first time at its size
    int64_t glyph = 0;      // a character of a text, drawn before
};
Costs g_costs;

int64_t cpu_ns() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '"' && c != '\\') {
            q += char(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            q += esc;
        }
    }
    return q + "\"";
}

void check_log(const std::string& call) {
    const int count = tvh_log_line_count();
    bool same = size_t(count) == g_model.count;
    for (int i = 0; same && i < count; ++i) same = g_model.line(size_t(i)) == tvh_log_line(i);
    if (same) return;
    std::fprintf(stderr, "fuzz_drawing: after %s the log holds:\n", call.c_str());
    for (int i = 0; i < count; ++i) std::fprintf(stderr, "  %s\n", quoted(tvh_log_line(i)).c_str());
    std::fprintf(stderr, "expected:\n");
    for (size_t i = 0; i < g_model.count; ++i)
        std::fprintf(stderr, "  %s\n", quoted(g_model.line(i)).c_str());
    fail("the log differs after %s", call.c_str());
}

// Makes one call and checks its return value, the log it leaves and its time.
void check_call(const std::string& call, int want, const Lines& lines, const std::string& text,
                const std::function<int()>& make) {
    bool seen[256] = {};
    int64_t distinct = 0;
    for (unsigned char c : text) {
        if (!seen[c]) ++distinct;
        seen[c] = true;
    }
    const int64_t bound =
        50 * (g_costs.fill + int64_t(lines.size()) * g_costs.line + distinct * g_costs.new_glyph +
              int64_t(text.size()) * g_costs.glyph) +
        50'000'000;
    int64_t start = cpu_ns();
    const int got = make();
    int64_t spent = cpu_ns() - start;
    for (const std::string& l : lines) g_model.add(l);
    if (got != want) fail("%s returned %d; expected %d", call.c_str(), got, want);
    check_log(call);
    for (int again = 0; again < 2 && spent > bound; ++again) {
        start = cpu_ns();
        make();
        spent = std::min(spent, cpu_ns() - start);
        for (const std::string& l : lines) g_model.add(l);
    }
    if (spent > bound)
        fail("%s took %lld us of CPU time at best of three; the bound is %lld us", call.c_str(),
             (long long)(spent / 1000), (long long)(bound / 1000));
}

std::string args(std::initializer_list<long long> values) {
    std::string s;
    for (long long v : values) s += (s.empty() ? "" : ", ") + n(v);
    return s;
}

void run(Input& in) {
    while (!in.done()) {
        const uint8_t op = in.byte();
        const bool wide = op & 0x80, repeated = op & 0x40;
        switch (op & 7) {
            case 0: {
                int c = in.color(wide), x = in.number(wide), y = in.number(wide),
                    r = in.number(wide);
                check_call("gx_circle(" + args({c, x, y, r}) + ")", 1, circle_lines(c, x, y, r), {},
                           [=] { return gx_circle(c, x, y, r); });
                break;
            }
            case 1: {
                int c = in.color(wide), x1 = in.number(wide), y1 = in.number(wide),
                    x2 = in.number(wide), y2 = in.number(wide), w = in.number(wide);
                check_call("gx_rectangle(" + args({c, x1, y1, x2, y2, w}) + ")", 1,
                           rectangle_lines(c, x1, y1, x2, y2, w), {},
                           [=] { return gx_rectangle(c, x1, y1, x2, y2, w); });
                break;
            }
            case 2: {
                int c = in.color(wide), x1 = in.number(wide), y1 = in.number(wide),
                    x2 = in.number(wide), y2 = in.number(wide), w = in.number(wide);
                check_call("gx_line(" + args({c, x1, y1, x2, y2, w}) + ")", 1,
                           line_lines(c, x1, y1, x2, y2, w), {},
                           [=] { return gx_line(c, x1, y1, x2, y2, w); });
                break;
            }
            case 3:
            case 4: {
                int c = in.color(wide), x = in.number(wide), y = in.number(wide),
                    size = in.number(wide);
                const std::string text = in.text(repeated);
                const std::string a = "(" + args({c, x, y, size}) + ", " + quoted(cut(text)) +
                                      " of " + n((long long)text.size()) + " bytes)";
                if ((op & 7) == 3) {
                    check_call("gx_text" + a, 1, text_lines(c, x, y, size, text), text,
                               [&] { return gx_text(c, x, y, size, text.c_str()); });
                } else {
                    // The text is formatted into a buffer that keeps 1023 characters.
                    const std::string shown = cut(text);
                    check_call("gx_printf_text" + a, int(shown.size()),
                               text_lines(c, x, y, size, shown), text,
                               [&] { return gx_printf_text(c, x, y, size, "%s", text.c_str()); });
                }
                break;
            }
            case 5:
                check_call("gx_clear()", 1,
                           g_model.logging ? Lines{"Clearing the graphics window\n"} : Lines{}, {},
                           [] { return gx_clear(); });
                break;
            case 6: {
                const int on = in.byte() & 1;
                g_model.logging = on;
                check_call("gx_set_logging(" + n(on) + ")", 1, {}, {},
                           [=] { return gx_set_logging(on); });
                if (tvh_menu_checked(kLoggingCommand) != on)
                    fail("after gx_set_logging(%d) the Logging item's check mark is %d", on,
                         tvh_menu_checked(kLoggingCommand));
                break;
            }
            case 7: {
                const std::string text = in.text(repeated);
                check_call("gx_log_printf(\"%s\", " + quoted(cut(text)) + ")",
                           int(cut(text).size()), {text}, text,
                           [&] { return gx_log_printf("%s", text.c_str()); });
                break;
            }
        }
    }
}

// Measures what the bound of a call is made of, with logging off.
void measure_costs() {
    gx_set_logging(0);
    auto best = [](int times, const std::function<void()>& f) {
        int64_t min = INT64_MAX;
        for (int i = 0; i < times; ++i) {
            int64_t start = cpu_ns();
            f();
            min = std::min(min, cpu_ns() - start);
        }
        return min;
    };
    g_costs.fill = best(8, [] { gx_clear(); });
    const std::string wide(kLineLimit, 'W');
    g_costs.line = best(8, [&] { gx_log_printf("%s", wide.c_str()); });
    std::string every;
    for (int c = 1; c < 256; ++c) every.push_back(char(c));
    // The first text at a size loads each of its glyphs.
    auto text = [&] { gx_text(GX_BLACK, -300, 250, kMaxPointSize, every.c_str()); };
    g_costs.new_glyph = best(1, text) / 255;
    g_costs.glyph = best(8, text) / 255;
    gx_set_logging(1);
    if (std::getenv("TOVIK_FUZZ_COSTS"))
        std::fprintf(
            stderr,
            "fuzz_drawing: fill %lld us, log line %lld us, glyph %lld ns, new glyph %lld us\n",
            (long long)g_costs.fill / 1000, (long long)g_costs.line / 1000,
            (long long)g_costs.glyph, (long long)g_costs.new_glyph / 1000);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A small screen gives a small log window, whose scrolling costs little.
    tvh_set_screen_size(640, 96);
    gx_open(nullptr, nullptr, "", GX_SHOW_NORMAL);
    measure_costs();
    for (int i = 0; i < tvh_log_line_count(); ++i) g_model.add(tvh_log_line(i));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each input starts with logging on, as a program does.
    gx_set_logging(1);
    g_model.logging = true;
    Input in{data, size};
    run(in);
    return 0;
}
