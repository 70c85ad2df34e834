/* A ball that bounces inside the visible area, one step per 100 ms tick. A click
 * moves the ball there; any key changes its color. Ctrl+H halts it, Ctrl+A starts
 * it again, Ctrl+F advances one step. */
#include "tovik.h"

#define RADIUS 20

static void draw(int x, int y, int color, int steps) {
    gx_clear();
    gx_rectangle(GX_NAVY_BLUE, GX_VISIBLE_X_MIN, GX_VISIBLE_Y_MIN, GX_VISIBLE_X_MAX,
                 GX_VISIBLE_Y_MAX, 0);
    gx_circle(color, x, y, RADIUS);
    gx_printf_text(GX_WHITE, GX_VISIBLE_X_MIN + 10, GX_VISIBLE_Y_MIN + 10, 14, "step %d", steps);
}

/* Moves *p by *v and turns back at the walls lo and hi. */
static void bounce(int* p, int* v, int lo, int hi) {
    *p += *v;
    if (*p < lo) {
        *p = 2 * lo - *p;
        *v = -*v;
    } else if (*p > hi) {
        *p = 2 * hi - *p;
        *v = -*v;
    }
}

int main(void) {
    int x = 0, y = 0, vx = 9, vy = 6, color = GX_YELLOW, steps = 0;
    int click_x, click_y;
    char key;

    gx_open(NULL, NULL, "", GX_SHOW_NORMAL);
    gx_set_logging(0);
    gx_animate(GX_ANIMATE_RUN);
    draw(x, y, color, steps);
    for (;;) {
        EventKind kind = gx_wait_event(&click_x, &click_y, &key);
        if (kind == GX_EVENT_QUIT) break;
        if (kind == GX_EVENT_PERIODIC) {
            bounce(&x, &vx, GX_VISIBLE_X_MIN + RADIUS, GX_VISIBLE_X_MAX - RADIUS);
            bounce(&y, &vy, GX_VISIBLE_Y_MIN + RADIUS, GX_VISIBLE_Y_MAX - RADIUS);
            ++steps;
        } else if (kind == GX_EVENT_MOUSE) {
            x = click_x;
            y = click_y;
        } else if (kind == GX_EVENT_KEY) {
            color = (color + 1) % GX_COLOR_COUNT;
            if (color == GX_NAVY_BLUE) color = (color + 1) % GX_COLOR_COUNT;
        }
        draw(x, y, color, steps);
    }
    gx_close();
    return 0;
}
