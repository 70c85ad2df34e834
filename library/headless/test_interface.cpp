// The headless test interface (tovik_headless.h): feeds input as the platform's
// messages, runs the virtual clock, and reads back windows, menu and log. Linked
// only into the headless library; it sees the library only through
// library_access.h and the backend only through headless.h.
#include <cctype>

#include "headless/headless.h"
#include "library_access.h"
#include "present_observer.h"
#include "tovik_headless.h"

namespace {

// The window that key presses and typed characters are posted to; it starts at the graphics window
// and only tvh_set_focus moves it, while clicks and menu commands always go to the graphics
// window.
TvhWindow g_focus = TVH_GRAPHICS;
// Set and cleared only by the control key's own down and up in tvh_key_down and tvh_key_up;
// tvh_type_char neither reads nor changes it.
bool g_control_down = false;  // the keyboard's own state, for the characters keys type

// Every value other than TVH_LOG names the graphics window.
plat::WindowId window_of(TvhWindow which) {
    return which == TVH_LOG ? lib::log_window() : lib::graphics_window();
}

// Null when no record is found for the window; each reader below checks for that and returns
// zeros, an empty title or null instead.
plat::WindowRecord* record_of(TvhWindow which) { return plat::find_window(window_of(which)); }

// The character a key types, as the desktop's keyboard translation gives it.
int32_t typed_character(int vk) {
    // Letters come lower-case, or as control codes while control is down: 'C' (67) types 'c' (99)
    // alone and 67 - 65 + 1 = 3 with control. Digits and space type nothing (-1) under control;
    // backspace, tab, enter and escape (8, 9, 13, 27) type themselves; any other key types -1.
    if (vk >= 'A' && vk <= 'Z') return g_control_down ? vk - 'A' + 1 : std::tolower(vk);
    if (vk >= '0' && vk <= '9') return g_control_down ? -1 : vk;
    switch (vk) {
        case 8:
        case 9:
        case 13:
        case 27:
            return vk;
        case 32:
            return g_control_down ? -1 : 32;
        default:
            return -1;
    }
}

// Null for a missing menu or an index outside 0 to size - 1, which the tvh_menu_item_* readers
// turn into "", -1 or 0.
const plat::MenuItem* menu_item(int index) {
    const std::vector<plat::MenuItem>* items = plat::menu_items(lib::run_menu());
    if (!items || index < 0 || size_t(index) >= items->size()) return nullptr;
    return &(*items)[size_t(index)];
}

// Two listeners for each frame shown, the test's hook with its user pointer and the library's
// observer, both fed by forward_present from the one hook the backend holds.
TvhPresentHook g_present_hook = nullptr;
void* g_present_user = nullptr;
headless::PresentObserver g_present_observer = nullptr;

// The observer hears each frame before the test's hook; the second argument goes unused, as
// take_present_hook passes null.
void forward_present(const plat::headless::Shown& shown, void*) {
    if (g_present_observer) g_present_observer(shown.pixels, shown.width, shown.height);
    if (g_present_hook) g_present_hook(shown.pixels, shown.width, shown.height, g_present_user);
}

// Installs the forwarder while either listener is set and removes it when both are null, so it
// must follow every change to either one.
void take_present_hook() {
    bool wanted = g_present_hook || g_present_observer;
    plat::headless::set_present_hook(wanted ? forward_present : nullptr, nullptr);
}

}  // namespace

