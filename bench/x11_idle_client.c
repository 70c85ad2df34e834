/* The yardstick of the desktop figures (bench/desktop_figures.sh): the least an X
 * client that keeps a window open and wakes 10 times a second can cost. It opens a
 * 601 x 540 window, maps it, and then sleeps in poll() until the next 100 ms
 * deadline or the next event, reads what the server sent and does nothing else;
 * it sends no request after the mapping. It runs until the window is closed
 * (WM_DELETE_WINDOW) or the process is ended.
 *   x11_idle_client [TITLE]   (the title, "idle client" by default, finds it) */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <time.h>

static long long now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

int main(int argc, char** argv) {
    const char* title = argc > 1 ? argv[1] : "idle client";
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "x11_idle_client: cannot open the display\n");
        return 1;
    }
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 601, 540, 0, 0,
                                   WhitePixel(d, DefaultScreen(d)));
    XStoreName(d, w, title);
    Atom close = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &close, 1);
    XSelectInput(d, w, ExposureMask | StructureNotifyMask);
    XMapWindow(d, w);
    XFlush(d);

    struct pollfd fd = {ConnectionNumber(d), POLLIN, 0};
    long long next = now_ms() + 100;
    unsigned long wakes = 0;
    for (;;) {
        long long left = next - now_ms();
        if (left <= 0) {
            ++wakes; /* the tick: nothing to do */
            next += 100;
            continue;
        }
        poll(&fd, 1, (int)left);
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ClientMessage && (Atom)e.xclient.data.l[0] == close) {
                XCloseDisplay(d);
                return wakes > 0 ? 0 : 1;
            }
        }
    }
}
