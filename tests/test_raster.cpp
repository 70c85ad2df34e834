// The rasteriser's pixel contracts, on plain surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"

namespace {

using plat::Brush;
using plat::Pen;
using plat::Point;
using plat::Rect;
using plat::Surface;

constexpr plat::Color kBack = 0x123456;
constexpr plat::Color kInk = 0xABCDEF;

using PixelSet = std::set<std::pair<int, int>>;

Surface blank(int w = 64, int h = 64) {
    Surface s;
    s.resize(w, h, kBack);
    return s;
}

PixelSet painted(const Surface& s) {
    PixelSet p;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.at(x, y) != kBack) p.insert({x, y});
    return p;
}

// How many pixels differ from the background: painted(s).size(), without the set.
size_t painted_count(const Surface& s) {
    return size_t(
        std::count_if(s.pixels.begin(), s.pixels.end(), [](uint32_t p) { return p != kBack; }));
}

std::string show(const PixelSet& p) {
    std::ostringstream os;
    for (auto [x, y] : p) os << "(" << x << "," << y << ")";
    return os.str();
}

// The circle of radius r centred on (cx, cy), as the drawing operations hand it
// over: the box from (cx - r, cy - r) to (cx + r + 1, cy + r + 1).
Rect circle_box(int64_t cx, int64_t cy, int64_t r) {
    return Rect{cx - r, cy - r, cx + r + 1, cy + r + 1};
}

PixelSet simple_disc(int cx, int cy, int r) {
    PixelSet p;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (dx * dx + dy * dy < r * r + r) p.insert({cx + dx, cy + dy});
    return p;
}

const Pen kInkPen{kInk, 1, false};
const Brush kInkBrush{kInk, false};
const Brush kHollow{0, true};

// ---------------------------------------------------------------------------
// Circles
// ---------------------------------------------------------------------------

TEST(RasterCircle, SmallRadiiCoverExactlyTheRulesPixels) {
    for (int r : {0, 1, 2, 3, 4, 5, 7, 8, 10, 12, 15, 20}) {
        Surface s = blank(100, 100);
        plat::draw_ellipse(s, circle_box(50, 50, r), kInkPen, kInkBrush);
        PixelSet got = painted(s);
        EXPECT_EQ(got, r == 0 ? PixelSet{} : simple_disc(50, 50, r))
            << "radius " << r << ": " << show(got);
    }
}

TEST(RasterCircle, RadiiOneToThreeByHand) {
    struct Case {
        int r;
        std::vector<const char*> rows;  // '#' painted, centred on (r, r)
    };
    const Case cases[] = {
        {1, {".#.", "###", ".#."}},
        {2, {".###.", "#####", "#####", "#####", ".###."}},
        {3, {"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."}},
    };
    for (const Case& c : cases) {
        Surface s = blank(20, 20);
        plat::draw_ellipse(s, circle_box(c.r, c.r, c.r), kInkPen, kInkBrush);
        for (int y = 0; y < int(c.rows.size()); ++y)
            for (int x = 0; x < int(c.rows.size()); ++x)
                EXPECT_EQ(s.at(x, y) == kInk, c.rows[y][x] == '#')
                    << "radius " << c.r << " at (" << x << "," << y << ")";
        size_t marks = 0;
        for (const char* row : c.rows)
            marks += size_t(std::count(row, row + std::strlen(row), '#'));
        EXPECT_EQ(painted(s).size(), marks) << "radius " << c.r << ": nothing outside the box";
    }
}

TEST(RasterCircle, TracedOutlineDepartsFromTheRuleAtSomeRadii) {
    // The traced outline runs inside the rule's disc near the diagonals: 8 pixels
    // fewer at radius 6, 24 at radius 80.
    const std::pair<int, size_t> cases[] = {{6, 8}, {9, 8}, {80, 24}};
    for (auto [r, missing] : cases) {
        Surface s = blank(200, 200);
        plat::draw_ellipse(s, circle_box(100, 100, r), kInkPen, kInkBrush);
        PixelSet got = painted(s), rule = simple_disc(100, 100, r);
        size_t common = 0;
        for (auto p : got) common += rule.count(p);
        EXPECT_EQ(common, got.size()) << "radius " << r << ": no pixel outside the rule's disc";
        EXPECT_EQ(rule.size() - got.size(), missing) << "radius " << r;
    }
}

