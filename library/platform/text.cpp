// Text: faces found through fontconfig, glyphs rendered by FreeType and cached.
//
// Two faces: the proportional default (Liberation Sans, else DejaVu Sans) and the
// fixed-pitch one of the log window (Liberation Mono, else DejaVu Sans Mono).
// Each face file is opened once, at first use. A font's size is its em height in
// pixels; 0 means 14. Glyphs are monochrome at 1 and 9 to 17 pixels and
// anti-aliased at 2 to 8 and from 18 up, and are cached per face, size and byte.
// Bytes are Latin-1 code points; a character the face lacks draws the face's
// missing-glyph box. When no face can be loaded, text has no width and draws
// nothing.
//
// The default face's cell: ascent round(px * 1854 / 2048), descent
// round(px * 434 / 2048); the baseline lies ascent rows below the cell's top.
// The fixed-pitch face takes its ascent, descent and leading from the face.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <string>
#include <vector>

#include "platform.h"

namespace plat {
namespace {

constexpr int kDefaultEm = 14;
constexpr int kMaxEm = 1024;

struct Glyph {
    bool loaded = false;
    bool mono = false;
    int left = 0, top = 0;  // bitmap offset from the pen position on the baseline
    int width = 0, height = 0;
    int advance = 0;
    size_t offset = 0;  // into SizeCache::coverage, width * height bytes
};

struct SizeCache {
    int em = 0;
    Glyph glyphs[256];
    std::vector<uint8_t> coverage;  // 0 (nothing) to 255 (the full color)
};

struct FaceState {
    bool tried = false;
    FT_Face face = nullptr;
    int current_em = -1;  // the size last set on the face
    std::vector<std::unique_ptr<SizeCache>> sizes;
    SizeCache* last = nullptr;
};

FT_Library g_library = nullptr;
bool g_library_tried = false;
FaceState g_faces[2];

bool family_matches(FcPattern* p, const char* family) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family)) == 0) return true;
    return false;
}

// The file and face index of a regular face of that family; false when the
// family is not installed.
bool find_face(FcConfig* config, const char* family, bool mono, std::string& file, int& index) {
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
        file = reinterpret_cast<const char*>(path);
        index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        ok = true;
    }
    FcPatternDestroy(match);
    return ok;
}

FaceState& face_state(Face f) { return g_faces[f == Face::Mono ? 1 : 0]; }

