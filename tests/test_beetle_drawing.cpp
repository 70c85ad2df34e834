// Drawing the beetles, the playfield and the status line, checked through the call
// log (one line per drawing call, with its arguments) and in pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "beetle_drawing.h"
#include "swarm.h"
#include "tovik.h"
#include "tovik_headless.h"

namespace {

constexpr const char* kMark = "-- beetle drawing test mark --";

// Opens the library once per process; the call log starts on.
class BeetleDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        static bool opened = false;
        if (!opened) {
            gx_open(nullptr, nullptr, "", 1);
            opened = true;
        }
        gx_set_logging(1);
    }

    // Starts a new stretch of the call log.
    static void mark() { gx_log_printf("%s\n", kMark); }

    // The lines logged since the last mark, without their newlines. The log keeps
    // the last 25 lines, so at most 24 can follow a mark.
    static std::vector<std::string> since_mark() {
        std::vector<std::string> lines;
        bool found = false;
        for (int i = 0; i < tvh_log_line_count(); ++i) {
            std::string line = tvh_log_line(i);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            if (line == kMark) {
                lines.clear();
                found = true;
            } else {
                lines.push_back(line);
            }
        }
        EXPECT_TRUE(found) << "more than 24 lines since the mark: the test draws too much at once";
        return lines;
    }
};

std::string format(const char* f, int a, int b, int c) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, f, a, b, c);
    return buffer;
}

std::string circle(const std::string& color, int x, int y, int radius) {
    return color + format(" circle at (%d,%d), radius %d", x, y, radius);
}

std::string circle(const std::string& color, FieldPoint p, int radius) {
    return circle(color, p.x, p.y, radius);
}

std::string line(int x1, int y1, int x2, int y2, int width) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, "black line from (%d,%d) to (%d,%d), width %d", x1, y1, x2,
                  y2, width);
    return buffer;
}

std::string text(const std::string& color, int x, int y, const std::string& s) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, " text at (%d,%d), \"%s\"", x, y, s.c_str());
    return color + buffer;
}

// The eleven lines of a beetle's figure with the given leg directions (offsets to
// the heading, right-hand side first).
std::vector<std::string> figure(int x, int y, int size, const std::string& color, int heading,
                                const int (&legs)[6]) {
    int w = int(size * 0.1);
    if (w < 1) w = 1;
    std::vector<std::string> v;
    for (int d : legs) {
        const FieldPoint end = polar_offset(x, y, 2 * size, heading + d);
        v.push_back(line(x, y, end.x, end.y, w));
    }
    int h = size / 3 < 2 ? 2 : size / 3;
    const FieldPoint head = polar_offset(x, y, size + h, heading);
    v.push_back(circle("black", x, y, size));
    v.push_back(circle(color, x, y, size - w));
    v.push_back(circle("black", head, h));
    v.push_back(circle(color, head, h - w));
    v.push_back(circle("chalk", x + size / 3, y + size / 3, size / 4));
    return v;
}

constexpr int kPose0[6] = {-85, -105, -125, 80, 95, 110};
constexpr int kPose1[6] = {-80, -95, -110, 85, 105, 125};

void expect_lines(const std::vector<std::string>& got, const std::vector<std::string>& want,
                  const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what << ": number of drawing calls";
    for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]) << what << ": call " << k;
}

// The splat's red circles for a squashed beetle drawn right after game_srand(seed),
// read from a reference run of the generator; leaves the generator after them.
std::vector<std::string> reference_splat(int32_t seed, int x, int y, int size) {
    game_srand(seed);
    std::vector<std::string> v;
    const int n = game_rand() % (2 * size);
    for (int k = 0; k <= n; ++k) {
        const int angle = game_rand() % 360;
        const int distance = game_rand() % (2 * size);
        const int radius = game_rand() % (2 * (size / 2));
        v.push_back(circle("red", polar_offset(x, y, distance, angle), radius));
    }
    return v;
}

// ---- One beetle ------------------------------------------------------------------------

TEST_F(BeetleDrawing, LiveBeetleDrawsItsFigureAndNoRandomNumber) {
    game_srand(12345);
    int32_t state = BEETLE_ALIVE;
    mark();
    draw_beetle(30, -40, 5, GX_BLUE, 0, 9, state, 0, 1);
    // Legs 10 long; body 5 and 4; head radius 2 (at least 2) and 1 at (37, -40);
    // spot of radius 1 at (31, -39).
    std::vector<std::string> want = {
        line(30, -40, 30, -49, 1),   line(30, -40, 28, -49, 1),   line(30, -40, 25, -48, 1),
        line(30, -40, 31, -31, 1),   line(30, -40, 30, -31, 1),   line(30, -40, 27, -31, 1),
        circle("black", 30, -40, 5), circle("blue", 30, -40, 4),  circle("black", 37, -40, 2),
        circle("blue", 37, -40, 1),  circle("chalk", 31, -39, 1),
    };
    expect_lines(since_mark(), want, "size 5, state 0");
    EXPECT_EQ(state, BEETLE_ALIVE);
    EXPECT_EQ(game_rand_state(), 12345u) << "no random number drawn";
}

