// Desktop backend: real top-level windows on X11 through FLTK 1.3. This file is
// the glue between FLTK and the platform: windows, their pixels and input, the
// display, the clock and the wait. The keys are in fltk_keys.h, the menus and
// their guard in fltk_menus.h, the raw Xlib for the window manager in
// fltk_window_manager.h, the pixels' road to the server in fltk_pixels.h.
//
// Implemented:
//  - Windows: a Fixed window is an FLTK single-buffered window of the given outer
//    size with a menu bar of kMenuBarHeight rows along its top; its drawing area is
//    the rest (601 x 540 gives 601 x 501). An Overlapped window is resizable and
//    all drawing area, and its frame, the window manager's decoration included,
//    has the size asked for (the decoration is asked of the window manager before
//    any window is mapped); a resize resizes its surface (white), sends Size and
//    posts Paint. Titles from the record. Each window's outer frame is placed at
//    the position asked for, under a window manager (north-west gravity) and
//    without one.
//  - Scale: on a high-density screen (Xft.dpi 192 and up: 2, 288 and up: 3) or
//    with TOVIK_SCALE=1, 2 or 3, every library pixel is a block of N x N screen
//    pixels: windows, menu bar and menus are N times larger, surfaces stay in
//    library pixels and are enlarged by pixel replication, clicks are mapped back
//    (any screen pixel of a block gives its library pixel), and the screen size
//    reported is the screen's divided by N.
//  - Pixels: a window shows its record's surface (fltk_pixels.h). A present
//    compares the frame with it and sends only the tiles that changed, through
//    shared memory when the server is local; an unchanged frame makes no X
//    request. Other changes are damaged and drawn at the next flush, which every
//    wait makes. Exposed areas are redrawn from the surface without the window
//    procedure. With TOVIK_PRESENT_STATS=FILE every present writes a line to FILE
//    (see present_stats_file), for the desktop benchmarks.
//  - Menus: the window's menu bar with its popups (fltk_menus.h). Choosing an item
//    posts Command with its id. Alt with a title's mnemonic letter opens its popup
//    (Alt+R the Run menu), where a mnemonic letter chooses an item.
//  - Input: left button down in the drawing area posts LButtonDown in drawing-area
//    pixels; keys post KeyDown (virtual key code, typed byte or -1; fltk_keys.h)
//    and KeyUp to the window that has them. Every key is taken before FLTK sees it
//    (its shortcuts, Tab navigation and Escape never act), except a menu title's
//    Alt mnemonic and the keys of an open menu (fltk_menus.h). Held keys repeat KeyDown without
//    false KeyUps (detectable auto-repeat). The close box (or the window manager's close) posts
//    Close; minimising empties the drawing area (Size 0 x 0) and restoring posts Paint.
//  - Clock and waiting: now_ms on the steady clock; wait_input blocks in Fl::wait
//    until input has been posted or the deadline passed, poll takes what is
//    pending without blocking. No polling loops: an idle program uses no CPU.
//  - No display: windows_unavailable says why, in one line (the library's open
//    then ends the program); should windows be asked for all the same, each is
//    created dead, the first dead Fixed window posts the quit message, and so does
//    every later wait.
//
// Lacking:
//  - Menus on Overlapped windows (their drawing area has no room for a bar).
//  - What fltk_menus.h and fltk_keys.h list: keys that crash FLTK's open menu,
//    timer and paint messages while a menu is open, text outside Latin-1.
//  - Right and middle buttons, mouse motion, wheel, double clicks: dropped.
//  - A scale that follows the window to another screen, or fractional scales.
//  - Surviving the loss of the display connection: Xlib ends the process then.
#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/XKBlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "../scale.h"
#include "fltk_keys.h"
#include "fltk_window.h"
#include "fltk_window_manager.h"

