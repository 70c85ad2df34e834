// Fuzz target: the glyph atlas reader (atlas_format.h), as the browser's fetched
// atlases and the libraries' pack reach it.
//
// An input's first byte says what the rest is:
//   0        an atlas as it is, its hash included;
//   1        an atlas without its hash: the target appends the right one, so that
//            the records and the level stream are read, not only the hash;
//   2        a pack, in which every face at a few ems (the next bytes) is looked for.
// Any other first byte is taken as 1.
//
// An atlas that is read must keep what the format promises, checked from the
// format's rules and not from the reader: em 1 to 1024; a box at most 4096 a side;
// a glyph at most kMaxGlyphPixels pixels, the glyphs of their own at most
// kMaxAtlasPixels together, the atlas at most kMaxAtlasBytes; every byte's glyph is
// its own or an earlier byte's, with that byte's box; every glyph unpacks to exactly
// width * height levels, each 0 or 2 to 16. Written again (encode) and read again,
// it is the same atlas, and writing that once more gives the same bytes. A pack's
// entry found lies inside the pack. Any difference is printed and aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "atlas_format.h"
#include "fuzz_support.h"

extern const char kFuzzTarget[] = "fuzz_atlas";

namespace {

using plat::Face;
using plat::atlas::Atlas;

uint32_t fnv1a(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

bool same_box(const plat::glyphs::Box& a, const plat::glyphs::Box& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height &&
           a.advance == b.advance;
}

// Every byte's levels, unpacked, and the atlas in the open that they make.
plat::atlas::SizeGlyphs unpacked(const Atlas& a) {
    plat::atlas::SizeGlyphs s;
    s.face = a.face;
    s.em = a.em;
    s.cell = a.cell;
    for (int b = 0; b < 256; ++b) {
        s.boxes[b] = a.boxes[b];
        s.offsets[b] = s.levels.size();
        plat::atlas::append_levels(a, static_cast<unsigned char>(b), s.levels);
    }
    return s;
}

void check_atlas(const Atlas& a, size_t size) {
    using namespace plat::atlas;
    if (a.em < 1 || a.em > 1024) fail("em %d read", a.em);
    if (size > kMaxAtlasBytes) fail("an atlas of %zu bytes read", size);
    if (a.cell.height != a.cell.ascent + a.cell.descent) fail("the cell's height is not its sum");
    size_t own = 0;
    for (int b = 0; b < 256; ++b) {
        const plat::glyphs::Box& g = a.boxes[b];
        if (g.width < 0 || g.height < 0 || g.width > 4096 || g.height > 4096)
            fail("byte %d: a box of %d x %d", b, g.width, g.height);
        const size_t area = size_t(g.width) * size_t(g.height);
        if (area > kMaxGlyphPixels) fail("byte %d: a glyph of %zu pixels", b, area);
        const int owner = a.owners[b];
        if (owner > b) fail("byte %d: its glyph is the later byte %d's", b, owner);
        if (a.owners[owner] != owner) fail("byte %d: its glyph's byte %d is not its own", b, owner);
        if (!same_box(g, a.boxes[owner]))
            fail("byte %d: not the box of its glyph's byte %d", b, owner);
        if (owner == b) own += area;
    }
    if (own > kMaxAtlasPixels) fail("glyphs of their own of %zu pixels in all", own);

    const SizeGlyphs s = unpacked(a);
    for (int b = 0; b < 256; ++b) {
        const size_t n = size_t(a.boxes[b].width) * size_t(a.boxes[b].height);
        const size_t end = b < 255 ? s.offsets[b + 1] : s.levels.size();
        if (end - s.offsets[b] != n)
            fail("byte %d: %zu levels for %zu pixels", b, end - s.offsets[b], n);
        for (size_t i = 0; i < n; ++i) {
            const uint8_t l = s.levels[s.offsets[b] + i];
            if (l == 1 || l > 16) fail("byte %d: level %d at pixel %zu", b, int(l), i);
        }
        const int owner = a.owners[b];
        if (std::memcmp(s.levels.data() + s.offsets[b], s.levels.data() + s.offsets[owner], n) != 0)
            fail("byte %d: other levels than its glyph's byte %d", b, owner);
    }

    // Written again and read again: the same atlas; written once more: the same bytes.
    const std::vector<uint8_t> again = encode(s);
    Atlas b;
    if (!parse(std::vector<uint8_t>(again), b)) fail("the atlas written again is not read");
    if (b.face != a.face || b.em != a.em || b.cell.ascent != a.cell.ascent ||
        b.cell.descent != a.cell.descent || b.cell.external_leading != a.cell.external_leading)
        fail("the atlas written again has another face, em or cell");
    const SizeGlyphs t = unpacked(b);
    for (int c = 0; c < 256; ++c)
        if (!same_box(s.boxes[c], t.boxes[c])) fail("written again, byte %d has another box", c);
    if (s.levels != t.levels) fail("written again, the levels differ");
    if (encode(t) != again) fail("an atlas written twice gives other bytes");
}

void check_pack(const uint8_t* data, size_t size) {
    if (size == 0) return;
    // The ems looked for: each byte pair of the input's first bytes, and a few fixed.
    int ems[10] = {1, 12, 14, 127};
    int count = 4;
    for (size_t i = 0; i + 1 < size && count < 10; i += 2)
        ems[count++] = int(data[i] | (data[i + 1] & 3) << 8);
    for (int k = 0; k < count; ++k) {
        for (Face face : {Face::Sans, Face::Mono}) {
            plat::atlas::PackedAtlas found;
            if (!plat::atlas::find_in_pack(data, size, face, ems[k], found)) continue;
            if (found.packed < data || found.packed_size > size ||
                found.packed > data + size - found.packed_size)
                fail("em %d: an entry of %zu bytes outside the pack of %zu", ems[k],
                     found.packed_size, size);
            volatile uint8_t sum = 0;  // every byte of it is read, for the sanitizer
            for (size_t i = 0; i < found.packed_size; ++i) sum = uint8_t(sum + found.packed[i]);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (mode == 2) {
        check_pack(data, size);
        return 0;
    }
    std::vector<uint8_t> bytes(data, data + size);
    if (mode != 0) {
        const uint32_t h = fnv1a(bytes.data(), bytes.size());
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(h >> (8 * i)));
    }
    const size_t total = bytes.size();
    Atlas a;
    if (plat::atlas::parse(std::move(bytes), a)) check_atlas(a, total);
    return 0;
}
