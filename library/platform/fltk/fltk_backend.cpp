// Desktop backend: real top-level windows on X11 through FLTK 1.3.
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
//  - Pixels: a window shows its record's surface (fltk_pixels.h). A present sends
//    only the rows that changed since the last one, or nothing, through shared
//    memory when the server is local; other changes are damaged and drawn at the
//    next flush, which every wait makes. Exposed areas are redrawn from the
//    surface without the window procedure.
//  - Menus: the window's menu bar with its popups; "&" mnemonics, "\t" shortcut
//    text shown at the right (Ctrl+, Shift+, Alt+ and one key), separators,
//    grayed items, check marks drawn from our flags only. Choosing an item posts
//    Command with its id (the item's argument).
//  - Input: left button down in the drawing area posts LButtonDown in drawing-area
//    pixels; keys post KeyDown (virtual key code, typed byte or -1) and KeyUp to the
//    window that has them. Every key is taken before FLTK sees it (its shortcuts,
//    Tab navigation and Escape never act), except while a menu is open: then the
//    menu gets the keys it can safely act on and only releases are posted (see
//    "The open menu"). Held keys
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
//  - Up, BackSpace and Shift+Tab in an open menu (FLTK 1.3.8 crashes on them);
//    Down and Tab move through the items, Tab wrapping round.
//  - Right and middle buttons, mouse motion, wheel, double clicks: dropped.
//  - Keys typing text outside Latin-1 (dropped as characters; the KeyDown stays).
//  - Timer and paint messages while a menu is open: they come when it closes.
//  - A scale that follows the window to another screen, or fractional scales.
//  - Surviving the loss of the display connection: Xlib ends the process then.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Single_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <sys/select.h>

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
#include "fltk_pixels.h"

namespace plat {
namespace {

// The menu bar takes what the outer 601 x 540 leaves above the drawing area (library pixels).
constexpr int kMenuBarHeight = 540 - kDrawingAreaHeight;
constexpr int kCheckMargin = 18;  // room for a check mark left of every popup item's text

// Screen pixels per library pixel (1, 2 or 3), chosen when the display opens. The
// library works in library pixels throughout; only this backend sees the screen.
int g_scale = 1;

// The window manager's decoration around a normal window, in screen pixels; zero
// without a window manager.
struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};
FrameExtents g_frame;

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

// Geometry in screen pixels.
class NativeWindow : public Fl_Single_Window {
  public:
    NativeWindow(WindowId id, int x, int y, int w, int h, int top)
        : Fl_Single_Window(x, y, w, h), id_(id), top_(top) {}