namespace plat {
namespace fltk {
namespace {

// The menu bar takes what the outer 601 x 540 leaves above the drawing area (library pixels).
constexpr int kMenuBarHeight = 540 - kDrawingAreaHeight;

int g_scale = 1;
FrameExtents g_frame;  // zero without a window manager

enum class DisplayState { Unknown, Open, Missing };
DisplayState g_display = DisplayState::Unknown;
std::string g_no_display;  // why, once the display could not be opened

}  // namespace

int scale() { return g_scale; }

NativeWindow* ours(Fl_Window* w) {
    // Every window of ours has a WindowRecord pointing back at it.
    if (!w) return nullptr;
    for (WindowId id = 1;; ++id) {
        WindowRecord* r = find_window(id);
        if (!r) return nullptr;
        if (r->native == w) return static_cast<NativeWindow*>(w);
    }
}

WindowRecord* record_of(const NativeWindow* w) {
    WindowRecord* r = w ? find_window(w->id()) : nullptr;
    return r && r->alive && r->native == w ? r : nullptr;
}

// Every screen pixel of an enlarged pixel gives that pixel.
void post_click(const WindowRecord& r, const NativeWindow& w) {
    int x = Fl::event_x(), y = Fl::event_y() - w.top();
    if (Fl::event_button() != FL_LEFT_MOUSE || x < 0 || y < 0) return;
    post(Message{r.id, Msg::LButtonDown, x / g_scale, y / g_scale});
}

void post_key(NativeWindow& w, int event) {
    WindowRecord* r = record_of(&w);
    if (!r) return;
    int key = Fl::event_key();
    if (event == FL_KEYDOWN)
        post(Message{r->id, Msg::KeyDown, virtual_key(key), typed_byte(key)});
    else
        post(Message{r->id, Msg::KeyUp, virtual_key(key), 0});
}

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------

// Library pixels of a window's surface as screen pixels: the surface fills the
// window from row top, each pixel a g_scale x g_scale block. What lies beyond it
// (the rest of a sized window whose size is not a multiple of the scale) is white.
void NativeWindow::draw() {
    Fl_Single_Window::draw();  // the menu bar; the window has no box
    WindowRecord* r = record_of(this);
    if (!r || r->minimised) return;
    int sw = r->surface.width * g_scale, sh = r->surface.height * g_scale;
    fl_color(FL_WHITE);
    if (w() > sw) fl_rectf(sw, top_, w() - sw, h() - top_);
    if (h() > top_ + sh) fl_rectf(0, top_ + sh, std::min(w(), sw), h() - top_ - sh);
    int x, y, cw, ch;
    fl_clip_box(0, top_, sw, sh, x, y, cw, ch);
    if (cw <= 0 || ch <= 0) return;
    int n = g_scale;
    Rect area{x / n, (y - top_) / n, (x + cw + n - 1) / n, (y - top_ + ch + n - 1) / n};
    pixels.repaint(r->surface, top_, n, area);
}

void NativeWindow::resize(int x, int y, int w, int h) {
    bool sized = w != this->w() || h != this->h();
    Fl_Single_Window::resize(x, y, w, h);
    WindowRecord* r = record_of(this);
    if (!r) return;
    r->x = x / g_scale;
    r->y = y / g_scale;
    if (!sized) return;
    r->width = w / g_scale;
    r->height = h / g_scale;
    r->client_width = w / g_scale;
    r->client_height = std::max(h - top_, 0) / g_scale;
    r->surface.resize(r->client_width, r->client_height, 0xFFFFFF);
    WindowId id = r->id;
    send(*r, Msg::Size, r->client_width, r->client_height);
    if (window_alive(id)) post(Message{id, Msg::Paint, 0, 0});
    redraw();
}

namespace {

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

// The window was unmapped without our asking: minimised.
void on_minimised(WindowRecord& r, NativeWindow& w) {
    if (r.minimised || !w.shown()) return;
    r.minimised = true;
    send(r, Msg::Size, 0, 0);
}

void on_restored(WindowRecord& r) {
    if (!r.minimised) return;
    r.minimised = false;
    WindowId id = r.id;
    send(r, Msg::Size, r.client_width, r.client_height);
    if (window_alive(id)) post(Message{id, Msg::Paint, 0, 0});
}

// Alt with the letter a title of the window's menu bar marks ("&Run": Alt+R) opens that
// title's popup, as a click on it does; the key is then the menu's, and the program
// never hears of it. Only the bar's own titles count: Control letters stay the
// library's, and Alt with any other key is posted as usual. (FLTK's own mnemonic
// test wants the letter in the title's case, so Alt+R would need Shift; the bar's
// pulldown is opened here as its shortcut handling would.)
bool open_menu_by_mnemonic(NativeWindow& w) {
    if (!w.bar || !Fl::event_state(FL_ALT) || Fl::event_state(FL_CTRL | FL_META)) return false;
    int key = Fl::event_key();
    if (key < 'a' || key > 'z') return false;
    const Fl_Menu_Item* titles = w.bar->menu();
    for (const Fl_Menu_Item* t = titles; t && t->text; t = t->next()) {
        unsigned letter = Fl_Widget::label_shortcut(t->text);
        if (!t->submenu() || !t->active() || letter > 127 || std::tolower(int(letter)) != key)
            continue;
        Fl_Menu_Bar& bar = *w.bar;
        bar.picked(titles->pulldown(bar.x(), bar.y(), bar.w(), bar.h(), t, &bar, nullptr, 1));
        return true;
    }
    return false;
}

int on_event(int event, Fl_Window* window) {
    NativeWindow* w = ours(window);
    if (w && w->destroyed) w = nullptr;
    if (std::optional<int> taken = while_menu_grabs(event, w, window)) return *taken;
    if (!w) return Fl::handle_(event, window);
    WindowRecord* r = record_of(w);
    switch (event) {
        case FL_KEYDOWN:
            if (!open_menu_by_mnemonic(*w)) post_key(*w, event);
            return 1;
        case FL_KEYUP:
            post_key(*w, event);
            return 1;
        case FL_SHORTCUT:
            return 1;
        case FL_PUSH:
            if (Fl::event_y() < w->top()) return Fl::handle_(event, window);
            if (r) post_click(*r, *w);
            return 1;
        case FL_CLOSE:
            if (r) post(Message{r->id, Msg::Close, 0, 0});
            return 1;
        case FL_HIDE:
            if (r) on_minimised(*r, *w);
            return Fl::handle_(event, window);
        case FL_SHOW:
            if (r) on_restored(*r);
            return Fl::handle_(event, window);
        default:
            return Fl::handle_(event, window);
    }
}

// The window procedure never hears of FLTK's own close path either.
void on_window_callback(Fl_Widget* widget, void*) {
    if (WindowRecord* r = record_of(ours(static_cast<Fl_Window*>(widget))))
        post(Message{r->id, Msg::Close, 0, 0});
}

// ---------------------------------------------------------------------------
// The display
// ---------------------------------------------------------------------------

// The scale for the desktop's resolution and first screen (scale.h).
int choose_scale() {
    int x, y, w, h;
    Fl::screen_xywh(x, y, w, h, 0);
    return plat::choose_scale(desktop_dpi(), w, h);
}

bool display_open() {
    if (g_display != DisplayState::Unknown) return g_display == DisplayState::Open;
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) {
        const char* name = std::getenv("DISPLAY");
        g_no_display = std::string("cannot open the display ") +
                       (name && *name ? name : "(DISPLAY is not set)") +
                       ": the desktop library needs an X display (the headless library, "
                       "tovik-headless, runs a program without one)";
        g_display = DisplayState::Missing;
        return false;
    }
    fl_open_display(d);
    Bool supported = False;
    XkbSetDetectableAutoRepeat(fl_display, True, &supported);
    register_menu_labels();
    Fl::event_dispatch(on_event);
    g_scale = choose_scale();
    g_frame = query_frame_extents();
    g_display = DisplayState::Open;
    return true;
}

// The window of a live record, or null when it has none or it is being destroyed.
NativeWindow* native_of(WindowRecord& r) {
    auto* w = static_cast<NativeWindow*>(r.native);
    return w && !w->destroyed ? w : nullptr;
}

// The same, and only while its pixels are on the screen.
NativeWindow* shown_native_of(WindowRecord& r) {
    NativeWindow* w = native_of(r);
    return w && !r.minimised && w->shown() ? w : nullptr;
}

// With TOVIK_PRESENT_STATS=FILE, every present writes one line to FILE: the X
// requests it made, the CPU time it took in nanoseconds and the library pixels
// it sent (bench/desktop_figures.sh reads it as it grows). Unset, a present only
// tests a pointer.
FILE* present_stats_file() {
    static FILE* file = [] {
        const char* path = std::getenv("TOVIK_PRESENT_STATS");
        FILE* f = path && *path ? std::fopen(path, "w") : nullptr;
        if (path && *path && !f) std::fprintf(stderr, "tovik: cannot write %s\n", path);
        if (f) std::setvbuf(f, nullptr, _IOLBF, 0);  // readable while the program runs
        return f;
    }();
    return file;
}

struct PresentStats {
    FILE* file = nullptr;
    unsigned long request = 0;
    timespec cpu{};
};

PresentStats start_present_stats() {
    PresentStats s;
    s.file = present_stats_file();
    if (!s.file) return s;
    if (g_display == DisplayState::Open) s.request = NextRequest(fl_display);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &s.cpu);
    return s;
}

void end_present_stats(const PresentStats& s, int64_t pixels_sent) {
    if (!s.file) return;
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    long long ns = (now.tv_sec - s.cpu.tv_sec) * 1000000000LL + (now.tv_nsec - s.cpu.tv_nsec);
    unsigned long requests =
        g_display == DisplayState::Open ? NextRequest(fl_display) - s.request : 0;
    std::fprintf(s.file, "%lu %lld %lld\n", requests, ns, static_cast<long long>(pixels_sent));
}

}  // namespace
}  // namespace fltk

