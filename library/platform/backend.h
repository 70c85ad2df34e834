// What a backend supplies to the shared platform code (queue.cpp, windows.cpp).
//
// Exactly one backend is linked into a program: headless/ for tests and tools,
// fltk/ for the desktop, web/ for the browser. The shared code owns the window records, menus, the
// message queue and the timers; the backend owns the clock, native windows and
// native input, and turns native input into messages with plat::post. Each hook
// says who calls it and when.
#pragma once

#include "platform.h"

namespace plat {

// One top-level window, owned by windows.cpp.
struct WindowRecord {
    WindowId id = kNoWindow;
    std::string title;
    WindowProc proc = nullptr;
    WindowStyle style = WindowStyle::Fixed;
    int x = 0, y = 0, width = 0, height = 0;  // outer position and size
    int client_width = 0, client_height = 0;  // drawing area, as the backend reports it
    TextLines lines;                          // count 0 unless it shows lines of text
    bool alive = true;
    bool visible = false;
    bool minimised = false;
    MenuId menu = 0;
    Surface surface;         // what the client area shows
    void* native = nullptr;  // the backend's own
};

// Null for an unknown id; destroyed windows keep their record (alive = false).
// Called by the backends for the window a native event belongs to, and by the
// headless test controls.
WindowRecord* find_window(WindowId w);

// Sends a message straight to a window's procedure (not through the queue). Called
// by create_window (Create, Size), destroy_window (Destroy), and by a backend when
// a window's drawing area changes size or is minimised or restored (Size).
intptr_t send(WindowRecord& w, Msg kind, int32_t a = 0, int32_t b = 0);

// The queue's earliest timer deadline, or -1 when no timer runs. Called by wait for
// the deadline it gives wait_input when a tick may end the block.
int64_t next_timer_deadline();

// Whether the queue holds a message. Called by a backend's wait_input, to know that
// input (an idle hook's, a stall handler's, the native event loop's) ends the block,
// and by tests that run the queue dry.
bool queue_has_messages();

// Stops every timer of a window. Called by destroy_window.
void kill_window_timers(WindowId w);

namespace backend {

// Called by the queue for timer deadlines (set_timer, peek, wait) and by now_ms.
int64_t now_ms();
// Null when the backend can show windows; otherwise why not, in one line. Called by
// windows_unavailable, which the library's open calls first.
const char* windows_unavailable();
// Called by screen_size, which the library's open calls once.
Extent screen_size();

// Makes the native window and sets client_width and client_height, before the
// window's procedure sees Create and Size. A backend that cannot make it clears
// alive: the window then gets no messages at all. Called by create_window.
void create_window(WindowRecord& w);
// Called by show_window, only for a live window that is not yet visible.
void show_window(WindowRecord& w);
// Called by destroy_window, once per window, before its procedure sees Destroy.
void destroy_window(WindowRecord& w);
// Called by set_menu, and by append_menu and check_menu_item for every live window
// whose menu bar holds the changed menu.
void menu_changed(WindowRecord& w);

// The window's surface changed inside area: show it (now or at the next flush).
// Called by window_changed and scroll_window_up.
void surface_changed(WindowRecord& w, Rect area);

// Shows the top-left of frame in the window's client area at once. A backend
// that reads the window's surface later copies the frame there (copy_surface).
// Called by present, for a live window.
void present(WindowRecord& w, const Surface& frame);

// Moves native input into the queue without waiting. Called by peek whenever the
// queue is empty.
void poll();

// Blocks until input has been posted or the clock reaches deadline_ms (-1: no
// deadline). The headless backend jumps its clock instead of sleeping, and returns
// stalled when nothing can ever end the block; it never ends the process. Called by
// wait, again and again while the queue is empty and the deadline has not passed.
WaitResult wait_input(int64_t deadline_ms);

}  // namespace backend
}  // namespace plat