TEST_F(BeetleDrawing, LegPoses) {
    struct Case {
        int32_t leg_phase;
        const int (&legs)[6];
    } cases[] = {{0, kPose0}, {1, kPose1}, {7, kPose1}};
    for (const Case& c : cases) {
        int32_t state = BEETLE_ALIVE;
        mark();
        draw_beetle(-50, 60, 9, GX_GOLD, 200, 5, state, c.leg_phase, 1);
        expect_lines(since_mark(), figure(-50, 60, 9, "gold", 200, c.legs),
                     "leg phase " + std::to_string(c.leg_phase));
    }
}

TEST_F(BeetleDrawing, TitleBeetle) {
    int32_t state = 0;
    mark();
    draw_beetle(0, 0, 80, GX_RED, 90, 0, state, 0, 0);
    std::vector<std::string> want = {
        line(0, 0, 159, 13, 8),    line(0, 0, 154, -41, 8),     line(0, 0, 131, -91, 8),
        line(0, 0, -157, 27, 8),   line(0, 0, -159, -13, 8),    line(0, 0, -150, -54, 8),
        circle("black", 0, 0, 80), circle("red", 0, 0, 72),     circle("black", 0, 105, 26),
        circle("red", 0, 105, 18), circle("chalk", 26, 26, 20),
    };
    expect_lines(since_mark(), want, "title beetle");
    EXPECT_EQ(state, 0);
}

TEST_F(BeetleDrawing, SquashedBeetleSplatsCountsDownAndShowsPointsWhileAboveOne) {
    // Seed 1 gives a splat of two circles for size 5. Points at level 2: 9 * 2 - 5.
    struct Case {
        int32_t state_before, state_after;
        bool points;
    } cases[] = {{2, 1, false}, {3, 2, true}, {BEETLE_SQUASHED, 4, true}};
    for (const Case& c : cases) {
        const std::string what = "state " + std::to_string(c.state_before);
        std::vector<std::string> want = reference_splat(1, 20, 30, 5);
        const uint32_t after_splat = game_rand_state();
        for (const std::string& s : figure(20, 30, 5, "sea green", 45, kPose0)) want.push_back(s);
        if (c.points) {
            want.push_back(text("black", 16, 21, "13"));
            want.push_back(text("black", 14, 19, "13"));
            want.push_back(text("black", 16, 19, "13"));
            want.push_back(text("black", 14, 21, "13"));
            want.push_back(text("white", 15, 20, "13"));
        }
        int32_t state = c.state_before;
        game_srand(1);
        mark();
        draw_beetle(20, 30, 5, GX_SEA_GREEN, 45, 9, state, 0, 2);
        expect_lines(since_mark(), want, what);
        EXPECT_EQ(state, c.state_after) << what;
        EXPECT_EQ(game_rand_state(), after_splat) << what << ": draws of the splat only";
    }
}

TEST_F(BeetleDrawing, SplatStaysWithinReachAndItsRadiiBelowTwiceHalfTheSize) {
    // Radii are drawn % (2 * (size / 2)): 0 to 3 for size 5, 0 to 13 for size 14,
    // and centres lie within 2 * size of the beetle's. Seeds whose splat and figure
    // fit in the log at once.
    struct Case {
        int32_t size, max_radius;
    } cases[] = {{5, 3}, {14, 13}};
    for (const Case& c : cases) {
        int smallest = 1000, largest = -1, circles = 0;
        for (int32_t seed = 1; circles < 300 && seed < 5000; ++seed) {
            game_srand(seed);
            if (game_rand() % (2 * c.size) > 12) continue;
            int32_t state = 2;
            game_srand(seed);
            mark();
            draw_beetle(0, 0, c.size, GX_PURPLE, 0, 9, state, 0, 1);
            const std::vector<std::string> lines = since_mark();
            for (size_t k = 0; k + 11 < lines.size(); ++k) {
                int x = 0, y = 0, r = 0;
                ASSERT_EQ(
                    std::sscanf(lines[k].c_str(), "red circle at (%d,%d), radius %d", &x, &y, &r),
                    3)
                    << lines[k];
                EXPECT_LE(x * x + y * y, 4 * c.size * c.size)
                    << "size " << c.size << ": " << lines[k];
                smallest = std::min(smallest, r);
                largest = std::max(largest, r);
                ++circles;
            }
        }
        EXPECT_EQ(smallest, 0) << "size " << c.size;
        EXPECT_EQ(largest, c.max_radius) << "size " << c.size;
    }
}

TEST_F(BeetleDrawing, TooSmallToSplatStillCountsDown) {
    int32_t state = 3;
    game_srand(8);
    mark();
    draw_beetle(0, 0, 1, GX_CYAN, 0, 9, state, 0, 1);
    const std::vector<std::string> lines = since_mark();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("black line", 0), 0u) << "no splat: " << lines.front();
    EXPECT_EQ(state, 2);
    EXPECT_EQ(game_rand_state(), 8u);
}

// ---- The swarm, the playfield and the status line ------------------------------------------

