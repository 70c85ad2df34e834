// Browser backend: the program runs in a web page, built with emscripten.
//
// Implemented:
//  - Windows: the first Fixed window is the page's drawing canvas (#tovik-canvas),
//    its drawing area 601 x 501 as on the desktop, its menu bar the page's menu bar
//    above it, its title the page's title. The first Overlapped window is the log
//    panel below it (#tovik-log-canvas), as wide as the canvas and 25 lines of the
//    12-pixel fixed-pitch face tall, its title the panel's caption. Pixels are shown
//    1:1, enlarged by whole pixels on high-density screens, never smoothed.
//  - Menus: the menu bar with its popups as page elements (web_page.js):
//    mnemonics, the shortcut text, separators, grayed items, check marks from our
//    flags. Choosing an item posts Command with its id.
//  - Input: left button down on the canvas posts LButtonDown at the canvas pixel
//    under it; keys typed while the page has the focus post KeyDown (virtual key
//    code, typed byte or -1) and KeyUp to the graphics window, held keys repeat
//    KeyDown. Leaving or closing the page posts Close for the graphics window and
//    lets the program run to its end (a recording keeps its last events).
//  - Waiting: wait_input suspends the program and returns to the browser
//    (Asyncify) until input arrives or the deadline passes: an idle page uses no
//    CPU. A program that runs without waiting (a playback) hands the browser a
//    turn every 16 ms from poll, so the page shows its frames and takes input.
//  - Showing: present keeps the frame in the window's surface; the canvases are
//    drawn from the surfaces when the program hands the browser its turn, which is
//    the only time a browser shows anything.
//  - The page's test hook window.tovik (web_page.js); with ?hashes=1 in the URL
//    every frame presented is hashed as tovik-replay --hashes hashes it.
//  - The script file lives in the program's file system; the page keeps it across
//    reloads (web_page.js).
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
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "../backend.h"
#include "../frame_hash.h"

// The page's side (web_page.js, TovikWeb). Roles: 0 the canvas, 1 the log panel.
// The JavaScript bodies stay as written: clang-format would read them as C++.
// clang-format off
EM_JS(int, tovik_web_hashes_wanted, (), { return TovikWeb.hashesWanted() ? 1 : 0; });
EM_JS(void, tovik_web_screen, (int* width, int* height), {
    var size = TovikWeb.screenSize();
    HEAP32[width >> 2] = size[0];
    HEAP32[height >> 2] = size[1];
});
EM_JS(void, tovik_web_create, (int role, const char* title, int width, int height), {
    TovikWeb.createWindow(role, UTF8ToString(title), width, height);
});
EM_JS(void, tovik_web_show, (int role), { TovikWeb.showWindow(role); });
EM_JS(void, tovik_web_destroy, (int role), { TovikWeb.destroyWindow(role); });
EM_JS(void, tovik_web_menu_begin, (), { TovikWeb.menuBegin(); });
EM_JS(void, tovik_web_menu_title, (const char* text), { TovikWeb.menuTitle(UTF8ToString(text)); });
EM_JS(void, tovik_web_menu_item, (const char* text, int id, int flags), {
    TovikWeb.menuItem(UTF8ToString(text), id, flags);
});
EM_JS(void, tovik_web_menu_end, (), { TovikWeb.menuEnd(); });
EM_JS(void, tovik_web_blit, (int role, const uint32_t* rgba, int width, int top, int bottom), {
    TovikWeb.blit(role, rgba, width, top, bottom);
});
EM_JS(void, tovik_web_frame, (const char* hash), { TovikWeb.frameShown(hash ? UTF8ToString(hash) : null); });
EM_JS(int, tovik_web_take_input, (int32_t* message), { return TovikWeb.takeInput(message); });
EM_JS(void, tovik_web_turn_ending, (int idle), { TovikWeb.turnEnding(idle !== 0); });
// Suspends the program until input arrives or timeout_ms passes (-1: no timeout;
// 0: only the browser's turn).
EM_JS(void, tovik_web_sleep, (int timeout_ms), {
    Asyncify.handleSleep(function(wakeUp) { TovikWeb.sleep(timeout_ms, wakeUp); });
});
// clang-format on

