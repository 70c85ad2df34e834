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

}  // namespace
