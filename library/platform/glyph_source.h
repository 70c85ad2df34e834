// The glyph source: where text.cpp gets each face's cell and glyph images.
//
// text.cpp keeps the caches, the shading, the blit and the public text calls; the
// source only produces a face's glyphs at a size. It is chosen at link time, like a
// backend:
//   glyphs_atlas.cpp     the source of every library: atlases that tovik-atlas
//                        rendered with FreeType at build time, whose bytes come from
//                        plat::atlas::load, which whoever links that source supplies:
//                        the pack built into the native libraries
//                        (atlas_builtin.cpp), the page's fetch in the browser
//                        (web/web_atlas.cpp), a directory of files in the tests;
//   glyphs_freetype.cpp  the faces found through fontconfig (Liberation Sans and
//                        Liberation Mono), rendered by FreeType: only in tovik-atlas,
//                        which makes the atlases with it, and in the tests that prove
//                        the atlases the same (the FreeType build of the headless
//                        library, never installed).
// Both give the same pixels: an atlas holds exactly what the FreeType source
// renders, at the 17 levels text.cpp paints. So a program draws the same text on
// every machine, whatever fonts it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform.h"

namespace plat::glyphs {

// A glyph's levels are width * height bytes, row-major, each 0 to kFullLevel:
// 0 and 1 paint nothing, kFullLevel the text color, 2 to 15 a blend.
constexpr uint8_t kFullLevel = 16;

// A glyph's image box and advance, in pixels: the top-left of its levels lies
// left columns right of the pen and top rows above the baseline.
struct Box {
    int left = 0, top = 0;
    int width = 0, height = 0;
    int advance = 0;
};

// A face's vertical design metrics in font units, all >= 0, units_per_em > 0.
struct DesignMetrics {
    long ascender = 0, descender = 0, line_gap = 0, units_per_em = 1;
};

// Given by text.cpp, the one rule for a cell: the cell of the face at em pixels
// with these design metrics, or with none when the face is missing. A source calls
// it for the cell it reports.
FontMetrics scaled_cell(Face face, int em, const DesignMetrics* design);

// Given by text.cpp: the bytes of levels its glyph cache holds for the face at em,
// what the glyphs drawn at that size cost; 0 for a size not used yet. For tests.
size_t cached_levels(Face face, int em);

// ---- Supplied by the source ---------------------------------------------------

// Called by text.cpp once per face and em (1 to 1024), at the first use of that
// size: true, with the cell filled in, when the face's glyphs at that size can be
// drawn; false when they cannot (no atlas of that size, a damaged one; for the
// FreeType source, no face installed). Text of a size that is missing draws nothing and has no
// width; its cell is then scaled_cell(face, em, nullptr).
bool open_size(Face face, int em, FontMetrics& cell);

// Called by text.cpp once per face, em and byte before it renders the byte, and
// only for a size that open_size opened: the byte whose glyph this byte's is, an
// earlier one when their boxes, advances and levels are the same (an atlas's
// reference), else byte itself. text.cpp then keeps that glyph's levels once for
// both, and asks render for the earlier byte only.
unsigned char same_glyph_as(Face face, int em, unsigned char byte);

// Called by text.cpp at most once per face, em and byte, and only for a size that
// open_size opened: the glyph's box and advance, and its width * height levels
// appended to levels. A glyph the source cannot render is an empty box with no
// advance. Bytes are Latin-1 code points; one the face lacks is the face's
// missing-glyph box.
void render(Face face, int em, unsigned char byte, Box& box, std::vector<uint8_t>& levels);

}  // namespace plat::glyphs

// The atlas source's input; see glyphs_atlas.cpp for the atlas format.
namespace plat::atlas {

// Called by the atlas source at the first use of a face at an em: the bytes of the
// atlas of that face and em (as tovik-atlas wrote it into its pack, or as the file
// sans-EM.atlas or mono-EM.atlas) into bytes; false when there is no such atlas.
// Supplied by whoever links glyphs_atlas.cpp.
bool load(Face face, int em, std::vector<uint8_t>& bytes);

}  // namespace plat::atlas