TEST(RasterCircle, IsSymmetricAndRowsAreSpans) {
    for (int r = 1; r <= 60; ++r) {
        Surface s = blank(130, 130);
        plat::draw_ellipse(s, circle_box(64, 64, r), kInkPen, kInkBrush);
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                bool p = s.at(64 + dx, 64 + dy) == kInk;
                ASSERT_EQ(p, s.at(64 - dx, 64 + dy) == kInk) << "radius " << r;
                ASSERT_EQ(p, s.at(64 + dy, 64 + dx) == kInk)
                    << "radius " << r << " (diagonal mirror)";
                if (p && dx > 0) {
                    ASSERT_EQ(s.at(64 + dx - 1, 64 + dy), kInk)
                        << "radius " << r << ": a gap in a row";
                }
            }
    }
}

TEST(RasterCircle, OnePixelOutlineIsTheRimOfTheDisc) {
    for (int r : {3, 6, 11}) {
        Surface disc = blank(40, 40), ring = blank(40, 40);
        plat::draw_ellipse(disc, circle_box(20, 20, r), kInkPen, kInkBrush);
        plat::draw_ellipse(ring, circle_box(20, 20, r), kInkPen, kHollow);
        PixelSet d = painted(disc), o = painted(ring);
        for (auto p : o)
            EXPECT_TRUE(d.count(p)) << "radius " << r << ": outline pixel outside the disc";
        for (int y = 20 - r; y <= 20 + r; ++y) {  // each row's ends are on the outline
            int left = 20, right = 20;
            while (d.count({left - 1, y})) --left;
            while (d.count({right + 1, y})) ++right;
            EXPECT_TRUE(o.count({left, y}) && o.count({right, y}))
                << "radius " << r << " row " << y;
        }
        EXPECT_FALSE(o.count({20, 20})) << "the inside stays empty";
    }
}

TEST(RasterCircle, ClippedCirclesMatchTheirVisiblePart) {
    // The same circles drawn on a large surface and on a small window of it.
    const int cases[][3] = {{-3, 10, 8}, {30, -5, 12}, {10, 10, 40}, {47, 47, 6}, {-200, 25, 230}};
    for (auto& c : cases) {
        Surface big = blank(600, 600), small = blank(50, 50);
        plat::draw_ellipse(big, circle_box(c[0] + 275, c[1] + 275, c[2]), kInkPen, kInkBrush);
        plat::draw_ellipse(small, circle_box(c[0], c[1], c[2]), kInkPen, kInkBrush);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                ASSERT_EQ(small.at(x, y), big.at(x + 275, y + 275))
                    << "circle (" << c[0] << "," << c[1] << ") r " << c[2];
    }
}

// ---------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------

TEST(RasterRectangle, FilledBoxExcludesRightAndBottom) {
    Surface s = blank(20, 20);
    plat::draw_rectangle(s, Rect{3, 4, 8, 6}, kInkPen, kInkBrush);
    PixelSet want;
    for (int y = 4; y < 6; ++y)
        for (int x = 3; x < 8; ++x) want.insert({x, y});
    EXPECT_EQ(painted(s), want);

    Surface one = blank(20, 20);
    plat::draw_rectangle(one, Rect{5, 5, 6, 6}, kInkPen, kInkBrush);
    EXPECT_EQ(painted(one), (PixelSet{{5, 5}})) << "a box of one pixel paints it";
    Surface hollow = blank(20, 20);
    plat::draw_rectangle(hollow, Rect{5, 5, 6, 6}, kInkPen, kHollow);
    EXPECT_EQ(painted(hollow), (PixelSet{{5, 5}})) << "also as an outline";
}