namespace backend {

using namespace fltk;

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const char* windows_unavailable() { return display_open() ? nullptr : g_no_display.c_str(); }

Extent screen_size() {
    if (!display_open()) return Extent{};
    int x, y, w, h;
    Fl::screen_xywh(x, y, w, h, 0);
    return Extent{w / g_scale, h / g_scale};
}

void create_window(WindowRecord& r) {
    if (!display_open()) {
        // A window that never was: the library never hears of it, and a program
        // whose graphics window cannot open is told to quit at its first wait.
        r.alive = false;
        r.client_width = r.client_height = 0;
        if (r.style == WindowStyle::Fixed) post_quit();
        return;
    }
    // The graphics window's menu bar and drawing area are its whole X window, so
    // that the drawing area holds the 601 x 501 the game is drawn for; the log
    // window's frame, decoration included, is the size asked for.
    int n = g_scale;
    int top = r.style == WindowStyle::Fixed ? kMenuBarHeight * n : 0;
    int width = r.width * n, height = r.height * n;
    if (r.style == WindowStyle::Overlapped) {
        width = std::max(width - g_frame.left - g_frame.right, n);
        height = std::max(height - g_frame.top - g_frame.bottom, n);
    }
    auto* w = new NativeWindow(r.id, r.x * n, r.y * n, width, height, top);
    w->box(FL_NO_BOX);
    w->copy_label(r.title.c_str());
    w->callback(on_window_callback);
    if (top) {
        w->bar = new Fl_Menu_Bar(0, 0, width, top);
        w->bar->box(FL_FLAT_BOX);
        w->bar->down_box(FL_FLAT_BOX);
        w->bar->textsize(FL_NORMAL_SIZE * n);
    }
    w->end();
    if (r.style == WindowStyle::Overlapped) {
        w->resizable(w);
        w->size_range(100, 50);
    }
    r.native = w;
    r.client_width = width / n;
    r.client_height = std::max(height - top, 0) / n;
}

void show_window(WindowRecord& r) {
    NativeWindow* w = native_of(r);
    if (!w) return;
    w->show();
    place_window(fl_xid(w), r.x * g_scale, r.y * g_scale);
}

void destroy_window(WindowRecord& r) {
    NativeWindow* w = native_of(r);
    if (!w) return;
    w->destroyed = true;
    w->pixels.release();
    w->hide();
    r.native = nullptr;
    Fl::delete_widget(w);
}

void menu_changed(WindowRecord& r) {
    NativeWindow* w = native_of(r);
    if (!w || !w->bar) return;
    std::unique_ptr<MenuModel> m = build_menu(r.menu);
    w->bar->menu(m->items.data());
    w->menu = std::move(m);
    w->bar->redraw();
}

void surface_changed(WindowRecord& r, Rect area) {
    NativeWindow* w = shown_native_of(r);
    if (!w) return;
    const Rect on = clip_to_surface(r.surface, area);
    if (is_empty(on)) return;
    const int n = g_scale;
    w->damage(FL_DAMAGE_EXPOSE, int(on.left) * n, int(on.top) * n + w->top(),
              int(on.right - on.left) * n, int(on.bottom - on.top) * n);
}

void present(WindowRecord& r, const Surface& frame) {
    PresentStats stats = start_present_stats();
    int64_t sent = 0;
    NativeWindow* w = native_of(r);
    if (!w) {
        copy_surface(r.surface, frame, r.client_width, r.client_height);
    } else if (w->pixels.take(r.surface, frame, r.client_width, r.client_height, g_scale) &&
               shown_native_of(r)) {
        // A window that is not on the screen gets its pixels when it is exposed.
        w->Fl_Window::make_current();
        sent = w->pixels.send_taken(w->top());
        XFlush(fl_display);
    }
    end_present_stats(stats, sent);
}

void poll() {
    if (g_display == DisplayState::Open) Fl::wait(0);
}

WaitResult wait_input(int64_t deadline_ms) {
    if (g_display != DisplayState::Open) {
        post_quit();  // nothing can ever arrive
        return {};
    }
    while (!queue_has_messages()) {
        double seconds = 1e20;
        if (deadline_ms >= 0) {
            int64_t left = deadline_ms - now_ms();
            if (left <= 0) return {};
            seconds = double(left) / 1000.0;
        }
        Fl::wait(seconds);
        // A timeout that expired during the blocking wait runs only at the next wait.
        if (!queue_has_messages()) Fl::wait(0);
    }
    return {};
}

}  // namespace backend
}  // namespace plat
