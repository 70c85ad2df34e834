// The atlas glyph source in the library: a size with no atlas, or a damaged one,
// is missing (no width, nothing drawn), and an intact one draws. The pictures the
// atlases must reproduce are test_reference.cpp's, linked into this program too.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "atlas_format.h"
#include "glyph_source.h"
#include "platform.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The pixels "Wg" at em changes on a white surface, and its width.
struct Drawn {
    int changed = 0;
    int width = 0;
};

Drawn draw(int em) {
    plat::Surface s;
    s.resize(300, 200);
    plat::fill_rect(s, {0, 0, 300, 200}, 0xFFFFFF);
    const plat::Font font{plat::Face::Sans, em};
    plat::draw_text(s, font, 10, 10, "Wg", 2, 0x000000);
    Drawn d;
    for (uint32_t p : s.pixels) d.changed += p != 0xFFFFFF;
    d.width = plat::text_extent(font, "Wg", 2).width;
    return d;
}

TEST(AtlasSource, SizeWithoutAtlasHasNoWidthAndDrawsNothing) {
    const Drawn d = draw(200);  // tovik-atlas stops at 127
    EXPECT_EQ(d.width, 0);
    EXPECT_EQ(d.changed, 0);
    // The cell is still there, for the line height.
    EXPECT_EQ(plat::font_metrics({plat::Face::Sans, 200}).height, 181 + 42);
}

// Each case's size is used by no other case: a size is read once per process.
TEST(AtlasSource, DamagedAtlasIsMissingAndIntactOneDraws) {
    const fs::path dir = fs::temp_directory_path() / ("tovik-atlas-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path built = TOVIK_BUILD_ATLAS_DIR;
    std::vector<uint8_t> bytes = read_bytes(built / "sans-100.atlas");
    ASSERT_GT(bytes.size(), 1000u);
    write_bytes(dir / "sans-100.atlas", {bytes.begin(), bytes.begin() + long(bytes.size() / 2)});
    std::vector<uint8_t> flipped = read_bytes(built / "sans-101.atlas");
    flipped[flipped.size() / 2] ^= 0x10;
    write_bytes(dir / "sans-101.atlas", flipped);
    write_bytes(dir / "sans-102.atlas", {'T', 'V', 'K', 'A'});
    fs::copy_file(built / "sans-103.atlas", dir / "sans-103.atlas");
    setenv("TOVIK_ATLAS_DIR", dir.c_str(), 1);

    const struct {
        int em;
        bool draws;
        const char* what;
    } cases[] = {{100, false, "truncated"},
                 {101, false, "a byte changed"},
                 {102, false, "the magic alone"},
                 {103, true, "intact"}};
    for (const auto& c : cases) {
        const Drawn d = draw(c.em);
        if (c.draws) {
            EXPECT_GT(d.width, 0) << c.what << " atlas at em " << c.em;
            EXPECT_GT(d.changed, 0) << c.what << " atlas at em " << c.em;
        } else {
            EXPECT_EQ(d.width, 0) << c.what << " atlas at em " << c.em;
            EXPECT_EQ(d.changed, 0) << c.what << " atlas at em " << c.em;
        }
    }
    unsetenv("TOVIK_ATLAS_DIR");
    fs::remove_all(dir);
}

// A byte whose glyph refers to an earlier byte's shares that glyph's levels in the
// glyph cache: drawing all 256 bytes of an atlas whose bytes all show one glyph of
// the largest size costs that glyph's levels once, and each byte draws it alike.
TEST(AtlasSource, AReferenceSharesItsGlyphsLevels) {
    const int em = 90, side = 512;
    static_assert(size_t(side) * side == plat::atlas::kMaxGlyphPixels);
    plat::atlas::SizeGlyphs s;
    s.em = em;
    s.cell = plat::glyphs::scaled_cell(plat::Face::Sans, em, nullptr);
    s.levels.assign(size_t(side) * side, 0);
    for (int y = 0; y < side; ++y)  // a diagonal band, so that a shift would show
        for (int x = 0; x < side; ++x)
            s.levels[size_t(y) * side + size_t(x)] = (x + y) % 64 < 9 ? 16 : 0;
    for (auto& box : s.boxes) box = {0, 80, side, side, 20};  // every offset 0: one image
    const fs::path dir = fs::temp_directory_path() / ("tovik-atlas-" + std::to_string(getpid()));
    fs::create_directories(dir);
    write_bytes(dir / ("sans-" + std::to_string(em) + ".atlas"), plat::atlas::encode(s));
    setenv("TOVIK_ATLAS_DIR", dir.c_str(), 1);

    const plat::Font font{plat::Face::Sans, em};
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b) all[size_t(b)] = char(b);
    EXPECT_EQ(plat::text_extent(font, all.data(), all.size()).width, 256 * 20);
    std::vector<uint32_t> first;
    for (int b : {0, 1, 65, 200, 255}) {
        plat::Surface surface;
        surface.resize(600, 600);
        plat::fill_rect(surface, {0, 0, 600, 600}, 0xFFFFFF);
        const char c = char(b);
        plat::draw_text(surface, font, 20, 20, &c, 1, 0x000000);
        if (first.empty()) first = surface.pixels;
        EXPECT_TRUE(surface.pixels == first) << "byte " << b << " draws otherwise than byte 0";
    }
    plat::Surface surface;
    surface.resize(600, 600);
    plat::draw_text(surface, font, 0, 0, all.data(), all.size(), 0x000000);
    EXPECT_EQ(plat::glyphs::cached_levels(plat::Face::Sans, em), s.levels.size())
        << "the glyph's levels, once for all 256 bytes";
    unsetenv("TOVIK_ATLAS_DIR");
    fs::remove_all(dir);
}

}  // namespace
