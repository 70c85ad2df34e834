// Text: the cell, the glyph caches, the shading and the blit.
//
// Two faces: the proportional default and the fixed-pitch one of the log window.
// A font's size is its em height in pixels; 0 means 14. Bytes are Latin-1 code
// points. Glyph images come from the glyph source linked (glyph_source.h: the glyph
// atlases in every library, FreeType in the tool that renders them); each face,
// size and byte is asked for once and cached here, and the bytes whose glyph the
// source says is an earlier byte's share that byte's levels. When a face's glyphs at a size
// are missing, text of that size has no width and draws nothing.
//
// The default face's cell: ascent round(px * 1854 / 2048), descent
// round(px * 434 / 2048); the baseline lies ascent rows below the cell's top.
// The fixed-pitch face takes its ascent, descent and leading from the face.
//
// Glyphs hold 17 levels of coverage (the source makes them): levels 0 and 1 paint
// nothing, 16 the text color, and 2 to 15 blend each channel through a fixed curve
// (see shade_table).
#include <algorithm>
#include <memory>
#include <vector>

#include "glyph_source.h"
#include "platform.h"

namespace plat {
namespace {

using glyphs::kFullLevel;

constexpr int kDefaultEm = 14;
constexpr int kMaxEm = 1024;
// Liberation Mono's vertical metrics, used when the fixed-pitch face is missing.
constexpr long kMonoAscender = 1705, kMonoDescender = 615, kMonoPerEm = 2048;

struct Glyph {
    bool loaded = false;
    int left = 0, top = 0;  // the bitmap's top-left: right of the pen, above the baseline
    int width = 0, height = 0;
    int advance = 0;
    size_t offset = 0;  // into SizeCache::levels, width * height bytes
};

struct SizeCache {
    int em = 0;
    bool drawable = false;  // the source has the face's glyphs at this size
    FontMetrics metrics;    // the cell
    Glyph glyphs[256];
    std::vector<uint8_t> levels;  // 0 to kFullLevel
};

struct FaceCaches {
    std::vector<std::unique_ptr<SizeCache>> sizes;
    SizeCache* last = nullptr;
};

FaceCaches g_faces[2];

int em_of(const Font& f) {
    if (f.em_px <= 0) return kDefaultEm;
    return std::min(f.em_px, kMaxEm);
}

int scaled(int em, long units, long per_em) {  // round(em * units / per_em), units >= 0
    return int((long long)em * units * 2 / per_em + 1) / 2;
}

// The cache of a face at em pixels, made at first use, when the source is asked
// whether it has that size.
SizeCache& size_cache(Face kind, int em) {
    FaceCaches& st = g_faces[kind == Face::Mono ? 1 : 0];
    if (st.last && st.last->em == em) return *st.last;
    for (auto& c : st.sizes)
        if (c->em == em) return *(st.last = c.get());
    st.sizes.push_back(std::make_unique<SizeCache>());
    SizeCache& c = *(st.last = st.sizes.back().get());
    c.em = em;
    c.drawable = glyphs::open_size(kind, em, c.metrics);
    if (!c.drawable) c.metrics = glyphs::scaled_cell(kind, em, nullptr);
    return c;
}

// The cached glyph of a byte, rendered by the source at its first use; only for a
// drawable size. A byte whose glyph is an earlier byte's is that byte's record,
// levels and all.
const Glyph& glyph_of(Face kind, SizeCache& cache, unsigned char byte) {
    Glyph& g = cache.glyphs[byte];
    if (g.loaded) return g;
    const unsigned char same = glyphs::same_glyph_as(kind, cache.em, byte);
    if (same < byte) {
        g = glyph_of(kind, cache, same);
        return g;
    }
    g.loaded = true;
    glyphs::Box box;
    const size_t offset = cache.levels.size();
    glyphs::render(kind, cache.em, byte, box, cache.levels);
    if (box.width <= 0 || box.height <= 0 ||
        cache.levels.size() - offset != size_t(box.width) * size_t(box.height)) {
        cache.levels.resize(offset);
        box.width = box.height = 0;
    }
    g.left = box.left;
    g.top = box.top;
    g.width = box.width;
    g.height = box.height;
    g.advance = box.advance;
    g.offset = offset;
    return g;
}

// The blend of one text channel value t over every surface value d, for each
// level: table[level][d]. Through the curve a, with lo = a[l] t / 255 and
// hi = a[16 - l] + (255 - a[16 - l]) t / 255, a surface value above t moves
// toward t by (hi - t) / (255 - t), one below by (t - lo) / t; every division
// truncates. Built at first use of t, shared by every color that has it.
struct ShadeTable {
    uint8_t out[kFullLevel + 1][256];
};

const ShadeTable& shade_table(unsigned t) {
    static constexpr unsigned kCurve[kFullLevel + 1] = {0,   77,  104, 124, 140, 154, 167, 178, 189,
                                                        199, 208, 217, 225, 233, 240, 248, 255};
    static std::unique_ptr<ShadeTable> tables[256];
    std::unique_ptr<ShadeTable>& table = tables[t];
    if (table) return *table;
    table = std::make_unique<ShadeTable>();
    for (unsigned l = 0; l <= kFullLevel; ++l) {
        const unsigned lo = kCurve[l] * t / 255;
        const unsigned hi = kCurve[kFullLevel - l] + (255 - kCurve[kFullLevel - l]) * t / 255;
        for (unsigned d = 0; d < 256; ++d)
            table->out[l][d] = uint8_t(d > t   ? t + (d - t) * (hi - t) / (255 - t)
                                       : d < t ? t - (t - d) * (t - lo) / t
                                               : d);
    }
    return *table;
}

// The text color and its three channel tables.
struct Shade {
    Color color;
    const ShadeTable *r, *g, *b;
};

Shade shade_of(Color c) {
    return {c, &shade_table((c >> 16) & 255), &shade_table((c >> 8) & 255), &shade_table(c & 255)};
}

void blit(Surface& s, const SizeCache& cache, const Glyph& g, int64_t x, int64_t y,
          const Shade& shade) {
    const Rect on = clip_to_surface(s, {x, y, x + g.width, y + g.height});
    if (is_empty(on)) return;
    const int64_t x0 = on.left, x1 = on.right;
    for (int64_t py = on.top; py < on.bottom; ++py) {
        const uint8_t* level =
            cache.levels.data() + g.offset + size_t(py - y) * size_t(g.width) + size_t(x0 - x);
        uint32_t* dst = s.row(int(py)) + x0;
        // Unrolled, the loop makes a shaded call 8 % faster and the squashed frame 5 %.
#pragma GCC unroll 8
        for (int64_t i = 0; i < x1 - x0; ++i) {
            const unsigned l = level[i];
            if (l < 2) continue;
            const uint32_t d = dst[i];
            dst[i] = l == kFullLevel ? shade.color
                                     : uint32_t(shade.r->out[l][(d >> 16) & 255]) << 16 |
                                           uint32_t(shade.g->out[l][(d >> 8) & 255]) << 8 |
                                           shade.b->out[l][d & 255];
        }
    }
}

}  // namespace

FontMetrics glyphs::scaled_cell(Face face, int em, const DesignMetrics* design) {
    FontMetrics m;
    if (face == Face::Mono) {
        long asc = kMonoAscender, desc = kMonoDescender, per_em = kMonoPerEm, gap = 0;
        if (design) {
            asc = design->ascender;
            desc = design->descender;
            per_em = design->units_per_em;
            gap = design->line_gap;
        }
        m.ascent = scaled(em, asc, per_em);
        m.descent = scaled(em, desc, per_em);
        m.external_leading = scaled(em, gap, per_em);
    } else {
        m.ascent = scaled(em, 1854, 2048);
        m.descent = scaled(em, 434, 2048);
        if (design) m.external_leading = scaled(em, design->line_gap, design->units_per_em);
    }
    m.height = m.ascent + m.descent;
    return m;
}

size_t glyphs::cached_levels(Face face, int em) {
    for (const auto& c : g_faces[face == Face::Mono ? 1 : 0].sizes)
        if (c->em == em) return c->levels.size();
    return 0;
}

FontMetrics font_metrics(const Font& f) { return size_cache(f.face, em_of(f)).metrics; }

Extent text_extent(const Font& f, const char* text, size_t length) {
    SizeCache& cache = size_cache(f.face, em_of(f));
    Extent e;
    e.height = cache.metrics.height;
    if (!cache.drawable || !text) return e;
    long long width = 0;
    for (size_t i = 0; i < length; ++i)
        width += glyph_of(f.face, cache, static_cast<unsigned char>(text[i])).advance;
    e.width = int(std::clamp<long long>(width, 0, INT32_MAX));
    return e;
}

void draw_text(Surface& s, const Font& f, int64_t x, int64_t y, const char* text, size_t length,
               Color color, bool opaque, Color background) {
    if (!text || s.width <= 0 || s.height <= 0) return;
    const int em = em_of(f);
    if (opaque) {
        Extent e = text_extent(f, text, length);
        fill_rect(s, {x, y, x + e.width, y + e.height}, background);
    }
    SizeCache& cache = size_cache(f.face, em);
    if (!cache.drawable) return;
    const FontMetrics& m = cache.metrics;
    // Glyphs reach at most an em or so beyond their cell.
    if (y + m.height + 2 * int64_t(em) < 0 || y - 2 * int64_t(em) >= s.height) return;
    const Shade shade = shade_of(color);
    const int64_t baseline = y + m.ascent;
    int64_t pen = x;
    for (size_t i = 0; i < length; ++i) {
        if (pen - 2 * int64_t(em) >= s.width) break;
        const Glyph& g = glyph_of(f.face, cache, static_cast<unsigned char>(text[i]));
        if (g.width > 0 && pen + g.left + g.width > 0)
            blit(s, cache, g, pen + g.left, baseline - g.top, shade);
        pen += g.advance;
    }
}

}  // namespace plat
