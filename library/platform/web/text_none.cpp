// Text for the browser build until its glyph source lands: no face, so text has no
// width and draws nothing, as on a machine without fonts.
#include "../platform.h"

namespace plat {

FontMetrics font_metrics(const Font&) { return FontMetrics{}; }
Extent text_extent(const Font&, const char*, size_t) { return Extent{}; }
void draw_text(Surface&, const Font&, int64_t, int64_t, const char*, size_t, Color, bool, Color) {}

}  // namespace plat
