// The desktop backend's dealings with the X desktop below FLTK, in raw Xlib: the
// window manager's decoration, where a window's frame goes, and the resolution the
// desktop announces.
//
// Implemented: the decoration asked of an EWMH window manager before any window
// is mapped (_NET_REQUEST_FRAME_EXTENTS on a window that is never shown), waited
// for a bounded time; placing a window's outer frame at a screen position with or
// without a window manager (north-west gravity, then a move); Xft.dpi from the
// X resources.
//
// Lacking: a decoration that differs between windows or changes later (one value
// for the whole run); window managers without _NET_REQUEST_FRAME_EXTENTS (no
// decoration assumed); a resolution that changes while the program runs.
//
// Every call needs the display open (fl_display).
#pragma once

#include <X11/Xlib.h>

namespace plat::fltk {

// The window manager's decoration around a normal window, in screen pixels.
struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The decoration the window manager will put around a normal window; zero without
// a window manager, or when it does not answer within a short wait. Called once,
// when the display opens, so that windows can be made of the right size before
// they are shown.
FrameExtents query_frame_extents();

// Puts the outer frame of the mapped window xid at (x, y) on the screen, with or
// without a window manager. Called right after FLTK's show().
void place_window(Window xid, int x, int y);

// The resolution the desktop announces (Xft.dpi in the X resources), or 96 when it
// announces none.
double desktop_dpi();

}  // namespace plat::fltk