TEST(RasterRectangle, PenBands) {
    // Box [20, 41) x [20, 41): the frame runs on pixels 20 and 40.
    struct Probe {
        int x, y;
        bool painted;
    };
    struct Case {
        int width;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {0,
         {{30, 20, true},
          {30, 19, false},
          {30, 21, false},
          {20, 20, true},
          {40, 40, true},
          {41, 30, false}}},
        {1,
         {{30, 20, true},
          {30, 19, false},
          {30, 21, false},
          {40, 30, true},
          {39, 30, false},
          {19, 19, false}}},
        // Even widths lean up and left: rows 19..20 on top, 39..40 at the bottom.
        {2,
         {{30, 19, true},
          {30, 20, true},
          {30, 21, false},
          {30, 18, false},
          {30, 39, true},
          {30, 41, false},
          {19, 30, true},
          {21, 30, false},
          {19, 19, true},
          {39, 39, true},
          {40, 40, true},
          {41, 41, false}}},
        // Width 3: rows 19..21; the outer corner pixel is cut off (rounded).
        {3,
         {{30, 19, true},
          {30, 21, true},
          {30, 22, false},
          {30, 18, false},
          {41, 30, true},
          {42, 30, false},
          {19, 19, false},
          {20, 19, true},
          {19, 20, true},
          {41, 41, false},
          {41, 40, true},
          {21, 21, true}}},
        // Width 5: rows 18..22; the corner is a radius-2 disc around (20, 20).
        {5,
         {{30, 18, true},
          {30, 22, true},
          {30, 23, false},
          {30, 17, false},
          {18, 18, false},
          {18, 19, true},
          {19, 18, true},
          {42, 42, false},
          {42, 41, true},
          {23, 23, false},
          {22, 22, true}}},
    };
    for (const Case& c : cases) {
        Surface s = blank(60, 60);
        plat::draw_rectangle(s, Rect{20, 20, 41, 41}, Pen{kInk, c.width, false}, kHollow);
        for (const Probe& p : c.probes)
            EXPECT_EQ(s.at(p.x, p.y) == kInk, p.painted)
                << "width " << c.width << " at (" << p.x << "," << p.y << ")";
        EXPECT_EQ(s.at(30, 30), kBack) << "width " << c.width << ": the inside stays";
        // Every band is exactly `width` pixels thick at mid-edge.
        int thick = 0;
        for (int y = 0; y < 30; ++y) thick += s.at(30, y) == kInk;
        EXPECT_EQ(thick, std::max(c.width, 1)) << "width " << c.width;
    }
}

TEST(RasterRectangle, FilledWithWidePenCoversPenAndInside) {
    Surface s = blank(40, 40);
    plat::draw_rectangle(s, Rect{10, 10, 21, 21}, Pen{0x00FF00, 3, false}, Brush{kInk, false});
    EXPECT_EQ(s.at(15, 15), kInk);
    EXPECT_EQ(s.at(15, 9), 0x00FF00u);
    EXPECT_EQ(s.at(15, 11), 0x00FF00u);
    EXPECT_EQ(s.at(15, 12), kInk);
}

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

PixelSet line_pixels(Point a, Point b, int width = 1, int size = 64) {
    Surface s = blank(size, size);
    plat::draw_line(s, a, b, Pen{kInk, width, false});
    return painted(s);
}

TEST(RasterLine, StartDrawnEndNotInEveryOctant) {
    const Point c{32, 32};
    const Point ends[] = {{42, 35}, {35, 42}, {29, 42}, {22, 35}, {22, 29}, {29, 22},
                          {35, 22}, {42, 29}, {42, 32}, {32, 42}, {22, 32}, {32, 22},
                          {42, 42}, {22, 22}, {42, 22}, {22, 42}};
    for (Point e : ends) {
        PixelSet p = line_pixels(c, e);
        int64_t n = std::max(std::abs(e.x - c.x), std::abs(e.y - c.y));
        EXPECT_TRUE(p.count({32, 32})) << "to (" << e.x << "," << e.y << ")";
        EXPECT_FALSE(p.count({int(e.x), int(e.y)})) << "to (" << e.x << "," << e.y << ")";
        EXPECT_EQ(int64_t(p.size()), n)
            << "one pixel per step, to (" << e.x << "," << e.y << "): " << show(p);
    }
    EXPECT_TRUE(line_pixels(c, c).empty()) << "a zero-length line draws nothing";
    EXPECT_EQ(line_pixels(c, {33, 32}), (PixelSet{{32, 32}}));
}

