// Glyph atlases: every atlas built into the libraries holds, byte for byte, the
// cell, boxes, advances and painted levels that the FreeType source renders, and is
// the file tovik-atlas writes for the browser; the pack has every size a program
// can ask for and no other; the format keeps what the fonts may not show
// (references, long runs, signs); a damaged atlas is refused, never read beyond its
// end. Linked with the FreeType build of the headless library and the libraries'
// pack (atlas_builtin.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "atlas_format.h"
#include "glyph_source.h"

namespace {

using plat::Face;
using plat::atlas::Atlas;
using plat::atlas::SizeGlyphs;

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The atlas of a size as the libraries hold it; empty when there is none.
std::vector<uint8_t> built_in(Face face, int em) {
    std::vector<uint8_t> bytes;
    if (!plat::atlas::load(face, em, bytes)) bytes.clear();
    return bytes;
}

// Levels 0 and 1 both paint nothing: an atlas keeps both as 0.
uint8_t painted(uint8_t level) { return level < 2 ? 0 : level; }

std::string box_text(const plat::glyphs::Box& b) {
    return "left " + std::to_string(b.left) + " top " + std::to_string(b.top) + " " +
           std::to_string(b.width) + "x" + std::to_string(b.height) + " advance " +
           std::to_string(b.advance);
}

// Compares a parsed atlas with the size as rendered; the first difference, or "".
std::string first_difference(const Atlas& a, const SizeGlyphs& want) {
    const plat::FontMetrics &c = a.cell, &w = want.cell;
    if (c.ascent != w.ascent || c.descent != w.descent || c.height != w.height ||
        c.external_leading != w.external_leading)
        return "the cell differs";
    std::vector<uint8_t> levels;
    for (int b = 0; b < 256; ++b) {
        const plat::glyphs::Box &got = a.boxes[b], &exp = want.boxes[b];
        if (box_text(got) != box_text(exp))
            return "byte " + std::to_string(b) + ": box " + box_text(got) + ", FreeType's " +
                   box_text(exp);
        levels.clear();
        plat::atlas::append_levels(a, static_cast<unsigned char>(b), levels);
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i] != painted(want.levels[want.offsets[b] + i]))
                return "byte " + std::to_string(b) + ": level " + std::to_string(levels[i]) +
                       " at pixel " + std::to_string(i) + ", FreeType's " +
                       std::to_string(want.levels[want.offsets[b] + i]);
    }
    return "";
}

// A run of ems of a face, about the same work each (a glyph's pixels grow with the
// square of the em), so that one process renders many sizes.
struct AtlasRange {
    Face face;
    int first, last;
};

void PrintTo(const AtlasRange& r, std::ostream* os) {
    *os << (r.face == Face::Mono ? "mono " : "sans ") << r.first << " to " << r.last;
}

class AtlasesOfSizes : public ::testing::TestWithParam<AtlasRange> {};

TEST_P(AtlasesOfSizes, HoldWhatFreeTypeRenders) {
    const AtlasRange r = GetParam();
    for (int em = r.first; em <= r.last; ++em) {
        const std::string name =
            (r.face == Face::Mono ? "mono-" : "sans-") + std::to_string(em) + ".atlas";
        std::vector<uint8_t> bytes = built_in(r.face, em);
        EXPECT_TRUE(bytes == read_bytes(std::string(TOVIK_BUILD_ATLAS_DIR) + "/" + name))
            << name << " differs from the browser's file";
        Atlas a;
        ASSERT_TRUE(plat::atlas::parse(std::move(bytes), a)) << name << " is missing or damaged";
        EXPECT_EQ(a.face, r.face) << name;
        EXPECT_EQ(a.em, em) << name;
        SizeGlyphs want;
        ASSERT_TRUE(plat::glyphs::open_size(r.face, em, want.cell)) << "no FreeType face";
        for (int b = 0; b < 256; ++b) {
            want.offsets[b] = want.levels.size();
            plat::glyphs::render(r.face, em, static_cast<unsigned char>(b), want.boxes[b],
                                 want.levels);
        }
        EXPECT_EQ(first_difference(a, want), "") << name;
    }
}

