// Desktop backend: real top-level windows on X11 through FLTK 1.3.
//
// Implemented:
//  - Windows: a Fixed window is an FLTK single-buffered window of the given outer
//    size with a menu bar of kMenuBarHeight rows along its top; its drawing area is
//    the rest (601 x 540 gives 601 x 501). An Overlapped window is resizable and
//    all drawing area; a resize resizes its surface (white), sends Size and posts
//    Paint. Titles from the record; windows are placed with XMoveWindow after they
//    are mapped, so they land where asked also without a window manager.
//  - Pixels: a window shows its record's surface. A present is drawn at once,
//    clipped to the drawing area; other changes are damaged and drawn at the next
//    flush, which every wait makes. On a 24-bit TrueColor display the surface's
//    memory goes to XPutImage as it is; elsewhere fl_draw_image converts it.
//    Exposed areas are redrawn from the surface without the window procedure.
//  - Menus: the window's menu bar with its popups; "&" mnemonics, "\t" shortcut
//    text shown at the right (Ctrl+, Shift+, Alt+ and one key), separators,
//    grayed items, check marks drawn from our flags only. Choosing an item posts
//    Command with its id (the item's argument).
//  - Input: left button down in the drawing area posts LButtonDown in drawing-area
//    pixels; keys post KeyDown (virtual key code, typed byte or -1) and KeyUp to the
//    window that has them. Every key is taken before FLTK sees it (its shortcuts,
//    Tab navigation and Escape never act), except while a menu is open: then key
//    presses go to the menu and only releases are posted. Held keys
//    repeat KeyDown without false KeyUps (detectable auto-repeat). The close box
//    (or the window manager's close) posts Close; minimising empties the drawing
//    area (Size 0 x 0) and restoring posts Paint.
//  - Clock and waiting: now_ms on the steady clock; wait_input blocks in Fl::wait
//    until input has been posted or the deadline passed, poll takes what is
//    pending without blocking. No polling loops: an idle program uses no CPU.
//  - No display: one line on stderr, and every window is created dead; the first
//    dead Fixed window posts the quit message, and so does every later wait, so
//    the program ends normally.
//
// Lacking:
//  - Menus on Overlapped windows (their drawing area has no room for a bar).
//  - Right and middle buttons, mouse motion, wheel, double clicks: dropped.
//  - Keys typing text outside Latin-1 (dropped as characters; the KeyDown stays).
//  - Timer and paint messages while a menu is open: they come when it closes.
//  - Surviving the loss of the display connection: Xlib ends the process then.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Single_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/XKBlib.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "../backend.h"

namespace plat {
namespace {

// 601 x 540 outer minus 601 x 501 drawing area.
constexpr int kMenuBarHeight = 39;
constexpr int kCheckMargin = 18;  // room for a check mark left of every popup item's text

// Label types of popup items: the text after a margin, with or without a check mark.
const Fl_Labeltype kLabelPlain = FL_FREE_LABELTYPE;
const Fl_Labeltype kLabelChecked = Fl_Labeltype(FL_FREE_LABELTYPE + 1);

enum class DisplayState { Unknown, Open, Missing };
DisplayState g_display = DisplayState::Unknown;

// The FLTK side of a menu bar: items point into labels, so both live together.
struct MenuModel {
    std::deque<std::string> labels;
    std::vector<Fl_Menu_Item> items;
};

class NativeWindow : public Fl_Single_Window {
public:
    NativeWindow(WindowId id, int x, int y, int w, int h, int top)
        : Fl_Single_Window(x, y, w, h), id_(id), top_(top) {}

    WindowId id() const { return id_; }
    int top() const { return top_; }
    bool destroyed = false;
    Fl_Menu_Bar* bar = nullptr;
    std::unique_ptr<MenuModel> menu;

