// The desktop backends' scale rule (scale.h): whole numbers from the screen's
// resolution, as far as the graphics window fits, or TOVIK_SCALE's.
#include <gtest/gtest.h>

#include "scale.h"

TEST(Scale, WholeNumbersFromTheResolutionAsFarAsTheWindowFits) {
    struct Case {
        int dpi, width, height;
        const char* forced;
        int scale;
        bool ignored;
    };
    const Case cases[] = {
        {96, 1920, 1080, nullptr, 1, false},  {191, 3840, 2160, nullptr, 1, false},
        {192, 3840, 2160, nullptr, 2, false}, {287, 3840, 2160, nullptr, 2, false},
        {288, 3840, 2160, nullptr, 3, false}, {480, 3840, 2160, nullptr, 3, false},
        {288, 1920, 1200, nullptr, 2, false},  // 3 x 540 rows do not fit 1200
        {192, 1200, 1079, nullptr, 1, false},  // 1202 columns do not fit 1200
        {96, 1024, 768, "3", 3, false},        // forced: also when it does not fit
        {288, 3840, 2160, "1", 1, false},     {96, 1024, 768, "", 1, false},
        {96, 1024, 768, "4", 1, true},        {192, 3840, 2160, "2x", 2, true},
        {192, 3840, 2160, "0", 2, true},
    };
    for (const Case& c : cases) {
        bool ignored = !c.ignored;
        EXPECT_EQ(plat::scale_for(c.dpi, c.width, c.height, c.forced, &ignored), c.scale)
            << c.dpi << " dpi on " << c.width << " x " << c.height << ", forced "
            << (c.forced ? c.forced : "(unset)");
        EXPECT_EQ(ignored, c.ignored) << "forced " << (c.forced ? c.forced : "(unset)");
    }
}
