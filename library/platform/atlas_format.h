// Glyph atlases: one face at one em, as the FreeType source renders it, packed
// small. tovik-atlas (tools/atlas.cpp) renders them at build time; the atlas glyph
// source (glyphs_atlas.cpp) reads them in every build: from the pack built into
// the native libraries (atlas_builtin.cpp), or fetched one size at a time by the
// browser (web/web_atlas.cpp).
//
// The format (version 1). Numbers are unsigned LEB128 varints (7 bits a byte, low
// first, at most 5 bytes); signed ones are zigzag-coded first (0, -1, 1, -2 ...
// as 0, 1, 2, 3 ...).
//   "TVKA"  4 bytes, then the version: 1 byte, 1
//   face    1 byte: 0 the default face, 1 the fixed-pitch one
//   em      varint, 1 to 1024
//   cell    varints: ascent, descent, external leading (the height is their sum)
//   256 glyph records, bytes 0 to 255 in order, each a varint tag:
//     0   a glyph of its own: zigzag left, zigzag top, width, height, zigzag
//         advance (glyph_source.h's Box); its width * height levels are the next
//         ones in the level stream
//     k   the same box, advance and levels as the glyph of byte (this one - k),
//         the nearest such: so the bytes a face lacks share one missing-glyph box
//   levels  the level stream: glyph after glyph in the order of their records,
//           each glyph's levels row by row as runs, a byte a run: its high 4 bits
//           the level's code, its low 4 bits the run's length less one (1 to 16
//           pixels). A run never reaches into the next glyph. Code 0 is level 0
//           (levels 0 and 1 both paint nothing, and 1 is stored as 0); code c is
//           level c + 1, up to 15 for level 16.
//   FNV-1a  4 bytes, little-endian: the 32-bit FNV-1a hash of every byte before it
// The level stream ends exactly before the hash. A box is at most 4096 pixels a
// side, a cell's and a box's numbers at most 65535 in size.
//
// What an atlas may cost, whoever made it (the browser fetches its atlases): at
// most kMaxAtlasBytes bytes, a glyph of at most kMaxGlyphPixels pixels, and at most
// kMaxAtlasPixels pixels in the glyphs of their own all together, which is all its
// levels cost once unpacked (a byte a pixel): a reference shares its glyph's levels.
// An atlas beyond any of them is refused, as a damaged one is. Those tovik-atlas
// renders stay well inside: the largest, em 127, is a few hundred kilobytes
// unpacked, and its largest glyph a few hundred pixels a side.
//
// Why runs: the levels of a face's glyphs are mostly long stretches of nothing and
// of full coverage, so runs came out smaller than a byte or four bits a pixel, both
// as they are and compressed, and smaller than zero runs with literal codes between
// them. Reading checks every run once, so a glyph's levels are then unpacked from
// its own first run.
//
// The pack (version 1): many atlases in one file, each compressed on its own so
// that one size is unpacked without the others. Numbers are varints as above.
//   "TVKP"  4 bytes, then the version: 1 byte, 1
//   count   varint: the number of entries
//   entries count of them: face (1 byte, as in an atlas), em, the atlas's size in
//           bytes and the size of its compressed bytes (varints)
//   data    the entries' compressed bytes, one after another in the order of the
//           entries, ending at the end of the pack
// The compression is the packer's and the unpacker's business (zlib streams, in
// tovik-atlas and atlas_builtin.cpp); this format only finds an entry's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "glyph_source.h"

namespace plat::atlas {

constexpr size_t kMaxAtlasBytes = size_t(4) << 20;
constexpr size_t kMaxGlyphPixels = 512 * 512;
constexpr size_t kMaxAtlasPixels = size_t(4) << 20;

// One face at one em in the open: the cell, and each byte's box and levels (0 to
// 16, width * height of them from offsets[byte] in levels).
struct SizeGlyphs {
    Face face = Face::Sans;
    int em = 0;
    FontMetrics cell;
    glyphs::Box boxes[256];
    size_t offsets[256] = {};
    std::vector<uint8_t> levels;
};

// The atlas of a rendered size. Called by tovik-atlas.
std::vector<uint8_t> encode(const SizeGlyphs& size);

// A read atlas: the records, with the level stream left packed in the bytes.
struct Atlas {
    Face face = Face::Sans;
    int em = 0;
    FontMetrics cell;
    glyphs::Box boxes[256];
    size_t starts[256] = {};  // each glyph's first run in bytes
    // The byte whose glyph each byte's is: itself, or the earlier byte of its
    // reference, whose box and levels it shares.
    unsigned char owners[256] = {};
    std::vector<uint8_t> bytes;
};

// Checks an atlas whole (its hash, every record, the length of its level stream,
// what it may cost) and reads its records; false, with out unusable, when it is
// damaged, too large or not an atlas. Called by the atlas source when it opens a
// size; the bytes are moved in.
bool parse(std::vector<uint8_t>&& bytes, Atlas& out);

// Appends the width * height levels of a byte's glyph of a parsed atlas.
void append_levels(const Atlas& atlas, unsigned char byte, std::vector<uint8_t>& out);

// One atlas in a pack: which size it is, its size in bytes once unpacked, and its
// compressed bytes.
struct PackEntry {
    Face face = Face::Sans;
    int em = 0;
    size_t size = 0;
    std::vector<uint8_t> packed;
};

// The pack of these entries. Called by tovik-atlas.
std::vector<uint8_t> encode_pack(const std::vector<PackEntry>& entries);

// Where one entry's compressed bytes lie in a pack.
struct PackedAtlas {
    const uint8_t* packed = nullptr;
    size_t packed_size = 0;
    size_t size = 0;  // the atlas's, unpacked
};

// Finds the entry of a face and em in a pack of n bytes: true with out set; false
// when the pack has no such entry or its index does not fit its bytes.
bool find_in_pack(const uint8_t* pack, size_t n, Face face, int em, PackedAtlas& out);

}  // namespace plat::atlas