    void draw() override;
    void resize(int x, int y, int w, int h) override;

private:
    WindowId id_;
    int top_;  // rows above the drawing area (the menu bar)
};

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

// ---------------------------------------------------------------------------
// Pixels
// ---------------------------------------------------------------------------

struct BlitSource {
    const Surface* surface;
    int left, top;  // surface position of the image's first pixel
};

// One row of XRGB pixels as the RGB bytes fl_draw_image wants.
void blit_row(void* data, int x, int y, int w, uchar* out) {
    const BlitSource& src = *static_cast<const BlitSource*>(data);
    const uint32_t* in = src.surface->row(src.top + y) + src.left + x;
    for (int i = 0; i < w; ++i) {
        uint32_t p = in[i];
        out[3 * i] = uchar(p >> 16);
        out[3 * i + 1] = uchar(p >> 8);
        out[3 * i + 2] = uchar(p);
    }
}

// Whether the display takes our XRGB pixels as they are: 24-bit TrueColor stored
// in 32 bits, red in the high byte. The image is in this machine's byte order;
// Xlib swaps bytes for a server of the other order.
enum class DirectPixels { Unknown, Yes, No };
DirectPixels g_direct = DirectPixels::Unknown;

XImage* wrap_surface(const Surface& s) {
    if (g_direct == DirectPixels::No || !fl_visual) return nullptr;
    Visual* v = fl_visual->visual;
    XImage* image = nullptr;
    if (fl_visual->depth == 24 && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 &&
        v->blue_mask == 0xFF)
        image = XCreateImage(fl_display, v, 24, ZPixmap, 0,
                             reinterpret_cast<char*>(const_cast<uint32_t*>(s.pixels.data())),
                             unsigned(s.width), unsigned(s.height), 32, s.width * 4);
    if (image && image->bits_per_pixel != 32) {
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
    }
    if (image) image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    g_direct = image ? DirectPixels::Yes : DirectPixels::No;
    return image;
}

// Draws the part of the surface inside area (surface coordinates) at window row
// offset top, within the current clip. The caller has made the window current.
void blit(const Surface& s, int top, Rect area) {
    int64_t l = std::max<int64_t>(area.left, 0), t = std::max<int64_t>(area.top, 0);
    int64_t r = std::min<int64_t>(area.right, s.width), b = std::min<int64_t>(area.bottom, s.height);
    if (l >= r || t >= b) return;
    if (XImage* image = wrap_surface(s)) {
        // The surface's own memory goes to the server: no conversion pass.
        XPutImage(fl_display, fl_window, fl_gc, image, int(l), int(t), int(l), int(t) + top,
                  unsigned(r - l), unsigned(b - t));
        image->data = nullptr;  // the surface keeps its pixels
        XDestroyImage(image);
        return;
    }
    BlitSource src{&s, int(l), int(t)};
    fl_draw_image(blit_row, &src, int(l), int(t) + top, int(r - l), int(b - t), 3);
}

void NativeWindow::draw() {
    Fl_Single_Window::draw();  // the menu bar; the window has no box
    WindowRecord* r = record_of(this);
    if (!r || r->minimised) return;
    int x, y, w, h;
    fl_clip_box(0, top_, r->surface.width, r->surface.height, x, y, w, h);
    if (w <= 0 || h <= 0) return;
    blit(r->surface, top_, Rect{x, y - top_, x + w, y - top_ + h});
}

void NativeWindow::resize(int x, int y, int w, int h) {
    bool sized = w != this->w() || h != this->h();
    Fl_Single_Window::resize(x, y, w, h);
    WindowRecord* r = record_of(this);
    if (!r) return;
    r->x = x;
    r->y = y;
    if (!sized) return;
    r->width = w;
    r->height = h;
    r->client_width = w;
    r->client_height = std::max(h - top_, 0);
    r->surface.resize(r->client_width, r->client_height, 0xFFFFFF);
    WindowId id = r->id;
    send(*r, Msg::Size, r->client_width, r->client_height);
    if (window_alive(id)) post(Message{id, Msg::Paint, 0, 0});
    redraw();
}

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------

void item_label_measure(const Fl_Label* label, int& w, int& h) {
    fl_font(label->font, label->size);
    w = h = 0;
    fl_measure(label->value, w, h, 0);
    w += kCheckMargin + 8;  // and a gap before the shortcut text
}

void item_label_draw(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
    fl_font(label->font, label->size);
    fl_color(label->color);
    if (label->type == kLabelChecked) {
        int cx = x + 3, cy = y + h / 2;
        fl_line_style(FL_SOLID, 2);
        fl_line(cx, cy, cx + 3, cy + 4, cx + 10, cy - 4);
        fl_line_style(0);
    }
    fl_draw(label->value, x + kCheckMargin, y, w - kCheckMargin, h, align, nullptr, 0);
}

void on_menu_item(Fl_Widget* widget, long id) {
    NativeWindow* w = widget ? ours(widget->window()) : nullptr;
    if (WindowRecord* r = record_of(w)) post(Message{r->id, Msg::Command, int32_t(id), 0});
}

// "Ctrl+A", "Shift+Alt+F4": FLTK's shortcut value, or 0 when the text names no key.
int parse_shortcut(std::string text) {
    int mods = 0;
    for (;;) {
        auto take = [&](const char* prefix, int flag) {
            size_t n = std::strlen(prefix);
            if (text.size() <= n || text.compare(0, n, prefix) != 0) return false;
            mods |= flag;
            text.erase(0, n);
            return true;
        };
        if (!take("Ctrl+", FL_CTRL) && !take("Shift+", FL_SHIFT) && !take("Alt+", FL_ALT)) break;
    }
    if (text.size() == 1 && std::isprint(static_cast<unsigned char>(text[0])))
        return mods | std::tolower(static_cast<unsigned char>(text[0]));
    if (text.size() >= 2 && text[0] == 'F') {
        int n = std::atoi(text.c_str() + 1);
        if (n >= 1 && n <= 12 && text.find_first_not_of("0123456789", 1) == std::string::npos)
            return mods | (FL_F + n);
    }
    if (text == "Del" || text == "Delete") return mods | FL_Delete;
    if (text == "Esc") return mods | FL_Escape;
    if (text == "Enter") return mods | FL_Enter;
    return 0;
}

// Bar titles keep FLTK's normal label, which treats a leading "@" as a symbol.
std::string escape_symbols(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '@') out += '@';
        out += c;
    }
    return out;
}

