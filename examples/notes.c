/* Typed text on the canvas and a line in the log window for every click and key:
 * type, Return starts a new line, Backspace takes a character back, Escape clears
 * the page; a click marks its place with its coordinates. */
#include <string.h>

#include "tovik.h"

#define PAGE_SIZE 512

int main(void) {
    char page[PAGE_SIZE] = "";
    int x, y, clicks = 0;
    int mark_x = 0, mark_y = 0; /* the last click, once there is one */
    char key;

    gx_open(NULL, NULL, "", GX_SHOW_NORMAL);
    gx_set_logging(0); /* only our own lines in the log, not one per drawing call */
    gx_log_printf("Type some text; the log shows every event.\n");
    for (;;) {
        size_t length = strlen(page);
        gx_clear();
        gx_text(GX_NAVY_BLUE, -280, 215, 24, "Notes");
        gx_text(GX_BLACK, -280, 180, 0, page);
        gx_printf_text(GX_GRAY_50, -280, -230, 0, "characters: %d, clicks: %d", (int)length,
                       clicks);
        if (clicks > 0) {
            gx_circle(GX_RED, mark_x, mark_y, 3);
            gx_printf_text(GX_RED, mark_x + 6, mark_y, 12, "(%d, %d)", mark_x, mark_y);
        }

        EventKind kind = gx_wait_event(&x, &y, &key);
        if (kind == GX_EVENT_QUIT) break;
        if (kind == GX_EVENT_MOUSE) {
            ++clicks;
            mark_x = x;
            mark_y = y;
            gx_log_printf("click at (%d, %d)\n", x, y);
            continue;
        }
        if (kind != GX_EVENT_KEY) continue;
        gx_log_printf("key %d\n", (unsigned char)key);
        if (key == GX_KEY_BACKSPACE) {
            if (length > 0) page[length - 1] = '\0';
        } else if (key == GX_KEY_ESCAPE) {
            page[0] = '\0';
        } else if (length + 1 < PAGE_SIZE) {
            page[length] = key == GX_KEY_RETURN ? '\n' : key;
            page[length + 1] = '\0';
        }
    }
    gx_close();
    return 0;
}
