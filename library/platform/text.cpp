// Text: faces found through fontconfig, glyphs rendered by FreeType and cached.
//
// Two faces: the proportional default (Liberation Sans, else DejaVu Sans) and the
// fixed-pitch one of the log window (Liberation Mono, else DejaVu Sans Mono).
// One fontconfig configuration finds the files of both, at the first use of
// either; each face file is opened at its own first use. A font's size is its em
// height in pixels; 0 means 14. Bytes are Latin-1 code points; a character the
// face lacks draws the face's missing-glyph box. When no face can be loaded, text
// has no width and draws nothing.
//
// The default face's cell: ascent round(px * 1854 / 2048), descent
// round(px * 434 / 2048); the baseline lies ascent rows below the cell's top.
// The fixed-pitch face takes its ascent, descent and leading from the face.
//
// Glyphs, cached per face, size and byte, hold 17 levels of coverage:
// - monochrome at 0, 1 and 9 to 17 pixels (levels 0 and 16): the hinted outline
//   rendered into its box rounded outward to whole pixels;
// - shaded at 2 to 8 and from 18 up: level = coverage * 17 / 256 of FreeType's
//   8-bit coverage. Levels 0 and 1 paint nothing, 16 the text color, and 2 to 15
//   blend each channel through a fixed curve (see shade_table).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform.h"

namespace plat {
namespace {

constexpr int kDefaultEm = 14;
constexpr int kMaxEm = 1024;
constexpr uint8_t kFullLevel = 16;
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
    FontMetrics metrics;  // the cell
    Glyph glyphs[256];
    std::vector<uint8_t> levels;  // 0 to kFullLevel
};

struct FontFile {
    std::string path;
    int index = 0;
};

struct FaceState {
    std::vector<FontFile> files;  // the families found, in order of preference
    bool tried = false;
    FT_Face face = nullptr;
    int current_em = -1;  // the size last set on the face
    std::vector<std::unique_ptr<SizeCache>> sizes;
    SizeCache* last = nullptr;
};

FT_Library g_library = nullptr;
bool g_located = false;
FaceState g_faces[2];

FaceState& face_state(Face f) { return g_faces[f == Face::Mono ? 1 : 0]; }

bool family_matches(FcPattern* p, const char* family) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family)) == 0) return true;
    return false;
}

// The file and face index of a regular face of that family; false when the
// family is not installed.
bool find_face(FcConfig* config, const char* family, bool mono, FontFile& found) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    if (mono) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    bool ok = false;
    FcChar8* path = nullptr;
    if (family_matches(match, family) &&
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        found.path = reinterpret_cast<const char*>(path);
        found.index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
        ok = true;
    }
    FcPatternDestroy(match);
    return ok;
}

// Finds the files of both faces with one configuration of our own, dropped
// afterwards: loading it is most of the cost, and the process's default one
// (which a toolkit may use) is left alone.
void locate_faces() {
    if (g_located) return;
    g_located = true;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return;
    static const char* const families[2][2] = {{"Liberation Sans", "DejaVu Sans"},
                                               {"Liberation Mono", "DejaVu Sans Mono"}};
    for (int f = 0; f < 2; ++f)
        for (const char* family : families[f]) {
            FontFile file;
            if (find_face(config, family, f == 1, file)) g_faces[f].files.push_back(file);
        }
    FcConfigDestroy(config);
}

// The face, opened at first use; null when no face can be loaded.
FT_Face load_face(Face f) {
    FaceState& st = face_state(f);
    if (st.tried) return st.face;
    st.tried = true;
    if (!g_library && FT_Init_FreeType(&g_library) != 0) g_library = nullptr;
    if (!g_library) return nullptr;
    locate_faces();
    for (const FontFile& file : st.files) {
        FT_Face face = nullptr;
        if (FT_New_Face(g_library, file.path.c_str(), file.index, &face) != 0) continue;
        if (face->units_per_EM > 0 && FT_IS_SCALABLE(face)) {
            FT_Select_Charmap(face, FT_ENCODING_UNICODE);
            st.face = face;
            break;
        }
        FT_Done_Face(face);
    }
    return st.face;
}

int em_of(const Font& f) {
    if (f.em_px <= 0) return kDefaultEm;
    return std::min(f.em_px, kMaxEm);
}

bool monochrome_at(int em) { return em <= 1 || (em >= 9 && em <= 17); }

int scaled(int em, long units, long per_em) {  // round(em * units / per_em), units >= 0
    return int((long long)em * units * 2 / per_em + 1) / 2;
}

// The cell of a face at em pixels; the fixed-pitch face's from its own metrics
// (Liberation Mono's when it is missing).
FontMetrics cell_of(Face kind, FT_Face face, int em) {
    FontMetrics m;
    if (kind == Face::Mono) {
        long asc = kMonoAscender, desc = kMonoDescender, per_em = kMonoPerEm, gap = 0;
        if (face) {
            asc = std::max<long>(face->ascender, 0);
            desc = std::max<long>(-face->descender, 0);
            per_em = face->units_per_EM;
            gap = std::max<long>(face->height - (face->ascender - face->descender), 0);
        }
        m.ascent = scaled(em, asc, per_em);
        m.descent = scaled(em, desc, per_em);
        m.external_leading = scaled(em, gap, per_em);
    } else {
        m.ascent = scaled(em, 1854, 2048);
        m.descent = scaled(em, 434, 2048);
        if (face)
            m.external_leading =
                scaled(em, std::max<long>(face->height - (face->ascender - face->descender), 0),
                       face->units_per_EM);
    }
    m.height = m.ascent + m.descent;
    return m;
}

