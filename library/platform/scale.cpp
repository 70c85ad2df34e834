// The scale of library pixels to screen pixels (scale.h).
#include "scale.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

int scale_for(double dpi, int screen_width, int screen_height, const char* forced, bool* ignored) {
    if (ignored) *ignored = false;
    if (forced && *forced) {
        // Only a single digit from 1 to 3 is taken; values such as "0", "4" or "12" set *ignored
        // and fall through to the dpi rule.
        if (forced[0] >= '1' && forced[0] <= '3' && forced[1] == '\0') return forced[0] - '0';
        if (ignored) *ignored = true;
    }
    // At 200 dpi n starts at 2, and the next line lowers it while 601 n or 540 n exceeds the
    // screen: a 1100 x 1000 screen gets 1, since 1202 > 1100. The scale never drops below 1.
    int n = dpi >= 288 ? 3 : dpi >= 192 ? 2 : 1;
    while (n > 1 && (601 * n > screen_width || 540 * n > screen_height)) --n;
    return n;
}

int choose_scale(double dpi, int screen_width, int screen_height) {
    const char* forced = std::getenv("TOVIK_SCALE");
    bool ignored = false;
    int n = scale_for(dpi, screen_width, screen_height, forced, &ignored);
    // ignored is set only for a non-empty forced value, so forced is never null when printed.
    if (ignored)
        std::fprintf(stderr, "tovik: TOVIK_SCALE=%s ignored: the scale is 1, 2 or 3\n", forced);
    return n;
}

}  // namespace plat