// Every atlas built in.
INSTANTIATE_TEST_SUITE_P(Built, AtlasesOfSizes,
                         ::testing::Values(AtlasRange{Face::Sans, 1, 80},
                                           AtlasRange{Face::Sans, 81, 101},
                                           AtlasRange{Face::Sans, 102, 116},
                                           AtlasRange{Face::Sans, 117, 127},
                                           AtlasRange{Face::Mono, 12, 12}),
                         [](const ::testing::TestParamInfo<AtlasRange>& info) {
                             return std::string(info.param.face == Face::Mono ? "mono" : "sans") +
                                    std::to_string(info.param.first) + "to" +
                                    std::to_string(info.param.last);
                         });

// Only those: a size no program can ask for, or a fixed-pitch size the log window
// does not use, has no atlas (its text draws nothing, test_atlas_source.cpp).
TEST(BuiltInAtlases, NoOtherSizes) {
    const struct {
        Face face;
        int em;
    } absent[] = {{Face::Sans, 0},  {Face::Sans, 128}, {Face::Sans, 1024}, {Face::Sans, -1},
                  {Face::Mono, 11}, {Face::Mono, 13},  {Face::Mono, 14}};
    for (const auto& c : absent) {
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_FALSE(plat::atlas::load(c.face, c.em, bytes))
            << (c.face == Face::Mono ? "mono " : "sans ") << c.em;
    }
}

// A pack finds each entry's bytes by face and em, and refuses an index that does
// not fit its bytes.
TEST(AtlasPack, FindsEntriesAndRefusesACutIndex) {
    std::vector<plat::atlas::PackEntry> entries(3);
    entries[0] = {Face::Sans, 7, 1000, {1, 2, 3}};
    entries[1] = {Face::Mono, 7, 20, {}};
    entries[2] = {Face::Sans, 300, 70000, std::vector<uint8_t>(200, 9)};
    const std::vector<uint8_t> pack = plat::atlas::encode_pack(entries);
    for (const auto& e : entries) {
        plat::atlas::PackedAtlas found;
        ASSERT_TRUE(plat::atlas::find_in_pack(pack.data(), pack.size(), e.face, e.em, found))
            << "em " << e.em;
        EXPECT_EQ(found.size, e.size) << "em " << e.em;
        EXPECT_EQ(std::vector<uint8_t>(found.packed, found.packed + found.packed_size), e.packed)
            << "em " << e.em;
    }
    plat::atlas::PackedAtlas found;
    EXPECT_FALSE(plat::atlas::find_in_pack(pack.data(), pack.size(), Face::Mono, 300, found));
    EXPECT_FALSE(plat::atlas::find_in_pack(pack.data(), pack.size(), Face::Sans, 8, found));
    // Cut anywhere, the last entry's bytes no longer fit; the first two's do until
    // the index itself is cut.
    const size_t data = pack.size() - 203;
    for (size_t n = 0; n < pack.size(); ++n) {
        EXPECT_FALSE(plat::atlas::find_in_pack(pack.data(), n, Face::Sans, 300, found))
            << "cut to " << n;
        EXPECT_EQ(plat::atlas::find_in_pack(pack.data(), n, Face::Sans, 7, found), n >= data + 3)
            << "cut to " << n;
    }
    std::vector<uint8_t> other = pack;
    other[4] = 2;
    EXPECT_FALSE(plat::atlas::find_in_pack(other.data(), other.size(), Face::Sans, 7, found))
        << "version 2";
}

