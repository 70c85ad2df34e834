// Browser backend: the program runs in a web page, built with emscripten. The
// page's side is the --pre-js files beside this one (page.js lists them); before
// the program starts they ask for the numbers they share with this file
// (tovik_web_backend_facts), so that nothing is written twice.
//
// Implemented:
//  - Windows: the first Fixed window is the page's drawing canvas (#tovik-canvas),
//    its drawing area kDrawingAreaWidth x kDrawingAreaHeight as on the desktop, its
//    menu bar the page's menu bar above it, its title the page's title. The first
//    Overlapped window is the log panel below it (#tovik-log-canvas), as wide as the
//    canvas and as tall as the lines of text it was created to show (TextLines),
//    its title the panel's caption. Pixels are shown 1:1, enlarged by whole pixels
//    on high-density screens, never smoothed.
//  - Menus: the menu bar with its popups as page elements (page_menus.js):
//    mnemonics, separators, grayed items, check marks from our flags, and the
//    shortcut "Ctrl+" and each item's control_key, whose keys the page keeps from
//    the browser. Choosing an item posts Command with its id.
//  - Input: left button down on the canvas posts LButtonDown at the canvas pixel
//    under it; keys typed while the page has the focus post KeyDown (virtual key
//    code, typed byte or -1) and KeyUp to the graphics window, held keys repeat
//    KeyDown. Leaving or closing the page posts Close for the graphics window and
//    lets the program run to its end (a recording keeps its last events).
//  - Waiting: wait_input suspends the program and returns to the browser
//    (Asyncify) until input arrives or the deadline passes: an idle page uses no
//    CPU. A program that runs without waiting (a playback) hands the browser a
//    turn every kTurnEveryMs, so the page shows its frames and takes input: from
//    present, right after the frame it presents, or from poll while it presents
//    nothing.
//  - Showing: the canvases are drawn when the program hands the browser its turn,
//    which is the only time a browser shows anything, and only where they changed
//    (frame_diff.h). present copies nothing: the graphics canvas is drawn from the
//    frame last presented, read in place at the turn, so that a playback of many
//    frames between two turns converts and draws only the last of them. The log
//    panel is drawn from its window's surface.
//  - The page's test hook window.tovik, installed when the URL asks (?test=1;
//    page_test_hook.js); with ?hashes=1 too, every frame presented is hashed as
//    tovik-replay --hashes hashes it.
//  - The script file lives in the program's file system; the page keeps it across
//    reloads, saves and loads it (page_script.js), under the name the library
//    gives (library/web/page_facts.cpp).
//  - Text: the glyph atlases, fetched by size at their first use (web_atlas.cpp).
//
// Lacking:
//  - More than one window of each style: further windows keep their surfaces but
//    show nowhere.
//  - Closing, minimising or resizing the log panel; menus on Overlapped windows.
//  - Right and middle buttons, mouse motion, wheel, double clicks: dropped.
//  - Keys a browser keeps for itself (it never tells the page of them).
#include <emscripten.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../backend.h"
#include "../frame_diff.h"
#include "../frame_hash.h"

