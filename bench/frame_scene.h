// A game frame made of public drawing calls, for the benchmarks: the green field,
// the white status strip, the status line (LEVEL and SCORE with their numbers,
// the Pause button's outline and label) and 25 beetles of sizes 5 to 14, each six
// legs (lines of width 1) and five circles. The squashed frame adds 8 squashed
// beetles: their splats (about 80 circles in all) and their points, each written
// five times at size 20. Every coordinate is worked out beforehand, so a frame
// costs only its drawing calls.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tovik.h"

namespace bench_scene {

struct Circle {
    int color, x, y, r;
};
struct Line {
    int x1, y1, x2, y2;
};
struct Beetle {
    int size, color, x, y, points;
    Line legs[6];
    Circle circles[5];
    std::vector<Circle> splat;  // empty unless squashed
};

struct Scene {
    std::vector<Beetle> beetles;
    int level = 3, score = 1234;
};

inline uint32_t next_random(uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
}

inline void offset(int x, int y, double length, int degrees, int& ox, int& oy) {
    const double t = degrees * 3.14159265358979323846 / 180.0;
    ox = x + int(std::lround(length * std::cos(t)));
    oy = y + int(std::lround(length * std::sin(t)));
}

// squashed: how many of the 25 beetles show their splat and points.
inline Scene make_scene(int squashed) {
    Scene s;
    uint32_t seed = 20250101u;
    for (int i = 0; i < 25; ++i) {
        Beetle b;
        b.size = 5 + i % 10;
        b.color = 2 + i % 20;
        b.x = -260 + int(next_random(seed) % 520);
        b.y = -190 + int(next_random(seed) % 420);
        b.points = 10 + int(next_random(seed) % 990);
        const int heading = int(next_random(seed) % 360);
        const int w = 1;
        for (int k = 1; k <= 3; ++k) {
            Line& a = b.legs[k - 1];
            a.x1 = b.x;
            a.y1 = b.y;
            offset(b.x, b.y, 2 * b.size, heading - (15 * k + 65), a.x2, a.y2);
            Line& c = b.legs[k + 2];
            c.x1 = b.x;
            c.y1 = b.y;
            offset(b.x, b.y, 2 * b.size, heading + 20 * k + 65, c.x2, c.y2);
        }
        int h = b.size / 3;
        if (h < 2) h = 2;
        int hx, hy;
        offset(b.x, b.y, b.size + h, heading, hx, hy);
        b.circles[0] = {GX_BLACK, b.x, b.y, b.size};
        b.circles[1] = {b.color, b.x, b.y, b.size - w};
        b.circles[2] = {GX_BLACK, hx, hy, h};
        b.circles[3] = {b.color, hx, hy, h - w};
        b.circles[4] = {GX_CHALK, b.x + b.size / 3, b.y + b.size / 3, b.size / 4};
        if (i < squashed) {
            for (int k = 0; k < 10; ++k) {
                int px, py;
                offset(b.x, b.y, next_random(seed) % (2 * b.size), int(next_random(seed) % 360), px,
                       py);
                b.splat.push_back({GX_RED, px, py, int(next_random(seed) % (2 * (b.size / 2)))});
            }
        }
        s.beetles.push_back(b);
    }
    return s;
}

// Parts of a frame, for a breakdown of its cost.
enum Parts : unsigned { kFields = 1, kLines = 2, kCircles = 4, kTexts = 8, kAll = 15 };

inline void draw_frame(const Scene& s, unsigned parts = kAll) {
    if (parts & kFields) {
        gx_rectangle(GX_FOREST_GREEN, -300, -250, 300, 250, 0);
        gx_rectangle(GX_WHITE, -300, -250, 300, -217, 0);
    }
    for (const Beetle& b : s.beetles) {
        if (parts & kCircles)
            for (const Circle& c : b.splat) gx_circle(c.color, c.x, c.y, c.r);
        if (parts & kLines)
            for (const Line& l : b.legs) gx_line(GX_BLACK, l.x1, l.y1, l.x2, l.y2, 1);
        if (parts & kCircles)
            for (const Circle& c : b.circles) gx_circle(c.color, c.x, c.y, c.r);
        if (!b.splat.empty() && (parts & kTexts)) {
            gx_printf_text(GX_BLACK, b.x - 4, b.y - 9, 20, "%d", b.points);
            gx_printf_text(GX_BLACK, b.x - 6, b.y - 11, 20, "%d", b.points);
            gx_printf_text(GX_BLACK, b.x - 4, b.y - 11, 20, "%d", b.points);
            gx_printf_text(GX_BLACK, b.x - 6, b.y - 9, 20, "%d", b.points);
            gx_printf_text(GX_WHITE, b.x - 5, b.y - 10, 20, "%d", b.points);
        }
    }
    if (parts & kTexts) {
        gx_printf_text(GX_BLACK, 0, -230, 10, "LEVEL");
        gx_printf_text(GX_RED, 0, -250, 20, "%d", s.level);
        gx_printf_text(GX_BLACK, 240, -230, 10, "SCORE");
        gx_printf_text(GX_BLUE, 240, -250, 20, "%d", s.score);
    }
    if (parts & kFields) gx_rectangle(GX_BLACK, -295, -220, -240, -245, 1);
    if (parts & kTexts) gx_printf_text(GX_RED, -290, -240, 10, "Pause");
}

// Opens the library without the call log, as the game runs.
inline void open_library() {
    gx_open(nullptr, nullptr, "", GX_SHOW_NORMAL);
    gx_set_logging(0);
    gx_clear();
}

}  // namespace bench_scene
