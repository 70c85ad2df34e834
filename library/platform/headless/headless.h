// Controls of the headless backend that the headless test interface
// (headless_control.cpp) reaches through.
#pragma once

#include <string>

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
void set_idle_hook(IdleHook hook, void* user);
void set_stall_handler(StallHandler handler, void* user);
void set_present_hook(PresentHook hook, void* user);

int present_count();

// On: a present whose frame is as wide as the client area and at least as tall
// shows the frame itself instead of copying it into the window's surface.
void set_present_in_place(bool on);

// The user's own actions on a window.
void set_minimised(WindowId w, bool minimised);
void hide(WindowId w);

// The unattended run that TOVIK_PLAY and TOVIK_LAST_FRAME ask for (tovik_headless.h),
// defined beside the test interface, which reaches the library's script file. The
// backend starts it once, before it creates its first window, unless a tool has set an
// idle hook or a stall handler of its own, and finishes it when the process exits. Each
// returns "" or the one line that says which value is bad.
std::string start_unattended_run();
std::string finish_unattended_run();

}  // namespace plat::headless