// The cache of a loaded face at em pixels, made at first use.
SizeCache& size_cache(Face kind, int em) {
    FaceState& st = face_state(kind);
    if (st.last && st.last->em == em) return *st.last;
    for (auto& c : st.sizes)
        if (c->em == em) return *(st.last = c.get());
    st.sizes.push_back(std::make_unique<SizeCache>());
    st.last = st.sizes.back().get();
    st.last->em = em;
    st.last->metrics = cell_of(kind, st.face, em);
    return *st.last;
}

// Appends a rendered bitmap to the cache as levels and sizes the glyph to it.
void store_levels(const FT_Bitmap& bm, Glyph& g, std::vector<uint8_t>& levels) {
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    const int grays = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    g.offset = levels.size();
    levels.resize(g.offset + size_t(g.width) * size_t(g.height));
    uint8_t* out = levels.data() + g.offset;
    for (int y = 0; y < g.height; ++y) {
        const unsigned char* src = bm.buffer + (bm.pitch >= 0 ? y : y - g.height + 1) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
            if (mono) {
                out[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? kFullLevel : 0;
            } else {
                const unsigned coverage = grays == 255 ? src[x] : src[x] * 255u / unsigned(grays);
                out[x] = uint8_t(coverage * 17 / 256);
            }
        }
        out += g.width;
    }
}

// Renders the loaded outline monochrome into its box rounded outward in 26.6
// units. (Rendering the slot would crop the box to pixel centres and move a stem
// that starts half-way into a pixel by a column.)
void render_mono_outline(FT_GlyphSlot slot, Glyph& g, std::vector<uint8_t>& levels) {
    const FT_Glyph_Metrics& m = slot->metrics;
    const FT_Pos x_min = m.horiBearingX & -64, x_max = (m.horiBearingX + m.width + 63) & -64;
    const FT_Pos y_max = (m.horiBearingY + 63) & -64, y_min = (m.horiBearingY - m.height) & -64;
    const long width = (x_max - x_min) >> 6, rows = (y_max - y_min) >> 6;
    g.left = int(x_min >> 6);
    g.top = int(y_max >> 6);
    if (width <= 0 || rows <= 0) return;
    const int pitch = int((width + 7) / 8);
    std::vector<unsigned char> bits(size_t(pitch) * size_t(rows), 0);
    FT_Bitmap bm{};
    bm.width = unsigned(width);
    bm.rows = unsigned(rows);
    bm.pitch = pitch;
    bm.buffer = bits.data();
    bm.pixel_mode = FT_PIXEL_MODE_MONO;
    bm.num_grays = 2;
    FT_Outline_Translate(&slot->outline, -x_min, -y_min);
    if (FT_Outline_Get_Bitmap(g_library, &slot->outline, &bm) == 0) store_levels(bm, g, levels);
}

// The cached glyph of a byte; an empty glyph (no pixels, no advance) when the
// face is missing or FreeType fails.
const Glyph& glyph_of(FT_Face face, FaceState& st, SizeCache& cache, unsigned char byte) {
    Glyph& g = cache.glyphs[byte];
    if (g.loaded) return g;
    g.loaded = true;
    const int em = cache.em;
    if (st.current_em != em) {
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0) return g;
        st.current_em = em;
    }
    const bool mono = monochrome_at(em);
    const FT_UInt index = FT_Get_Char_Index(face, byte);  // 0: the missing-glyph box
    if (FT_Load_Glyph(face, index, mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL) != 0)
        return g;
    FT_GlyphSlot slot = face->glyph;
    g.advance = int((slot->advance.x + 32) >> 6);
    if (mono && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        render_mono_outline(slot, g, cache.levels);
        return g;
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return g;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    store_levels(slot->bitmap, g, cache.levels);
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
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + g.width, s.width);
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + g.height, s.height);
    for (int64_t py = y0; py < y1; ++py) {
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

FontMetrics font_metrics(const Font& f) {
    FT_Face face = load_face(f.face);
    if (!face) return cell_of(f.face, nullptr, em_of(f));
    return size_cache(f.face, em_of(f)).metrics;
}

Extent text_extent(const Font& f, const char* text, size_t length) {
    Extent e;
    e.height = font_metrics(f).height;
    FT_Face face = load_face(f.face);
    if (!face || !text) return e;
    FaceState& st = face_state(f.face);
    SizeCache& cache = size_cache(f.face, em_of(f));
    long long width = 0;
    for (size_t i = 0; i < length; ++i)
        width += glyph_of(face, st, cache, static_cast<unsigned char>(text[i])).advance;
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
    FT_Face face = load_face(f.face);
    if (!face) return;
    FaceState& st = face_state(f.face);
    SizeCache& cache = size_cache(f.face, em);
    const FontMetrics& m = cache.metrics;
    // Glyphs reach at most an em or so beyond their cell.
    if (y + m.height + 2 * int64_t(em) < 0 || y - 2 * int64_t(em) >= s.height) return;
    const Shade shade = shade_of(color);
    const int64_t baseline = y + m.ascent;
    int64_t pen = x;
    for (size_t i = 0; i < length; ++i) {
        if (pen - 2 * int64_t(em) >= s.width) break;
        const Glyph& g = glyph_of(face, st, cache, static_cast<unsigned char>(text[i]));
        if (g.width > 0 && pen + g.left + g.width > 0)
            blit(s, cache, g, pen + g.left, baseline - g.top, shade);
        pen += g.advance;
    }
}

}  // namespace plat
