// Opening and closing the library: the two windows, the canvas, the Run menu and
// the frame timer; and the graphics window's procedure, which hands input to the
// event wait and the Run commands. The calls go one way: those modules read this
// one's record (g_canvas) but call nothing here.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "environment_run.h"
#include "library_state.h"

CanvasState g_canvas;

namespace {

constexpr const char* kGraphicsClass = "DrawWndClass";
constexpr const char* kLogClass = "TextWndClass";

void build_run_menu(plat::WindowId window) {
    plat::MenuId bar = plat::create_menu_bar();
    plat::MenuId popup = plat::create_popup_menu();
    for (const RunMenuEntry& e : run_menu_entries()) {
        std::string text = e.label;
        if (e.control_key) text += std::string("\tCtrl+") + e.control_key;
        plat::append_menu(popup, text.c_str(), e.id, e.flags, 0, e.control_key);
    }
    plat::append_menu(bar, "&Run", 0, 0, popup);
    g_canvas.run_menu = popup;
    plat::set_menu(window, bar);
}

// The origin is the centre of the drawing area, halved toward zero.
void set_origin(plat::WindowId window) {
    plat::Rect r = plat::client_rect(window);
    g_canvas.cx = int32_t(r.left + (r.right - r.left) / 2);
    g_canvas.cy = int32_t(r.top + (r.bottom - r.top) / 2);
}

}  // namespace

intptr_t graphics_window_proc(const plat::Message& m) {
    switch (m.kind) {
        case plat::Msg::Create:
            if (g_canvas.graphics == plat::kNoWindow) g_canvas.graphics = m.window;
            build_run_menu(m.window);
            return 0;
        case plat::Msg::Size:
            set_origin(m.window);
            return 0;
        case plat::Msg::Paint:  // the window lost its pixels: show the whole canvas again
            g_canvas.dirty = true;
            gx_present();
            return 0;
        case plat::Msg::Destroy:
        case plat::Msg::Timer:
        case plat::Msg::LButtonDown:
        case plat::Msg::Char:
        case plat::Msg::KeyUp:
        case plat::Msg::Quit:
            event_wait_handle(m);
            return 0;
        case plat::Msg::KeyDown:
            if (!event_wait_handle(m)) run_commands_handle(m);
            return 0;
        case plat::Msg::Command:
            run_command(m.a);
            return 0;
        default:
            return plat::default_proc(m);
    }
}

bool called_before_open(const char* call, const char* what) {
    if (g_canvas.opened) return false;
    std::fprintf(stderr, "%s: %s called before gx_open, which must come first: %s\n",
                 environment_speaker(), call, what);
    return true;
}

extern "C" int gx_open(void* instance, void* previous_instance, const char* command_line,
                       int show_command) {
    (void)instance;
    (void)command_line;
    (void)show_command;
    if (g_canvas.opened) {
        gx_log_printf("gx_open called again: the library is open already; nothing new is opened\n");
        return 1;
    }
    // A program whose windows cannot be shown cannot run as asked: it ends here.
    if (const char* why = plat::windows_unavailable()) {
        std::fprintf(stderr, "%s: %s\n", environment_speaker(), why);
        std::fflush(nullptr);
        std::exit(1);
    }
    g_canvas.opened = true;
    if (previous_instance == nullptr) {
        plat::register_class(kGraphicsClass, graphics_window_proc);
        plat::register_class(kLogClass, log_window_proc);
    }
    plat::Extent screen = plat::screen_size();
    g_run.animating = false;
    g_run.step_requested = false;

    plat::create_window(kGraphicsClass, "TOVIK Graphics", plat::WindowStyle::Fixed, 0, 0,
                        kCanvasWidth, kCanvasHeight);
    g_canvas.log = plat::create_window(kLogClass, "TOVIK Text", plat::WindowStyle::Overlapped, 0,
                                       (2 * screen.height) / 3 + 1, screen.width, screen.height / 3,
                                       &kLogLines);

    // The canvas starts black, as a fresh bitmap would; callers clear it first.
    g_canvas.canvas.resize(kCanvasWidth, kCanvasHeight, 0x000000);
    g_canvas.window_context = true;

    plat::show_window(g_canvas.log);
    plat::show_window(g_canvas.graphics);
    plat::set_timer(g_canvas.graphics, kFrameTimerId, kFramePeriodMs);
    environment_run_open();
    return 1;
}

extern "C" int gx_close(void) {
    if (called_before_open("gx_close", "there is nothing to close")) return 1;
    environment_end_recording();  // a TOVIK_RECORD recording still on
    g_canvas.window_context = false;
    script_close();
    return 1;
}

plat::WindowId lib::graphics_window() { return g_canvas.graphics; }
plat::WindowId lib::log_window() { return g_canvas.log; }
plat::MenuId lib::run_menu() { return g_canvas.run_menu; }
const plat::Surface& lib::canvas() { return g_canvas.canvas; }
