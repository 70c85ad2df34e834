// Colors and drawing operations: repair messages and the call log, the mapping
// into the canvas, the pixel contracts seen through the public calls, and a
// picture of everything.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "picture.h"

namespace {

using DrawingTest = OpenLibrary;

// The lines appended to the log by f.
std::vector<std::string> lines_of(const std::function<void()>& f) {
    // The marker goes into the same log as the drawing calls, so the lines after its newest
    // occurrence are exactly what f wrote.
    gx_log_printf("-- mark --");
    f();
    // The whole log is read back, and i starts at its end so the loop below finds the newest
    // marker rather than one left by an earlier call; if no marker were found, i would reach 0 and
    // every line would be returned.
    std::vector<std::string> all = log_lines(), after;
    size_t i = all.size();
    while (i > 0 && all[i - 1] != "-- mark --") --i;
    // i stops just past the marker, so the marker itself is never part of the result.
    for (; i < all.size(); ++i) after.push_back(all[i]);
    return after;
}

// Reads the table directly with no range check, so callers pass only indices that gx_check_color
// accepts (0 to 23 below).
uint32_t rgb_of(int color) { return ColorTable[color].rgb; }

// Row-major index y * kCanvasWidth + x; the 64-bit parameters let callers pass sums such as cx +
// 50 without int overflow, and nothing checks the bounds.
uint32_t canvas_at(int64_t x, int64_t y) { return tvh_canvas_pixels()[y * kCanvasWidth + x]; }

// Device pixels of the canvas that are not white.
std::set<std::pair<int, int>> inked() {
    std::set<std::pair<int, int>> p;
    const uint32_t* px = tvh_canvas_pixels();
    for (int y = 1; y < kCanvasHeight - 1; ++y)
        for (int x = 1; x < kCanvasWidth - 1; ++x)
            if (px[y * kCanvasWidth + x] != 0xFFFFFF) p.insert({x, y});
    return p;
}

// The extremes of the ink. On a blank canvas the sentinels INT_MAX and INT_MIN stay in place, so a
// comparison against a real row then fails instead of passing by accident.
struct Rows {
    int top = INT_MAX, bottom = INT_MIN, left = INT_MAX;
};
// Folds every inked pixel into the topmost and bottommost device rows and the leftmost column; the
// tests compare these against cy - y style positions.
Rows ink_rows() {
    Rows r;
    for (auto [x, y] : inked()) {
        r.top = std::min(r.top, y);
        r.bottom = std::max(r.bottom, y);
        r.left = std::min(r.left, x);
    }
    return r;
}

// ---------------------------------------------------------------------------
// Colors
// ---------------------------------------------------------------------------

TEST_F(DrawingTest, ColorTableAndCheck) {
    // Spot checks by name and RGB, with index 23 as the last entry that the check below accepts.
    EXPECT_STREQ(ColorTable[0].name, "black");
    EXPECT_EQ(ColorTable[8].rgb, plat::rgb(153, 0, 204));
    EXPECT_STREQ(ColorTable[22].name, "50% gray");
    EXPECT_EQ(ColorTable[23].rgb, plat::rgb(204, 204, 204));
    EXPECT_STREQ(ColorTable[23].name, "20% gray");

    // The input color, the index gx_check_color must return, and the exact log lines it must
    // write.
    struct Case {
        int color, result;
        std::vector<std::string> lines;
    };
    // 0 and 23 pass silently and unchanged; any value outside 0..23, including INT_MIN, becomes 2
    // (red), and the message prints the original value in full.
    const Case cases[] = {
        {0, 0, {}},
        {23, 23, {}},
        {24, 2, {"Illegal color 24; using RED.\n"}},
        {-1, 2, {"Illegal color -1; using RED.\n"}},
        {99, 2, {"Illegal color 99; using RED.\n"}},
        {INT_MIN, 2, {"Illegal color -2147483648; using RED.\n"}},
    };
    for (const Case& c : cases) {
        // Starts at a value that none of these cases expects, so a call that never stored its
        // result shows up as a mismatch.
        int got = -5;
        EXPECT_EQ(lines_of([&] { got = gx_check_color(c.color); }), c.lines) << "color " << c.color;
        EXPECT_EQ(got, c.result) << "color " << c.color;
    }
}

// ---------------------------------------------------------------------------
// Repair messages and the call log
// ---------------------------------------------------------------------------

struct MessageCase {
    // Label that is printed beside each failure.
    const char* what;
    // The drawing call; for everything except formatted text, it returns the status checked to be
    // 1.
    std::function<int()> call;
    std::vector<std::string> with_logging;  // the call-log lines are those absent without logging
    // The repair messages alone, which are logged whatever the logging switch says.
    std::vector<std::string> without_logging;
};

// A function-local static, so both logging tests run the same calls. The cases pin the order of
// repairs: circle and rectangle fix color before size, line fixes width before color, and text
// fixes point size before color. A negative size is negated, with INT_MIN becoming INT_MAX. Text
// size is then capped at 127 in a second message, so -200 gives 200 and then 127. Rectangles log
// (min x, max y) to (max x, min y): corners (50,-20) and (-50,20) log as (-50,20) to (50,-20). A
// width of 0 means filled.
const std::vector<MessageCase>& message_cases() {
    static const std::vector<MessageCase> cases = {
        {"negative radius",
         [] { return gx_circle(0, 10, 10, -5); },
         {"Radius of -5 not possible, using radius 5\n", "black circle at (10,10), radius 5\n"},
         {"Radius of -5 not possible, using radius 5\n"}},
        {"bad color, then the circle is red",
         [] { return gx_circle(30, 0, 0, 5); },
         {"Illegal color 30; using RED.\n", "red circle at (0,0), radius 5\n"},
         {"Illegal color 30; using RED.\n"}},
        {"circle: color before radius",
         [] { return gx_circle(-3, 1, 2, -1); },
         {"Illegal color -3; using RED.\n", "Radius of -1 not possible, using radius 1\n",
          "red circle at (1,2), radius 1\n"},
         {"Illegal color -3; using RED.\n", "Radius of -1 not possible, using radius 1\n"}},
        {"radius INT_MIN",
         [] { return gx_circle(4, 0, 0, INT_MIN); },
         {"Radius of -2147483648 not possible, using radius 2147483647\n",
          "blue circle at (0,0), radius 2147483647\n"},
         {"Radius of -2147483648 not possible, using radius 2147483647\n"}},
        {"rectangle corners ordered",
         [] { return gx_rectangle(1, 50, -20, -50, 20, 0); },
         {"white rectangle with bounding box (-50,20) to (50,-20), filled\n"},
         {}},
        {"outlined rectangle",
         [] { return gx_rectangle(9, -1, -2, 3, 4, 3); },
         {"navy blue rectangle with bounding box (-1,4) to (3,-2) with line width 3\n"},
         {}},
        {"rectangle: color before width",
         [] { return gx_rectangle(24, 0, 0, 1, 1, -4); },
         {"Illegal color 24; using RED.\n", "Width of -4 not possible, using width 4\n",
          "red rectangle with bounding box (0,1) to (1,0) with line width 4\n"},
         {"Illegal color 24; using RED.\n", "Width of -4 not possible, using width 4\n"}},
        {"rectangle width INT_MIN",
         [] { return gx_rectangle(22, 0, 0, 1, 1, INT_MIN); },
         {"Width of -2147483648 not possible, using width 2147483647\n",
          "50% gray rectangle with bounding box (0,1) to (1,0) with line width 2147483647\n"},
         {"Width of -2147483648 not possible, using width 2147483647\n"}},
        {"negative line width",
         [] { return gx_line(3, 0, 0, 10, 0, -2); },
         {"Width of -2 not possible, using width 2\n",
          "green line from (0,0) to (10,0), width 2\n"},
         {"Width of -2 not possible, using width 2\n"}},
        {"line: width before color",
         [] { return gx_line(77, 0, 0, 10, 0, -2); },
         {"Width of -2 not possible, using width 2\n", "Illegal color 77; using RED.\n",
          "red line from (0,0) to (10,0), width 2\n"},
         {"Width of -2 not possible, using width 2\n", "Illegal color 77; using RED.\n"}},
        {"line width 0 is logged as 0",
         [] { return gx_line(5, -3, 4, 5, -6, 0); },
         {"yellow line from (-3,4) to (5,-6), width 0\n"},
         {}},
        {"line width INT_MIN",
         [] { return gx_line(5, 0, 0, 1, 1, INT_MIN); },
         {"Width of -2147483648 not possible, using width 2147483647\n",
          "yellow line from (0,0) to (1,1), width 2147483647\n"},
         {"Width of -2147483648 not possible, using width 2147483647\n"}},
        {"point size 128",
         [] { return gx_text(0, 0, 0, 128, "hi"); },
         {"ptsize of 128 not possible, using ptsize 127\n", "black text at (0,0), \"hi\"\n"},
         {"ptsize of 128 not possible, using ptsize 127\n"}},
        {"point size 127 is the largest without a repair",
         [] { return gx_text(0, 0, 0, 127, "hi"); },
         {"black text at (0,0), \"hi\"\n"},
         {}},
        {"point size -200: negated, then capped",
         [] { return gx_text(0, 5, -5, -200, "hi"); },
         {"ptsize of -200 not possible, using ptsize 200\n",
          "ptsize of 200 not possible, using ptsize 127\n", "black text at (5,-5), \"hi\"\n"},
         {"ptsize of -200 not possible, using ptsize 200\n",
          "ptsize of 200 not possible, using ptsize 127\n"}},
        {"point size INT_MIN",
         [] { return gx_text(0, 0, 0, INT_MIN, "x"); },
         {"ptsize of -2147483648 not possible, using ptsize 2147483647\n",
          "ptsize of 2147483647 not possible, using ptsize 127\n", "black text at (0,0), \"x\"\n"},
         {"ptsize of -2147483648 not possible, using ptsize 2147483647\n",
          "ptsize of 2147483647 not possible, using ptsize 127\n"}},
        {"point size 0 is silent",
         [] { return gx_text(13, 1, 1, 0, "zero"); },
         {"orange text at (1,1), \"zero\"\n"},
         {}},
        {"text: point size before color",
         [] { return gx_text(40, 0, 0, -10, "t"); },
         {"ptsize of -10 not possible, using ptsize 10\n", "Illegal color 40; using RED.\n",
          "red text at (0,0), \"t\"\n"},
         {"ptsize of -10 not possible, using ptsize 10\n", "Illegal color 40; using RED.\n"}},
        {"text with a newline",
         [] { return gx_text(1, 0, 0, 0, "ab\ncd"); },
         {"white text at (0,0), \"ab\ncd\"\n"},
         {}},
        {"formatted text",
         [] { return gx_printf_text(19, -7, 8, 12, "n=%d %s", 42, "ok"); },
         {"forest green text at (-7,8), \"n=42 ok\"\n"},
         {}},
        {"formatted text with a bad color",
         [] { return gx_printf_text(-9, 0, 0, 300, "%c", 'q'); },
         {"ptsize of 300 not possible, using ptsize 127\n", "Illegal color -9; using RED.\n",
          "red text at (0,0), \"q\"\n"},
         {"ptsize of 300 not possible, using ptsize 127\n", "Illegal color -9; using RED.\n"}},
        {"clear", [] { return gx_clear(); }, {"Clearing the graphics window\n"}, {}},
    };
    return cases;
}

TEST_F(DrawingTest, MessagesWithLoggingOn) {
    // The fixture starts with logging on, which the with_logging lists depend on.
    ASSERT_TRUE(g_log.logging) << "logging starts on";
    for (const MessageCase& c : message_cases()) {
        int result = 0;
        // Each case sees only its own lines because lines_of marks the log before the call.
        EXPECT_EQ(lines_of([&] { result = c.call(); }), c.with_logging) << c.what;
        // rfind(prefix, 0) == 0 is a prefix test; the formatted-text cases are skipped because
        // gx_printf_text returns the length of its text rather than 1.
        if (std::string(c.what).rfind("formatted", 0) != 0) {
            EXPECT_EQ(result, 1) << c.what;
        }
    }
}

TEST_F(DrawingTest, OnlyRepairMessagesWithLoggingOff) {
    // With logging off, only the repair messages remain, which shows that they are written
    // independently of the switch.
    gx_set_logging(0);
    for (const MessageCase& c : message_cases())
        EXPECT_EQ(lines_of([&] { c.call(); }), c.without_logging) << c.what;
}

TEST_F(DrawingTest, FormattedTextReturnsItsLengthAndIsCut) {
    gx_set_logging(0);
    // "n=42 ok" is 7 characters; an empty result gives 0.
    EXPECT_EQ(gx_printf_text(0, 0, 0, 0, "n=%d %s", 42, "ok"), 7);
    EXPECT_EQ(gx_printf_text(0, 0, 0, 0, "%s", ""), 0);
    std::string long_text(3000, 'w');
    // 3000 characters are cut to 1023, and the count returned is of the characters kept, not of
    // the full formatted length.
    EXPECT_EQ(gx_printf_text(0, 0, 0, 0, "%s", long_text.c_str()), 1023);
    gx_set_logging(1);
    // Only the prefix of the logged line is compared, since the cut text is too long to spell out.
    std::vector<std::string> lines =
        lines_of([&] { gx_printf_text(0, 0, 0, 0, "%s", long_text.c_str()); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("black text at (0,0), \"www", 0), 0u);
}

// Around the cut at 1023 characters: the text drawn is the formatted text's first
// 1023 characters, which end a line of their own far below the anchor (1021
// newlines, then a visible tail), and the count returned is theirs.
TEST_F(DrawingTest, FormattedTextIsCutAfter1023Characters) {
    gx_set_logging(0);
    const std::string tail = "ABCD";
    const int y = 1020 * 16;  // puts line 1021 of the default 16-pixel cell at the origin row
    // 1022 and 1023 are not cut; for 1024 and 1025, the tail characters past the cut must vanish
    // from the drawing.
    for (size_t length : {1022u, 1023u, 1024u, 1025u}) {
        // 1021 newlines, then length - 1021 letters of the tail: for example, length 1024 gives
        // "ABC".
        std::string text = std::string(1021, '\n') + tail.substr(0, length - 1021);
        gx_clear();
        // Reference pixels from gx_text on the text already cut to 1023 characters, which keeps
        // "AB" of the tail for both 1024 and 1025.
        gx_text(0, 0, y, 0, text.substr(0, 1023).c_str());
        std::vector<uint32_t> expected(tvh_canvas_pixels(),
                                       tvh_canvas_pixels() + kCanvasWidth * kCanvasHeight);
        gx_clear();
        // The count is min(length, 1023): 1022, 1023, 1023, 1023.
        EXPECT_EQ(gx_printf_text(0, 0, y, 0, "%s", text.c_str()), std::min<int>(length, 1023))
            << "length " << length;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), tvh_canvas_pixels()))
            << "length " << length << ": not drawn as its first 1023 characters";
    }
}