TEST(RasterLine, TiesGoToTheSmallerCoordinate) {
    struct Case {
        Point a, b;
        PixelSet want;
    };
    const Case cases[] = {
        {{0, 0}, {2, 1}, {{0, 0}, {1, 0}}},  // x-major, half way at x = 1: y 0 beats y 1
        {{2, 1}, {0, 0}, {{2, 1}, {1, 0}}},
        {{0, 1}, {2, 0}, {{0, 1}, {1, 0}}},
        {{2, 0}, {0, 1}, {{2, 0}, {1, 0}}},
        {{0, 0}, {1, 2}, {{0, 0}, {0, 1}}},  // y-major: x 0 beats x 1
        {{1, 2}, {0, 0}, {{1, 2}, {0, 1}}},
        {{1, 0}, {0, 2}, {{1, 0}, {0, 1}}},
        {{0, 2}, {1, 0}, {{0, 2}, {0, 1}}},
        {{0, 0}, {6, 3}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
    };
    for (const Case& c : cases) {
        Point a{c.a.x + 10, c.a.y + 10}, b{c.b.x + 10, c.b.y + 10};
        PixelSet want;
        for (auto [x, y] : c.want) want.insert({x + 10, y + 10});
        EXPECT_EQ(line_pixels(a, b), want)
            << "(" << c.a.x << "," << c.a.y << ") to (" << c.b.x << "," << c.b.y << ")";
    }
}

TEST(RasterLine, ClippedLinesHitTheSamePixels) {
    const int64_t far = int64_t(1) << 33;
    const Point cases[][2] = {
        {{-30, -7}, {90, 61}},          {{70, 3}, {-20, 40}},    {{5, -100}, {40, 150}},
        {{-1000, -999}, {1000, 1001}},  {{25, 25}, {26, 200}},   {{-far, 13}, {far, 37}},
        {{-far, -far + 7}, {far, far}}, {{17, -far}, {31, far}},
    };
    for (auto& c : cases) {
        // Shift into a surface big enough for the short lines; compare the window.
        const int64_t off = 300;
        Surface big = blank(650, 650), small = blank(50, 50);
        plat::draw_line(big, {c[0].x + off, c[0].y + off}, {c[1].x + off, c[1].y + off}, kInkPen);
        plat::draw_line(small, c[0], c[1], kInkPen);
        bool any = false;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x) {
                any |= small.at(x, y) == kInk;
                if (std::abs(c[0].x) < 300 && std::abs(c[1].x) < 300 && std::abs(c[0].y) < 300 &&
                    std::abs(c[1].y) < 300) {
                    ASSERT_EQ(small.at(x, y), big.at(x + off, y + off))
                        << "(" << c[0].x << "," << c[0].y << ")";
                }
            }
        EXPECT_TRUE(any) << "line from (" << c[0].x << "," << c[0].y << ") crosses the surface";
    }
    // A far line through the window: each column it crosses holds one pixel.
    Surface s = blank(50, 50);
    plat::draw_line(s, {-far, 20}, {far, 30}, kInkPen);
    for (int x = 0; x < 50; ++x) {
        int n = 0;
        for (int y = 0; y < 50; ++y) n += s.at(x, y) == kInk;
        EXPECT_EQ(n, 1) << "column " << x;
    }
}

