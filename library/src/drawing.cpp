// Colors and drawing: the 24 named colors, the drawing operations with their
// argument repair and call log, and the renderer that paints one DrawRecord
// into the canvas.
//
// Each operation repairs its arguments (one log line per repair, always), then
// describes itself in the log while logging is on, then renders. Negating
// INT_MIN is not possible in an int: such a width, radius or size is repaired to
// INT_MAX, and the message says so with the two numbers.
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "environment_run.h"
#include "library_state.h"

const ColorEntry ColorTable[GX_COLOR_COUNT] = {
    {plat::rgb(0, 0, 0), "black"},
    {plat::rgb(255, 255, 255), "white"},
    {plat::rgb(255, 0, 0), "red"},
    {plat::rgb(0, 255, 0), "green"},
    {plat::rgb(0, 0, 255), "blue"},
    {plat::rgb(255, 255, 0), "yellow"},
    {plat::rgb(255, 0, 255), "magenta"},
    {plat::rgb(0, 255, 255), "cyan"},
    {plat::rgb(153, 0, 204), "purple"},
    {plat::rgb(0, 51, 153), "navy blue"},
    {plat::rgb(153, 102, 153), "dusty plum"},
    {plat::rgb(153, 255, 255), "ice blue"},
    {plat::rgb(153, 255, 204), "turquoise"},
    {plat::rgb(255, 102, 0), "orange"},
    {plat::rgb(153, 102, 51), "brown"},
    {plat::rgb(255, 153, 204), "pink"},
    {plat::rgb(255, 255, 153), "chalk"},
    {plat::rgb(204, 153, 51), "gold"},
    {plat::rgb(255, 153, 102), "peach"},
    {plat::rgb(0, 102, 51), "forest green"},
    {plat::rgb(51, 204, 153), "sea green"},
    {plat::rgb(153, 153, 51), "olive"},
    {plat::rgb(128, 128, 128), "50% gray"},
    {plat::rgb(204, 204, 204), "20% gray"},
};

namespace {

constexpr int kMaxPointSize = 127;
constexpr const char* kNothingDrawn = "nothing is drawn";

int negated(int v) { return v == INT_MIN ? INT_MAX : -v; }

// A width, radius or size below zero becomes its negation, with the message.
int repair_negative(int v, const char* format) {
    if (v >= 0) return v;
    int fixed = negated(v);
    gx_log_printf(format, v, fixed);
    return fixed;
}

plat::Color color_rgb(int32_t color) {
    return ColorTable[(color >= 0 && color < GX_COLOR_COUNT) ? color : GX_RED].rgb;
}

// The call log: the description of a drawing call goes to the message log while logging
// is on, and to the environment run whenever it asks for it, logging on or off.
__attribute__((format(printf, 1, 2))) void log_call(const char* format, ...) {
    bool wanted = environment_wants_call_lines();
    if (!g_log.logging && !wanted) return;
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    format_cut(buffer, format, args);
    va_end(args);
    if (wanted) environment_call_line(buffer);
    if (g_log.logging) log_append(buffer);
}

int64_t device_x(int64_t x) { return int64_t(g_canvas.cx) + x; }
int64_t device_y(int64_t y) { return int64_t(g_canvas.cy) - y; }

void render_text(const DrawRecord& r, plat::Color color) {
    if (!r.text) return;
    const plat::Font font{plat::Face::Sans, int(r.x2)};
    const int64_t line_height = plat::font_metrics(font).height;
    const int64_t left = device_x(r.x1);
    int64_t top = device_y(r.y1) - line_height;  // the first line lies above the anchor row
    const char* piece = r.text;
    for (;;) {
        const char* end = std::strchr(piece, '\n');
        const size_t n = end ? size_t(end - piece) : std::strlen(piece);
        plat::draw_text(g_canvas.canvas, font, left, top, piece, n, color);
        if (!end) break;
        piece = end + 1;
        top += line_height;
    }
}

}  // namespace

int gx_check_color(int color) {
    if (color >= 0 && color < GX_COLOR_COUNT) return color;
    gx_log_printf("Illegal color %d; using RED.\n", color);
    return GX_RED;
}

void gx_render(const DrawRecord& r) {
    plat::Surface& s = g_canvas.canvas;
    const plat::Color color = color_rgb(r.color);
    const int width = r.width < 0 ? 0 : r.width;
    const plat::Pen pen{color, width, false};
    const plat::Brush brush{color, width != 0};  // closed shapes: width 0 fills
    switch (r.kind) {
        case GX_SHAPE_TRIANGLE: {
            const plat::Point pts[3] = {{device_x(r.x1), device_y(r.y1)},
                                        {device_x(r.x2), device_y(r.y2)},
                                        {device_x(r.x3), device_y(r.y3)}};
            plat::draw_polygon(s, pts, 3, pen, brush);
            break;
        }
        case GX_SHAPE_RECTANGLE:
        case GX_SHAPE_OVAL: {
            // The right and bottom edges move out by one so that both corners are covered.
            const plat::Rect box{device_x(r.x1), device_y(r.y1), device_x(r.x2) + 1,
                                 device_y(r.y2) + 1};
            if (r.kind == GX_SHAPE_RECTANGLE)
                plat::draw_rectangle(s, box, pen, brush);
            else
                plat::draw_ellipse(s, box, pen, brush);
            break;
        }
        case GX_SHAPE_LINE:
            plat::draw_line(s, {device_x(r.x1), device_y(r.y1)}, {device_x(r.x2), device_y(r.y2)},
                            pen);
            break;
        case GX_SHAPE_PIXEL:
            plat::set_pixel(s, device_x(r.x1), device_y(r.y1), color);
            break;
        case GX_SHAPE_TEXT:
            render_text(r, color);
            break;
        default:
            break;
    }
    g_canvas.dirty = true;
}

