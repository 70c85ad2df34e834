// The glyph source of every library (glyph_source.h): atlases that tovik-atlas
// rendered with the FreeType source at build time, one per face and em, in the
// format that atlas_format.h describes. Their bytes come from plat::atlas::load,
// which whoever links this source supplies: the pack built into the native
// libraries (atlas_builtin.cpp), inflated a size at a time; the page's fetch in the
// browser (web/web_atlas.cpp); a directory of files in the tests.
//
// An atlas is read at the first use of its face and em, checked whole, and kept
// packed (runs of 4-bit codes); a glyph's levels are unpacked when text.cpp first
// asks for that byte, once for a glyph and the bytes that refer to it. A size with
// no atlas, or a damaged or too large one (atlas_format.h), is missing: its text
// draws nothing and has no width.
//
// Atlases made by tovik-atlas: the default face at em 1 to 127 (every size a
// program can ask for; size 0 is drawn at em 14), the fixed-pitch face at the
// log window's em, 12.
#include <memory>
#include <vector>

#include "atlas_format.h"
#include "glyph_source.h"

namespace plat::glyphs {
namespace {

std::vector<std::unique_ptr<atlas::Atlas>> g_open[2];

atlas::Atlas* find_open(Face face, int em) {
    for (auto& a : g_open[face == Face::Mono ? 1 : 0])
        if (a->em == em) return a.get();
    return nullptr;
}

}  // namespace

bool open_size(Face face, int em, FontMetrics& cell) {
    if (atlas::Atlas* a = find_open(face, em)) {
        cell = a->cell;
        return true;
    }
    std::vector<uint8_t> bytes;
    if (!atlas::load(face, em, bytes)) return false;
    auto a = std::make_unique<atlas::Atlas>();
    if (!atlas::parse(std::move(bytes), *a) || a->face != face || a->em != em) return false;
    cell = a->cell;
    g_open[face == Face::Mono ? 1 : 0].push_back(std::move(a));
    return true;
}

unsigned char same_glyph_as(Face face, int em, unsigned char byte) {
    const atlas::Atlas* a = find_open(face, em);
    return a ? a->owners[byte] : byte;
}

void render(Face face, int em, unsigned char byte, Box& box, std::vector<uint8_t>& levels) {
    const atlas::Atlas* a = find_open(face, em);
    if (!a) return;
    box = a->boxes[byte];
    atlas::append_levels(*a, byte, levels);
}

}  // namespace plat::glyphs