TEST(RasterLine, EveryWidthIsExactFarAway) {
    // Moving a line by whole pixels moves its pixels and nothing else, however far
    // away its ends are; and a clipped line matches its unclipped pixels.
    const int64_t far = int64_t(1) << 33;
    const Point cases[][2] = {
        {{-30, -7}, {90, 61}},   {{70, 3}, {-20, 40}},           {{5, -100}, {40, 150}},
        {{25, 25}, {26, 200}},   {{-far, 13}, {far, 37}},        {{-far, -far + 7}, {far, far}},
        {{17, -far}, {31, far}}, {{far, -far}, {-far, far + 3}}, {{-5, 20}, {60, 20}},
    };
    for (int w : {1, 2, 3, 8, 21})
        for (auto& c : cases) {
            const Pen pen{kInk, w, false};
            Surface moved = blank(57, 55), here = blank(50, 50);
            plat::draw_line(moved, {c[0].x + 7, c[0].y + 5}, {c[1].x + 7, c[1].y + 5}, pen);
            plat::draw_line(here, c[0], c[1], pen);
            bool any = false;
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 50; ++x) {
                    any |= here.at(x, y) == kInk;
                    ASSERT_EQ(here.at(x, y), moved.at(x + 7, y + 5))
                        << "width " << w << " from (" << c[0].x << "," << c[0].y << ") at (" << x
                        << "," << y << ")";
                }
            EXPECT_TRUE(any) << "width " << w << " from (" << c[0].x << "," << c[0].y << ")";
            if (std::abs(c[0].x) < 300 && std::abs(c[1].y) < 300 && std::abs(c[0].y) < 300 &&
                std::abs(c[1].x) < 300) {
                Surface big = blank(700, 700);
                plat::draw_line(big, {c[0].x + 300, c[0].y + 300}, {c[1].x + 300, c[1].y + 300},
                                pen);
                for (int y = 0; y < 50; ++y)
                    for (int x = 0; x < 50; ++x)
                        ASSERT_EQ(here.at(x, y), big.at(x + 300, y + 300))
                            << "width " << w << " clipped, from (" << c[0].x << "," << c[0].y
                            << ") at (" << x << "," << y << ")";
            }
        }
}

TEST(RasterLine, WideLinesHaveRoundCaps) {
    // Width 3 from (20, 30) to (40, 30): three rows, caps reaching one pixel past
    // each end on the middle row only.
    PixelSet p = line_pixels({20, 30}, {40, 30}, 3);
    EXPECT_TRUE(p.count({19, 30}) && p.count({41, 30}));
    EXPECT_FALSE(p.count({19, 29}) || p.count({19, 31}) || p.count({41, 29}) || p.count({41, 31}));
    for (int x = 20; x <= 40; ++x)
        EXPECT_TRUE(p.count({x, 29}) && p.count({x, 30}) && p.count({x, 31})) << "column " << x;
    EXPECT_EQ(p.size(), 21u * 3 + 2);

    // Width 2 leans up and left: rows 29 and 30, the caps 2 x 2 squares.
    PixelSet two = line_pixels({20, 30}, {40, 30}, 2);
    PixelSet want;
    for (int x = 19; x <= 40; ++x) want.insert({x, 29}), want.insert({x, 30});
    EXPECT_EQ(two, want);

    // Width 5 vertical: a radius-2 disc on each end.
    PixelSet five = line_pixels({30, 20}, {30, 40}, 5);
    EXPECT_TRUE(five.count({30, 18}) && five.count({29, 18}) && five.count({31, 18}));
    EXPECT_FALSE(five.count({28, 18}) || five.count({32, 18}));
    EXPECT_TRUE(five.count({28, 19}) && five.count({32, 19}));
    EXPECT_EQ(five, line_pixels({30, 40}, {30, 20}, 5)) << "both ends are drawn alike";

    // A zero-length wide line paints one cap.
    Surface cap = blank(20, 20), disc = blank(20, 20);
    plat::draw_line(cap, {10, 10}, {10, 10}, Pen{kInk, 5, false});
    plat::draw_ellipse(disc, circle_box(10, 10, 2), kInkPen, kInkBrush);
    EXPECT_EQ(painted(cap), painted(disc));
}