// Every operation sets g_canvas.dirty, including clear, a circle far off the canvas, and a record
// whose shape code these tests use nowhere else.
TEST_F(DrawingTest, EveryOperationMarksTheCanvas) {
    gx_set_logging(0);
    const std::function<void()> calls[] = {
        [] { gx_circle(0, 0, 0, 3); },
        [] { gx_circle(0, 100000, 0, 3); },  // off the canvas: still marked
        [] { gx_rectangle(0, 0, 0, 4, 4, 0); },
        [] { gx_line(0, 0, 0, 4, 4, 1); },
        [] { gx_text(0, 0, 0, 0, "x"); },
        [] { gx_printf_text(0, 0, 0, 0, "%d", 1); },
        [] { gx_clear(); },
        [] {
            // Shape 99 appears nowhere else in these tests; rendering it must still mark the
            // canvas.
            gx_render(DrawRecord{99, 0, 0, 0, 0, 0, 0, 0, 0, nullptr});
        },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        // Reset before each call so that one call's mark cannot hide another's missing one.
        g_canvas.dirty = false;
        calls[i]();
        EXPECT_TRUE(g_canvas.dirty) << "call " << i;
    }
}

// ---------------------------------------------------------------------------
// Pixels through the public calls
// ---------------------------------------------------------------------------