extern "C" {

void tvh_set_screen_size(int width, int height) { plat::headless::set_screen_size(width, height); }
void tvh_set_client_size(int width, int height) { plat::headless::set_client_size(width, height); }

// Always goes to the graphics window, whatever has focus, and only as a button-down: no button-up
// follows.
void tvh_click(int device_x, int device_y) {
    plat::post(plat::Message{lib::graphics_window(), plat::Msg::LButtonDown, device_x, device_y});
}

void tvh_key_down(int virtual_key) {
    // Control is recorded before the key's message is built, so letters pressed while it is held
    // become control codes.
    if (virtual_key == plat::kKeyControl) g_control_down = true;
    plat::post(plat::Message{window_of(g_focus), plat::Msg::KeyDown, virtual_key,
                             typed_character(virtual_key)});
}

void tvh_key_up(int virtual_key) {
    if (virtual_key == plat::kKeyControl) g_control_down = false;
    plat::post(plat::Message{window_of(g_focus), plat::Msg::KeyUp, virtual_key, 0});
}

void tvh_type_char(unsigned char c) {
    // Virtual key 0 carries the character itself, followed by a key-up; typed_character is not
    // used, so no control translation applies.
    plat::post(plat::Message{window_of(g_focus), plat::Msg::KeyDown, 0, c});
    plat::post(plat::Message{window_of(g_focus), plat::Msg::KeyUp, 0, 0});
}

void tvh_type(const char* text) {
    // A null pointer types nothing; the text ends at its zero byte.
    for (; text && *text; ++text) tvh_type_char(static_cast<unsigned char>(*text));
}

// Posts the command once if some item has the id and is neither grayed nor a separator; otherwise
// nothing is posted and the call fails silently.
void tvh_menu_command(int id) {
    const std::vector<plat::MenuItem>* items = plat::menu_items(lib::run_menu());
    if (!items) return;
    for (const plat::MenuItem& item : *items) {
        if (item.id != id || (item.flags & (plat::kMenuGrayed | plat::kMenuSeparator))) continue;
        plat::post(plat::Message{lib::graphics_window(), plat::Msg::Command, id, 0});
        return;
    }
}

void tvh_close_window(TvhWindow which) {
    plat::post(plat::Message{window_of(which), plat::Msg::Close, 0, 0});
}

void tvh_set_focus(TvhWindow which) { g_focus = which; }

void tvh_hide_window(TvhWindow which) { plat::headless::hide(window_of(which)); }

void tvh_set_minimised(TvhWindow which, int minimised) {
    plat::headless::set_minimised(window_of(which), minimised != 0);
}

int64_t tvh_now_ms(void) { return plat::now_ms(); }

void tvh_set_idle_hook(TvhIdleHook hook, void* user) { plat::headless::set_idle_hook(hook, user); }

void tvh_set_stall_handler(TvhStallHandler handler, void* user) {
    plat::headless::set_stall_handler(handler, user);
}

// The hook is stored before the backend's hook is taken again, so clearing the test's hook still
// keeps frames reaching the observer.
void tvh_set_present_hook(TvhPresentHook hook, void* user) {
    g_present_hook = hook;
    g_present_user = user;
    take_present_hook();
}

const uint32_t* tvh_canvas_pixels(void) {
    const plat::Surface& canvas = lib::canvas();
    // Null when the canvas holds no pixels; otherwise a pointer into the canvas's own pixel
    // vector.
    return canvas.pixels.empty() ? nullptr : canvas.pixels.data();
}

// Width and height may be null; for a missing window they are left unwritten and null is returned.
const uint32_t* tvh_window_pixels(TvhWindow which, int* width, int* height) {
    plat::WindowRecord* r = record_of(which);
    if (!r) return nullptr;
    plat::headless::Shown s = plat::headless::shown(*r);
    if (width) *width = s.width;
    if (height) *height = s.height;
    return s.pixels;
}

uint32_t tvh_window_pixel(TvhWindow which, int x, int y) {
    plat::WindowRecord* r = record_of(which);
    if (!r) return 0;
    plat::headless::Shown s = plat::headless::shown(*r);
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
    // Rows follow one another: at a width of 640, x 3 and y 2 read pixel 2 * 640 + 3 = 1283.
    // Outside the picture, or for a missing window, the result is 0, as a pixel of value 0 also
    // gives.
    return s.pixels[size_t(y) * size_t(s.width) + size_t(x)];
}

int tvh_present_count(void) { return plat::headless::present_count(); }

int tvh_window_alive(TvhWindow which) { return plat::window_alive(window_of(which)); }

int tvh_window_visible(TvhWindow which) {
    plat::WindowRecord* r = record_of(which);
    // A window counts as visible only while it is also alive.
    return r && r->alive && r->visible;
}

int tvh_window_minimised(TvhWindow which) {
    plat::WindowRecord* r = record_of(which);
    return r && r->minimised;
}

void tvh_window_frame(TvhWindow which, int* x, int* y, int* width, int* height) {
    plat::WindowRecord* r = record_of(which);
    if (x) *x = r ? r->x : 0;
    if (y) *y = r ? r->y : 0;
    if (width) *width = r ? r->width : 0;
    if (height) *height = r ? r->height : 0;
}

const char* tvh_window_title(TvhWindow which) {
    plat::WindowRecord* r = record_of(which);
    return r ? r->title.c_str() : "";
}

int tvh_menu_item_count(void) {
    const std::vector<plat::MenuItem>* items = plat::menu_items(lib::run_menu());
    return items ? int(items->size()) : 0;
}

const char* tvh_menu_item_text(int index) {
    const plat::MenuItem* item = menu_item(index);
    return item ? item->text.c_str() : "";
}

int tvh_menu_item_id(int index) {
    const plat::MenuItem* item = menu_item(index);
    return item ? item->id : -1;
}

unsigned tvh_menu_item_flags(int index) {
    const plat::MenuItem* item = menu_item(index);
    return item ? item->flags : 0;
}

// The first item with that id decides; 0 when no item has it.
int tvh_menu_checked(int command_id) {
    for (int i = 0; i < tvh_menu_item_count(); ++i)
        if (tvh_menu_item_id(i) == command_id)
            return (tvh_menu_item_flags(i) & plat::kMenuChecked) != 0;
    return 0;
}

const char* tvh_menu_title(void) {
    const std::vector<plat::MenuItem>* bar =
        plat::menu_items(plat::window_menu(lib::graphics_window()));
    // Reads the graphics window's own menu bar, not the run menu the item readers use; the title
    // is its first entry, or empty.
    return bar && !bar->empty() ? (*bar)[0].text.c_str() : "";
}

int tvh_log_line_count(void) { return lib::log_line_count(); }

const char* tvh_log_line(int index) { return lib::log_line(index); }

int tvh_save_window_png(TvhWindow which, const char* path) {
    plat::WindowRecord* r = record_of(which);
    if (!r) return 0;
    plat::headless::Shown s = plat::headless::shown(*r);
    return plat::save_png(s.pixels, s.width, s.height, path);
}

void tvh_show_frames_in_place(int on) { plat::headless::set_present_in_place(on != 0); }

void tvh_script_position(long long* line, long long* offset, int* at_end) {
    lib::ScriptPosition p = lib::script_position();
    if (line) *line = p.line;
    if (offset) *offset = p.offset;
    if (at_end) *at_end = p.at_end;
}

int tvh_save_canvas_png(const char* path) { return plat::save_png(lib::canvas(), path); }

int tvh_save_pixels_png(const uint32_t* pixels, int width, int height, const char* path) {
    return plat::save_png(pixels, width, height, path);
}

}  // extern "C"

// The library's counterpart of tvh_set_present_hook: it sets the observer and takes the backend's
// hook again the same way.
void headless::observe_presents(PresentObserver observer) {
    g_present_observer = observer;
    take_present_hook();
}
