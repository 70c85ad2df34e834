// The desktop backend's presentation (see fltk_pixels.h).
#include "fltk_pixels.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace plat::fltk {
namespace {

// Whether the display takes XRGB pixels as they are: 24-bit TrueColor stored in
// 32 bits, red in the high byte.
bool direct_pixels() {
    if (!fl_visual) return false;
    const Visual* v = fl_visual->visual;
    return fl_visual->depth == 24 && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 &&
           v->blue_mask == 0xFF;
}

// Shared memory needs the server on this machine: a display named ":N", "unix:N"
// or by its socket path. Once an attach has failed it is not tried again.
bool g_shm_failed = false;

bool shm_wanted() {
    if (g_shm_failed) return false;
    const char* off = std::getenv("TOVIK_NO_SHM");
    if (off && *off && std::strcmp(off, "0") != 0) return false;
    const char* name = DisplayString(fl_display);
    bool local = name && (name[0] == ':' || name[0] == '/' || std::strncmp(name, "unix:", 5) == 0);
    return local && XShmQueryExtension(fl_display);
}

bool g_attach_error = false;
int note_attach_error(Display*, XErrorEvent*) {
    g_attach_error = true;
    return 0;
}

// A shared-memory image of w x h, or null (and nothing left behind) when the
// server cannot attach the segment.
XImage* create_shared_image(XShmSegmentInfo& shm, int w, int h) {
    XImage* image = XShmCreateImage(fl_display, fl_visual->visual, 24, ZPixmap, nullptr, &shm,
                                    unsigned(w), unsigned(h));
    if (!image) return nullptr;
    if (image->bits_per_pixel != 32) {
        XDestroyImage(image);
        return nullptr;
    }
    shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
    if (shm.shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    bool attached = false;
    if (shm.shmaddr != reinterpret_cast<char*>(-1)) {
        XSync(fl_display, False);
        g_attach_error = false;
        XErrorHandler previous = XSetErrorHandler(note_attach_error);
        attached = XShmAttach(fl_display, &shm) && (XSync(fl_display, False), !g_attach_error);
        XSetErrorHandler(previous);
    }
    shmctl(shm.shmid, IPC_RMID, nullptr);  // freed once both sides have let go
    if (attached) return image;
    if (shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    return nullptr;
}

struct ConvertSource {
    const uint32_t* pixels;
    int stride;  // pixels per row
    int left, top;
};

// One row of XRGB pixels as the RGB bytes fl_draw_image wants.
void convert_row(void* data, int x, int y, int w, uchar* out) {
    const ConvertSource& src = *static_cast<const ConvertSource*>(data);
    const uint32_t* in = src.pixels + size_t(src.top + y) * size_t(src.stride) + src.left + x;
    for (int i = 0; i < w; ++i) {
        uint32_t p = in[i];
        out[3 * i] = uchar(p >> 16);
        out[3 * i + 1] = uchar(p >> 8);
        out[3 * i + 2] = uchar(p);
    }
}

}  // namespace

void WindowPixels::release() {
    if (image_) {
        if (shared_) {
            XShmDetach(fl_display, &shm_);
            XSync(fl_display, False);
            shmdt(shm_.shmaddr);
        }
        image_->data = nullptr;  // shared memory or heap_, never Xlib's to free
        XDestroyImage(image_);
        image_ = nullptr;
    }
    shared_ = false;
    last_put_ = 0;
    heap_.clear();
    pixels_ = nullptr;
    width_ = height_ = scale_ = 0;
    tiles_ = ChangedTiles{};
}

// Makes the image for s at scale when it has another size or none yet, and fills
// it from s: from then on it holds what s holds.
bool WindowPixels::fit(const Surface& s, int scale) {
    if (s.width <= 0 || s.height <= 0) return false;
    if (s.width == width_ && s.height == height_ && scale == scale_) return true;
    release();
    int w = s.width * scale, h = s.height * scale;
    if (direct_pixels()) {
        if (shm_wanted()) {
            image_ = create_shared_image(shm_, w, h);
            shared_ = image_ != nullptr;
            g_shm_failed = !shared_;
        }
        if (!image_) {
            heap_.assign(size_t(w) * size_t(h), 0);
            image_ = XCreateImage(fl_display, fl_visual->visual, 24, ZPixmap, 0,
                                  reinterpret_cast<char*>(heap_.data()), unsigned(w), unsigned(h),
                                  32, w * 4);
            if (image_ && image_->bits_per_pixel != 32) {
                image_->data = nullptr;
                XDestroyImage(image_);
                image_ = nullptr;
            }
            // Our pixels are in this machine's byte order; Xlib swaps them for a
            // server of the other order.
            if (image_)
                image_->byte_order =
                    std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        }
    }
    if (!image_) heap_.assign(size_t(w) * size_t(h), 0);
    path_ = shared_ ? PixelPath::Shared : image_ ? PixelPath::Socket : PixelPath::Converted;
    pixels_ = image_ ? reinterpret_cast<uint32_t*>(image_->data) : heap_.data();
    width_ = s.width;
    height_ = s.height;
    scale_ = scale;
    size_tiles(tiles_, width_, height_);
    for (int y = 0; y < height_; ++y) put_pixels(s.row(y), 0, y, width_);
    return true;
}

// The shared image is written only once the server has read the last put from
// it. That put asked for a completion event, so the server has usually said so
// by now: what it sent is read without blocking, and only when it has not is
// there a round trip.
void WindowPixels::wait_for_server() {
    if (!last_put_) return;
    auto behind = [this] { return long(LastKnownRequestProcessed(fl_display) - last_put_) < 0; };
    if (behind()) XEventsQueued(fl_display, QueuedAfterReading);
    if (behind()) XSync(fl_display, False);
    last_put_ = 0;
}

// n pixels from in into the image at library pixel (x, y), each a scale x scale block.
void WindowPixels::put_pixels(const uint32_t* in, int x, int y, int n) {
    const int k = scale_;
    const size_t stride = size_t(width_) * size_t(k);
    uint32_t* out = pixels_ + size_t(y) * size_t(k) * stride + size_t(x) * size_t(k);
    if (k == 1) {
        std::copy_n(in, n, out);
        return;
    }
    for (int i = 0; i < n; ++i) std::fill_n(out + size_t(i) * size_t(k), k, in[i]);
    for (int row = 1; row < k; ++row)
        std::copy_n(out, size_t(n) * size_t(k), out + size_t(row) * stride);
}

bool WindowPixels::take(Surface& shown, const Surface& frame, int w, int h, int scale) {
    w = std::min({w, shown.width, frame.width});
    h = std::min({h, shown.height, frame.height});
    if (w <= 0 || h <= 0 || !fit(shown, scale)) return false;
    bool writing = false;
    return take_changed_tiles(tiles_, shown, frame, w, h,
                              [&](const uint32_t* in, int x, int y, int n) {
                                  if (!writing) wait_for_server();
                                  writing = true;
                                  put_pixels(in, x, y, n);
                              });
}

int64_t WindowPixels::send_taken(int top) {
    changed_boxes(tiles_, boxes_);
    int64_t pixels = 0;
    for (const Box& b : boxes_) {
        send(top, b, &b == &boxes_.back());
        pixels += int64_t(b.right - b.left) * (b.bottom - b.top);
    }
    return pixels;
}

void WindowPixels::send(int top, const Box& b, bool last) {
    const int k = scale_;
    const int x = b.left * k, y = b.top * k;
    const int w = (b.right - b.left) * k, h = (b.bottom - b.top) * k;
    switch (path_) {
        case PixelPath::Shared:
            // The server completes the puts in order: the last one's completion
            // event says that all are done.
            last_put_ = NextRequest(fl_display);
            XShmPutImage(fl_display, fl_window, fl_gc, image_, x, y, x, y + top, unsigned(w),
                         unsigned(h), last ? True : False);
            break;
        case PixelPath::Socket:
            XPutImage(fl_display, fl_window, fl_gc, image_, x, y, x, y + top, unsigned(w),
                      unsigned(h));
            break;
        case PixelPath::Converted: {
            ConvertSource src{heap_.data(), width_ * k, x, y};
            fl_draw_image(convert_row, &src, x, y + top, w, h, 3);
            break;
        }
    }
}

void WindowPixels::repaint(const Surface& s, int top, int scale, Rect area) {
    if (!fit(s, scale)) return;
    const int l = int(std::clamp<int64_t>(area.left, 0, s.width));
    const int r = int(std::clamp<int64_t>(area.right, 0, s.width));
    const int t = int(std::clamp<int64_t>(area.top, 0, s.height));
    const int b = int(std::clamp<int64_t>(area.bottom, 0, s.height));
    if (l >= r || t >= b) return;
    // The surface may have changed without a present (a scrolled log window).
    wait_for_server();
    for (int y = t; y < b; ++y) put_pixels(s.row(y) + l, l, y, r - l);
    send(top, Box{l, t, r, b}, true);
}

}  // namespace plat::fltk
