// The desktop present's tiles, without a display: what a take copies into the
// window's surface and the boxes that send it.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fltk_tiles.h"

namespace {

using plat::Surface;
using plat::fltk::Box;
using plat::fltk::ChangedTiles;

// A pixel position in the 40 x 35 surfaces that Take builds.
struct Point {
    int x, y;
};

// Renders each box as "(left,top)-(right,bottom) ", so comparing two strings checks count and
// order and prints both lists on failure; no boxes give "".
std::string show(const std::vector<Box>& boxes) {
    std::ostringstream out;
    for (const Box& b : boxes)
        out << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ") ";
    return out.str();
}

// Boxes are half open: Box{17, 3, 18, 4} holds only (17, 3).
bool inside(const Box& b, int x, int y) {
    return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

// A surface of 40 x 35 (the last column and row of tiles are partial), shown is
// the frame before, frame the same with the points changed.
struct Take {
    Surface shown, frame;
    ChangedTiles tiles;
    std::vector<Box> boxes;
    std::vector<Box> copied;  // each piece handed over, as a box one row high
    bool changed = false;

    // w and h are the area the take is asked to cover; the surfaces stay 40 x 35 whatever they
    // are. Flipping bit 0x800000 turns 0x006633 into 0x806633, so each listed point differs, and a
    // point listed twice would flip back. The expected boxes in the tests assume tiles 16 pixels
    // on a side.
    explicit Take(const std::vector<Point>& points, int w = 40, int h = 35) {
        shown.width = 40;
        shown.height = 35;
        shown.pixels.assign(40 * 35, 0x006633);
        for (int i = 0; i < 40 * 35; i += 7) shown.pixels[size_t(i)] = 0xFFFFFF;  // not all alike
        frame = shown;
        for (Point p : points) frame.pixels[size_t(p.y * 40 + p.x)] ^= 0x800000;
        plat::fltk::size_tiles(tiles, 40, 35);
        changed = plat::fltk::take_changed_tiles(tiles, shown, frame, w, h,
                                                 [&](const uint32_t* in, int x, int y, int n) {
                                                     // Each piece must come straight from the frame's own
                                                     // row at (x, y), not from a copy.
                                                     EXPECT_EQ(in, frame.row(y) + x);
                                                     copied.push_back(Box{x, y, x + n, y + 1});
                                                 });
        // changed_boxes reads the notes the take left in tiles, so it runs after the take.
        plat::fltk::changed_boxes(tiles, boxes);
    }
};

// Boxes wrap the changed pixels, not whole tiles: one pixel at (17, 3) gives the box
// (17,3)-(18,4). Changed tiles side by side in a band join, a run repeated in the band below joins
// it, and tiles meeting only at a corner stay apart.
TEST(FltkTiles, TheBoxesHoldEveryChangedPixelAndAreTightAroundThem) {
    struct Case {
        const char* name;
        std::vector<Point> points;
        std::vector<Box> boxes;
    };
    const Case cases[] = {
        {"one pixel", {{17, 3}}, {{17, 3, 18, 4}}},
        {"two rows of one tile", {{9, 2}, {5, 12}}, {{5, 2, 10, 13}}},
        {"the last pixel of a partial tile", {{39, 34}}, {{39, 34, 40, 35}}},
        {"two tiles side by side: one box", {{14, 2}, {18, 5}}, {{14, 2, 19, 6}}},
        {"two tiles apart in a band: two boxes",
         {{1, 1}, {38, 9}},
         {{1, 1, 2, 2}, {38, 9, 39, 10}}},
        {"a column through three bands: one box", {{20, 4}, {21, 20}, {22, 33}}, {{20, 4, 23, 34}}},
        {"the same run of tiles in the band below joins, another does not",
         {{3, 3}, {3, 18}, {35, 18}},
         {{3, 3, 4, 19}, {35, 18, 36, 19}}},
        {"diagonal neighbours across a tile corner",
         {{15, 15}, {16, 16}},
         {{15, 15, 16, 16}, {16, 16, 17, 17}}},
    };
    for (const Case& c : cases) {
        Take t(c.points);
        EXPECT_TRUE(t.changed) << c.name;
        // The take itself brings shown up to the frame; the callback here only records the pieces.
        EXPECT_EQ(t.shown.pixels, t.frame.pixels)
            << c.name << ": the surface is not the frame after the take";
        EXPECT_EQ(show(t.boxes), show(c.boxes)) << c.name;
        // Every changed point must lie in some box sent and in some piece handed over.
        for (Point p : c.points) {
            bool sent = false, handed = false;
            for (const Box& b : t.boxes) sent = sent || inside(b, p.x, p.y);
            for (const Box& b : t.copied) handed = handed || inside(b, p.x, p.y);
            EXPECT_TRUE(sent) << c.name << ": no box holds (" << p.x << ", " << p.y << ")";
            EXPECT_TRUE(handed) << c.name << ": (" << p.x << ", " << p.y << ") was not handed over";
        }
    }
}

// Shown already equals the frame after the first take, so the second take finds no change. It
// returns false, hands nothing over, and clears the box for (5, 5).
TEST(FltkTiles, AnUnchangedFrameHandsOverNothingAndLeavesNoBox) {
    Take before({{5, 5}});
    // The same tiles, taken again with nothing changed since: the last take's notes go.
    ChangedTiles& tiles = before.tiles;
    int handed = 0;
    EXPECT_FALSE(plat::fltk::take_changed_tiles(tiles, before.shown, before.frame, 40, 35,
                                                [&](const uint32_t*, int, int, int) { ++handed; }));
    EXPECT_EQ(handed, 0);
    std::vector<Box> boxes;
    plat::fltk::changed_boxes(tiles, boxes);
    EXPECT_EQ(show(boxes), "");
}

// Only the top-left 20 x 20 is taken: (30, 10) and (10, 30) lie outside it, get no box and stay
// unchanged in shown.
TEST(FltkTiles, OnlyTheAreaAskedForIsTaken) {
    Take t({{10, 10}, {30, 10}, {10, 30}}, 20, 20);
    EXPECT_EQ(show(t.boxes), "(10,10)-(11,11) ");
    EXPECT_NE(t.shown.at(30, 10), t.frame.at(30, 10)) << "a column beyond the width was copied";
    EXPECT_NE(t.shown.at(10, 30), t.frame.at(10, 30)) << "a row beyond the height was copied";
}

}  // namespace