Fl_Menu_Item make_item(MenuModel& m, const MenuItem& src, bool in_popup) {
    Fl_Menu_Item item{};
    std::string text = src.text, tail;
    size_t tab = text.find('\t');
    if (tab != std::string::npos) {
        tail = text.substr(tab + 1);
        text.erase(tab);
    }
    int shortcut = tail.empty() ? 0 : parse_shortcut(tail);
    if (!tail.empty() && !shortcut) text += "   " + tail;
    m.labels.push_back(in_popup ? text : escape_symbols(text));
    item.text = m.labels.back().c_str();
    item.shortcut_ = shortcut;
    item.callback(on_menu_item, long(src.id));
    if (src.flags & kMenuGrayed) item.flags |= FL_MENU_INACTIVE;
    Fl_Labeltype type = FL_NORMAL_LABEL;
    if (in_popup) type = (src.flags & kMenuChecked) ? kLabelChecked : kLabelPlain;
    item.labeltype_ = uchar(type);
    item.labelsize_ = FL_NORMAL_SIZE;
    return item;
}

std::unique_ptr<MenuModel> build_menu(MenuId bar) {
    auto m = std::make_unique<MenuModel>();
    static const std::vector<MenuItem> none;
    const std::vector<MenuItem>* top = menu_items(bar);
    for (const MenuItem& t : top ? *top : none) {
        if (t.flags & kMenuSeparator) continue;
        const std::vector<MenuItem>* popup = t.popup ? menu_items(t.popup) : nullptr;
        Fl_Menu_Item head = make_item(*m, t, false);
        if (!popup) {
            m->items.push_back(head);
            continue;
        }
        head.callback_ = nullptr;
        head.user_data_ = nullptr;
        head.flags |= FL_SUBMENU;
        m->items.push_back(head);
        size_t first = m->items.size();
        for (const MenuItem& p : *popup) {
            if (p.flags & kMenuSeparator) {
                if (m->items.size() > first) m->items.back().flags |= FL_MENU_DIVIDER;
                continue;
            }
            m->items.push_back(make_item(*m, p, true));
        }
        if (m->items.size() > first) m->items.back().flags &= ~FL_MENU_DIVIDER;
        m->items.push_back(Fl_Menu_Item{});
    }
    m->items.push_back(Fl_Menu_Item{});
    return m;
}

// ---------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------

