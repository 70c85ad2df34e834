/* Small X11 helpers for the desktop tests, with or without a window manager.
 *   x11_probe close WINDOW   ask the window to close, as a close box does (the
 *                            WM_DELETE_WINDOW client message; xdotool's own verbs
 *                            destroy the window or kill its client instead)
 *   x11_probe wmclose WINDOW ask the window manager to close the window, as its
 *                            own close button does (_NET_CLOSE_WINDOW)
 *   x11_probe frame WINDOW   print the outer frame of a top-level window as
 *                            "x y width height": the window manager's frame
 *                            around it, or the window itself without one
 *   x11_probe origin WINDOW  print the screen position of the window's own top-left
 *                            pixel (inside any frame) as "x y"
 *   x11_probe pixel X Y      print the screen pixel at (X, Y) as RRGGBB
 * WINDOW is decimal or 0x hex, as xdotool search prints it. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int close_window(Display* d, Window w) {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
    return 0;
}

static int wm_close_window(Display* d, Window w) {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2; /* from a pager: the user's own request */
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XSync(d, False);
    return 0;
}

static int print_frame(Display* d, Window w) {
    /* The frame is the window's ancestor just below the root. */
    Window root = DefaultRootWindow(d), parent = w, *children = NULL;
    unsigned count = 0;
    while (1) {
        Window up;
        if (!XQueryTree(d, parent, &root, &up, &children, &count)) {
            fprintf(stderr, "x11_probe: no window 0x%lx\n", (unsigned long)w);
            return 1;
        }
        if (children) XFree(children);
        if (up == root) break;
        parent = up;
    }
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, parent, &a)) return 1;
    printf("%d %d %d %d\n", a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
    return 0;
}

static int print_origin(Display* d, Window w) {
    int x, y;
    Window child;
    if (!XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child)) return 1;
    printf("%d %d\n", x, y);
    return 0;
}

static int print_pixel(Display* d, int x, int y) {
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
        fprintf(stderr, "x11_probe: cannot read the pixel at (%d, %d)\n", x, y);
        return 1;
    }
    XColor c;
    c.pixel = XGetPixel(image, 0, 0);
    XQueryColor(d, DefaultColormap(d, DefaultScreen(d)), &c);
    printf("%02X%02X%02X\n", c.red >> 8, c.green >> 8, c.blue >> 8);
    XDestroyImage(image);
    return 0;
}

int main(int argc, char** argv) {
    int close = argc == 3 && strcmp(argv[1], "close") == 0;
    int wmclose = argc == 3 && strcmp(argv[1], "wmclose") == 0;
    int frame = argc == 3 && strcmp(argv[1], "frame") == 0;
    int origin = argc == 3 && strcmp(argv[1], "origin") == 0;
    int pixel = argc == 4 && strcmp(argv[1], "pixel") == 0;
    if (!close && !wmclose && !frame && !origin && !pixel) {
        fprintf(stderr,
                "usage: x11_probe close|wmclose|frame|origin WINDOW | x11_probe pixel X Y\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "x11_probe: cannot open the display\n");
        return 1;
    }
    int rc = close     ? close_window(d, (Window)strtoul(argv[2], NULL, 0))
             : wmclose ? wm_close_window(d, (Window)strtoul(argv[2], NULL, 0))
             : frame   ? print_frame(d, (Window)strtoul(argv[2], NULL, 0))
             : origin  ? print_origin(d, (Window)strtoul(argv[2], NULL, 0))
                       : print_pixel(d, atoi(argv[2]), atoi(argv[3]));
    XCloseDisplay(d);
    return rc;
}
