// The desktop backend's dealings with the X desktop (see fltk_window_manager.h).
#include "fltk_window_manager.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <sys/select.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../backend.h"

namespace plat::fltk {
namespace {

// How long the window manager may take to answer for its decoration: it answers
// at once when it is running, and a missing answer delays every start by this.
constexpr int64_t kFrameExtentsWaitMs = 300;

// The 32-bit items of a window's property of the given type; empty when it has none.
std::vector<long> property_items(Window window, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(fl_display, window, property, 0, 4096, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data && actual == type && format == 32) {
        const long* values = reinterpret_cast<const long*>(data);  // Xlib's 32-bit items are longs
        items.assign(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

bool wm_supports(const char* name) {
    Atom wanted = XInternAtom(fl_display, name, False);
    std::vector<long> atoms =
        property_items(RootWindow(fl_display, fl_screen),
                       XInternAtom(fl_display, "_NET_SUPPORTED", False), XA_ATOM);
    return std::find(atoms.begin(), atoms.end(), long(wanted)) != atoms.end();
}

// Waits until property of window changes or the clock reaches deadline_ms; true
// when it changed.
bool wait_for_property(Window window, Atom property, int64_t deadline_ms) {
    Display* d = fl_display;
    for (;;) {
        XEvent e;
        while (XCheckTypedWindowEvent(d, window, PropertyNotify, &e))
            if (e.xproperty.atom == property) return true;
        int64_t left = deadline_ms - backend::now_ms();
        if (left <= 0) return false;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(d), &fds);
        timeval wait{0, long(left) * 1000};
        select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &wait);
        XEventsQueued(d, QueuedAfterReading);
    }
}

}  // namespace

FrameExtents query_frame_extents() {
    if (!wm_supports("_NET_REQUEST_FRAME_EXTENTS")) return {};
    Display* d = fl_display;
    Window root = RootWindow(d, fl_screen);
    Window probe = XCreateSimpleWindow(d, root, 0, 0, 100, 100, 0, 0, 0);
    XSelectInput(d, probe, PropertyChangeMask);
    Atom frame = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(d);
    wait_for_property(probe, frame, backend::now_ms() + kFrameExtentsWaitMs);
    // Read whether or not the change was seen: it may have come before the wait.
    std::vector<long> v = property_items(probe, frame, XA_CARDINAL);
    XDestroyWindow(d, probe);
    if (v.size() < 4) return {};  // left, right, top, bottom
    return FrameExtents{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
}

// FLTK maps its windows with static gravity, which names the position of the
// client area, and shifts them by a border it assumes. North-west gravity names
// the frame's top-left corner instead, and a window manager keeps to it when it
// places the window and when the window asks to move; without one the window is
// its own frame and moves there. (Reading _NET_FRAME_EXTENTS after the window is
// mapped and moving the client by it would take a round trip to the window
// manager and show the window at the wrong place first.)
void place_window(Window xid, int x, int y) {
    XSizeHints* hints = XAllocSizeHints();
    long supplied = 0;
    if (!hints) return;
    XGetWMNormalHints(fl_display, xid, hints, &supplied);
    hints->flags |= USPosition | PPosition | PWinGravity;
    hints->x = x;
    hints->y = y;
    hints->win_gravity = NorthWestGravity;
    XSetWMNormalHints(fl_display, xid, hints);
    XFree(hints);
    XMoveWindow(fl_display, xid, x, y);
    XFlush(fl_display);
}

double desktop_dpi() {
    double dpi = 96;
    const char* resources = XResourceManagerString(fl_display);
    if (!resources) return dpi;
    XrmInitialize();
    if (XrmDatabase db = XrmGetStringDatabase(resources)) {
        char* type = nullptr;
        XrmValue value{};
        if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
            dpi = std::atof(value.addr);
        XrmDestroyDatabase(db);
    }
    return dpi;
}

}  // namespace plat::fltk
