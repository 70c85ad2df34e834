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

#include "../frame_diff.h"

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
    shared_ = in_flight_ = false;
    heap_.clear();
    sent_.clear();
    width_ = height_ = scale_ = 0;
    sent_valid_ = false;
}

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
    width_ = s.width;
    height_ = s.height;
    scale_ = scale;
    if (scale > 1) sent_.assign(size_t(width_) * size_t(height_), 0);
    sent_valid_ = false;
    return true;
}

// At scale 1 the image is itself the copy of what was sent.
uint32_t* WindowPixels::image_pixels() {
    return image_ ? reinterpret_cast<uint32_t*>(image_->data) : heap_.data();
}

const uint32_t* WindowPixels::sent_row(int y) {
    if (scale_ == 1) return image_pixels() + size_t(y) * size_t(width_);
    return sent_.data() + size_t(y) * size_t(width_);
}

// Copies [left, right) x [top_row, bottom_row) of s into the image, each pixel
// repeated scale times across and down, and above scale 1 into the copy of what
// was sent.
void WindowPixels::take_rows(const Surface& s, int scale, int left, int right, int top_row,
                             int bottom_row) {
    if (in_flight_) {
        XSync(fl_display, False);  // the server has read the shared image once this returns
        in_flight_ = false;
    }
    uint32_t* image = image_pixels();
    size_t stride = size_t(width_) * size_t(scale);
    size_t span = size_t(right - left) * size_t(scale);
    for (int y = top_row; y < bottom_row; ++y) {
        const uint32_t* in = s.row(y) + left;
        uint32_t* out = image + size_t(y) * size_t(scale) * stride + size_t(left) * size_t(scale);
        if (scale == 1) {
            std::copy(in, in + (right - left), out);
            continue;
        }
        std::copy(in, in + (right - left), sent_.data() + size_t(y) * size_t(width_) + left);
        for (int x = 0; x < right - left; ++x)
            std::fill_n(out + size_t(x) * size_t(scale), scale, in[x]);
        for (int k = 1; k < scale; ++k) std::copy(out, out + span, out + size_t(k) * stride);
    }
}

void WindowPixels::send(int top, int scale, int left, int right, int top_row, int bottom_row) {
    int x = left * scale, y = top_row * scale;
    int w = (right - left) * scale, h = (bottom_row - top_row) * scale;
    switch (path_) {
        case PixelPath::Shared:
            XShmPutImage(fl_display, fl_window, fl_gc, image_, x, y, x, y + top, unsigned(w),
                         unsigned(h), False);
            in_flight_ = true;
            break;
        case PixelPath::Socket:
            XPutImage(fl_display, fl_window, fl_gc, image_, x, y, x, y + top, unsigned(w),
                      unsigned(h));
            break;
        case PixelPath::Converted: {
            ConvertSource src{heap_.data(), width_ * scale, x, y};
            fl_draw_image(convert_row, &src, x, y + top, w, h, 3);
            break;
        }
    }
}

void WindowPixels::present(const Surface& s, int top, int scale) {
    if (!fit(s, scale)) return;
    if (!sent_valid_) {
        take_rows(s, scale, 0, s.width, 0, s.height);
        send(top, scale, 0, s.width, 0, s.height);
        sent_valid_ = true;
        return;
    }
    // Each row that differs is taken whole; the band from the first to the last is
    // sent across the window's width, in one put.
    int first = -1, last = -1;
    for (int y = 0; y < s.height; ++y) {
        const Span changed = changed_span(s.row(y), sent_row(y), s.width);
        if (changed.left >= changed.right) continue;
        take_rows(s, scale, 0, s.width, y, y + 1);
        if (first < 0) first = y;
        last = y + 1;
    }
    if (first >= 0) send(top, scale, 0, s.width, first, last);  // else nothing changed
}

void WindowPixels::repaint(const Surface& s, int top, int scale, Rect area) {
    if (!fit(s, scale)) return;
    int l = int(std::clamp<int64_t>(area.left, 0, s.width));
    int r = int(std::clamp<int64_t>(area.right, 0, s.width));
    int t = int(std::clamp<int64_t>(area.top, 0, s.height));
    int b = int(std::clamp<int64_t>(area.bottom, 0, s.height));
    if (l >= r || t >= b) return;
    take_rows(s, scale, l, r, t, b);
    send(top, scale, l, r, t, b);
}

}  // namespace plat::fltk