// The virtual key code of an FLTK key, 0 for keys without one.
int32_t virtual_key(int key) {
    if (key >= 'a' && key <= 'z') return key - 'a' + 0x41;
    if (key >= '0' && key <= '9') return key;
    if (key >= FL_KP + '0' && key <= FL_KP + '9') return 0x60 + (key - FL_KP - '0');
    if (key >= FL_F + 1 && key <= FL_F + 24) return 0x70 + (key - FL_F - 1);
    switch (key) {
        case ' ': return 32;
        case FL_Enter: case FL_KP_Enter: return 13;
        case FL_BackSpace: return 8;
        case FL_Tab: return 9;
        case FL_Escape: return 27;
        case FL_Control_L: case FL_Control_R: return kKeyControl;
        case FL_Shift_L: case FL_Shift_R: return 16;
        case FL_Alt_L: case FL_Alt_R: return 18;
        case FL_Pause: return 19;
        case FL_Caps_Lock: return 20;
        case FL_Page_Up: return 33;
        case FL_Page_Down: return 34;
        case FL_End: return 35;
        case FL_Home: return 36;
        case FL_Left: return 37;
        case FL_Up: return 38;
        case FL_Right: return 39;
        case FL_Down: return 40;
        case FL_Insert: return 45;
        case FL_Delete: return 46;
        case FL_Meta_L: return 0x5B;
        case FL_Meta_R: return 0x5C;
        case FL_Menu: return 0x5D;
        case FL_KP + '*': return 0x6A;
        case FL_KP + '+': return 0x6B;
        case FL_KP + '-': return 0x6D;
        case FL_KP + '.': return 0x6E;
        case FL_KP + '/': return 0x6F;
        case FL_Num_Lock: return 0x90;
        case FL_Scroll_Lock: return 0x91;
        case ';': return 0xBA;
        case '=': return 0xBB;
        case ',': return 0xBC;
        case '-': return 0xBD;
        case '.': return 0xBE;
        case '/': return 0xBF;
        case '`': return 0xC0;
        case '[': return 0xDB;
        case '\\': return 0xDC;
        case ']': return 0xDD;
        case '\'': return 0xDE;
        default: return 0;
    }
}

// The one byte a key-down types, or -1.
int32_t typed_byte(int key) {
    if (Fl::event_state(FL_CTRL) && key >= 'a' && key <= 'z') return key - 'a' + 1;
    const char* text = Fl::event_text();
    int length = Fl::event_length();
    if (!text || length <= 0) return -1;
    unsigned char first = static_cast<unsigned char>(text[0]);
    if (length == 1) return first == 127 || first >= 0x80 ? -1 : first;
    int used = 0;
    unsigned code = fl_utf8decode(text, text + length, &used);
    if (used != length || code > 0xFF || code == 127) return -1;
    return int32_t(code);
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

int on_event(int event, Fl_Window* window) {
    NativeWindow* w = ours(window);
    if (!w || w->destroyed) return Fl::handle_(event, window);
    WindowRecord* r = record_of(w);
    switch (event) {
        case FL_KEYDOWN:
        case FL_KEYUP:
            if (Fl::grab()) {
                // A menu is open and has the keys; a release still reaches us, so
                // that a Control key let go meanwhile is not held for ever.
                if (event == FL_KEYUP) post_key(*w, event);
                return Fl::handle_(event, window);
            }
            post_key(*w, event);
            return 1;
        case FL_SHORTCUT:
            return Fl::grab() ? Fl::handle_(event, window) : 1;
        case FL_PUSH:
            if (Fl::grab() || Fl::event_y() < w->top()) return Fl::handle_(event, window);
            if (r && Fl::event_button() == FL_LEFT_MOUSE)
                post(Message{r->id, Msg::LButtonDown, Fl::event_x(), Fl::event_y() - w->top()});
            return 1;
        case FL_CLOSE:
            if (r) post(Message{r->id, Msg::Close, 0, 0});
            return 1;
        case FL_HIDE:
            // The window was unmapped without our asking: minimised.
            if (r && !r->minimised && w->shown()) {
                r->minimised = true;
                send(*r, Msg::Size, 0, 0);
            }
            return Fl::handle_(event, window);
        case FL_SHOW:
            if (r && r->minimised) {
                r->minimised = false;
                WindowId id = r->id;
                send(*r, Msg::Size, r->client_width, r->client_height);
                if (window_alive(id)) post(Message{id, Msg::Paint, 0, 0});
            }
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

bool display_open() {
    if (g_display != DisplayState::Unknown) return g_display == DisplayState::Open;
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "tovik: cannot open the display %s: the desktop backend needs an X display\n",
                     name && *name ? name : "(DISPLAY is not set)");
        g_display = DisplayState::Missing;
        return false;
    }
    fl_open_display(d);
    Bool supported = False;
    XkbSetDetectableAutoRepeat(fl_display, True, &supported);
    Fl::set_labeltype(kLabelPlain, item_label_draw, item_label_measure);
    Fl::set_labeltype(kLabelChecked, item_label_draw, item_label_measure);
    Fl::event_dispatch(on_event);
    g_display = DisplayState::Open;
    return true;
}

}  // namespace