TEST_F(DrawingTest, ClearPaintsWhiteInABlackFrame) {
    gx_set_logging(0);
    // A blue square over the centre first, so the check shows clear really repaints rather than
    // finding a canvas that was already white.
    gx_rectangle(GX_BLUE, -400, 400, 400, -400, 0);
    gx_clear();
    // The one-pixel outer frame is black on all four edges.
    for (int x = 0; x < kCanvasWidth; ++x) {
        ASSERT_EQ(canvas_at(x, 0), 0u) << "top row, x " << x;
        ASSERT_EQ(canvas_at(x, kCanvasHeight - 1), 0u) << "bottom row, x " << x;
    }
    for (int y = 0; y < kCanvasHeight; ++y) {
        ASSERT_EQ(canvas_at(0, y), 0u) << "left column, y " << y;
        ASSERT_EQ(canvas_at(kCanvasWidth - 1, y), 0u) << "right column, y " << y;
    }
    // inked() looks only inside the frame, so an empty set means every interior pixel is white.
    EXPECT_TRUE(inked().empty()) << "the inside is white";
}

// Not using the fixture: a 401x301 client gives a different origin, yet clear still frames the
// whole canvas, whose far corner these checks put at (600, 539).
TEST(DrawingClear, IsIndependentOfTheOrigin) {
    tvh_set_client_size(401, 301);
    gx_open(nullptr, nullptr, "", GX_SHOW_NORMAL);
    // Guards the premise: if the origin were still 300, the test would show nothing.
    ASSERT_NE(g_canvas.cx, 300);
    gx_clear();
    EXPECT_EQ(canvas_at(0, 0), 0u);
    EXPECT_EQ(canvas_at(600, 539), 0u);
    EXPECT_EQ(canvas_at(1, 1), 0xFFFFFFu);
    EXPECT_EQ(canvas_at(599, 538), 0xFFFFFFu);
    EXPECT_EQ(canvas_at(599, 539), 0u);
}

