/* What the desktop tests under Wine ask of a window's Windows side.
 *   win_probe WINDOW_TITLE
 * prints one line for the top-level window of that title:
 *   CLASS CLASS_STYLE STYLE LEFT TOP WIDTH HEIGHT CLIENT_X CLIENT_Y CLIENT_WIDTH CLIENT_HEIGHT
 * (the styles in hexadecimal; the window's outer rectangle and its client area's
 * screen position and size), or exits 1 when there is no such window. */
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: win_probe WINDOW_TITLE\n");
        return 2;
    }
    HWND h = FindWindowA(NULL, argv[1]);
    if (!h) {
        fprintf(stderr, "win_probe: no window titled \"%s\"\n", argv[1]);
        return 1;
    }
    char name[256] = "";
    GetClassNameA(h, name, sizeof name);
    RECT outer, client;
    GetWindowRect(h, &outer);
    GetClientRect(h, &client);
    POINT origin = {0, 0};
    ClientToScreen(h, &origin);
    printf("%s %lx %lx %ld %ld %ld %ld %ld %ld %ld %ld\n", name,
           (unsigned long)GetClassLongPtrA(h, GCL_STYLE),
           (unsigned long)GetWindowLongA(h, GWL_STYLE), outer.left, outer.top,
           outer.right - outer.left, outer.bottom - outer.top, origin.x, origin.y, client.right,
           client.bottom);
    return 0;
}
