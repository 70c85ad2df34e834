// Drawing the beetles, the playfield and the status line, checked through the call
// log (one line per drawing call, with its arguments) and in pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "beetle_drawing.h"
#include "swarm.h"
#include "tovik.h"
#include "tovik_headless.h"

namespace {

// The marker line written to the log so `since_mark` can find where a test's drawing calls begin;
// it must differ from every line a drawing call logs.
constexpr const char* kMark = "-- beetle drawing test mark --";

// Opens the library once per process; the call log starts on.
class BeetleDrawing : public ::testing::Test {
  protected:
    // The static flag keeps `gx_open` to the first test that runs in the process; every later test
    // reuses the open library and its shared call log.
    void SetUp() override {
        static bool opened = false;
        if (!opened) {
            gx_open(nullptr, nullptr, "", 1);
            opened = true;
        }
        // Logging is switched back on before every test because the picture tests turn it off, and
        // that setting persists in the process.
        gx_set_logging(1);
    }

    // Starts a new stretch of the call log.
    static void mark() { gx_log_printf("%s\n", kMark); }

    // The lines logged since the last mark, without their newlines. The log keeps
    // the last 25 lines, so at most 24 can follow a mark.
    static std::vector<std::string> since_mark() {
        // Each mark found clears what was gathered so far, so only the lines after the last mark
        // remain.
        std::vector<std::string> lines;
        bool found = false;
        for (int i = 0; i < tvh_log_line_count(); ++i) {
            // The mark is logged with a trailing newline, so stripping it here lets the comparison
            // with kMark match.
            std::string line = tvh_log_line(i);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            if (line == kMark) {
                lines.clear();
                found = true;
            } else {
                lines.push_back(line);
            }
        }
        // If the mark has scrolled out of the 25-line log, the lines are still returned, but the
        // test is marked failed.
        EXPECT_TRUE(found) << "more than 24 lines since the mark: the test draws too much at once";
        return lines;
    }
};

// Formats exactly three ints into a 200-byte buffer; snprintf cuts off anything longer.
std::string format(const char* f, int a, int b, int c) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, f, a, b, c);
    return buffer;
}

// Builds the log line of a circle, e.g. circle("red", 19, 33, 0) gives "red circle at (19,33),
// radius 0".
std::string circle(const std::string& color, int x, int y, int radius) {
    return color + format(" circle at (%d,%d), radius %d", x, y, radius);
}

// Lines are always expected in black, the only line color these drawings log.
std::string line(int x1, int y1, int x2, int y2, int width) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, "black line from (%d,%d) to (%d,%d), width %d", x1, y1, x2,
                  y2, width);
    return buffer;
}

// The color goes in front and the text in quotes, e.g. text("black", 16, 21, "13") gives `black
// text at (16,21), "13"`.
std::string text(const std::string& color, int x, int y, const std::string& s) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, " text at (%d,%d), \"%s\"", x, y, s.c_str());
    return color + buffer;
}

// Concatenates the parts in the order given; order matters because expect_lines compares call by
// call.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> v;
    for (const std::vector<std::string>& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

void expect_lines(const std::vector<std::string>& got, const std::vector<std::string>& want,
                  const std::string& what) {
    // ASSERT stops this helper on a count mismatch before the loop indexes got, but the calling
    // test goes on.
    ASSERT_EQ(got.size(), want.size()) << what << ": number of drawing calls";
    for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]) << what << ": call " << k;
}

// The generator's state after game_srand(seed) and `draws` numbers drawn.
uint32_t state_after_draws(int32_t seed, int draws) {
    // Lets a test predict the generator's state after exactly the draws a splat should use.
    game_srand(seed);
    for (int k = 0; k < draws; ++k) game_rand();
    return game_rand_state();
}

// The splat of a beetle of size 5 right after game_srand(1), whose first seven numbers
// are 41, 18467, 6334, 26500, 19169, 15724, 11478: 41 % 10 + 1 = 2 circles; angle
// 18467 % 360 = 107, distance 6334 % 10 = 4, radius 26500 % 4 = 0, so offset (-1, 3);
// angle 19169 % 360 = 89, distance 15724 % 10 = 4, radius 11478 % 4 = 2: offset (0, 3).
std::vector<std::string> seed_1_splat(int x, int y) {
    return {circle("red", x - 1, y + 3, 0), circle("red", x, y + 3, 2)};
}
// One draw for the circle count plus three per circle: 1 + 2 * 3 = 7.
constexpr int kSeed1SplatDraws = 7;