// A small size by hand: glyphs that share an image, an empty one, a run longer
// than 16, level 1, negative numbers, large ones.
SizeGlyphs hand_made() {
    SizeGlyphs s;
    s.face = Face::Mono;
    s.em = 1024;
    s.cell = {900, 300, 1200, 65535};
    auto add = [&](int byte, plat::glyphs::Box box, std::vector<uint8_t> levels) {
        s.boxes[byte] = box;
        s.offsets[byte] = s.levels.size();
        s.levels.insert(s.levels.end(), levels.begin(), levels.end());
    };
    std::vector<uint8_t> wide(40, 16);
    wide[0] = 1;
    wide[39] = 2;
    for (int b = 0; b < 256; ++b) add(b, {1, 2, 2, 1, 3}, {0, 16});  // all alike
    add(7, {-3, -65535, 40, 1, -20}, wide);
    add(8, {0, 0, 0, 0, 65535}, {});
    add(9, {0, 5, 3, 2, 4}, {15, 1, 2, 16, 0, 9});
    add(200, {1, 2, 2, 1, 3}, {0, 15});  // the box of the others, other levels
    return s;
}

TEST(AtlasFormat, KeepsEveryBoxAndPaintedLevel) {
    const SizeGlyphs s = hand_made();
    Atlas a;
    ASSERT_TRUE(plat::atlas::parse(plat::atlas::encode(s), a));
    EXPECT_EQ(a.face, Face::Mono);
    EXPECT_EQ(a.em, 1024);
    EXPECT_EQ(a.cell.height, 1200);
    EXPECT_EQ(first_difference(a, s), "");
}

TEST(AtlasFormat, StoresGlyphsAlikeOnce) {
    SizeGlyphs s;
    s.em = 20;
    s.levels.assign(200, 9);
    for (auto& box : s.boxes) box = {1, 15, 10, 20, 11};  // every byte the same 10 x 20
    // A record of its own and 13 runs once, then a byte a glyph.
    EXPECT_LE(plat::atlas::encode(s).size(), 10u + 6 + 13 + 255 + 4);
}

std::vector<uint8_t> rehashed(std::vector<uint8_t> bytes) {  // a fresh hash over the damage
    if (bytes.size() < 4) return bytes;
    uint32_t h = 2166136261u;
    for (size_t i = 0; i + 4 < bytes.size(); ++i) h = (h ^ bytes[i]) * 16777619u;
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + size_t(i)] = uint8_t(h >> (8 * i));
    return bytes;
}

