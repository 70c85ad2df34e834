// Controls of the headless backend that the headless test interface
// (library/src/headless_control.cpp) reaches through.
#pragma once

#include "../backend.h"

namespace plat::headless {

void set_screen_size(int width, int height);
void set_client_size(int width, int height);

void advance_clock(int64_t ms);

using IdleHook = void (*)(void* user);
using StallHandler = void (*)(const char* message, void* user);
using PresentHook = void (*)(const Surface& shown, void* user);
void set_idle_hook(IdleHook hook, void* user);
void set_stall_handler(StallHandler handler, void* user);
void set_present_hook(PresentHook hook, void* user);

int present_count();

// The user's own actions on a window.
void set_minimised(WindowId w, bool minimised);
void hide(WindowId w);

}  // namespace plat::headless