// The page's side (TovikWeb, page_*.js). A role names a page element: kGraphics the
// canvas, kLog the log panel.
// The JavaScript bodies stay as written: clang-format would read them as C++.
// clang-format off
EM_JS(int, tovik_web_hashes_wanted, (), { return TovikWeb.hashFrames ? 1 : 0; });
EM_JS(void, tovik_web_screen, (int* width, int* height), {
    var size = TovikWeb.windows.screenSize();
    HEAP32[width >> 2] = size[0];
    HEAP32[height >> 2] = size[1];
});
EM_JS(void, tovik_web_create, (int role, const char* title, int width, int height), {
    TovikWeb.windows.create(role, UTF8ToString(title), width, height);
});
EM_JS(void, tovik_web_show, (int role), { TovikWeb.windows.show(role); });
EM_JS(void, tovik_web_destroy, (int role), { TovikWeb.windows.destroy(role); });
EM_JS(void, tovik_web_menu_begin, (), { TovikWeb.menus.begin(); });
EM_JS(void, tovik_web_menu_title, (const char* text), { TovikWeb.menus.title(UTF8ToString(text)); });
EM_JS(void, tovik_web_menu_item, (const char* label, int id, int flags, int control_key), {
    TovikWeb.menus.item(UTF8ToString(label), id, flags, control_key);
});
EM_JS(void, tovik_web_menu_end, (), { TovikWeb.menus.end(); });
EM_JS(void, tovik_web_blit, (int role, const uint32_t* rgba, int width, int height, int left, int top, int right, int bottom), {
    TovikWeb.windows.blit(role, rgba, width, height, left, top, right, bottom);
});
EM_JS(void, tovik_web_frame, (const char* hash), { TovikWeb.windows.frameShown(hash ? UTF8ToString(hash) : null); });
EM_JS(int, tovik_web_take_input, (int32_t* message), { return TovikWeb.turns.takeInput(message); });
EM_JS(void, tovik_web_turn_ending, (int idle), { TovikWeb.turns.turnEnding(idle !== 0); });
// Suspends the program until input arrives or timeout_ms passes (-1: no timeout;
// 0: only the browser's turn).
EM_JS(void, tovik_web_sleep, (int timeout_ms), {
    Asyncify.handleSleep(function(wakeUp) { TovikWeb.turns.sleep(timeout_ms, wakeUp); });
});
// clang-format on

