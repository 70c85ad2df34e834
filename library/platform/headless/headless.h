// Controls of the headless backend, for the library's headless side
// (library/headless/: the test interface and the unattended run), which reaches the
// backend only through these.
#pragma once

#include "../backend.h"

namespace plat::headless {

void set_screen_size(int width, int height);
void set_client_size(int width, int height);

using IdleHook = void (*)(void* user);
using StallHandler = void (*)(const char* message, void* user);
// What a window's client area shows: its own surface, or the frame it was last
// presented from when that frame is shown in place.
struct Shown {
    const uint32_t* pixels = nullptr;  // width to a row
    int width = 0, height = 0;
};
Shown shown(const WindowRecord& w);

using PresentHook = void (*)(const Shown& shown, void* user);
// The idle hook runs each time a wait would block, before the clock jumps; the
// stall handler when nothing can ever end the wait, before wait_input reports that
// it stalled. Either may post input, which then ends the wait.
void set_idle_hook(IdleHook hook, void* user);
void set_stall_handler(StallHandler handler, void* user);
void set_present_hook(PresentHook hook, void* user);
// Whether a tool set an idle hook or a stall handler: it then drives the waits itself.
bool driven_by_hooks();

int present_count();

// On: a present whose frame is as wide as the client area and at least as tall
// shows the frame itself instead of copying it into the window's surface.
void set_present_in_place(bool on);

// The user's own actions on a window.
void set_minimised(WindowId w, bool minimised);
void hide(WindowId w);

}  // namespace plat::headless
