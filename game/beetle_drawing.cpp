// Drawing the beetles and the playfield. See beetle_drawing.h.
#include "beetle_drawing.h"

#include <cmath>

#include "tovik.h"

namespace {

constexpr int32_t kLabelSize = 10;

// A splat bound of 2 * (size / 2) is 0 for size 1, and a modulo by it would be undefined, hence
// the early return. Size 2 or 3 gives a bound of 2, so each radius is 0 or 1. The loop runs n + 1
// times because k goes up to n.
void draw_splat(int32_t x, int32_t y, int32_t size) {
    if (size < 2) return;
    const int n = game_rand() % (2 * size);
    for (int k = 0; k <= n; ++k) {
        const int angle = game_rand() % 360;
        const int distance = game_rand() % (2 * size);
        const FieldPoint p = polar_offset(x, y, distance, angle);
        const int radius = game_rand() % (2 * (size / 2));
        gx_circle(GX_RED, p.x, p.y, radius);
    }
}

void draw_leg(int32_t x, int32_t y, int32_t length, int32_t direction, int32_t width) {
    const FieldPoint end = polar_offset(x, y, length, direction);
    gx_line(GX_BLACK, x, y, end.x, end.y, width);
}

}  // namespace

void draw_beetle(int32_t x, int32_t y, int32_t size, int32_t color, int32_t heading, int32_t speed,
                 int32_t& state, int32_t leg_phase, int32_t level) {
    // The splat is painted first so the legs and body cover it. The countdown drops here, before
    // the number check below, so a state of 2 draws a splat but no points.
    if (state > 1) {
        draw_splat(x, y, size);
        state = state - 1;
    }

    // For example, size 14 gives trunc(1.4) = 1, and size 5 gives 0, which is raised to 1.
    int32_t w = static_cast<int32_t>(std::trunc(size * 0.1));
    if (w < 1) w = 1;

    // The two spreads swap between phases so the legs appear to step as leg_phase flips.
    const int32_t a = leg_phase != 0 ? 15 : 20;
    const int32_t b = leg_phase != 0 ? 20 : 15;
    for (int32_t k = 1; k <= 3; ++k) draw_leg(x, y, 2 * size, heading - (a * k + 65), w);
    for (int32_t k = 1; k <= 3; ++k) draw_leg(x, y, 2 * size, heading + b * k + 65, w);

    gx_circle(GX_BLACK, x, y, size);
    gx_circle(color, x, y, size - w);

    // The head's centre lies size + h ahead, so it touches the body. For example, size 9 gives h =
    // 3, centred 12 along the heading.
    int32_t h = size / 3;
    if (h < 2) h = 2;
    const FieldPoint head = polar_offset(x, y, size + h, heading);
    gx_circle(GX_BLACK, head.x, head.y, h);
    gx_circle(color, head.x, head.y, h - w);

    gx_circle(GX_CHALK, x + size / 3, y + size / 3, size / 4);

    if (state > 1) {
        const int32_t v = beetle_points(speed, size, level);
        // Four black copies one pixel off diagonally around the white one at (x - 5, y - 10) make
        // its outline.
        gx_printf_text(GX_BLACK, x - 4, y - 9, 20, "%d", v);
        gx_printf_text(GX_BLACK, x - 6, y - 11, 20, "%d", v);
        gx_printf_text(GX_BLACK, x - 4, y - 11, 20, "%d", v);
        gx_printf_text(GX_BLACK, x - 6, y - 9, 20, "%d", v);
        gx_printf_text(GX_WHITE, x - 5, y - 10, 20, "%d", v);
    }
}

// The swarm is taken by non-const reference because draw_beetle counts down each squashed beetle's
// state.
void draw_swarm(Swarm& swarm, int32_t level) {
    for (Beetle& b : swarm.beetles) {
        if (b.state == BEETLE_GONE) continue;
        draw_beetle(b.x, b.y, b.size, b.color, b.heading, b.speed, b.state, b.leg_phase, level);
    }
}

void draw_playfield() {
    gx_rectangle(GX_FOREST_GREEN, -300, -250, 300, 250, 0);
    gx_rectangle(GX_WHITE, -300, -250, 300, -217, 0);
}

void draw_status(int32_t running, int32_t score, int32_t level) {
    gx_printf_text(GX_BLACK, 0, -230, 10, "LEVEL");
    gx_printf_text(GX_RED, 0, -250, 20, "%d", level);
    gx_printf_text(GX_BLACK, 240, -230, 10, "SCORE");
    gx_printf_text(GX_BLUE, 240, -250, 20, "%d", score);

    // Button 0 spans x from -295 to -240.
    const int32_t left = kButtonStride * kPauseButton + kButtonLeft;
    const int32_t right = kButtonStride * (kPauseButton + 1) + kButtonLeft;
    gx_rectangle(GX_BLACK, left, kButtonTop, right, kButtonBottom, 1);

    const int32_t label_x = left + kLabelSize / 2;
    if (running)
        gx_printf_text(GX_RED, label_x, -240, kLabelSize, "Pause");
    else
        gx_printf_text(GX_FOREST_GREEN, label_x, -240, kLabelSize, "Go");
}