TEST_F(DrawingTest, CirclesOnTheLibraryGrid) {
    gx_set_logging(0);
    // (cx, cy) is the device pixel of library point (0, 0); library y grows upward, so point (x,
    // y) lands at (cx + x, cy - y).
    const int64_t cx = g_canvas.cx, cy = g_canvas.cy;
    gx_clear();
    gx_circle(GX_RED, 10, 20, 0);
    // Radius 0 leaves no ink at all.
    EXPECT_TRUE(inked().empty()) << "radius 0 draws nothing";
    gx_circle(GX_RED, 10, 20, 1);
    std::set<std::pair<int, int>> plus;
    // Radius 1 is a plus sign: the centre and its four neighbours, with no diagonals.
    for (auto [dx, dy] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        plus.insert({int(cx + 10 + dx), int(cy - 20 + dy)});
    EXPECT_EQ(inked(), plus) << "radius 1 around device (cx + x, cy - y)";
    EXPECT_EQ(canvas_at(cx + 10, cy - 20), rgb_of(GX_RED));

    gx_clear();
    gx_circle(GX_GREEN, -30, -40, 9);
    // Radius 9 at (-30, -40) is centred at device (cx - 30, cy + 40); the ink spans rows cy + 31
    // to cy + 49 and starts at column cx - 39, so the extent is the centre plus or minus the
    // radius, inclusive.
    Rows r = ink_rows();
    EXPECT_EQ(r.top, cy + 40 - 9);
    EXPECT_EQ(r.bottom, cy + 40 + 9);
    EXPECT_EQ(r.left, cx - 30 - 9);
}

TEST_F(DrawingTest, RectanglesCoverBothCorners) {
    gx_set_logging(0);
    const int64_t cx = g_canvas.cx, cy = g_canvas.cy;
    struct Case {
        int x1, y1, x2, y2;
    };
    // The first three cases are one rectangle with its corners given in different orders;
    // (0,0,0,0) is a single pixel; (2,9,2,-9) is a one-column strip 19 pixels tall.
    const Case cases[] = {
        {-5, 7, 5, -3}, {5, -3, -5, 7}, {5, 7, -5, -3}, {0, 0, 0, 0}, {2, 9, 2, -9}};
    for (const Case& c : cases) {
        gx_clear();
        gx_rectangle(GX_PURPLE, c.x1, c.y1, c.x2, c.y2, 0);
        std::set<std::pair<int, int>> want;
        // A filled rectangle includes both corners, min to max inclusive on each axis, with
        // library y flipped to device row cy - y.
        for (int x = std::min(c.x1, c.x2); x <= std::max(c.x1, c.x2); ++x)
            for (int y = std::min(c.y1, c.y2); y <= std::max(c.y1, c.y2); ++y)
                want.insert({int(cx + x), int(cy - y)});
        EXPECT_EQ(inked(), want) << "(" << c.x1 << "," << c.y1 << ") to (" << c.x2 << "," << c.y2
                                 << ")";
    }
    // Outline of width 1: the frame through both corners, the inside untouched.
    gx_clear();
    gx_rectangle(GX_PURPLE, -5, 7, 5, -3, 1);
    EXPECT_EQ(canvas_at(cx - 5, cy - 7), rgb_of(GX_PURPLE));
    EXPECT_EQ(canvas_at(cx + 5, cy + 3), rgb_of(GX_PURPLE));
    EXPECT_EQ(canvas_at(cx, cy), 0xFFFFFFu);
    // An 11x11 frame: two full rows of 11, plus two side columns of 9 (11 rows less the two shared
    // with the top and bottom rows), which is 40 pixels.
    EXPECT_EQ(inked().size(), size_t(2 * 11 + 2 * 9));
}

TEST_F(DrawingTest, LinesStartDrawnEndNot) {
    gx_set_logging(0);
    const int64_t cx = g_canvas.cx, cy = g_canvas.cy;
    gx_clear();
    // From x = 0 to 10 at width 0: columns 0 to 9 are inked, and the end point at 10 is not.
    gx_line(GX_BLACK, 0, 0, 10, 0, 0);
    EXPECT_EQ(canvas_at(cx, cy), 0u);
    EXPECT_EQ(canvas_at(cx + 9, cy), 0u);
    EXPECT_EQ(canvas_at(cx + 10, cy), 0xFFFFFFu);
    EXPECT_EQ(inked().size(), 10u) << "width 0 draws one pixel wide";

    gx_clear();
    // Library y up means device rows cy down to cy - 9, with row cy - 10 left white.
    gx_line(GX_BLACK, 0, 0, 0, 10, 1);  // up the screen
    EXPECT_EQ(canvas_at(cx, cy), 0u);
    EXPECT_EQ(canvas_at(cx, cy - 9), 0u);
    EXPECT_EQ(canvas_at(cx, cy - 10), 0xFFFFFFu);

    gx_clear();
    // Width 3 reaches one pixel past each end on the axis, but the diagonal corner (cx - 1, cy -
    // 1) stays white, so the cap is round rather than square.
    gx_line(GX_BLACK, 0, 0, 20, 0, 3);  // round caps past both ends
    EXPECT_EQ(canvas_at(cx - 1, cy), 0u);
    EXPECT_EQ(canvas_at(cx + 21, cy), 0u);
    EXPECT_EQ(canvas_at(cx - 1, cy - 1), 0xFFFFFFu);
    EXPECT_EQ(canvas_at(cx + 10, cy - 1), 0u);
    EXPECT_EQ(canvas_at(cx + 10, cy + 1), 0u);
}

TEST_F(DrawingTest, TextLinesAroundTheAnchorRow) {
    gx_set_logging(0);
    const int64_t cx = g_canvas.cx, cy = g_canvas.cy;
    // The first line's cell (16 rows at size 0) lies directly above the anchor row,
    // the second starts on it.
    gx_clear();
    gx_text(GX_BLACK, 0, 0, 0, "ab\n");
    Rows ab = ink_rows();
    // For "ab\n" at size 0, the ink lies in the 16 rows above the anchor and ends no lower than cy
    // - 4 (cell top cy - 16, plus a baseline at 13, minus 1); it starts within 2 columns of the
    // anchor x.
    EXPECT_GE(ab.top, cy - 16);
    EXPECT_LE(ab.bottom, cy - 1);
    EXPECT_LE(ab.bottom, cy - 16 + 13 - 1) << "on the baseline, 13 rows below the cell's top";
    EXPECT_GE(ab.left, cx);
    EXPECT_LE(ab.left, cx + 2);
    std::vector<uint32_t> ab_pixels(tvh_canvas_pixels(),
                                    tvh_canvas_pixels() + kCanvasWidth * kCanvasHeight);

    gx_clear();
    gx_text(GX_BLACK, 0, 0, 0, "\ncd");
    Rows cd = ink_rows();
    EXPECT_GE(cd.top, cy);
    // The second line's cell starts on the anchor row, so ink bounded by the baseline ends at cy +
    // 12.
    EXPECT_EQ(cd.bottom, cy + 13 - 1);
    std::vector<uint32_t> cd_pixels(tvh_canvas_pixels(),
                                    tvh_canvas_pixels() + kCanvasWidth * kCanvasHeight);

    gx_clear();
    gx_text(GX_BLACK, 0, 0, 0, "ab\ncd");
    const uint32_t* both = tvh_canvas_pixels();
    // Both lines drawn together must equal the darker of each line drawn alone; comparing whole
    // RGB values works because black ink on white makes the smaller value the inked one.
    for (int i = 0; i < kCanvasWidth * kCanvasHeight; ++i)
        ASSERT_EQ(both[i], std::min(ab_pixels[i], cd_pixels[i]))
            << "pixel " << i % kCanvasWidth << "," << i / kCanvasWidth;

    // Every newline moves one line height down; an empty piece draws nothing.
    struct Case {
        const char* text;
        int size;
        int64_t baseline_row;  // the row just below the ink of an "H"
    };
    // Sizes 0 and 14 share the 16-row cell with its baseline at 13. At size 20, "\nH" puts the
    // baseline 18 rows below the anchor. At size 12, three newlines start the fourth line two
    // 14-row heights below the anchor, with the baseline 11 rows into its cell.
    const Case cases[] = {{"H", 0, cy - 16 + 13},     {"\nH", 0, cy + 13},
                          {"\n\nH", 0, cy + 16 + 13}, {"H", 14, cy - 16 + 13},
                          {"\nH", 20, cy + 18},       {"\n\n\nH", 12, cy + 2 * 14 + 11}};
    for (const Case& c : cases) {
        gx_clear();
        gx_text(GX_BLACK, 0, 0, c.size, c.text);
        // The row just past the ink of an "H", which has no descender, is its baseline row.
        EXPECT_EQ(ink_rows().bottom + 1, c.baseline_row) << "size " << c.size << " text " << c.text;
    }
}

TEST_F(DrawingTest, PointSizeZeroIsTheDefaultCell) {
    gx_set_logging(0);
    gx_clear();
    // The same two-line text at sizes 0 and 14 must be identical pixel for pixel.
    gx_text(GX_BLACK, -100, 50, 0, "Default\nsize");
    std::vector<uint32_t> zero(tvh_canvas_pixels(),
                               tvh_canvas_pixels() + kCanvasWidth * kCanvasHeight);
    gx_clear();
    gx_text(GX_BLACK, -100, 50, 14, "Default\nsize");
    std::vector<uint32_t> fourteen(tvh_canvas_pixels(),
                                   tvh_canvas_pixels() + kCanvasWidth * kCanvasHeight);
    EXPECT_EQ(zero, fourteen);
    // The default font's line height, measured on "x", is the 16 rows that the text tests assume.
    EXPECT_EQ(plat::text_extent(plat::Font{plat::Face::Sans, 0}, "x", 1).height, 16);
}

TEST_F(DrawingTest, TrianglesAndPixelsFromRecords) {
    const int64_t cx = g_canvas.cx, cy = g_canvas.cy;
    gx_clear();
    // The fields used are shape, color, width, then the three vertices (0,0), (20,0) and (0,20);
    // width 0 fills. (5,5) lies inside, while (15,15) lies past the hypotenuse x + y = 20.
    DrawRecord tri{GX_SHAPE_TRIANGLE, GX_BLUE, 0, 0, 0, 20, 0, 0, 20, nullptr};
    gx_render(tri);
    EXPECT_EQ(canvas_at(cx + 5, cy - 5), rgb_of(GX_BLUE));
    EXPECT_EQ(canvas_at(cx + 15, cy - 15), 0xFFFFFFu);
    // A pixel record uses only the first vertex, here (-7, 9), which lands at device (cx - 7, cy -
    // 9).
    DrawRecord pixel{GX_SHAPE_PIXEL, GX_ORANGE, 0, -7, 9, 0, 0, 0, 0, nullptr};
    gx_render(pixel);
    EXPECT_EQ(canvas_at(cx - 7, cy - 9), rgb_of(GX_ORANGE));
    // A width-1 triangle inks its vertex (-50, 0) but leaves the interior point (-45, 5) white.
    DrawRecord outline{GX_SHAPE_TRIANGLE, GX_RED, 1, -50, 0, -30, 0, -50, 20, nullptr};
    gx_render(outline);
    EXPECT_EQ(canvas_at(cx - 50, cy), rgb_of(GX_RED));
    EXPECT_EQ(canvas_at(cx - 45, cy - 5), 0xFFFFFFu) << "width 1: outline only";
}

TEST_F(DrawingTest, ExtremeArgumentsReturnPromptly) {
    gx_set_logging(0);
    // Ten values make 1000 combinations per drawing call in the inner loop, and every one must
    // return 1 without taking long.
    const int values[] = {INT_MIN, INT_MIN + 1, -100000, -1,          0,
                          1,       250,         100000,  INT_MAX - 1, INT_MAX};
    for (int a : values)
        for (int b : values) {
            for (int c : values) {
                ASSERT_EQ(gx_circle(0, a, b, c), 1);
                ASSERT_EQ(gx_rectangle(3, a, b, c, a, 0), 1);
                // -INT_MIN would overflow, so INT_MAX stands in for it; the same applies to -c
                // below.
                ASSERT_EQ(gx_rectangle(4, a, b, c, a == INT_MIN ? INT_MAX : -a, c), 1);
                ASSERT_EQ(gx_line(5, a, b, c, a, c), 1);
                ASSERT_EQ(gx_line(6, a, b, c == INT_MIN ? INT_MAX : -c, c, 0), 1);
            }
            ASSERT_EQ(gx_text(7, a, b, a, "far away\ntext"), 1);
            // The returned length is that of a in decimal, for example 11 for "-2147483648".
            ASSERT_EQ(gx_printf_text(8, b, a, b, "%d", a), int(std::to_string(a).size()));
        }
    // The largest circle at the origin covers the canvas; the largest line
    // width through it too.
    gx_circle(GX_CYAN, 0, 0, INT_MAX);
    // A radius of INT_MAX at the origin covers even the black frame at both far corners.
    EXPECT_EQ(canvas_at(0, 0), rgb_of(GX_CYAN));
    EXPECT_EQ(canvas_at(600, 539), rgb_of(GX_CYAN));
    // A diagonal across the whole int range at width INT_MAX also covers both corners.
    gx_line(GX_GOLD, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX);
    EXPECT_EQ(canvas_at(0, 0), rgb_of(GX_GOLD));
    EXPECT_EQ(canvas_at(600, 539), rgb_of(GX_GOLD));
    // A circle whose box leaves the int range is still round: its right edge
    // crosses the canvas where it should.
    gx_clear();
    // The centre x is 50 - INT_MAX, so the rightmost point is at 50, while the box's left edge, 50
    // - 2 * INT_MAX, lies below INT_MIN.
    gx_circle(GX_RED, 50 - INT_MAX, 0, INT_MAX);  // centre far left, box left of INT_MIN
    const int64_t right = 50;
    // On the centre row (library y = 0), column cx + 50 is red and cx + 51 is white.
    EXPECT_EQ(canvas_at(g_canvas.cx + right, g_canvas.cy), rgb_of(GX_RED));
    EXPECT_EQ(canvas_at(g_canvas.cx + right + 1, g_canvas.cy), 0xFFFFFFu);
}

// ---------------------------------------------------------------------------
// A picture of everything
// ---------------------------------------------------------------------------

TEST_F(DrawingTest, PictureOfEverything) {
    gx_set_logging(0);
    gx_clear();
    // Filled rectangles in every color, with their names.
    for (int c = 0; c < GX_COLOR_COUNT; ++c) {
        // Six swatches per row, 98 apart, with rows 40 apart; 24 colors fill rows at y 240, 200,
        // 160 and 120.
        int x = -290 + (c % 6) * 98, y = 240 - (c / 6) * 40;
        // Each swatch spans 31x25 pixels, both corners included, with its name drawn 4 columns to
        // the right at size 9.
        gx_rectangle(c, x, y, x + 30, y - 24, 0);
        gx_text(GX_BLACK, x + 34, y - 4, 9, ColorTable[c].name);
    }
    // A width-1 frame around all the swatches; the lowest swatch bottom, 96, stays above its
    // bottom edge at 80.
    gx_rectangle(GX_BLACK, -295, 245, 295, 80, 1);
    // Outlines of widths 1, 2, 3 and 5, circles of radius 0 to 20.
    for (int i = 0; i < 4; ++i) {
        const int w[] = {1, 2, 3, 5};
        // Uses GX_NAVY_BLUE and the three color indices after it, one per outline width.
        gx_rectangle(GX_NAVY_BLUE + i, -280 + i * 70, 60, -230 + i * 70, 10, w[i]);
    }
    // Even radii from 0 to 20; x = -270 + r*r/2 + 6r spreads larger circles further apart, for
    // example r = 20 at x = 50.
    for (int r = 0; r <= 20; r += 2) gx_circle(GX_RED + r % 7, -270 + r * r / 2 + r * 6, -20, r);
    gx_circle(GX_FOREST_GREEN, 200, 30, 40);
    gx_circle(GX_GOLD, 230, 10, 25);
    // Lines: a star of widths 1 and 4.
    for (int a = 0; a < 16; ++a) {
        // 16 spokes, pi/8 apart, of length 45 from (80, 30), alternating orange at width 4 and
        // blue at width 1; int() truncates toward zero.
        const double t = a * 3.14159265 / 8;
        gx_line(a % 2 ? GX_BLUE : GX_ORANGE, 80, 30, 80 + int(45 * std::cos(t)),
                30 + int(45 * std::sin(t)), a % 2 ? 1 : 4);
    }
    // Triangles and pixels through the renderer.
    gx_render(
        DrawRecord{GX_SHAPE_TRIANGLE, GX_SEA_GREEN, 0, -280, -60, -200, -60, -240, -120, nullptr});
    gx_render(
        DrawRecord{GX_SHAPE_TRIANGLE, GX_MAGENTA, 2, -190, -60, -110, -60, -150, -120, nullptr});
    for (int i = 0; i < 40; ++i)
        gx_render(
            DrawRecord{GX_SHAPE_PIXEL, GX_BLACK, 0, -100 + i * 2, -60 - i, 0, 0, 0, 0, nullptr});
    // Text at several sizes, monochrome and smoothed.
    gx_text(GX_BLACK, -20, -60, 0, "Default text, size 0");
    gx_text(GX_PURPLE, -20, -80, 20, "Size 20: smooth");
    gx_text(GX_BROWN, -20, -110, 30, "Size 30 \xe9\xe8\xfc");
    gx_printf_text(GX_NAVY_BLUE, -20, -140, 12, "Two lines\nof size %d", 12);
    gx_text(GX_RED, -20, -180, 6, "tiny size 6 text");
    gx_text(GX_BLACK, 150, -200, 16, "\x01\x7f\x81 boxes?");
    // Size 40 text starting at x = 250 runs past the right edge of the canvas.
    gx_text(GX_GRAY_50, 250, -230, 40, "Clipped at the edge");
    // The picture as it was checked by eye once; after an intended change of the
    // renderer, look at the candidate the failure writes and store it in its place.
    EXPECT_TRUE(test_picture::same_as_stored(
        tvh_canvas_pixels(), kCanvasWidth, kCanvasHeight,
        std::string(TOVIK_SOURCE_DIR) + "/tests/pictures/everything.png", "drawing-everything"));
}

// The guide's picture of where text lands (docs/text-anchor.png): the top-left of the
// drawing area, two pixels to a pixel. Red rows are the anchor rows of the text beside
// them; the last line shows a Latin-1 byte and the same letter in UTF-8.
TEST_F(DrawingTest, TheGuidesPictureOfTextAndItsAnchorRow) {
    gx_set_logging(0);
    gx_clear();
    // The red lines mark the three anchor rows across the area that the picture keeps.
    for (int y : {240, 200, 160}) gx_line(GX_RED, -300, y, 130, y, 1);
    gx_text(GX_BLACK, -290, 240, 0, "gx_text at y = 240");
    gx_text(GX_BLUE, -120, 240, 10, "<- anchor row y = 240: the top is cut off");
    gx_text(GX_BLACK, -290, 200, 0, "gx_text at y = 200\nthe second line");
    gx_text(GX_BLUE, -120, 200, 10, "<- anchor row y = 200");
    gx_text(GX_BLACK, -290, 160, 0, "caf\xE9 (Latin-1)  caf\xC3\xA9 (UTF-8)");
    gx_text(GX_BLUE, -85, 160, 10, "<- y = 160: a glyph a byte");
    constexpr int kWidth = 430, kHeight = 110, kZoom = 2;
    // 430x110 canvas pixels, zoomed by 2, give an 860x220 picture.
    std::vector<uint32_t> picture(size_t(kWidth * kZoom) * kHeight * kZoom);
    const uint32_t* canvas = tvh_canvas_pixels();
    // Nearest neighbour: output pixel (x, y) reads canvas pixel (x / 2, y / 2), so each canvas
    // pixel becomes a 2x2 block taken from the canvas's top-left corner.
    for (int y = 0; y < kHeight * kZoom; ++y)
        for (int x = 0; x < kWidth * kZoom; ++x)
            picture[size_t(y) * kWidth * kZoom + size_t(x)] =
                canvas[size_t(y / kZoom) * kCanvasWidth + size_t(x / kZoom)];
    EXPECT_TRUE(test_picture::same_as_stored(
        picture.data(), kWidth * kZoom, kHeight * kZoom,
        std::string(TOVIK_SOURCE_DIR) + "/docs/text-anchor.png", "text-anchor"));
}

}  // namespace