// ---- One beetle ------------------------------------------------------------------------

TEST_F(BeetleDrawing, LiveBeetleDrawsItsFigureAndNoRandomNumber) {
    // A known seed, so an unchanged state afterwards shows no number was drawn.
    game_srand(12345);
    int32_t state = BEETLE_ALIVE;
    mark();
    // The state is passed as a variable because draw_beetle may change it; a live beetle's must
    // stay BEETLE_ALIVE.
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
    // Size 9 at (-50, 60), heading 200: legs 18 long and 1 wide; in pose 0 at 115, 95,
    // 75, 280, 295, 310 degrees, in the other pose at 120, 105, 90, 285, 305, 325.
    const std::vector<std::string> pose0 = {
        line(-50, 60, -57, 76, 1), line(-50, 60, -51, 77, 1), line(-50, 60, -46, 77, 1),
        line(-50, 60, -47, 43, 1), line(-50, 60, -43, 44, 1), line(-50, 60, -39, 47, 1),
    };
    const std::vector<std::string> pose1 = {
        line(-50, 60, -58, 75, 1), line(-50, 60, -54, 77, 1), line(-50, 60, -50, 77, 1),
        line(-50, 60, -46, 43, 1), line(-50, 60, -40, 46, 1), line(-50, 60, -36, 50, 1),
    };
    // Body 9 and 8; head radius 3 and 2 at 12 along 200 degrees: (-61, 56); spot of
    // radius 2 at (-47, 63).
    const std::vector<std::string> body = {
        circle("black", -50, 60, 9), circle("gold", -50, 60, 8),  circle("black", -61, 56, 3),
        circle("gold", -61, 56, 2),  circle("chalk", -47, 63, 2),
    };
    // Case holds references to the pose vectors, which outlive the loop.
    struct Case {
        int32_t leg_phase;
        const std::vector<std::string>& legs;
    } cases[] = {{0, pose0}, {1, pose1}, {7, pose1}};
    for (const Case& c : cases) {
        int32_t state = BEETLE_ALIVE;
        mark();
        draw_beetle(-50, 60, 9, GX_GOLD, 200, 5, state, c.leg_phase, 1);
        expect_lines(since_mark(), joined({c.legs, body}),
                     "leg phase " + std::to_string(c.leg_phase));
    }
}

