/* A minimal TOVIK program: draws a greeting, then logs every event it receives,
 * in the log window and as one line on standard output, until it is asked to
 * quit. Try the Run menu: Animate starts the ticks, Logging switches the call log. */
#include <stdio.h>

#include "tovik.h"

int main(void) {
    int x = 0, y = 0;
    char key = 0;
    EventKind kind;

    gx_open(NULL, NULL, "", GX_SHOW_NORMAL);
    gx_clear();
    gx_rectangle(GX_FOREST_GREEN, -300, -250, 300, 250, 0);
    gx_circle(GX_YELLOW, 0, 40, 60);
    gx_text(GX_WHITE, -140, -90, 20, "Click, type, or use the Run menu.");
    gx_set_logging(0);
    do {
        kind = gx_wait_event(&x, &y, &key);
        gx_log_printf("event %d at (%d, %d), key %d\n", (int)kind, x, y, (int)(signed char)key);
        printf("EVENT %d %d %d %d\n", (int)kind, x, y, (int)(unsigned char)key);
        fflush(stdout);
        if (kind == GX_EVENT_MOUSE) gx_circle(GX_RED, x, y, 4);
    } while (kind != GX_EVENT_QUIT);
    gx_close();
    return 0;
}