namespace plat {
namespace {

constexpr int kLogLines = 25;
constexpr Font kLogFont{Face::Mono, 12};
constexpr int kRoles = 2;  // the canvas and the log panel
constexpr int kNowhere = -1;
constexpr int64_t kTurnEveryMs = 16;  // a running program hands the browser a turn this often

// The messages web_page.js posts, by number.
static_assert(int(Msg::Close) == 4 && int(Msg::LButtonDown) == 6 && int(Msg::KeyDown) == 7 &&
              int(Msg::KeyUp) == 8 && int(Msg::Command) == 10);
static_assert(kMenuChecked == 1 && kMenuGrayed == 2 && kMenuSeparator == 4);

// What a page element shows of a window, and which of its rows changed since.
struct Shown {
    WindowId window = kNoWindow;
    std::vector<uint32_t> rgba;  // the page's pixel order: R, G, B, A bytes
    int top = 0, bottom = 0;     // rows to draw again
    bool menu_changed = false;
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
            if (const std::vector<MenuItem>* popup =
                    title.popup ? menu_items(title.popup) : nullptr)
                for (const MenuItem& item : *popup)
                    tovik_web_menu_item(item.text.c_str(), item.id, int(item.flags));
        }
    }
    tovik_web_menu_end();
}

// Draws what changed into the page elements: done before every turn of the browser.
void show_changes() {
    for (int i = 0; i < kRoles; ++i) {
        Shown& s = g_web.roles[i];
        WindowRecord* r = find_window(s.window);
        if (!r || !r->alive) continue;
        if (s.menu_changed) {
            s.menu_changed = false;
            send_menu(*r);
        }
        if (s.top >= s.bottom) continue;
        const Surface& surface = r->surface;
        int top = std::min(s.top, surface.height), bottom = std::min(s.bottom, surface.height);
        s.rgba.resize(surface.pixels.size());
        // Only the rows that differ from what the element shows are drawn again: a
        // frame like the last (a halted or a title screen) costs the browser nothing.
        int first = bottom, last = top;
        for (int y = top; y < bottom; ++y) {
            const uint32_t* from = surface.row(y);
            uint32_t* to = s.rgba.data() + size_t(y) * size_t(surface.width);
            bool differs = false;
            for (int x = 0; x < surface.width; ++x) {
                uint32_t c = from[x];  // 0x00RRGGBB to the bytes R, G, B, 255
                uint32_t p =
                    0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
                differs |= p != to[x];
                to[x] = p;
            }
            if (!differs) continue;
            first = std::min(first, y);
            last = y + 1;
        }
        if (first < last) tovik_web_blit(i, s.rgba.data(), surface.width, first, last);
        s.top = s.bottom = 0;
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

// Called by the page when the program's main has returned: what it drew last is shown.
extern "C" EMSCRIPTEN_KEEPALIVE void tovik_web_program_ended() { plat::show_changes(); }

namespace plat {
namespace backend {

int64_t now_ms() { return int64_t(emscripten_get_now()); }

Extent screen_size() {
    int w = 0, h = 0;
    tovik_web_screen(&w, &h);
    return Extent{w, h};
}

void create_window(WindowRecord& r) {
    static bool started = false;
    if (!started) {
        started = true;
        g_web.hashes = tovik_web_hashes_wanted() != 0;
        g_web.last_turn = now_ms();
    }
    int role = r.style == WindowStyle::Fixed ? 0 : 1;
    if (g_web.roles[role].window != kNoWindow) role = kNowhere;
    if (r.style == WindowStyle::Fixed) {
        r.client_width = kDrawingAreaWidth;
        r.client_height = kDrawingAreaHeight;
    } else {
        int line = std::max(font_metrics(kLogFont).line_height(), 1);
        r.client_width = kDrawingAreaWidth;
        r.client_height = kLogLines * line;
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
    if (int role = role_of(r); role == 0) g_web.roles[role].menu_changed = true;
}

void surface_changed(WindowRecord& r, Rect area) {
    if (int role = role_of(r); role != kNowhere)
        mark_rows(g_web.roles[role], area.top, area.bottom, r.surface.height);
}

void present(WindowRecord& r, const Surface& frame) {
    copy_surface(r.surface, frame, r.client_width, r.client_height);
    int role = role_of(r);
    if (role == kNowhere) return;
    mark_rows(g_web.roles[role], 0, r.surface.height, r.surface.height);
    if (role != 0) return;
    if (!g_web.hashes) return tovik_web_frame(nullptr);
    const std::vector<uint32_t>& p = r.surface.pixels;
    char hash[64];
    std::snprintf(hash, sizeof hash, "%s:%016" PRIx64, kNewestFrameHash.name,
                  kNewestFrameHash.hash(p.data(), p.size()));
    tovik_web_frame(hash);
}

void poll() {
    take_input();
    if (now_ms() - g_web.last_turn >= kTurnEveryMs) browser_turn(0);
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