TEST_F(BeetleDrawing, TitleBeetle) {
    // State 0 is expected back unchanged; at size 80 the legs are 8 wide and the inner circle is
    // 72, 8 less than the rim.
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

// State 2 counts down to 1 with no points; 3 and BEETLE_SQUASHED show points. The points are four
// black copies offset diagonally by one around (15, 20), then white on top.
TEST_F(BeetleDrawing, SquashedBeetleSplatsCountsDownAndShowsPointsWhileAboveOne) {
    // Seed 1 gives a splat of two circles for size 5. Points at level 2: 9 * 2 - 5.
    struct Case {
        int32_t state_before, state_after;
        bool points;
    } cases[] = {{2, 1, false}, {3, 2, true}, {BEETLE_SQUASHED, 4, true}};
    // Size 5 at (20, 30), heading 45, pose 0: legs at 320, 300, 280, 125, 140, 155.
    const std::vector<std::string> figure = {
        line(20, 30, 27, 24, 1),        line(20, 30, 25, 22, 1),        line(20, 30, 21, 21, 1),
        line(20, 30, 15, 38, 1),        line(20, 30, 13, 36, 1),        line(20, 30, 11, 34, 1),
        circle("black", 20, 30, 5),     circle("sea green", 20, 30, 4), circle("black", 24, 34, 2),
        circle("sea green", 24, 34, 1), circle("chalk", 21, 31, 1),
    };
    // Computed once, since every case reseeds with 1 and draws the same splat.
    const uint32_t after_splat = state_after_draws(1, kSeed1SplatDraws);
    for (const Case& c : cases) {
        const std::string what = "state " + std::to_string(c.state_before);
        std::vector<std::string> want = joined({seed_1_splat(20, 30), figure});
        if (c.points) {
            want.push_back(text("black", 16, 21, "13"));
            want.push_back(text("black", 14, 19, "13"));
            want.push_back(text("black", 16, 19, "13"));
            want.push_back(text("black", 14, 21, "13"));
            want.push_back(text("white", 15, 20, "13"));
        }
        int32_t state = c.state_before;
        // The reseed comes right before the mark, so each case's splat matches seed_1_splat.
        game_srand(1);
        mark();
        draw_beetle(20, 30, 5, GX_SEA_GREEN, 45, 9, state, 0, 2);
        expect_lines(since_mark(), want, what);
        EXPECT_EQ(state, c.state_after) << what;
        // The figure and the points draw no random numbers, so the state equals the splat-only
        // state.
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
        // Stops after 300 circles or at seed 5000, whichever comes first.
        for (int32_t seed = 1; circles < 300 && seed < 5000; ++seed) {
            game_srand(seed);
            // The first draw sets the circle count (count = first % (2 * size) + 1, as with seed
            // 1). Skipping counts above 13 keeps 13 circles plus the 11 figure lines within the 24
            // that fit after a mark; state 2 adds no points.
            if (game_rand() % (2 * c.size) > 12) continue;
            int32_t state = 2;
            game_srand(seed);
            mark();
            draw_beetle(0, 0, c.size, GX_PURPLE, 0, 9, state, 0, 1);
            const std::vector<std::string> lines = since_mark();
            // The last 11 lines are the figure, so every line before them is a splat circle.
            for (size_t k = 0; k + 11 < lines.size(); ++k) {
                int x = 0, y = 0, r = 0;
                ASSERT_EQ(
                    std::sscanf(lines[k].c_str(), "red circle at (%d,%d), radius %d", &x, &y, &r),
                    3)
                    << lines[k];
                // With the beetle at the origin, x² + y² ≤ (2 * size)² keeps each centre within 2
                // * size.
                EXPECT_LE(x * x + y * y, 4 * c.size * c.size)
                    << "size " << c.size << ": " << lines[k];
                smallest = std::min(smallest, r);
                largest = std::max(largest, r);
                ++circles;
            }
        }
        // Over many seeds both ends of the range must occur, e.g. size 14 gives 2 * (14 / 2) = 14,
        // so radii 0 to 13.
        EXPECT_EQ(smallest, 0) << "size " << c.size;
        EXPECT_EQ(largest, c.max_radius) << "size " << c.size;
    }
}

TEST_F(BeetleDrawing, TooSmallToSplatStillCountsDown) {
    int32_t state = 3;
    game_srand(8);
    mark();
    // At size 1 no splat is expected, yet the countdown still runs from 3 to 2 and the seed's
    // state stays 8.
    draw_beetle(0, 0, 1, GX_CYAN, 0, 9, state, 0, 1);
    const std::vector<std::string> lines = since_mark();
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 checks whether the line starts with "black line".
    EXPECT_EQ(lines.front().rfind("black line", 0), 0u) << "no splat: " << lines.front();
    EXPECT_EQ(state, 2);
    EXPECT_EQ(game_rand_state(), 8u);
}

// ---- The swarm, the playfield and the status line ------------------------------------------

TEST_F(BeetleDrawing, SwarmDrawsBeetlesThatAreNotGoneInIndexOrder) {
    Swarm s;
    // Every beetle is set to BEETLE_GONE first, so only the two set below are drawn.
    for (Beetle& b : s.beetles) b.state = BEETLE_GONE;
    s.beetles[3] = Beetle{100, 50, 5, 9, GX_ORANGE, 10, BEETLE_ALIVE, 1};
    s.beetles[7] = Beetle{-60, -20, 5, 9, GX_PINK, 300, 2, 0};
    // Beetle 3: size 5 at (100, 50), heading 10, pose 1 (legs at 290, 275, 260, 95, 115,
    // 135); beetle 7: the seed's splat, then size 5 at (-60, -20), heading 300, pose 0
    // (legs at 215, 195, 175, 20, 35, 50).
    const std::vector<std::string> beetle3 = {
        line(100, 50, 103, 41, 1),    line(100, 50, 100, 41, 1),    line(100, 50, 99, 41, 1),
        line(100, 50, 100, 59, 1),    line(100, 50, 96, 59, 1),     line(100, 50, 93, 57, 1),
        circle("black", 100, 50, 5),  circle("orange", 100, 50, 4), circle("black", 106, 51, 2),
        circle("orange", 106, 51, 1), circle("chalk", 101, 51, 1),
    };
    const std::vector<std::string> beetle7 = {
        line(-60, -20, -68, -25, 1),  line(-60, -20, -69, -22, 1),  line(-60, -20, -69, -20, 1),
        line(-60, -20, -51, -17, 1),  line(-60, -20, -52, -15, 1),  line(-60, -20, -54, -13, 1),
        circle("black", -60, -20, 5), circle("pink", -60, -20, 4),  circle("black", -57, -26, 2),
        circle("pink", -57, -26, 1),  circle("chalk", -59, -19, 1),
    };
    // Beetles come in index order, and a squashed beetle's splat comes before its figure.
    const std::vector<std::string> want = joined({beetle3, seed_1_splat(-60, -20), beetle7});

    // Beetle 3 is alive and draws no numbers, so beetle 7's splat still uses seed 1's first
    // numbers.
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
    // 9 * 4 - 5 = 31 only if the level 4 reaches the points; the white copy sits at offset (-5,
    // -10) from the beetle, as at (15, 20) for (20, 30).
    EXPECT_EQ(lines.back(), text("white", -5, -10, "31")) << "9 * 4 - 5";
    EXPECT_EQ(s.beetles[12].state, 4);
}

// Two filled rectangles: the whole 600 by 500 area, then a white strip 33 high along the bottom,
// from -217 to -250.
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
    // Only pixels are checked here, so logging is off; SetUp turns it back on for the next test.
    gx_set_logging(0);
    gx_clear();
    draw_playfield();
    int32_t state = 0;
    draw_beetle(0, 0, 80, GX_RED, 90, 0, state, 0, 0);
    ASSERT_EQ(tvh_save_canvas_png("beetle_title.png"), 1);
    EXPECT_EQ(pixel(0, 0), 0xFF0000u) << "body";
    // Radius 78 lies between the inner circle's 72 and the rim's 80, so it is in the black rim.
    EXPECT_EQ(pixel(0, 78), 0x000000u) << "rim, width 8";
    EXPECT_EQ(pixel(0, 105), 0xFF0000u) << "head";
    // (26, 26) is the spot's centre, drawn in chalk, 0xFFFF99.
    EXPECT_EQ(pixel(26, 26), 0xFFFF99u) << "spot";
    EXPECT_EQ(pixel(150, 12), 0x000000u) << "a leg";
    EXPECT_EQ(pixel(-250, 200), 0x006633u) << "field";
    EXPECT_EQ(pixel(-250, -240), 0xFFFFFFu) << "status strip";
}

TEST_F(BeetleDrawing, PictureOfAScene) {
    gx_set_logging(0);
    Swarm s;
    // Seeding before swarm_init makes the swarm, and so the stored picture, the same on every run.
    game_srand(1);
    swarm_init(s);
    int32_t score = 0;
    // Hitting beetle 0's own position; after drawing, its state is 4, what BEETLE_SQUASHED counts
    // down to in the test above.
    swarm_hit(s, s.beetles[0].x, s.beetles[0].y, 1, 1, score);
    // Beetles 5 and 9 get states 3 and 2, giving a splat with points and one without; drawing
    // counts each down by one.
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
    // x = -297 is inside the strip (-217 to -250) but left of the button box, which starts at
    // -295.
    EXPECT_EQ(pixel(-297, -222), 0xFFFFFFu) << "status strip left of the button";
    // The button's 1-wide outline runs down x = -295 from -220 to -245, so (-295, -230) is on it.
    EXPECT_EQ(pixel(-295, -230), 0x000000u) << "the button's left edge";
}

}  // namespace