namespace plat {
namespace {

enum Role { kGraphics, kLog, kRoles };
constexpr int kNowhere = -1;
constexpr int64_t kTurnEveryMs = 16;  // a running program hands the browser a turn this often
constexpr uint32_t kNeverShown = 0xFF000000u;  // no surface pixel (0x00RRGGBB) is this

// What a page element shows of a window, and which of its rows may have changed since.
struct Shown {
    WindowId window = kNoWindow;
    std::vector<uint32_t> xrgb;  // what the element shows, as surfaces hold pixels
    std::vector<uint32_t> rgba;  // the same as the page's bytes R, G, B, A (rgba_of)
    int top = 0, bottom = 0;     // rows to look at again
    bool menu_changed = false;
    // The frame last presented, read in place (its top rows are the window's
    // client area): null while the window's surface holds what it shows.
    const Surface* frame = nullptr;
    bool frame_waiting = false;  // presented since the last turn, not drawn yet
};

struct WebState {
    Shown roles[kRoles];
    bool hashes = false;
    int64_t last_turn = 0;
};
WebState g_web;

int role_of(const WindowRecord& r) {
    for (int i = 0; i < kRoles; ++i)
        if (g_web.roles[i].window == r.id) return i;
    return kNowhere;
}

void mark_rows(Shown& s, int64_t top, int64_t bottom, int height) {
    top = std::max<int64_t>(top, 0);
    bottom = std::min<int64_t>(bottom, height);
    if (top >= bottom) return;
    if (s.top >= s.bottom) {
        s.top = int(top);
        s.bottom = int(bottom);
        return;
    }
    s.top = std::min(s.top, int(top));
    s.bottom = std::max(s.bottom, int(bottom));
}

void send_menu(const WindowRecord& r) {
    tovik_web_menu_begin();
    if (const std::vector<MenuItem>* bar = menu_items(r.menu)) {
        for (const MenuItem& title : *bar) {
            if (title.flags & kMenuSeparator) continue;
            tovik_web_menu_title(title.text.c_str());
            const std::vector<MenuItem>* popup = title.popup ? menu_items(title.popup) : nullptr;
            if (!popup) continue;
            for (const MenuItem& item : *popup) {
                // The page writes the shortcut from control_key: the label is the text
                // before the tab.
                std::string label = item.text.substr(0, item.text.find('\t'));
                tovik_web_menu_item(label.c_str(), item.id, int(item.flags),
                                    static_cast<unsigned char>(item.control_key));
            }
        }
    }
    tovik_web_menu_end();
}

// A surface pixel 0x00RRGGBB as the word whose bytes in memory are R, G, B and an
// opaque A: the page's ImageData reads the words as they lie.
static_assert(std::endian::native == std::endian::little, "wasm is little-endian");
constexpr uint32_t rgba_of(uint32_t c) {
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Draws into the page element of role what differs there from `from` in the rows
// marked since the last time: a frame like the one shown (a halted program, a title
// screen) costs the browser nothing. The loops are plain, for the compiler to
// vectorise.
void show_rows(int role, Shown& s, const Surface& from) {
    int top = std::min(s.top, from.height), bottom = std::min(s.bottom, from.height);
    s.top = s.bottom = 0;
    if (s.xrgb.size() != from.pixels.size()) {
        s.xrgb.assign(from.pixels.size(), kNeverShown);
        s.rgba.assign(from.pixels.size(), 0);
    }
    Rect box = changed_box(from.pixels.data(), s.xrgb.data(), from.width, top, bottom);
    if (is_empty(box)) return;
    size_t width = size_t(box.right - box.left);
    for (int64_t y = box.top; y < box.bottom; ++y) {
        size_t at = size_t(y) * size_t(from.width) + size_t(box.left);
        const uint32_t* c = from.pixels.data() + at;
        uint32_t* out = s.rgba.data() + at;
        for (size_t x = 0; x < width; ++x) out[x] = rgba_of(c[x]);
        std::memcpy(s.xrgb.data() + at, c, width * sizeof(uint32_t));
    }
    tovik_web_blit(role, s.rgba.data(), from.width, from.height, int(box.left), int(box.top),
                   int(box.right), int(box.bottom));
}

// Draws what changed into the page elements: done before every turn of the browser.
void show_changes() {
    for (int i = 0; i < kRoles; ++i) {
        Shown& s = g_web.roles[i];
        s.frame_waiting = false;
        WindowRecord* r = find_window(s.window);
        if (!r || !r->alive) continue;
        if (s.menu_changed) {
            s.menu_changed = false;
            send_menu(*r);
        }
        if (s.top < s.bottom) show_rows(i, s, s.frame ? *s.frame : r->surface);
    }
}

// Moves the page's input into the queue.
void take_input() {
    int32_t m[4];
    while (tovik_web_take_input(m)) {
        int role = m[0];
        if (role < 0 || role >= kRoles || g_web.roles[role].window == kNoWindow) continue;
        post(Message{g_web.roles[role].window, Msg(m[1]), m[2], m[3]});
    }
}

// Hands the browser its turn: what changed is shown first, and the page's own
// tasks run (the script file is kept, tests waiting for an idle program hear of it).
void browser_turn(int timeout_ms) {
    show_changes();
    bool idle = timeout_ms != 0 && !queue_has_messages();
    tovik_web_turn_ending(idle ? 1 : 0);
    tovik_web_sleep(timeout_ms);
    g_web.last_turn = backend::now_ms();
    take_input();
}

}  // namespace

}  // namespace plat

// Called by the page before the program starts: the numbers the page and this file
// share, as JSON (the roles, the messages the page posts [role, kind, a, b], the
// menu flags).
extern "C" EMSCRIPTEN_KEEPALIVE const char* tovik_web_backend_facts() {
    using namespace plat;
    static char json[320];
    std::snprintf(json, sizeof json,
                  "{\"roles\":{\"graphics\":%d,\"log\":%d},"
                  "\"messages\":{\"close\":%d,\"buttonDown\":%d,\"keyDown\":%d,\"keyUp\":%d,"
                  "\"command\":%d},"
                  "\"menuFlags\":{\"checked\":%u,\"grayed\":%u,\"separator\":%u}}",
                  int(kGraphics), int(kLog), int(Msg::Close), int(Msg::LButtonDown),
                  int(Msg::KeyDown), int(Msg::KeyUp), int(Msg::Command), unsigned(kMenuChecked),
                  unsigned(kMenuGrayed), unsigned(kMenuSeparator));
    return json;
}

// Called by the test hook (page_test_hook.js) to hash a picture as a present of the
// frame would: it writes count pixels (0x00RRGGBB) where the first call points, then
// takes the second's "ALGORITHM:HEX" line.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t* tovik_web_test_pixels(int count) {
    static std::vector<uint32_t> pixels;
    pixels.assign(size_t(count > 0 ? count : 0), 0);
    return pixels.data();
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* tovik_web_test_hash(const uint32_t* pixels, int count) {
    static FrameHashText hash;
    hash = frame_hash_text(pixels, size_t(count > 0 ? count : 0));
    return hash.text;
}

// Called by the page when the program's main has returned: what it drew last is shown
// (the canvas as the program left it, when it ended with a frame still waiting).
extern "C" EMSCRIPTEN_KEEPALIVE void tovik_web_program_ended() { plat::show_changes(); }

namespace plat {
namespace backend {

int64_t now_ms() { return int64_t(emscripten_get_now()); }

Extent screen_size() {
    int w = 0, h = 0;
    tovik_web_screen(&w, &h);
    return Extent{w, h};
}

const char* windows_unavailable() { return nullptr; }

void create_window(WindowRecord& r) {
    static bool started = false;
    if (!started) {
        started = true;
        g_web.hashes = tovik_web_hashes_wanted() != 0;
        g_web.last_turn = now_ms();
    }
    int role = r.style == WindowStyle::Fixed ? kGraphics : kLog;
    if (g_web.roles[role].window != kNoWindow) role = kNowhere;
    if (r.style == WindowStyle::Fixed) {
        r.client_width = kDrawingAreaWidth;
        r.client_height = kDrawingAreaHeight;
    } else if (r.lines.count > 0) {  // every line it keeps, below the canvas
        r.client_width = kDrawingAreaWidth;
        r.client_height = r.lines.count * std::max(font_metrics(r.lines.font).line_height(), 1);
    } else {
        r.client_width = r.width;
        r.client_height = r.height;
    }
    if (role == kNowhere) return;
    g_web.roles[role].window = r.id;
    tovik_web_create(role, r.title.c_str(), r.client_width, r.client_height);
    mark_rows(g_web.roles[role], 0, r.client_height, r.client_height);
}

void show_window(WindowRecord& r) {
    if (int role = role_of(r); role != kNowhere) tovik_web_show(role);
}

void destroy_window(WindowRecord& r) {
    int role = role_of(r);
    if (role == kNowhere) return;
    show_changes();
    tovik_web_destroy(role);
}

void menu_changed(WindowRecord& r) {
    if (int role = role_of(r); role == kGraphics) g_web.roles[role].menu_changed = true;
}

void surface_changed(WindowRecord& r, Rect area) {
    if (int role = role_of(r); role != kNowhere)
        mark_rows(g_web.roles[role], area.top, area.bottom, r.surface.height);
}

// The graphics canvas reads the frame in place when its rows are laid out as the
// window's surface would hold them; anything else is copied into the surface.
void present(WindowRecord& r, const Surface& frame) {
    int role = role_of(r);
    const Surface& shows = r.surface;
    bool in_place = role == kGraphics && frame.width == shows.width &&
                    frame.height >= shows.height && frame.pixels.size() >= shows.pixels.size();
    if (!in_place) copy_surface(r.surface, frame, r.client_width, r.client_height);
    if (role == kNowhere) return;
    Shown& s = g_web.roles[role];
    s.frame = in_place ? &frame : nullptr;
    s.frame_waiting = in_place;
    mark_rows(s, 0, shows.height, shows.height);
    if (role != kGraphics) return;
    if (!g_web.hashes) {
        tovik_web_frame(nullptr);
    } else {
        const uint32_t* p = in_place ? frame.pixels.data() : shows.pixels.data();
        tovik_web_frame(frame_hash_text(p, shows.pixels.size()).text);
    }
    if (now_ms() - g_web.last_turn >= kTurnEveryMs) browser_turn(0);
}

// A frame presented since the last turn waits for the turn of the next present:
// the program may have drawn over the canvas since, and then the pass that polls
// presents it right after. Only a program that has stopped presenting (a playback
// of events it draws nothing for) has its turn here with a frame waiting, one turn
// late: its canvas is then the frame it presented (or at most, when the program
// has just drawn again, the frame this pass is about to present).
void poll() {
    take_input();
    int64_t since = now_ms() - g_web.last_turn;
    if (since < kTurnEveryMs) return;
    if (g_web.roles[kGraphics].frame_waiting && since < 2 * kTurnEveryMs) return;
    browser_turn(0);
}

WaitResult wait_input(int64_t deadline_ms) {
    take_input();
    if (queue_has_messages()) return {};
    int timeout = -1;
    if (deadline_ms >= 0) {
        int64_t left = deadline_ms - now_ms();
        if (left <= 0) return {};
        timeout = int(std::min<int64_t>(left, 1 << 30));
    }
    browser_turn(timeout);
    return {};
}

}  // namespace backend
}  // namespace plat