// The face, opened at first use; null when no face can be loaded.
FT_Face load_face(Face f) {
    FaceState& st = face_state(f);
    if (st.tried) return st.face;
    st.tried = true;
    if (!g_library_tried) {
        g_library_tried = true;
        if (FT_Init_FreeType(&g_library) != 0) g_library = nullptr;
    }
    if (!g_library) return nullptr;
    // A configuration of our own, dropped once the file is found: the process's
    // default one (which a toolkit may use) is left alone.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return nullptr;
    static const char* const sans[] = {"Liberation Sans", "DejaVu Sans"};
    static const char* const mono[] = {"Liberation Mono", "DejaVu Sans Mono"};
    const char* const* names = f == Face::Mono ? mono : sans;
    for (int i = 0; i < 2 && !st.face; ++i) {
        std::string file;
        int index = 0;
        if (!find_face(config, names[i], f == Face::Mono, file, index)) continue;
        FT_Face face = nullptr;
        if (FT_New_Face(g_library, file.c_str(), index, &face) == 0) {
            if (face->units_per_EM > 0 && FT_IS_SCALABLE(face)) {
                FT_Select_Charmap(face, FT_ENCODING_UNICODE);
                st.face = face;
            } else {
                FT_Done_Face(face);
            }
        }
    }
    FcConfigDestroy(config);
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

SizeCache& size_cache(FaceState& st, int em) {
    if (st.last && st.last->em == em) return *st.last;
    for (auto& c : st.sizes)
        if (c->em == em) return *(st.last = c.get());
    st.sizes.push_back(std::make_unique<SizeCache>());
    st.last = st.sizes.back().get();
    st.last->em = em;
    return *st.last;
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
    FT_UInt index = FT_Get_Char_Index(face, byte);  // 0: the missing-glyph box
    FT_Int32 flags = FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, index, flags) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return g;
    g.advance = int((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
    g.mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    g.offset = cache.coverage.size();
    cache.coverage.resize(g.offset + size_t(g.width) * size_t(g.height));
    uint8_t* out = cache.coverage.data() + g.offset;
    const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
    for (int y = 0; y < g.height; ++y) {
        const unsigned char* src = bm.buffer + (bm.pitch >= 0 ? y : y - g.height + 1) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
            if (g.mono)
                out[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else
                out[x] = uint8_t(levels == 255 ? src[x] : src[x] * 255 / levels);
        }
        out += g.width;
    }
    return g;
}

inline unsigned div255(unsigned t) {  // round(t / 255) for t <= 255 * 255
    t += 128;
    return (t + (t >> 8)) >> 8;
}

// The color over dst at coverage a: exactly dst at 0 and src at 255.
inline uint32_t blend(uint32_t dst, uint32_t src, unsigned a) {
    const unsigned na = 255 - a;
    const unsigned r = div255(((src >> 16) & 255) * a + ((dst >> 16) & 255) * na);
    const unsigned g = div255(((src >> 8) & 255) * a + ((dst >> 8) & 255) * na);
    const unsigned b = div255((src & 255) * a + (dst & 255) * na);
    return (r << 16) | (g << 8) | b;
}

void blit(Surface& s, const SizeCache& cache, const Glyph& g, int64_t x, int64_t y, Color color) {
    int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + g.width, s.width);
    int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + g.height, s.height);
    if (x0 >= x1 || y0 >= y1) return;
    const int64_t n = x1 - x0;
    for (int64_t py = y0; py < y1; ++py) {
        const uint8_t* cov =
            cache.coverage.data() + g.offset + size_t(py - y) * size_t(g.width) + size_t(x0 - x);
        uint32_t* dst = s.row(int(py)) + x0;
        if (g.mono) {
            for (int64_t i = 0; i < n; ++i) dst[i] = cov[i] ? color : dst[i];
        } else {
            int64_t i = 0;
#if defined(__SSE2__)
            // Four pixels at a time, in 16-bit lanes: (src a + dst (255 - a)) / 255.
            const __m128i zero = _mm_setzero_si128();
            const __m128i src = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero);
            const __m128i all = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
            for (; i + 4 <= n; i += 4) {
                uint32_t four;
                std::memcpy(&four, cov + i, 4);
                if (four == 0) continue;
                __m128i* at = reinterpret_cast<__m128i*>(dst + i);
                if (four == 0xFFFFFFFFu) {
                    _mm_storeu_si128(at, _mm_set1_epi32(int(color)));
                    continue;
                }
                __m128i a = _mm_cvtsi32_si128(int(four));
                a = _mm_unpacklo_epi8(a, a);
                a = _mm_unpacklo_epi16(a, a);  // each coverage byte four times
                const __m128i d = _mm_loadu_si128(at);
                auto mix = [&](__m128i d16, __m128i a16) {
                    __m128i t = _mm_add_epi16(_mm_mullo_epi16(src, a16),
                                              _mm_mullo_epi16(d16, _mm_sub_epi16(all, a16)));
                    t = _mm_add_epi16(t, half);
                    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
                };
                const __m128i lo = mix(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(a, zero));
                const __m128i hi = mix(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(a, zero));
                _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
            }
#endif
            for (; i < n; ++i)
                if (cov[i]) dst[i] = blend(dst[i], color, cov[i]);
        }
    }
}

// Liberation Mono's vertical metrics, used when the fixed-pitch face is missing.
constexpr long kMonoAscender = 1705, kMonoDescender = 615, kMonoPerEm = 2048;

}  // namespace

FontMetrics font_metrics(const Font& f) {
    const int em = em_of(f);
    FontMetrics m;
    FT_Face face = load_face(f.face);
    if (f.face == Face::Mono) {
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

Extent text_extent(const Font& f, const char* text, size_t length) {
    Extent e;
    e.height = font_metrics(f).height;
    FT_Face face = load_face(f.face);
    if (!face || !text) return e;
    FaceState& st = face_state(f.face);
    SizeCache& cache = size_cache(st, em_of(f));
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
    const FontMetrics m = font_metrics(f);
    // Glyphs reach at most an em or so beyond their cell.
    if (y + m.height + 2 * int64_t(em) < 0 || y - 2 * int64_t(em) >= s.height) return;
    FaceState& st = face_state(f.face);
    SizeCache& cache = size_cache(st, em);
    const int64_t baseline = y + m.ascent;
    int64_t pen = x;
    for (size_t i = 0; i < length; ++i) {
        if (pen - 2 * int64_t(em) >= s.width) break;
        const Glyph& g = glyph_of(face, st, cache, static_cast<unsigned char>(text[i]));
        if (g.width > 0 && pen + g.left + g.width > 0)
            blit(s, cache, g, pen + g.left, baseline - g.top, color);
        pen += g.advance;
    }
}

}  // namespace plat
