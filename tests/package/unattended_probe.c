/* The programs the unattended-run tests check, one per mode, each a kind that a
 * class hands in:
 *   unattended_probe animate       animates from its start: a tick count and a blue dot
 *                                  that crawls, a red mark at the last click; ends on a quit
 *   unattended_probe animate-navy  the same with the dot in navy blue
 *   unattended_probe static        draws once and waits, halted, until a quit
 *   unattended_probe logs          logs lines of its own, a repaired call and its
 *                                  drawing calls with the call log off, then quits at the
 *                                  first quit
 *   unattended_probe ignores-quit  animates and never ends, quits or not
 *   unattended_probe never-waits   draws once, logs a line, then computes forever
 *   unattended_probe draws-forever draws again and again, never waiting
 *   unattended_probe crash         animates and crashes at its third event
 */
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include "tovik.h"

static int dot_color = GX_BLUE;

static void draw_ticks(int ticks, int x, int y) {
    gx_clear();
    gx_printf_text(GX_BLACK, -280, 230, 14, "ticks %d", ticks);
    gx_circle(dot_color, -250 + (ticks * 7) % 500, 0, 6);
    if (x || y) gx_circle(GX_RED, x, y, 4);
}

static int animate(int crash_at) {
    int ticks = 0, events = 0, x = 0, y = 0, cx, cy;
    char key;
    gx_animate(GX_ANIMATE_RUN);
    draw_ticks(ticks, x, y);
    for (;;) {
        EventKind kind = gx_wait_event(&cx, &cy, &key);
        if (++events == crash_at) raise(SIGSEGV);
        if (kind == GX_EVENT_QUIT) return 0;
        if (kind == GX_EVENT_PERIODIC) ++ticks;
        if (kind == GX_EVENT_MOUSE) {
            x = cx;
            y = cy;
        }
        draw_ticks(ticks, x, y);
    }
}

static int logs(void) {
    int x, y;
    char key;
    gx_log_printf("before any event\n");
    for (;;) {
        EventKind kind = gx_wait_event(&x, &y, &key);
        gx_log_printf("event %d\n", (int)kind);
        if (kind == GX_EVENT_QUIT) return 0;
        gx_circle(99, x, y, 3); /* repaired: the color */
        gx_line(GX_BLUE, 0, 0, x, y, 1);
        gx_log_printf("two\nlines, a \\ and no newline");
    }
}

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    int x, y;
    char key;
    volatile unsigned long spins = 0;

    gx_open(NULL, NULL, "", GX_SHOW_NORMAL);
    gx_set_logging(0);
    if (strcmp(mode, "animate") == 0) return animate(0);
    if (strcmp(mode, "animate-navy") == 0) {
        dot_color = GX_NAVY_BLUE;
        return animate(0);
    }
    if (strcmp(mode, "crash") == 0) return animate(3);
    if (strcmp(mode, "logs") == 0) return logs();
    gx_clear();
    gx_rectangle(GX_FOREST_GREEN, -100, 100, 100, -100, 0);
    if (strcmp(mode, "static") == 0) {
        while (gx_wait_event(&x, &y, &key) != GX_EVENT_QUIT) continue;
        return 0;
    }
    if (strcmp(mode, "ignores-quit") == 0) {
        gx_animate(GX_ANIMATE_RUN);
        for (;;) gx_wait_event(&x, &y, &key);
    }
    if (strcmp(mode, "never-waits") == 0) {
        gx_log_printf("computing\n");
        for (;;) ++spins;
    }
    if (strcmp(mode, "draws-forever") == 0)
        for (;;) gx_circle(GX_RED, 0, 0, 10);
    fprintf(stderr, "unattended_probe: no such mode: %s\n", mode);
    return 2;
}