extern "C" {

int gx_circle(int color, int x, int y, int radius) {
    if (called_before_open("gx_circle", kNothingDrawn)) return 1;
    color = gx_check_color(color);
    radius = repair_negative(radius, "Radius of %d not possible, using radius %d\n");
    log_call("%s circle at (%d,%d), radius %d\n", ColorTable[color].name, x, y, radius);
    gx_render({.kind = GX_SHAPE_OVAL,
               .color = color,
               .width = 0,
               .x1 = int64_t(x) - radius,
               .y1 = int64_t(y) + radius,
               .x2 = int64_t(x) + radius,
               .y2 = int64_t(y) - radius});
    return 1;
}

int gx_rectangle(int color, int x1, int y1, int x2, int y2, int width) {
    if (called_before_open("gx_rectangle", kNothingDrawn)) return 1;
    if (x1 > x2) {
        int t = x1;
        x1 = x2;
        x2 = t;
    }
    if (y1 < y2) {
        int t = y1;
        y1 = y2;
        y2 = t;
    }
    color = gx_check_color(color);
    width = repair_negative(width, "Width of %d not possible, using width %d\n");
    if (width == 0)
        log_call("%s rectangle with bounding box (%d,%d) to (%d,%d), filled\n",
                 ColorTable[color].name, x1, y1, x2, y2);
    else
        log_call("%s rectangle with bounding box (%d,%d) to (%d,%d) with line width %d\n",
                 ColorTable[color].name, x1, y1, x2, y2, width);
    gx_render({.kind = GX_SHAPE_RECTANGLE,
               .color = color,
               .width = width,
               .x1 = x1,
               .y1 = y1,
               .x2 = x2,
               .y2 = y2});
    return 1;
}

int gx_line(int color, int x1, int y1, int x2, int y2, int width) {
    if (called_before_open("gx_line", kNothingDrawn)) return 1;
    width = repair_negative(width, "Width of %d not possible, using width %d\n");
    color = gx_check_color(color);
    log_call("%s line from (%d,%d) to (%d,%d), width %d\n", ColorTable[color].name, x1, y1, x2, y2,
             width);
    // Width 0 draws one pixel wide.
    gx_render({.kind = GX_SHAPE_LINE,
               .color = color,
               .width = width < 1 ? 1 : width,
               .x1 = x1,
               .y1 = y1,
               .x2 = x2,
               .y2 = y2});
    return 1;
}

int gx_text(int color, int x, int y, int point_size, const char* text) {
    if (called_before_open("gx_text", kNothingDrawn)) return 1;
    point_size = repair_negative(point_size, "ptsize of %d not possible, using ptsize %d\n");
    if (point_size > kMaxPointSize) {
        gx_log_printf("ptsize of %d not possible, using ptsize %d\n", point_size, kMaxPointSize);
        point_size = kMaxPointSize;
    }
    color = gx_check_color(color);
    if (!text) {
        gx_log_printf("gx_text with a NULL text: nothing to draw\n");
        text = "";
    }
    log_call("%s text at (%d,%d), \"%s\"\n", ColorTable[color].name, x, y, text);
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    DrawRecord r;
    r.kind = GX_SHAPE_TEXT;
    r.color = color;
    r.x1 = x;
    r.y1 = y;
    r.x2 = point_size;
    if (copy) {
        std::memcpy(copy, text, length + 1);
        r.text = copy;
    }
    gx_render(r);
    std::free(copy);
    return 1;
}

int gx_printf_text(int color, int x, int y, int point_size, const char* format, ...) {
    if (called_before_open("gx_printf_text", kNothingDrawn)) return 0;
    char buffer[kFormatBuffer];
    int count = 0;
    buffer[0] = '\0';
    if (!format) {
        gx_log_printf("gx_printf_text with a NULL format: nothing to draw\n");
    } else {
        va_list args;
        va_start(args, format);
        count = format_cut(buffer, format, args);
        va_end(args);
    }
    gx_text(color, x, y, point_size, buffer);
    return count < 0 ? 0 : count;  // what was formatted, after the cut
}

int gx_clear(void) {
    if (called_before_open("gx_clear", kNothingDrawn)) return 1;
    log_call("Clearing the graphics window\n");
    // White inside a one-pixel black frame, in device coordinates.
    plat::draw_rectangle(g_canvas.canvas, {0, 0, kCanvasWidth, kCanvasHeight},
                         plat::Pen{ColorTable[GX_BLACK].rgb, 1, false},
                         plat::Brush{ColorTable[GX_WHITE].rgb, false});
    g_canvas.dirty = true;
    return 1;
}

}  // extern "C"
