// The glyph atlases of the browser build (glyph_source.h): each face and em is
// fetched from the page's directory (sans-EM.atlas, mono-EM.atlas, which
// tovik-atlas renders at build time) at its first use (page_atlas.js), so a page
// loads only the few sizes its program draws, never the whole set.
// The fetch waits: text is drawn inside window procedures, which never suspend.
#include <emscripten.h>

#include "../atlas_format.h"
#include "../glyph_source.h"

// The JavaScript bodies stay as written: clang-format would read them as C++.
// clang-format off
EM_JS(int, tovik_web_atlas_fetch, (int mono, int em), { return TovikWeb.atlas.fetch(mono !== 0, em); });
EM_JS(void, tovik_web_atlas_take, (uint8_t* into), { TovikWeb.atlas.take(into); });
// clang-format on

bool plat::atlas::load(Face face, int em, std::vector<uint8_t>& bytes) {
    int size = tovik_web_atlas_fetch(face == Face::Mono ? 1 : 0, em);
    if (size < 0 || size_t(size) > kMaxAtlasBytes) return false;  // refused unread
    bytes.resize(size_t(size));
    tovik_web_atlas_take(bytes.data());
    return true;
}
