// Window classes, window records and menus, shared by every backend.
#include <algorithm>
#include <deque>
#include <map>
#include <string>

#include "backend.h"

namespace plat {
namespace {

std::map<std::string, WindowProc> g_classes;
std::deque<WindowRecord> g_windows;  // a window's id is its index + 1; records are never removed
std::deque<std::vector<MenuItem>> g_menus;  // a menu's id is its index + 1

// Ids count from 1, so 0, negatives and ids past the end give null. For example, with two menus,
// id 3 finds nothing.
std::vector<MenuItem>* find_menu(MenuId m) {
    if (m <= 0 || size_t(m) > g_menus.size()) return nullptr;
    return &g_menus[size_t(m) - 1];
}

// Records outlive destroy_window, so find_window can return a dead one; this filters those out for
// every call that acts on a window.
WindowRecord* live(WindowId w) {
    WindowRecord* r = find_window(w);
    return r && r->alive ? r : nullptr;
}

// Every window whose menu bar holds this menu, directly or as a popup.
void notify_menu_changed(MenuId m) {
    // Only one level is checked: the bar itself and the popups its items name directly, not popups
    // inside those popups.
    for (WindowRecord& w : g_windows) {
        if (!w.alive || !w.menu) continue;
        bool uses = w.menu == m;
        if (const std::vector<MenuItem>* bar = find_menu(w.menu))
            for (const MenuItem& item : *bar) uses = uses || item.popup == m;
        if (uses) backend::menu_changed(w);
    }
}

}  // namespace

// Returns dead records too. window_menu relies on this, so a destroyed window still reports its
// menu.
WindowRecord* find_window(WindowId w) {
    if (w <= 0 || size_t(w) > g_windows.size()) return nullptr;
    return &g_windows[size_t(w) - 1];
}

intptr_t send(WindowRecord& w, Msg kind, int32_t a, int32_t b) {
    if (!w.proc) return 0;
    return w.proc(Message{w.id, kind, a, b});
}

void register_class(const char* class_name, WindowProc proc) { g_classes[class_name] = proc; }

// Unknown class names give kNoWindow and add no record. Otherwise the record is appended before
// the backend runs, so a window the backend refuses still uses up its id and stays behind as a
// dead record.
WindowId create_window(const char* class_name, const char* title, WindowStyle style, int x, int y,
                       int w, int h, const TextLines* lines) {
    auto cls = g_classes.find(class_name);
    if (cls == g_classes.end()) return kNoWindow;
    WindowRecord& r = g_windows.emplace_back();
    r.id = WindowId(g_windows.size());
    r.title = title;
    r.proc = cls->second;
    r.style = style;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    if (lines) r.lines = *lines;
    backend::create_window(r);
    if (!r.alive) return kNoWindow;  // the backend could not make it: no messages, no window
    // The backend has filled client_width and client_height by now, so the surface starts at the
    // client size, all 0xFFFFFF.
    r.surface.resize(r.client_width, r.client_height, 0xFFFFFF);
    WindowId id = r.id;
    send(r, Msg::Create);
    // The Create handler may already have destroyed the window, so Size is sent only if the id is
    // still live. The id is saved first so it can be looked up again.
    if (WindowRecord* again = live(id))
        send(*again, Msg::Size, again->client_width, again->client_height);
    return id;
}

void show_window(WindowId w) {
    WindowRecord* r = live(w);
    // A second call on a visible window does nothing, so the backend shows each window once.
    if (!r || r->visible) return;
    r->visible = true;
    backend::show_window(*r);
}

Rect client_rect(WindowId w) {
    WindowRecord* r = live(w);
    // A minimised window reports an empty Rect, as does an unknown one.
    if (!r || r->minimised) return Rect{};
    return Rect{0, 0, r->client_width, r->client_height};
}

Extent screen_size() { return backend::screen_size(); }

const char* windows_unavailable() { return backend::windows_unavailable(); }

void destroy_window(WindowId w) {
    WindowRecord* r = live(w);
    if (!r) return;
    // The flags are cleared before the backend and the Destroy message run, so the handler already
    // sees window_alive false. send still reaches it because it takes the record directly.
    r->alive = false;
    r->visible = false;
    kill_window_timers(w);
    backend::destroy_window(*r);
    send(*r, Msg::Destroy);
}

bool window_alive(WindowId w) { return live(w) != nullptr; }

intptr_t default_proc(const Message& m) {
    if (m.kind == Msg::Close) destroy_window(m.window);
    return 0;
}

Surface* window_surface(WindowId w) {
    WindowRecord* r = live(w);
    return r ? &r->surface : nullptr;
}

void window_changed(WindowId w, Rect area) {
    if (WindowRecord* r = live(w)) backend::surface_changed(*r, area);
}

void present(WindowId w, const Surface& src) {
    WindowRecord* r = live(w);
    if (!r) return;
    backend::present(*r, src);
}

void scroll_window_up(WindowId w, int dy) {
    WindowRecord* r = live(w);
    if (!r || dy <= 0) return;
    Surface& s = r->surface;
    // Rows move up by dy; with width 10 and dy 2, pixel 20 lands at 0. The bottom dy rows keep
    // their old pixels, and a dy of at least the height moves nothing, yet the whole surface is
    // still reported changed.
    if (dy < s.height)
        std::copy(s.pixels.begin() + ptrdiff_t(dy) * s.width, s.pixels.end(), s.pixels.begin());
    backend::surface_changed(*r, Rect{0, 0, s.width, s.height});
}

intptr_t dispatch(const Message& m) {
    WindowRecord* r = live(m.window);
    if (!r || !r->proc) return 0;
    return r->proc(m);
}

MenuId create_menu_bar() {
    g_menus.emplace_back();
    return MenuId(g_menus.size());
}

// Bars and popups share one store and one id sequence.
MenuId create_popup_menu() { return create_menu_bar(); }

void append_menu(MenuId menu, const char* text, int32_t id, unsigned flags, MenuId popup,
                 char control_key) {
    std::vector<MenuItem>* items = find_menu(menu);
    if (!items) return;
    items->push_back(MenuItem{text ? text : "", id, flags, popup, control_key});
    notify_menu_changed(menu);
}

void set_menu(WindowId w, MenuId bar) {
    WindowRecord* r = live(w);
    if (!r) return;
    r->menu = bar;
    backend::menu_changed(*r);
}

void check_menu_item(MenuId menu, int32_t id, bool checked) {
    std::vector<MenuItem>* items = find_menu(menu);
    if (!items) return;
    for (MenuItem& item : *items) {
        // Separators are skipped, and every item with this id changes, not only the first.
        if (item.id != id || (item.flags & kMenuSeparator)) continue;
        item.flags = checked ? (item.flags | kMenuChecked) : (item.flags & ~unsigned(kMenuChecked));
    }
    notify_menu_changed(menu);
}

const std::vector<MenuItem>* menu_items(MenuId menu) { return find_menu(menu); }

MenuId window_menu(WindowId w) {
    WindowRecord* r = find_window(w);
    return r ? r->menu : 0;
}

}  // namespace plat
