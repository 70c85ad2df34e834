// What a backend supplies to the shared platform code (queue.cpp, windows.cpp).
//
// Exactly one backend is linked into a program: headless/ for tests and tools,
// fltk/ for the desktop. The shared code owns the window records, menus, the
// message queue and the timers; the backend owns the clock, native windows and
// native input, and turns native input into messages with plat::post.
#pragma once

#include "platform.h"

namespace plat {

// One top-level window, owned by windows.cpp.
struct WindowRecord {
    WindowId id = kNoWindow;
    std::string class_name;
    std::string title;
    WindowProc proc = nullptr;
    WindowStyle style = WindowStyle::Fixed;
    int x = 0, y = 0, width = 0, height = 0;  // outer position and size
    int client_width = 0, client_height = 0;  // drawing area, as the backend reports it
    bool alive = true;
    bool visible = false;
    bool minimised = false;
    MenuId menu = 0;
    Surface surface;  // what the client area shows
    void* native = nullptr;  // the backend's own
};

// Null for an unknown id; destroyed windows keep their record (alive = false).
WindowRecord* find_window(WindowId w);

// Sends a message straight to a window's procedure (not through the queue).
intptr_t send(WindowRecord& w, Msg kind, int32_t a = 0, int32_t b = 0);

// The queue's earliest timer deadline, or -1 when no timer runs.
int64_t next_timer_deadline();

// Whether the queue holds a message.
bool queue_has_messages();

// Stops every timer of a window (destroy_window does this).
void kill_window_timers(WindowId w);

namespace backend {

int64_t now_ms();
Extent screen_size();

// Makes the native window and sets client_width and client_height, before the
// window's procedure sees Create and Size. A backend that cannot make it clears
// alive: the window then gets no messages at all.
void create_window(WindowRecord& w);
void show_window(WindowRecord& w);
void destroy_window(WindowRecord& w);
void menu_changed(WindowRecord& w);

// The window's surface changed inside area: show it (now or at the next flush).
void surface_changed(WindowRecord& w, Rect area);

// Shows the top-left of frame in the window's client area at once. A backend
// that reads the window's surface later copies the frame there (copy_surface).
void present(WindowRecord& w, const Surface& frame);

// Moves native input into the queue without waiting.
void poll();

// Blocks until input has been posted or the clock reaches deadline_ms (-1: no
// deadline). The headless backend jumps its clock instead of sleeping and fails
// loudly when nothing can ever end the block.
void wait_input(int64_t deadline_ms);

}  // namespace backend
}  // namespace plat
