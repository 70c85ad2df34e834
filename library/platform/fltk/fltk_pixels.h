// The desktop backend's presentation: getting a window's surface onto the X
// server cheaply.
//
// Implemented: each window keeps the image it sends, enlarged by the scale factor
// (pixel replication) and in the server's pixel format, and above scale 1 a copy
// of what it last sent in library pixels (at scale 1 the image is that copy). A
// present compares the surface with that copy row by row (changed_span,
// frame_diff.h), takes only the rows that changed and sends the band from the
// first to the last, or nothing at all; a repaint sends a rectangle from the
// surface whatever was sent before (the server lost it).
//
// The image lives in shared memory (MIT-SHM) when the server offers it on a local
// display and TOVIK_NO_SHM is unset (or 0); otherwise it goes through the socket
// with XPutImage. Displays that are not 24-bit TrueColor with 32-bit pixels get
// the image converted by fl_draw_image. The pixels on screen are the same on
// every path.
//
// Lacking: narrower puts than the band's full width (a changed row is taken and
// sent whole); keeping a server's image across a change of the window's size
// (the next present sends everything).
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <vector>

#include "../platform.h"

namespace plat::fltk {

enum class PixelPath { Shared, Socket, Converted };

class WindowPixels {
  public:
    WindowPixels() = default;
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;
    ~WindowPixels() { release(); }

    // Sends the rows of s that differ from what this window last sent, drawn at
    // window row offset top, each pixel as a scale x scale block. The caller has
    // made the window current (fl_window, fl_gc).
    void present(const Surface& s, int top, int scale);

    // Sends area (surface coordinates) of s within the current clip, whatever was
    // sent before. The caller has made the window current.
    void repaint(const Surface& s, int top, int scale, Rect area);

    // Frees the image (the window is gone or its size changed); the next present
    // sends everything.
    void release();

  private:
    bool fit(const Surface& s, int scale);
    uint32_t* image_pixels();
    const uint32_t* sent_row(int y);
    void take_rows(const Surface& s, int scale, int left, int right, int top_row, int bottom_row);
    void send(int top, int scale, int left, int right, int top_row, int bottom_row);

    int width_ = 0, height_ = 0, scale_ = 0;  // the surface size and scale the image is for
    std::vector<uint32_t> sent_;              // above scale 1: what the window shows
    bool sent_valid_ = false;
    XImage* image_ = nullptr;  // width_ * scale_ x height_ * scale_
    XShmSegmentInfo shm_{};
    bool shared_ = false;
    bool in_flight_ = false;  // a shared-memory put the server may still be reading
    std::vector<uint32_t> heap_;
    PixelPath path_ = PixelPath::Socket;
};

}  // namespace plat::fltk