    WindowId id() const { return id_; }
    int top() const { return top_; }
    bool destroyed = false;
    Fl_Menu_Bar* bar = nullptr;
    std::unique_ptr<MenuModel> menu;
    fltk::WindowPixels pixels;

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

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------

void item_label_measure(const Fl_Label* label, int& w, int& h) {
    fl_font(label->font, label->size);
    w = h = 0;
    fl_measure(label->value, w, h, 0);
    w += (kCheckMargin + 8) * g_scale;  // and a gap before the shortcut text
}

void item_label_draw(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
    fl_font(label->font, label->size);
    fl_color(label->color);
    int n = g_scale, margin = kCheckMargin * n;
    if (label->type == kLabelChecked) {
        int cx = x + 3 * n, cy = y + h / 2;
        fl_line_style(FL_SOLID, 2 * n);
        fl_line(cx, cy, cx + 3 * n, cy + 4 * n, cx + 10 * n, cy - 4 * n);
        fl_line_style(0);
    }
    fl_draw(label->value, x + margin, y, w - margin, h, align, nullptr, 0);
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
    item.labelsize_ = uchar(FL_NORMAL_SIZE * g_scale);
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
        case ' ':
            return 32;
        case FL_Enter:
        case FL_KP_Enter:
            return 13;
        case FL_BackSpace:
            return 8;
        case FL_Tab:
            return 9;
        case FL_Escape:
            return 27;
        case FL_Control_L:
        case FL_Control_R:
            return kKeyControl;
        case FL_Shift_L:
        case FL_Shift_R:
            return 16;
        case FL_Alt_L:
        case FL_Alt_R:
            return 18;
        case FL_Pause:
            return 19;
        case FL_Caps_Lock:
            return 20;
        case FL_Page_Up:
            return 33;
        case FL_Page_Down:
            return 34;
        case FL_End:
            return 35;
        case FL_Home:
            return 36;
        case FL_Left:
            return 37;
        case FL_Up:
            return 38;
        case FL_Right:
            return 39;
        case FL_Down:
            return 40;
        case FL_Insert:
            return 45;
        case FL_Delete:
            return 46;
        case FL_Meta_L:
            return 0x5B;
        case FL_Meta_R:
            return 0x5C;
        case FL_Menu:
            return 0x5D;
        case FL_KP + '*':
            return 0x6A;
        case FL_KP + '+':
            return 0x6B;
        case FL_KP + '-':
            return 0x6D;
        case FL_KP + '.':
            return 0x6E;
        case FL_KP + '/':
            return 0x6F;
        case FL_Num_Lock:
            return 0x90;
        case FL_Scroll_Lock:
            return 0x91;
        case ';':
            return 0xBA;
        case '=':
            return 0xBB;
        case ',':
            return 0xBC;
        case '-':
            return 0xBD;
        case '.':
            return 0xBE;
        case '/':
            return 0xBF;
        case '`':
            return 0xC0;
        case '[':
            return 0xDB;
        case '\\':
            return 0xDC;
        case ']':
            return 0xDD;
        case '\'':
            return 0xDE;
        default:
            return 0;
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

// A left click in the drawing area, at the library pixel under it: every screen
// pixel of an enlarged pixel gives that pixel.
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
// The open menu
// ---------------------------------------------------------------------------
//
// While a popup of the menu bar is open, FLTK's pulldown loop holds the grab and
// every pointer and key event goes to its menu windows. FLTK 1.3.8's menu code
// (menuwindow::early_hide_handle) has two ways to crash there, and neither may be
// reached:
//  - The keys that move backwards (BackSpace, Up, Shift+Tab) call backward() on
//    menu number -1, an index before its array, whenever the pointer has left the
//    menu or a click outside it or Escape has just closed it. They never reach it.
//  - A menu that has just been closed (an item chosen, a click outside, Escape)
//    hides its windows at once but keeps the grab until its loop sees the state,
//    which happens only after every event already read has been handled. Input
//    in that span is ours: keys and drawing-area clicks go to the program as if no
//    menu had been open, and nothing else, above all no push on the bar (which
//    would start a second pulldown inside the first), reaches FLTK.

enum class MenuPhase { Shut, Open, Closing };

MenuPhase menu_phase() {
    if (!Fl::grab()) return MenuPhase::Shut;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->menu_window() && w->shown()) return MenuPhase::Open;
    return MenuPhase::Closing;
}

bool is_input(int event) {
    switch (event) {
        case FL_PUSH:
        case FL_RELEASE:
        case FL_DRAG:
        case FL_MOVE:
        case FL_ENTER:
        case FL_LEAVE:
        case FL_MOUSEWHEEL:
        case FL_KEYDOWN:
        case FL_KEYUP:
        case FL_SHORTCUT:
            return true;
        default:
            return false;
    }
}

// The keys an open menu acts on that cannot reach backward(): moving down and
// across (Down and Tab wrap around), choosing, closing, and mnemonic letters.
bool safe_menu_key(int key) {
    switch (key) {
        case FL_Down:
        case FL_Left:
        case FL_Right:
        case FL_Enter:
        case FL_KP_Enter:
        case FL_Escape:
            return true;
        case FL_Tab:
            return !Fl::event_shift();
        default:
            return key >= ' ' && key < 127;
    }
}

int to_open_menu(int event, NativeWindow* w, Fl_Window* window) {
    switch (event) {
        case FL_KEYDOWN:
            return safe_menu_key(Fl::event_key()) ? Fl::handle_(event, window) : 1;
        case FL_KEYUP:
            // A release still reaches us, so that a Control key let go meanwhile is
            // not held for ever.
            if (w) post_key(*w, event);
            return Fl::handle_(event, window);
        default:
            return Fl::handle_(event, window);
    }
}

int to_closing_menu(int event, NativeWindow* w) {
    WindowRecord* r = record_of(w);
    if (!r) return 1;
    if (event == FL_KEYDOWN || event == FL_KEYUP) post_key(*w, event);
    if (event == FL_PUSH) post_click(*r, *w);
    return 1;
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

int on_event(int event, Fl_Window* window) {
    NativeWindow* w = ours(window);
    if (w && w->destroyed) w = nullptr;
    if (is_input(event)) {
        switch (menu_phase()) {
            case MenuPhase::Open:
                return to_open_menu(event, w, window);
            case MenuPhase::Closing:
                return to_closing_menu(event, w);
            case MenuPhase::Shut:
                break;
        }
    }
    if (!w) return Fl::handle_(event, window);
    WindowRecord* r = record_of(w);
    switch (event) {
        case FL_KEYDOWN:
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

// Puts the window's outer frame at (x, y) on the screen, with or without a window
// manager. FLTK maps its windows with static gravity, which names the position of
// the client area, and shifts them by a border it assumes. North-west gravity
// names the frame's top-left corner instead, and a window manager keeps to it
// when it places the window and when the window asks to move; without one the
// window is its own frame and moves there. (Reading _NET_FRAME_EXTENTS after the
// window is mapped and moving the client by it would take a round trip to the
// window manager and show the window at the wrong place first.)
void place(NativeWindow& w, int x, int y) {
    Window xid = fl_xid(&w);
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

// The window procedure never hears of FLTK's own close path either.
void on_window_callback(Fl_Widget* widget, void*) {
    if (WindowRecord* r = record_of(ours(static_cast<Fl_Window*>(widget))))
        post(Message{r->id, Msg::Close, 0, 0});
}

// ---------------------------------------------------------------------------
// The display
// ---------------------------------------------------------------------------

// TOVIK_SCALE=1, 2 or 3 when set; otherwise from the resolution the desktop
// announces (Xft.dpi in the X resources: 192 and up is 2, 288 and up is 3), as
// far as the graphics window still fits on the screen.
int choose_scale() {
    if (const char* forced = std::getenv("TOVIK_SCALE"); forced && *forced) {
        if (std::strlen(forced) == 1 && forced[0] >= '1' && forced[0] <= '3')
            return forced[0] - '0';
        std::fprintf(stderr, "tovik: TOVIK_SCALE=%s ignored: the scale is 1, 2 or 3\n", forced);
    }
    double dpi = 96;
    if (const char* resources = XResourceManagerString(fl_display)) {
        XrmInitialize();
        if (XrmDatabase db = XrmGetStringDatabase(resources)) {
            char* type = nullptr;
            XrmValue value{};
            if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
                dpi = std::atof(value.addr);
            XrmDestroyDatabase(db);
        }
    }
    int n = dpi >= 288 ? 3 : dpi >= 192 ? 2 : 1;
    int x, y, w, h;
    Fl::screen_xywh(x, y, w, h, 0);
    while (n > 1 && (601 * n > w || 540 * n > h)) --n;
    return n;
}

bool wm_supports(const char* name) {
    Atom wanted = XInternAtom(fl_display, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen),
                           XInternAtom(fl_display, "_NET_SUPPORTED", False), 0, 4096, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data && type == XA_ATOM && format == 32) {
        const long* atoms = reinterpret_cast<const long*>(data);
        found = std::find(atoms, atoms + count, long(wanted)) != atoms + count;
    }
    if (data) XFree(data);
    return found;
}

// The decoration the window manager will put around a normal window, asked for
// on a window that is never mapped (_NET_REQUEST_FRAME_EXTENTS), so that windows
// can be made of the right size before they are shown. Zero without a window
// manager, or when it does not answer within 300 ms.
FrameExtents query_frame_extents() {
    FrameExtents extents;
    if (!wm_supports("_NET_REQUEST_FRAME_EXTENTS")) return extents;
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
    int64_t deadline = backend::now_ms() + 300;
    for (bool answered = false; !answered;) {
        XEvent e;
        while (!answered && XCheckTypedWindowEvent(d, probe, PropertyNotify, &e))
            answered = e.xproperty.atom == frame;
        int64_t left = deadline - backend::now_ms();
        if (answered || left <= 0) break;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(d), &fds);
        timeval wait{0, long(left) * 1000};
        select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &wait);
        XEventsQueued(d, QueuedAfterReading);
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, probe, frame, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32 && count == 4) {
        const long* v = reinterpret_cast<const long*>(data);
        extents = FrameExtents{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    }
    if (data) XFree(data);
    XDestroyWindow(d, probe);
    return extents;
}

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
    g_scale = choose_scale();
    g_frame = query_frame_extents();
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
    auto* w = static_cast<NativeWindow*>(r.native);
    if (!w || w->destroyed) return;
    w->show();
    place(*w, r.x * g_scale, r.y * g_scale);
}

void destroy_window(WindowRecord& r) {
    auto* w = static_cast<NativeWindow*>(r.native);
    if (!w || w->destroyed) return;
    w->destroyed = true;
    w->pixels.release();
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
    const Rect on = clip_to_surface(r.surface, area);
    if (is_empty(on)) return;
    const int n = g_scale;
    w->damage(FL_DAMAGE_EXPOSE, int(on.left) * n, int(on.top) * n + w->top(),
              int(on.right - on.left) * n, int(on.bottom - on.top) * n);
}

void present(WindowRecord& r, const Surface& frame) {
    copy_surface(r.surface, frame, r.client_width, r.client_height);
    auto* w = static_cast<NativeWindow*>(r.native);
    if (!w || w->destroyed || r.minimised || !w->shown()) return;
    w->Fl_Window::make_current();
    fl_push_clip(0, w->top(), r.surface.width * g_scale, r.surface.height * g_scale);
    w->pixels.present(r.surface, w->top(), g_scale);
    fl_pop_clip();
    XFlush(fl_display);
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