// Cuts and changed bytes, which the hash finds, and damage under a good hash (as a
// wrong writer would make), which the reading of every record and run must find:
// each is refused.
TEST(AtlasFormat, RefusesDamagedAtlases) {
    const std::vector<uint8_t> good = built_in(Face::Sans, 10);
    Atlas a;
    ASSERT_TRUE(plat::atlas::parse(std::vector<uint8_t>(good), a));
    for (size_t n = 0; n < good.size(); n += (n + 8 < good.size() ? 61 : 1))
        EXPECT_FALSE(plat::atlas::parse({good.begin(), good.begin() + long(n)}, a))
            << "cut to " << n;

    const std::vector<uint8_t> hand = plat::atlas::encode(hand_made());
    // Offsets in hand: 0-3 magic, 4 version, 5 face, 6-7 em 1024, then the cell
    // (900: 2 bytes, 300: 2, 1200: 2, 65535: 3), then byte 0's record at 15.
    ASSERT_EQ(hand[15], 0);
    const struct {
        const char* what;
        size_t at;
        std::vector<uint8_t> put;  // replaces the bytes from at
        bool insert = false;
    } cases[] = {
        {"version 2", 4, {2}},
        {"face 2", 5, {2}},
        {"em 0", 6, {0, 0}},
        {"em 1025", 6, {0x81, 0x08}},
        {"a number of 6 bytes", 6, {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, true},
        {"a cell number above 65535", 8, {0x80, 0x80, 0x04}, true},
        {"byte 0 refers to an earlier glyph", 15, {1}},
        {"byte 1 refers to byte -1", 21, {2}},
        {"a box wider than 4096", 18, {0x81, 0x20}, true},
        {"a run past the glyph", hand.size() - 5, {0x01}},
        {"a run too many", hand.size() - 4, {0x00}, true},
        {"a run too few", hand.size() - 5, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = hand;
        ASSERT_LE(c.at, bad.size()) << c.what;
        if (c.insert) {
            bad.insert(bad.begin() + long(c.at), c.put.begin(), c.put.end());
        } else if (c.put.empty()) {
            bad.erase(bad.begin() + long(c.at));
        } else {
            std::copy(c.put.begin(), c.put.end(), bad.begin() + long(c.at));
        }
        EXPECT_FALSE(plat::atlas::parse(rehashed(bad), a)) << c.what;
    }
    for (size_t n = 0; n < hand.size(); ++n)
        EXPECT_FALSE(plat::atlas::parse(rehashed({hand.begin(), hand.begin() + long(n)}), a))
            << "cut to " << n << " under a good hash";
    for (size_t i = 0; i < hand.size(); ++i) {
        std::vector<uint8_t> bad = hand;
        bad[i] ^= 0x21;
        EXPECT_FALSE(plat::atlas::parse(std::move(bad), a)) << "byte " << i << " changed";
    }
    EXPECT_TRUE(plat::atlas::parse(rehashed(hand), a)) << "the hand-made atlas itself";
}

// What an atlas may cost: a glyph of more pixels than the limit, glyphs of their
// own that hold more pixels together, or more bytes, is refused, up to the limits
// and not before them; references cost nothing. The first case is an atlas of a
// megabyte whose one glyph of 4096 x 4096 would cost 16 MB unpacked, and its 255
// references as much again each where they were unpacked one by one.
TEST(AtlasFormat, RefusesWhatWouldCostTooMuch) {
    using plat::atlas::kMaxAtlasBytes;
    using plat::atlas::kMaxAtlasPixels;
    using plat::atlas::kMaxGlyphPixels;
    // distinct glyphs of width x height, every other byte a reference to one of them;
    // striped: a level that changes at every pixel, a run a pixel.
    auto atlas = [](int distinct, int width, int height, bool striped) {
        SizeGlyphs s;
        s.em = 127;
        const size_t n = size_t(width) * size_t(height);
        for (int d = 0; d < distinct; ++d) {
            const size_t at = s.levels.size();
            s.levels.resize(at + n, 16);
            if (striped)
                for (size_t i = 0; i < n; i += 2) s.levels[at + i] = 0;
            s.levels[at + size_t(d) % n] = 9;  // each its own
        }
        for (int b = 0; b < 256; ++b) {
            s.boxes[b] = {0, height, width, height, width};
            s.offsets[b] = size_t(b % distinct) * n;
        }
        return plat::atlas::encode(s);
    };
    const int kSide = 512;
    static_assert(size_t(kSide) * kSide == kMaxGlyphPixels);
    const int kMostGlyphs = int(kMaxAtlasPixels / kMaxGlyphPixels);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool read;
    } cases[] = {
        {"one glyph of 4096 x 4096 and 255 references", atlas(1, 4096, 4096, false), false},
        {"a glyph of the most pixels", atlas(1, kSide, kSide, false), true},
        {"a glyph of a row more", atlas(1, kSide, kSide + 1, false), false},
        {"a glyph of 4096 x 64, as many pixels", atlas(1, 4096, 64, false), true},
        {"the most pixels in glyphs of their own", atlas(kMostGlyphs, kSide, kSide, false), true},
        {"a glyph more", atlas(kMostGlyphs + 1, kSide, kSide, false), false},
        {"under the pixels, over the bytes", atlas(kMostGlyphs, kSide, kSide, true), false},
        {"half the pixels, a byte each", atlas(kMostGlyphs / 2, kSide, kSide, true), true},
    };
    for (const auto& c : cases) {
        Atlas a;
        const size_t size = c.bytes.size();
        EXPECT_EQ(plat::atlas::parse(std::vector<uint8_t>(c.bytes), a), c.read)
            << c.what << " (" << size << " bytes)";
        if (std::string(c.what) == "under the pixels, over the bytes") {
            EXPECT_GT(size, kMaxAtlasBytes) << c.what;
        }
    }
}

}  // namespace