TEST(RasterLine, SlantedWideLineIsItsRoundedParallelogramWithCaps) {
    // Width 4 from (10, 10) to (13, 14): L = 5, so the line is 3.2 pixels across in
    // x and 2.4 in y. Rounded, the corners lie (-2, +1) and (+2, -2) from each end:
    // (8, 11), (12, 8), (15, 12), (11, 15). Row y paints from the first pixel right
    // of one crossing to the last left of the other: 11-12, 10-13, 8-14, 9-14,
    // 10-13, 11-12 on rows 9 to 14. The caps are 4 x 4 discs, (8, 8)-(11, 11) and
    // (11, 12)-(14, 15).
    const char* rows[] = {
        //         1111111
        // 7890123456789
        "..##.....",  // 8
        ".#####...",  // 9
        ".######..",  // 10
        ".#######.",  // 11
        "..######.",  // 12
        "...#####.",  // 13
        "....####.",  // 14
        ".....##..",  // 15
    };
    PixelSet want;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x)
            if (rows[y][x] == '#') want.insert({7 + x, 8 + y});
    const PixelSet got = line_pixels({10, 10}, {13, 14}, 4, 24);
    EXPECT_EQ(got, want) << show(got);
}

TEST(RasterLine, DiagonalWideLineIsSolid) {
    PixelSet p = line_pixels({10, 10}, {50, 40}, 4);
    // Along the centre line, the pixels across it are painted.
    for (int i = 1; i < 40; ++i) {
        int x = 10 + i, y = 10 + i * 30 / 40;
        EXPECT_TRUE(p.count({x, y})) << "(" << x << "," << y << ")";
    }
    EXPECT_FALSE(p.count({50, 10}));
    EXPECT_FALSE(p.count({10, 40}));
}

// ---------------------------------------------------------------------------
// Polygons and pixels
// ---------------------------------------------------------------------------

TEST(RasterPolygon, TriangleFillsInsideAndOutlinesEdges) {
    const Point tri[3] = {{10, 10}, {30, 10}, {10, 30}};
    Surface s = blank(40, 40);
    plat::draw_polygon(s, tri, 3, Pen{0x00FF00, 1, false}, Brush{kInk, false});
    EXPECT_EQ(s.at(15, 15), kInk);
    EXPECT_EQ(s.at(10, 10), 0x00FF00u) << "vertices are on the outline";
    EXPECT_EQ(s.at(20, 10), 0x00FF00u);
    EXPECT_EQ(s.at(10, 20), 0x00FF00u);
    EXPECT_EQ(s.at(25, 25), kBack) << "beyond the hypotenuse";
    EXPECT_EQ(s.at(9, 15), kBack);

    Surface hollow = blank(40, 40);
    plat::draw_polygon(hollow, tri, 3, Pen{kInk, 1, false}, kHollow);
    EXPECT_EQ(hollow.at(15, 15), kBack);
    EXPECT_EQ(hollow.at(30, 10), kInk);
    EXPECT_EQ(hollow.at(10, 30), kInk);
}

TEST(RasterPixel, OnlyOnTheSurface) {
    Surface s = blank(8, 8);
    plat::set_pixel(s, 3, 4, kInk);
    for (auto [x, y] : std::vector<std::pair<int64_t, int64_t>>{
             {-1, 0}, {8, 0}, {0, 8}, {0, -1}, {INT64_MAX, 0}, {INT64_MIN, INT64_MIN}})
        plat::set_pixel(s, x, y, kInk);
    EXPECT_EQ(painted(s), (PixelSet{{3, 4}}));
}

// ---------------------------------------------------------------------------
// Far-away coordinates: drawn what falls on the surface, and promptly
// ---------------------------------------------------------------------------

