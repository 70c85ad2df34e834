// The scale of library pixels to screen pixels (win32_scale.h).
#include "win32_scale.h"

#include <windows.h>

#include <cstring>

#include "../scale.h"

namespace plat::win32 {
namespace {

// From user32 when the system has it (Windows 10 and Wine do): the calls are
// looked up, so that the program still starts on a system without them.
using SetAwarenessContext = BOOL(WINAPI*)(HANDLE);
using GetSystemDpi = UINT(WINAPI*)();
using SetAware = BOOL(WINAPI*)();
// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and _PER_MONITOR_AWARE.
const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(intptr_t(-4));
const HANDLE kPerMonitorAware = reinterpret_cast<HANDLE>(intptr_t(-3));

template <typename F>
F user32_call(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    FARPROC p = user32 ? GetProcAddress(user32, name) : nullptr;
    F f;
    static_assert(sizeof f == sizeof p);
    std::memcpy(&f, &p, sizeof f);
    return f;
}

void become_dpi_aware() {
    if (auto set_context = user32_call<SetAwarenessContext>("SetProcessDpiAwarenessContext")) {
        if (set_context(kPerMonitorAwareV2) || set_context(kPerMonitorAware)) return;
    }
    if (auto set_aware = user32_call<SetAware>("SetProcessDPIAware")) set_aware();
}

int screen_dpi() {
    if (auto system_dpi = user32_call<GetSystemDpi>("GetDpiForSystem")) {
        if (UINT dpi = system_dpi()) return int(dpi);
    }
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

}  // namespace

int choose_scale() {
    become_dpi_aware();
    return plat::choose_scale(screen_dpi(), GetSystemMetrics(SM_CXSCREEN),
                              GetSystemMetrics(SM_CYSCREEN));
}

}  // namespace plat::win32
