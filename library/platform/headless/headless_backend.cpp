// The headless backend: windows with no screen, for tests and tools.
//
// Implemented: every backend hook. Screen size and the fixed window's drawing
// area are settable (default 1024 x 768 and 601 x 501); a sizable window's
// drawing area is its outer size. The clock is virtual: it starts at 0 and moves
// only when a wait blocks, straight to the next timer deadline. Input is whatever the test
// interface posts, plus what an idle hook or a stall handler feeds when a wait would block. A
// window can show the frame it was presented from in place, without a copy
// (set_present_in_place), for tools that read it only while the frame is current. A wait that
// nothing can ever end is reported to the caller (stalled), never ended here. Lacks: nothing is
// shown anywhere; decorations have no size.
#include "headless.h"

namespace plat {
namespace {

struct HeadlessState {
    Extent screen{1024, 768};
    Extent client{kDrawingAreaWidth, kDrawingAreaHeight};
    int64_t clock = 0;
    int presents = 0;
    headless::IdleHook idle_hook = nullptr;
    void* idle_user = nullptr;
    headless::StallHandler stall_handler = nullptr;
    void* stall_user = nullptr;
    headless::PresentHook present_hook = nullptr;
    void* present_user = nullptr;
    bool present_in_place = false;
};
HeadlessState g_headless;

}  // namespace

namespace backend {

int64_t now_ms() { return g_headless.clock; }

Extent screen_size() { return g_headless.screen; }

const char* windows_unavailable() { return nullptr; }

void create_window(WindowRecord& w) {
    if (w.style == WindowStyle::Fixed) {
        w.client_width = g_headless.client.width;
        w.client_height = g_headless.client.height;
    } else {
        w.client_width = w.width;
        w.client_height = w.height;
    }
}

void show_window(WindowRecord&) {}
void destroy_window(WindowRecord&) {}
void menu_changed(WindowRecord&) {}
void surface_changed(WindowRecord&, Rect) {}

// A window shown in place keeps its frame in `native`.
void present(WindowRecord& w, const Surface& frame) {
    ++g_headless.presents;
    bool in_place = g_headless.present_in_place && frame.width == w.client_width &&
                    frame.height >= w.client_height;
    w.native = in_place ? const_cast<Surface*>(&frame) : nullptr;
    if (!in_place) copy_surface(w.surface, frame, w.client_width, w.client_height);
    if (g_headless.present_hook)
        g_headless.present_hook(headless::shown(w), g_headless.present_user);
}

void poll() {}

WaitResult wait_input(int64_t deadline_ms) {
    if (g_headless.idle_hook) {
        g_headless.idle_hook(g_headless.idle_user);
        if (queue_has_messages()) return {};
    }
    if (deadline_ms >= 0) {
        if (deadline_ms > g_headless.clock) g_headless.clock = deadline_ms;
        return {};
    }
    const char* why =
        "tovik headless: the wait can never end: no input is queued, no idle hook fed any, "
        "and no timer tick can end it";
    if (g_headless.stall_handler) {
        g_headless.stall_handler(why, g_headless.stall_user);
        if (queue_has_messages()) return {};
    }
    return WaitResult{true, why};
}

}  // namespace backend

namespace headless {

void set_screen_size(int width, int height) { g_headless.screen = Extent{width, height}; }
void set_client_size(int width, int height) { g_headless.client = Extent{width, height}; }

void set_idle_hook(IdleHook hook, void* user) {
    g_headless.idle_hook = hook;
    g_headless.idle_user = user;
}

void set_stall_handler(StallHandler handler, void* user) {
    g_headless.stall_handler = handler;
    g_headless.stall_user = user;
}

bool driven_by_hooks() { return g_headless.idle_hook || g_headless.stall_handler; }

void set_present_hook(PresentHook hook, void* user) {
    g_headless.present_hook = hook;
    g_headless.present_user = user;
}

int present_count() { return g_headless.presents; }

void set_present_in_place(bool on) { g_headless.present_in_place = on; }

Shown shown(const WindowRecord& w) {
    if (const auto* frame = static_cast<const Surface*>(w.native))
        return Shown{frame->pixels.data(), w.client_width, w.client_height};
    return Shown{w.surface.pixels.data(), w.surface.width, w.surface.height};
}

void set_minimised(WindowId id, bool minimised) {
    WindowRecord* w = find_window(id);
    if (!w || !w->alive || w->minimised == minimised) return;
    w->minimised = minimised;
    send(*w, Msg::Size);
    if (!minimised) post(Message{id, Msg::Paint, 0, 0});
}

void hide(WindowId id) {
    if (WindowRecord* w = find_window(id)) w->visible = false;
}

}  // namespace headless
}  // namespace plat
