// Where one frame differs from another: the spans of a row and the box of a frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frame_diff.h"

namespace {

TEST(FrameDiff, ASpanRunsFromTheFirstDifferingPixelToTheLast) {
    struct Case {
        std::vector<int> changed;  // columns that differ in a row of 8
        int left, right;           // the span expected; left >= right: none
    };
    const Case cases[] = {
        {{}, 0, 0}, {{0}, 0, 1}, {{7}, 7, 8}, {{0, 7}, 0, 8}, {{2, 3, 5}, 2, 6}, {{4}, 4, 5},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> a(8, 0x123456), b = a;
        for (int x : c.changed) b[size_t(x)] ^= 1;
        plat::Span s = plat::changed_span(a.data(), b.data(), 8);
        if (c.left >= c.right) {
            EXPECT_GE(s.left, s.right) << c.changed.size() << " changed";
        } else {
            EXPECT_EQ(s.left, c.left) << "first of " << c.changed.size() << " changed";
            EXPECT_EQ(s.right, c.right) << "last of " << c.changed.size() << " changed";
        }
    }
}

TEST(FrameDiff, TheBoxHoldsEveryChangeOfTheRowsAskedForAndNoMore) {
    const int w = 10, h = 6;
    std::vector<uint32_t> a(size_t(w * h), 0), b = a;
    EXPECT_TRUE(plat::is_empty(plat::changed_box(a.data(), b.data(), w, 0, h)));
    b[size_t(1 * w + 7)] = 1;  // (7, 1)
    b[size_t(4 * w + 2)] = 1;  // (2, 4)
    plat::Rect all = plat::changed_box(a.data(), b.data(), w, 0, h);
    EXPECT_EQ(all.left, 2);
    EXPECT_EQ(all.top, 1);
    EXPECT_EQ(all.right, 8);
    EXPECT_EQ(all.bottom, 5);
    plat::Rect lower = plat::changed_box(a.data(), b.data(), w, 2, h);  // row 1 left out
    EXPECT_EQ(lower.left, 2);
    EXPECT_EQ(lower.top, 4);
    EXPECT_EQ(lower.right, 3);
    EXPECT_EQ(lower.bottom, 5);
    EXPECT_TRUE(plat::is_empty(plat::changed_box(a.data(), b.data(), w, 5, h)));
}

}  // namespace