namespace backend {

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Extent screen_size() {
    if (!display_open()) return Extent{};
    int x, y, w, h;
    Fl::screen_xywh(x, y, w, h, 0);
    return Extent{w, h};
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
    int top = r.style == WindowStyle::Fixed ? kMenuBarHeight : 0;
    auto* w = new NativeWindow(r.id, r.x, r.y, r.width, r.height, top);
    w->box(FL_NO_BOX);
    w->copy_label(r.title.c_str());
    w->callback(on_window_callback);
    if (top) {
        w->bar = new Fl_Menu_Bar(0, 0, r.width, top);
        w->bar->box(FL_FLAT_BOX);
        w->bar->down_box(FL_FLAT_BOX);
    }
    w->end();
    if (r.style == WindowStyle::Overlapped) {
        w->resizable(w);
        w->size_range(100, 50);
    }
    r.native = w;
    r.client_width = r.width;
    r.client_height = std::max(r.height - top, 0);
}

void show_window(WindowRecord& r) {
    auto* w = static_cast<NativeWindow*>(r.native);
    if (!w || w->destroyed) return;
    w->show();
    // Without a window manager FLTK moves a framed window by an assumed border.
    XMoveWindow(fl_display, fl_xid(w), r.x, r.y);
    XFlush(fl_display);
}

void destroy_window(WindowRecord& r) {
    auto* w = static_cast<NativeWindow*>(r.native);
    if (!w || w->destroyed) return;
    w->destroyed = true;
    w->hide();
    r.native = nullptr;
    Fl::delete_widget(w);
}

void menu_changed(WindowRecord& r) {
    auto* w = static_cast<NativeWindow*>(r.native);
    if (!w || w->destroyed || !w->bar) return;
    std::unique_ptr<MenuModel> m = build_menu(r.menu);
    w->bar->menu(m->items.data());
    w->menu = std::move(m);
    w->bar->redraw();
}

void surface_changed(WindowRecord& r, Rect area) {
    auto* w = static_cast<NativeWindow*>(r.native);
    if (!w || w->destroyed || r.minimised || !w->shown()) return;
    int64_t l = std::max<int64_t>(area.left, 0), t = std::max<int64_t>(area.top, 0);
    int64_t rt = std::min<int64_t>(area.right, r.surface.width);
    int64_t b = std::min<int64_t>(area.bottom, r.surface.height);
    if (l >= rt || t >= b) return;
    w->damage(FL_DAMAGE_EXPOSE, int(l), int(t) + w->top(), int(rt - l), int(b - t));
}

void present(WindowRecord& r, const Surface& frame) {
    copy_surface(r.surface, frame, r.client_width, r.client_height);
    auto* w = static_cast<NativeWindow*>(r.native);
    if (!w || w->destroyed || r.minimised || !w->shown()) return;
    w->Fl_Window::make_current();
    fl_push_clip(0, w->top(), r.surface.width, r.surface.height);
    blit(r.surface, w->top(), Rect{0, 0, r.surface.width, r.surface.height});
    fl_pop_clip();
    XFlush(fl_display);
}

void poll() {
    if (g_display == DisplayState::Open) Fl::wait(0);
}

void wait_input(int64_t deadline_ms) {
    if (g_display != DisplayState::Open) {
        post_quit();  // nothing can ever arrive
        return;
    }
    while (!queue_has_messages()) {
        double seconds = 1e20;
        if (deadline_ms >= 0) {
            int64_t left = deadline_ms - now_ms();
            if (left <= 0) return;
            seconds = double(left) / 1000.0;
        }
        Fl::wait(seconds);
        // A timeout that expired during the blocking wait runs only at the next wait.
        if (!queue_has_messages()) Fl::wait(0);
    }
}

}  // namespace backend
}  // namespace plat