TEST_F(BeetleDrawing, SwarmDrawsBeetlesThatAreNotGoneInIndexOrder) {
    Swarm s;
    for (Beetle& b : s.beetles) b.state = BEETLE_GONE;
    s.beetles[3] = Beetle{100, 50, 5, 9, GX_ORANGE, 10, BEETLE_ALIVE, 1};
    s.beetles[7] = Beetle{-60, -20, 5, 9, GX_PINK, 300, 2, 0};
    std::vector<std::string> want = figure(100, 50, 5, "orange", 10, kPose1);
    for (const std::string& line : reference_splat(1, -60, -20, 5)) want.push_back(line);
    for (const std::string& line : figure(-60, -20, 5, "pink", 300, kPose0)) want.push_back(line);

    game_srand(1);
    mark();
    draw_swarm(s, 4);
    expect_lines(since_mark(), want, "beetles 3 and 7");
    EXPECT_EQ(s.beetles[3].state, BEETLE_ALIVE);
    EXPECT_EQ(s.beetles[7].state, 1) << "the countdown advances";
    EXPECT_EQ(s.beetles[0].state, BEETLE_GONE);
}

TEST_F(BeetleDrawing, SwarmPassesTheLevelToThePoints) {
    Swarm s;
    for (Beetle& b : s.beetles) b.state = BEETLE_GONE;
    s.beetles[12] = Beetle{0, 0, 5, 9, GX_OLIVE, 0, BEETLE_SQUASHED, 0};
    game_srand(1);
    mark();
    draw_swarm(s, 4);
    const std::vector<std::string> lines = since_mark();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), text("white", -5, -10, "31")) << "9 * 4 - 5";
    EXPECT_EQ(s.beetles[12].state, 4);
}

TEST_F(BeetleDrawing, Playfield) {
    mark();
    draw_playfield();
    expect_lines(since_mark(),
                 {"forest green rectangle with bounding box (-300,250) to (300,-250), filled",
                  "white rectangle with bounding box (-300,-217) to (300,-250), filled"},
                 "playfield");
}

TEST_F(BeetleDrawing, StatusLine) {
    struct Case {
        int32_t running, score, level;
        std::string label;
    } cases[] = {
        {1, 0, 1, text("red", -290, -240, "Pause")},
        {0, 1234, 7, text("forest green", -290, -240, "Go")},
    };
    for (const Case& c : cases) {
        mark();
        draw_status(c.running, c.score, c.level);
        expect_lines(
            since_mark(),
            {text("black", 0, -230, "LEVEL"), text("red", 0, -250, std::to_string(c.level)),
             text("black", 240, -230, "SCORE"), text("blue", 240, -250, std::to_string(c.score)),
             "black rectangle with bounding box (-295,-220) to (-240,-245) with line width 1",
             c.label},
            "running " + std::to_string(c.running));
    }
}

// ---- Pictures ---------------------------------------------------------------------------------

// The canvas pixel at a library point (origin at device (300, 250)).
uint32_t pixel(int x, int y) { return tvh_canvas_pixels()[(250 - y) * GX_CANVAS_WIDTH + 300 + x]; }

TEST_F(BeetleDrawing, PictureOfTheTitleBeetle) {
    gx_set_logging(0);
    gx_clear();
    draw_playfield();
    int32_t state = 0;
    draw_beetle(0, 0, 80, GX_RED, 90, 0, state, 0, 0);
    ASSERT_EQ(tvh_save_canvas_png("beetle_title.png"), 1);
    EXPECT_EQ(pixel(0, 0), 0xFF0000u) << "body";
    EXPECT_EQ(pixel(0, 78), 0x000000u) << "rim, width 8";
    EXPECT_EQ(pixel(0, 105), 0xFF0000u) << "head";
    EXPECT_EQ(pixel(26, 26), 0xFFFF99u) << "spot";
    EXPECT_EQ(pixel(150, 12), 0x000000u) << "a leg";
    EXPECT_EQ(pixel(-250, 200), 0x006633u) << "field";
    EXPECT_EQ(pixel(-250, -240), 0xFFFFFFu) << "status strip";
}

TEST_F(BeetleDrawing, PictureOfAScene) {
    gx_set_logging(0);
    Swarm s;
    game_srand(1);
    swarm_init(s);
    int32_t score = 0;
    swarm_hit(s, s.beetles[0].x, s.beetles[0].y, 1, 1, score);
    s.beetles[5].state = 3;
    s.beetles[9].state = 2;
    gx_clear();
    draw_playfield();
    draw_status(1, score, 1);
    draw_swarm(s, 1);
    ASSERT_EQ(tvh_save_canvas_png("beetle_scene.png"), 1);
    EXPECT_GT(score, 0);
    EXPECT_EQ(s.beetles[0].state, 4);
    EXPECT_EQ(s.beetles[5].state, 2);
    EXPECT_EQ(s.beetles[9].state, 1);
    EXPECT_EQ(pixel(-297, -222), 0xFFFFFFu) << "status strip left of the button";
    EXPECT_EQ(pixel(-295, -230), 0x000000u) << "the button's left edge";
}

}  // namespace
