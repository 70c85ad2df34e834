// Text on plain surfaces: cell metrics, extents, glyph rendering and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform.h"

namespace {

using plat::Face;
using plat::Font;
using plat::Surface;

constexpr plat::Color kBack = 0x2040C0;
constexpr plat::Color kInk = 0xFFEE00;

// Gives a w by h surface filled with kBack, so any other color found on it afterwards is ink from
// the draw under test.
Surface blank(int w, int h) {
    Surface s;
    s.resize(w, h, kBack);
    return s;
}

// Bounding rectangle of painted pixels; the defaults put left above right, so a box that no pixel
// widened reports empty.
struct Box {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN,
        bottom = INT_MIN;  // inclusive; empty when left > right
    bool empty() const { return left > right; }
};

// Scans every pixel row by row and widens the box to each one that differs from kBack; a surface
// left untouched returns the default, empty box.
Box ink_box(const Surface& s) {
    Box b;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.at(x, y) != kBack) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

TEST(TextMetrics, CellFromTheEmHeight) {
    struct Case {
        int em, ascent, descent;
    };
    // ascent round(em * 1854 / 2048), descent round(em * 434 / 2048)
    const Case cases[] = {{0, 13, 3},  {14, 13, 3}, {1, 1, 0},     {8, 7, 2},
                          {12, 11, 3}, {20, 18, 4}, {127, 115, 27}};
    // For em 14, 14 * 1854 / 2048 is about 12.67 and rounds to ascent 13, and 14 * 434 / 2048 is
    // about 2.97 and rounds to descent 3. Em 0 expects the same pair as em 14, and em 1 rounds its
    // descent down to 0.
    for (const Case& c : cases) {
        plat::FontMetrics m = plat::font_metrics(Font{Face::Sans, c.em});
        EXPECT_EQ(m.ascent, c.ascent) << "em " << c.em;
        EXPECT_EQ(m.descent, c.descent) << "em " << c.em;
        EXPECT_EQ(m.height, c.ascent + c.descent) << "em " << c.em;
        EXPECT_GE(m.external_leading, 0) << "em " << c.em;
        // The extent of any string is as tall as the whole cell, even when its glyphs are shorter.
        EXPECT_EQ(plat::text_extent(Font{Face::Sans, c.em}, "Hg", 2).height, m.height)
            << "em " << c.em;
    }
    EXPECT_EQ(plat::font_metrics(Font{Face::Sans, 0}).height, 16) << "the default cell";
}

TEST(TextMetrics, FixedPitchFaceOfTheLog) {
    plat::FontMetrics m = plat::font_metrics(Font{Face::Mono, 12});
    EXPECT_GT(m.ascent, 8);
    EXPECT_GT(m.descent, 1);
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_GE(m.external_leading, 0);
    const Font mono{Face::Mono, 12};
    // A fixed-pitch face gives the narrow i and the wide W one advance, so five i's must take
    // exactly five times that width.
    int w1 = plat::text_extent(mono, "i", 1).width, w2 = plat::text_extent(mono, "W", 1).width;
    EXPECT_GT(w1, 0);
    EXPECT_EQ(w1, w2) << "fixed pitch";
    EXPECT_EQ(plat::text_extent(mono, "iiiii", 5).width, 5 * w1);
}

TEST(TextExtent, WidthIsTheSumOfAdvances) {
    const Font f{Face::Sans, 14};
    const char* samples[] = {"ab", "Hello, world", "LEVEL 12", "\xe9t\xe9"};
    for (const char* t : samples) {
        int sum = 0;
        // Measures each byte alone and adds the widths; equality below means the whole-string
        // extent adds nothing between bytes, including for the high bytes of the last sample.
        for (size_t i = 0; i < std::strlen(t); ++i) sum += plat::text_extent(f, t + i, 1).width;
        EXPECT_EQ(plat::text_extent(f, t, std::strlen(t)).width, sum) << t;
        EXPECT_GT(sum, 0) << t;
    }
    EXPECT_EQ(plat::text_extent(f, "", 0).width, 0);
    EXPECT_GT(plat::text_extent(Font{Face::Sans, 40}, "ab", 2).width,
              plat::text_extent(f, "ab", 2).width);
}

TEST(TextDraw, InkLiesInTheCellFromItsTopLeft) {
    for (int em : {0, 9, 14, 20, 40}) {
        const Font f{Face::Sans, em};
        Surface s = blank(300, 120);
        plat::draw_text(s, f, 30, 20, "Hxb", 3, kInk);
        Box b = ink_box(s);
        plat::FontMetrics m = plat::font_metrics(f);
        int width = plat::text_extent(f, "Hxb", 3).width;
        ASSERT_FALSE(b.empty()) << "em " << em;
        EXPECT_GE(b.left, 30) << "em " << em;
        EXPECT_LE(b.right, 30 + width) << "em " << em;
        EXPECT_GE(b.top, 20) << "em " << em;
        // The string has no descender, so its lowest ink row is the last row above the baseline,
        // which lies ascent rows below the given top.
        EXPECT_LE(b.bottom, 20 + m.ascent - 1) << "em " << em << ": no descender in Hxb";
        // "H" stands on the baseline and reaches up most of the ascent.
        EXPECT_EQ(b.bottom, 20 + m.ascent - 1) << "em " << em;
        // The tallest glyph must rise at least six tenths of the em above the baseline, with em 0
        // counted as 14; for em 20 with ascent 18 that puts the top at row 26 or higher.
        EXPECT_LE(b.top, 20 + m.ascent - (em ? em : 14) * 6 / 10) << "em " << em;
    }
}

TEST(TextDraw, SizeZeroIsFourteen) {
    Surface a = blank(200, 40), b = blank(200, 40);
    plat::draw_text(a, Font{Face::Sans, 0}, 5, 5, "Size 0", 6, kInk);
    plat::draw_text(b, Font{Face::Sans, 14}, 5, 5, "Size 0", 6, kInk);
    // Pixel-for-pixel equality shows that a size of 0 is drawn exactly as 14, not merely measured
    // as 14.
    EXPECT_EQ(a.pixels, b.pixels);
}

TEST(TextDraw, MonochromeOrAntiAliasedBySize) {
    struct Case {
        int em;
        bool mono;
    };
    // By this table, size 1 and sizes 9 through 17 paint only full ink, while 5, 8, 18 and 30
    // blend edge pixels into other colors.
    const Case cases[] = {{1, true},  {5, false}, {8, false},  {9, true},
                          {14, true}, {17, true}, {18, false}, {30, false}};
    for (const Case& c : cases) {
        Surface s = blank(400, 80);
        plat::draw_text(s, Font{Face::Sans, c.em}, 2, 2, "Wave sQ@", 8, kInk);
        std::set<uint32_t> colors(s.pixels.begin(), s.pixels.end());
        if (c.mono)
            EXPECT_EQ(colors, (std::set<uint32_t>{kBack, kInk})) << "em " << c.em;
        else
            EXPECT_GT(colors.size(), 2u) << "em " << c.em << " blends its edges";
        EXPECT_GT(colors.size(), 1u) << "em " << c.em << " draws";
    }
}

// The shading curve: a level's weight of the text color, out of 255.
constexpr int kCurve[17] = {0,   77,  104, 124, 140, 154, 167, 178, 189,
                            199, 208, 217, 225, 233, 240, 248, 255};

// One channel of text value t drawn at level l (2 to 15) over surface value d.
int shaded(int t, int d, int l) {
    // lo is what the formula returns over a black pixel and hi what it returns over a white one:
    // lo takes kCurve[l] of the text value, and hi starts at kCurve[16 - l] and adds that share of
    // the text value's headroom up to 255.
    const int lo = kCurve[l] * t / 255, hi = kCurve[16 - l] + (255 - kCurve[16 - l]) * t / 255;
    // Above the text value the result moves linearly from t toward hi; t cannot be 255 here, so
    // the divisor is never zero. For black text over white at level 8, hi is 189 and the result is
    // 0 + 255 * 189 / 255, which is 189.
    if (d > t) return t + (d - t) * (hi - t) / (255 - t);
    // Below it the result moves linearly from t toward lo; d below t needs t above 0, so this
    // divisor is nonzero as well.
    if (d < t) return t - (t - d) * (t - lo) / t;
    return d;
}

TEST(TextShading, TheCurveByHand) {
    struct Case {
        int t, d, level, want;
    };
    const Case cases[] = {
        {0, 255, 8, 189},    // half coverage of black on white
        {255, 0, 8, 189},    // and of white on black
        {102, 255, 4, 237},  // hi = 225 + 30 * 102 / 255 = 237
        {51, 102, 2, 99},    // hi = 243: 51 + 51 * 192 / 204
        {204, 51, 10, 176},  // lo = 166: 204 - 153 * 38 / 204
        {128, 128, 5, 128},  // the text's own value stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(shaded(c.t, c.d, c.level), c.want)
            << "text " << c.t << " over " << c.d << " at level " << c.level;
}

TEST(TextShading, SeventeenLevelsOverAnyBackground) {
    // Black over white paints kCurve[16 - level] in every channel, which gives
    // each pixel's level away; the same string in another color over another
    // picture must paint each pixel by the curve at that level.
    const char* t = "Wave sQ@ 1429";
    const size_t n = std::strlen(t);
    for (int em : {5, 20, 33}) {
        const Font f{Face::Sans, em};
        Surface probe;
        probe.resize(320, 60, 0xFFFFFF);
        plat::draw_text(probe, f, 3, 4, t, n, 0x000000);
        // For each pixel of the probe, level records how much of the glyph covered it, which
        // predicts every later draw of the same string at the same place and size.
        std::vector<int> level(probe.pixels.size());
        std::set<int> seen;
        for (size_t i = 0; i < probe.pixels.size(); ++i) {
            const uint32_t p = probe.pixels[i];
            const int v = int(p & 255);
            // Black over white must give three equal channels, so the low byte alone identifies
            // the shade.
            ASSERT_EQ(p, 0x010101u * uint32_t(v)) << "em " << em << ": grey";
            ASSERT_NE(v, kCurve[15]) << "em " << em << ": levels 0 and 1 paint nothing";
            const int* at = std::find(kCurve, kCurve + 17, v);
            ASSERT_TRUE(at != kCurve + 17) << "em " << em << ": " << v << " is on no level";
            // kCurve index k maps to level 16 - k: pure black at index 0 is level 16, full
            // coverage, and white at index 16 is level 0.
            level[i] = 16 - int(at - kCurve);  // white: 0, left alone
            seen.insert(level[i]);
        }
        // More than ten distinct levels are required, so the comparison below exercises most of
        // the curve and not only full ink and empty pixels.
        EXPECT_GT(seen.size(), 10u) << "em " << em << ": most levels occur";

        struct Case {
            const char* what;
            plat::Color ink, back;
            const char* under;  // text drawn first, one pixel to the right, in 0x993399
        };
        const Case cases[] = {
            {"black on the green field", 0x000000, 0x006633, nullptr},
            {"red on the white strip", 0xFF0000, 0xFFFFFF, nullptr},
            {"white over black text", 0xFFFFFF, 0xCCCCCC, "Wave sQ@ 1429"},
            {"navy over its own color", 0x003399, 0x003399, nullptr},
            {"gold over olive and plum text", 0xCC9933, 0x999933, "Pause SCORE"},
        };
        for (const Case& c : cases) {
            Surface s;
            s.resize(320, 60, c.back);
            // The under text is drawn before the snapshot, so its pixels become part of the
            // background the shading is checked against.
            if (c.under) plat::draw_text(s, f, 4, 4, c.under, std::strlen(c.under), 0x993399);
            const Surface before = s;
            plat::draw_text(s, f, 3, 4, t, n, c.ink);
            for (size_t i = 0; i < s.pixels.size(); ++i) {
                const uint32_t d = before.pixels[i];
                uint32_t want = d;
                // Full coverage writes the ink color exactly, levels 2 to 15 shade each channel
                // separately through shaded(), and levels 0 and 1 leave the pixel as it was.
                if (level[i] == 16) {
                    want = c.ink;
                } else if (level[i] >= 2) {
                    want = 0;
                    for (int shift : {16, 8, 0})
                        want |= uint32_t(shaded(int(c.ink >> shift) & 255, int(d >> shift) & 255,
                                                level[i]))
                                << shift;
                }
                ASSERT_EQ(s.pixels[i], want)
                    << c.what << ", em " << em << ", at (" << i % 320 << "," << i / 320
                    << "), level " << level[i] << " over " << std::hex << d;
            }
        }
    }
}

TEST(TextDraw, EveryByteStaysInItsCell) {
    // Any byte draws a glyph, the face's missing-glyph box or nothing, and never
    // paints outside the cell's columns and a little above or below it.
    for (int em : {12, 20}) {
        const Font f{Face::Sans, em};
        plat::FontMetrics m = plat::font_metrics(f);
        // Byte 0 is skipped. Each other byte is drawn alone at an offset of em + 10, so ink
        // reaching that far outside the cell still lands on the surface and is counted.
        for (int c = 1; c < 256; ++c) {
            char ch = char(c);
            Surface s = blank(3 * em + 20, 3 * em + 20);
            const int x = em + 10, y = em + 10;
            plat::draw_text(s, f, x, y, &ch, 1, kInk);
            Box b = ink_box(s);
            // A byte that paints nothing passes; only painted bytes are bounded.
            if (b.empty()) continue;
            int adv = plat::text_extent(f, &ch, 1).width;
            EXPECT_GE(b.left, x - em / 4) << "byte " << c << " em " << em;
            // The right limit is the larger of the byte's advance and one em, so a glyph with a
            // small advance may still reach an em across; the other sides allow a quarter em,
            // which is 3 pixels at em 12.
            EXPECT_LE(b.right, x + std::max(adv, em)) << "byte " << c << " em " << em;
            EXPECT_GE(b.top, y - em / 4) << "byte " << c << " em " << em;
            EXPECT_LE(b.bottom, y + m.height + em / 4) << "byte " << c << " em " << em;
        }
    }
    // A control character the face lacks still draws something box-like or nothing.
    Surface s = blank(60, 40);
    char one = 1;
    plat::draw_text(s, Font{Face::Sans, 14}, 10, 10, &one, 1, kInk);
    std::set<uint32_t> colors(s.pixels.begin(), s.pixels.end());
    // At most two colors means the box is drawn without blended edges at this size, or nothing is
    // drawn at all.
    EXPECT_LE(colors.size(), 2u);
}

TEST(TextDraw, ClipsAtEveryEdge) {
    // Text hanging over each edge paints the part inside and nothing else; drawn
    // onto a window of a larger surface it matches that window.
    const Font f{Face::Sans, 20};
    const char* t = "Clipped text Wg";
    const size_t n = std::strlen(t);
    // Each start overhangs one or two edges of the 60 by 40 surface, including the top-left corner
    // case.
    const int64_t positions[][2] = {{-15, 5}, {5, -12}, {30, 20}, {-60, -8}, {10, 28}};
    for (auto& p : positions) {
        Surface big = blank(400, 200), small = blank(60, 40);
        // The same text drawn 100 pixels further in on a 400 by 200 surface lies unclipped in that
        // window, so it gives the expected value of every pixel of the small surface.
        plat::draw_text(big, f, p[0] + 100, p[1] + 100, t, n, kInk);
        plat::draw_text(small, f, p[0], p[1], t, n, kInk);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                ASSERT_EQ(small.at(x, y), big.at(x + 100, y + 100))
                    << "text at (" << p[0] << "," << p[1] << ")";
    }
    // Far away: nothing, at once.
    Surface s = blank(60, 40);
    // Each start lies wholly past one side, some beyond the 32-bit range, and all the draws
    // together must leave the surface untouched.
    for (int64_t v : {int64_t(INT32_MIN) * 2, int64_t(-1000), int64_t(61), int64_t(INT32_MAX) * 2})
        plat::draw_text(s, f, v, 10, t, n, kInk);
    for (int64_t v : {int64_t(INT32_MIN) * 2, int64_t(-100), int64_t(41), int64_t(INT32_MAX) * 2})
        plat::draw_text(s, f, 10, v, t, n, kInk);
    EXPECT_TRUE(ink_box(s).empty());
}

TEST(TextDraw, OpaqueFillsTheCellFirst) {
    const Font f{Face::Mono, 12};
    Surface s = blank(100, 30);
    // The trailing arguments request an opaque white fill behind black text; the fill must cover
    // the whole extent rectangle and stop exactly at its right and bottom edges.
    plat::draw_text(s, f, 5, 5, "ab", 2, 0x000000, true, 0xFFFFFF);
    plat::Extent e = plat::text_extent(f, "ab", 2);
    EXPECT_EQ(s.at(5, 5), 0xFFFFFFu);
    EXPECT_EQ(s.at(5 + e.width - 1, 5 + e.height - 1), 0xFFFFFFu);
    EXPECT_EQ(s.at(5 + e.width, 5), kBack);
    EXPECT_EQ(s.at(5, 5 + e.height), kBack);
}

TEST(TextDraw, RepeatedDrawsAreIdentical) {
    // The second draw comes from the glyph cache.
    const Font f{Face::Sans, 22};
    Surface a = blank(200, 40), b = blank(200, 40);
    // Two separate surfaces hold the two results, so any difference between a freshly rendered
    // glyph and its cached copy would show as unequal pixels.
    plat::draw_text(a, f, 3, 3, "cache me", 8, kInk);
    plat::draw_text(b, f, 3, 3, "cache me", 8, kInk);
    EXPECT_EQ(a.pixels, b.pixels);
}

}  // namespace
