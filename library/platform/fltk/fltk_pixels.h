// The desktop backend's presentation: getting a window's surface onto the X
// server cheaply.
//
// Implemented: each window keeps the image it sends from, enlarged by the scale
// factor (pixel replication) and in the server's pixel format, and that image
// always holds what the window's surface holds. A present compares the new frame
// with the surface (what the window shows) tile by tile (fltk_tiles.h): only what
// differs is copied, into the surface and straight into the image, and only the
// boxes around the changed tiles' pixels are sent. An unchanged frame costs one
// comparison and no X request at all. A repaint (the server lost the pixels:
// Expose, restore) sends a rectangle whatever was sent before.
//
// The image lives in shared memory (MIT-SHM) when the server offers it on a local
// display and TOVIK_NO_SHM is unset (or 0); otherwise it goes through the socket
// with XPutImage. Displays that are not 24-bit TrueColor with 32-bit pixels get
// the image converted by fl_draw_image. The shared and the socket path put the
// same pixels on the screen. Before the shared image is written again, the server's completion
// event for the last put is looked for, and only without it is the server waited
// for.
//
// Lacking: keeping a server's image across a change of the window's size (the
// image is made anew from the surface, and the resize repaints the window).
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <vector>

#include "../platform.h"
#include "fltk_tiles.h"

namespace plat::fltk {

enum class PixelPath { Shared, Socket, Converted };

class WindowPixels {
  public:
    WindowPixels() = default;
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;
    ~WindowPixels() { release(); }

    // Brings the top-left w x h of shown (the window's surface) up to frame: the
    // tiles that differ are copied into shown and into the image, and noted for
    // send_taken, which sends them. Returns whether any differed; when none did,
    // no X request was made. The display is open; the window need not be shown
    // (a window that is not gets its pixels at its next repaint).
    bool take(Surface& shown, const Surface& frame, int w, int h, int scale);

    // Sends the tiles the last take copied, drawn at window row offset top, and
    // returns how many library pixels that was. The caller has made the window
    // current (fl_window, fl_gc).
    int64_t send_taken(int top);

    // Sends area (surface coordinates) of s within the current clip, whatever was
    // sent before. The caller has made the window current.
    void repaint(const Surface& s, int top, int scale, Rect area);

    // Frees the image (the window is gone or its size changed); the next take or
    // repaint makes it anew from the surface.
    void release();

  private:
    bool fit(const Surface& s, int scale);
    void wait_for_server();
    void put_pixels(const uint32_t* in, int x, int y, int n);
    void send(int top, const Box& b, bool last);

    int width_ = 0, height_ = 0, scale_ = 0;  // the surface size and scale the image is for
    XImage* image_ = nullptr;                 // width_ * scale_ x height_ * scale_
    XShmSegmentInfo shm_{};
    bool shared_ = false;
    unsigned long last_put_ = 0;  // serial of the last shared put, 0 when none may be in flight
    std::vector<uint32_t> heap_;
    uint32_t* pixels_ = nullptr;  // the image's pixels: shared memory, or heap_
    PixelPath path_ = PixelPath::Socket;

    ChangedTiles tiles_;  // what the last take copied
    std::vector<Box> boxes_;
};

}  // namespace plat::fltk