TEST(RasterExtremes, HugeShapesAreClippedFirst) {
    const int64_t big = int64_t(INT32_MAX) + 600, small = int64_t(INT32_MIN) - 600;
    Surface s = blank(601, 540);
    const int64_t R = INT32_MAX;

    // A circle of the largest radius on the surface covers it.
    plat::draw_ellipse(s, circle_box(300, 270, R), kInkPen, kInkBrush);
    EXPECT_EQ(painted_count(s), size_t(601) * 540);

    // ... and one as far away draws nothing.
    Surface t = blank(601, 540);
    plat::draw_ellipse(t, circle_box(small - R, big + R, R), kInkPen, kInkBrush);
    plat::draw_ellipse(t, circle_box(300, 270 + 2 * R + 1, R), kInkPen, kInkBrush);
    EXPECT_TRUE(painted(t).empty());

    // A huge circle whose edge crosses the surface: the left part painted.
    Surface u = blank(601, 540);
    plat::draw_ellipse(u, circle_box(300 - R, 270, R), kInkPen, kInkBrush);
    EXPECT_EQ(u.at(0, 270), kInk);
    EXPECT_EQ(u.at(300, 270), kInk) << "the rightmost pixel of the disc";
    EXPECT_EQ(u.at(301, 270), kBack);

    // Fills, lines and pens of every extreme: what lands on the surface is what the
    // shape's own geometry puts there, the rest is clipped away.
    const int64_t coords[] = {small, -1, 0, 300, big};
    const int widths[] = {0, 1, 2, 7, INT32_MAX};
    // The one-pixel line from (a, b) to (b, a) lies on the diagonal x + y = a + b,
    // and crosses the surface exactly when that diagonal does.
    auto check_diagonal = [](int64_t a, int64_t b) {
        for (int w : {0, 1}) {
            Surface l = blank(601, 540);
            plat::draw_line(l, {a, b}, {b, a}, Pen{kInk, w, false});
            const PixelSet got = painted(l);
            for (auto [x, y] : got)
                EXPECT_LE(std::abs(x + y - (a + b)), 1) << "line " << a << "," << b << " width "
                                                        << w << " paints (" << x << "," << y << ")";
            const bool crosses = a != b && a + b >= 0 && a + b <= 600 + 539;
            EXPECT_EQ(!got.empty(), crosses) << "line " << a << "," << b << " width " << w;
        }
    };
    // Both ends far away, the diagonal x + y = 500 across the surface.
    for (int64_t a : {small, big}) check_diagonal(a, 500 - a);
    for (int64_t a : coords)
        for (int64_t b : coords) {
            // The fill [a, b) x [a, b), cut to the surface.
            Surface f = blank(601, 540);
            plat::fill_rect(f, Rect{a, a, b, b}, kInk);
            const int64_t lo = std::max<int64_t>(a, 0);
            const int64_t across = std::max<int64_t>(0, std::min<int64_t>(b, 601) - lo);
            const int64_t down = std::max<int64_t>(0, std::min<int64_t>(b, 540) - lo);
            EXPECT_EQ(painted_count(f), size_t(across * down)) << "fill " << a << ".." << b;

            check_diagonal(a, b);

            // Every other shape and pen with these corners: no overflow and no write off
            // the surface (the sanitizers watch), no endless loop (the test's timeout).
            Surface v = blank(601, 540);
            for (int w : widths) {
                plat::draw_line(v, {a, b}, {b, a}, Pen{kInk, w, false});
                plat::draw_rectangle(v, Rect{a, b, b, a}, Pen{kInk, w, false}, kHollow);
                plat::draw_ellipse(v, Rect{a, b, b + 1, a + 1}, Pen{kInk, w, false}, kHollow);
                const Point tri[3] = {{a, b}, {b, a}, {a, a}};
                plat::draw_polygon(v, tri, 3, Pen{kInk, w, false}, kInkBrush);
            }
        }
}

TEST(RasterExtremes, EmptySurfaceTakesEveryShape) {
    // A minimised window's surface has no pixels at all.
    Surface s;
    s.resize(0, 0);
    const Point tri[3] = {{0, 0}, {5, 0}, {0, 5}};
    for (int w : {0, 1, 4}) {
        plat::fill_rect(s, Rect{0, 0, 10, 10}, kInk);
        plat::draw_rectangle(s, Rect{0, 0, 10, 10}, Pen{kInk, w, false}, kInkBrush);
        plat::draw_ellipse(s, Rect{0, 0, 10, 10}, Pen{kInk, w, false}, kHollow);
        plat::draw_ellipse(s, Rect{0, 0, 10, 10}, Pen{kInk, w, false}, kInkBrush);
        plat::draw_line(s, {0, 0}, {7, 3}, Pen{kInk, w, false});
        plat::draw_polygon(s, tri, 3, Pen{kInk, w, false}, kInkBrush);
        plat::set_pixel(s, 0, 0, kInk);
    }
    EXPECT_TRUE(s.pixels.empty());
}

}  // namespace
