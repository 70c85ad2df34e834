/*
 * Draws a red circle of radius 10 at each click and logs each typed key until the window is asked
 * to quit.
 */
#include "tovik.h"

int main(void) {
    int x, y;
    char key;
    gx_open(NULL, NULL, "", GX_SHOW_NORMAL);
    gx_clear();
    gx_animate(GX_ANIMATE_RUN);
    for (;;) {
        EventKind kind = gx_wait_event(&x, &y, &key);
        if (kind == GX_EVENT_QUIT) break;
        /* The canvas is cleared only once, before the loop, so circles from earlier clicks stay
           drawn. */
        if (kind == GX_EVENT_MOUSE) gx_circle(GX_RED, x, y, 10);
        if (kind == GX_EVENT_KEY) gx_log_printf("typed %c\n", key);
    }
    gx_close();
    return 0;
}
