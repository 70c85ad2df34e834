/* Sends input through the X test extension as fast as the server takes it, the
 * way a quick hand or a busy machine delivers it: no pause between the events
 * unless asked for.
 *   x11_burst [--stop PID] [--gap MS] ACTION...
 * ACTION is click:X,Y (left button at screen point X, Y), move:X,Y, or key:NAME
 * (an X key name such as BackSpace, Up, Escape, a; shift+Tab holds Shift around
 * it). --gap waits MS milliseconds between actions. --stop stops process PID
 * before the first action and continues it after the last, so that it finds the
 * whole burst waiting at once, as a program does that was briefly not reading.
 * Exit status: 0 when every action was sent, 1 when the display or the test
 * extension is missing or a key name is unknown, 2 for a wrong argument. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>

static void sleep_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

static int usage(void) {
    fprintf(stderr, "usage: x11_burst [--stop PID] [--gap MS] click:X,Y|move:X,Y|key:NAME...\n");
    return 2;
}

static int press_key(Display* d, const char* name) {
    int shift = strncmp(name, "shift+", 6) == 0;
    if (shift) name += 6;
    KeySym sym = XStringToKeysym(name);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!code) {
        fprintf(stderr, "x11_burst: no key named %s on this display\n", name);
        return 1;
    }
    KeyCode shift_code = XKeysymToKeycode(d, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(d, shift_code, True, 0);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    if (shift) XTestFakeKeyEvent(d, shift_code, False, 0);
    return 0;
}

int main(int argc, char** argv) {
    pid_t stop = 0;
    long gap = 0;
    int first = 1;
    for (; first < argc && strncmp(argv[first], "--", 2) == 0; first += 2) {
        if (first + 1 >= argc) return usage();
        if (strcmp(argv[first], "--stop") == 0)
            stop = (pid_t)atol(argv[first + 1]);
        else if (strcmp(argv[first], "--gap") == 0)
            gap = atol(argv[first + 1]);
        else
            return usage();
    }
    if (first >= argc) return usage();

    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "x11_burst: cannot open the display\n");
        return 1;
    }
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
        fprintf(stderr, "x11_burst: the display has no XTEST extension\n");
        return 1;
    }
    if (stop > 0) kill(stop, SIGSTOP);
    int rc = 0;
    for (int i = first; i < argc && rc == 0; ++i) {
        const char* a = argv[i];
        int x, y;
        if (i > first && gap > 0) sleep_ms(gap);
        if (sscanf(a, "click:%d,%d", &x, &y) == 2) {
            XTestFakeMotionEvent(d, -1, x, y, 0);
            XTestFakeButtonEvent(d, 1, True, 0);
            XTestFakeButtonEvent(d, 1, False, 0);
        } else if (sscanf(a, "move:%d,%d", &x, &y) == 2) {
            XTestFakeMotionEvent(d, -1, x, y, 0);
        } else if (strncmp(a, "key:", 4) == 0) {
            rc = press_key(d, a + 4);
        } else {
            fprintf(stderr, "x11_burst: not an action: %s\n", a);
            rc = 2;
        }
        /* With a gap or a stopped receiver, each action reaches the server now. */
        if (gap > 0 || stop > 0) XSync(d, False);
    }
    XSync(d, False);
    if (stop > 0) kill(stop, SIGCONT);
    XCloseDisplay(d);
    return rc;
}
