// The glyph source that makes the atlases (glyph_source.h): the faces found through
// fontconfig, rendered by FreeType. Linked only into tovik-atlas, which renders the
// atlases every library draws from, and into the tests that prove the atlases hold
// what it renders; no library that is installed holds it.
//
// The default face is Liberation Sans, else DejaVu Sans; the fixed-pitch one
// Liberation Mono, else DejaVu Sans Mono. One fontconfig configuration finds the
// files of both, at the first use of either; each face file is opened at its own
// first use. A character the face lacks draws the face's missing-glyph box.
//
// Glyph levels:
// - monochrome at 0, 1 and 9 to 17 pixels (levels 0 and 16): the hinted outline
//   rendered into its box rounded outward to whole pixels;
// - shaded at 2 to 8 and from 18 up: level = coverage * 17 / 256 of FreeType's
//   8-bit coverage.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <string>
#include <vector>

#include "glyph_source.h"

namespace plat::glyphs {
namespace {

struct FontFile {
    std::string path;
    int index = 0;
};

struct FaceState {
    std::vector<FontFile> files;  // the families found, in order of preference
    bool tried = false;
    FT_Face face = nullptr;
    int current_em = -1;  // the size last set on the face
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

bool monochrome_at(int em) { return em <= 1 || (em >= 9 && em <= 17); }

// Appends a rendered bitmap to the cache as levels and sizes the glyph to it.
void store_levels(const FT_Bitmap& bm, Box& g, std::vector<uint8_t>& levels) {
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    const int grays = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    const size_t offset = levels.size();
    levels.resize(offset + size_t(g.width) * size_t(g.height));
    uint8_t* out = levels.data() + offset;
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
void render_mono_outline(FT_GlyphSlot slot, Box& g, std::vector<uint8_t>& levels) {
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

}  // namespace

bool open_size(Face kind, int em, FontMetrics& cell) {
    FT_Face face = load_face(kind);
    if (!face) return false;
    DesignMetrics d;
    d.ascender = std::max<long>(face->ascender, 0);
    d.descender = std::max<long>(-face->descender, 0);
    d.line_gap = std::max<long>(face->height - (face->ascender - face->descender), 0);
    d.units_per_em = face->units_per_EM;
    cell = scaled_cell(kind, em, &d);
    return true;
}

// An empty glyph (no pixels, no advance) when FreeType fails.
// Every byte is rendered on its own: FreeType's glyphs are not compared.
unsigned char same_glyph_as(Face, int, unsigned char byte) { return byte; }

void render(Face kind, int em, unsigned char byte, Box& g, std::vector<uint8_t>& levels) {
    FaceState& st = face_state(kind);
    FT_Face face = st.face;
    if (!face) return;
    if (st.current_em != em) {
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0) return;
        st.current_em = em;
    }
    const bool mono = monochrome_at(em);
    const FT_UInt index = FT_Get_Char_Index(face, byte);  // 0: the missing-glyph box
    if (FT_Load_Glyph(face, index, mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    g.advance = int((slot->advance.x + 32) >> 6);
    if (mono && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        render_mono_outline(slot, g, levels);
        return;
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    store_levels(slot->bitmap, g, levels);
}

}  // namespace plat::glyphs
