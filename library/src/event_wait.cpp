// The event wait, the program's only message loop, the run modes, and the
// presentation of the canvas through the dirty flag.
//
// Each pass of the wait takes at most one message, dispatches it (which is where
// input handlers and Run commands act), then presents the canvas. The wait blocks
// in the platform only when nothing but a message can move it on: no script is
// playing or requested, and either a periodic tick is armed (a timer tick or
// input ends the block) or the animation is halted (only input does). A paced
// playback's periodic event is armed as a live tick is.
#include <cstdlib>

#include "environment_run.h"
#include "library_state.h"

PendingEvent g_pending;
RunState g_run;

void gx_present() {
    if (!g_canvas.dirty) return;
    if (g_canvas.window_context) plat::present(g_canvas.graphics, g_canvas.canvas);
    g_canvas.dirty = false;
}

bool event_wait_handle(const plat::Message& m) {
    switch (m.kind) {
        case plat::Msg::LButtonDown:
            g_pending.kind = GX_EVENT_MOUSE;
            g_pending.x = int32_t(uint16_t(m.a)) - g_canvas.cx;
            g_pending.y = g_canvas.cy - int32_t(uint16_t(m.b));
            return true;
        case plat::Msg::Char:
            if (!g_run.control_held) {
                g_pending.kind = GX_EVENT_KEY;
                g_pending.key = int8_t(uint8_t(m.a));
            }
            return true;
        case plat::Msg::KeyDown:
            if (m.a != plat::kKeyControl) return false;
            g_run.control_held = true;
            return true;
        case plat::Msg::KeyUp:
            if (m.a == plat::kKeyControl) g_run.control_held = false;
            return true;
        case plat::Msg::Timer:
            g_run.timer_fired = true;
            return true;
        case plat::Msg::Destroy:
        case plat::Msg::Quit:
            plat::kill_timer(m.window, kFrameTimerId);
            plat::post_quit();
            return true;
        default:
            return false;
    }
}

bool gx_pump_one(bool may_block, bool timer_ends_block) {
    plat::Message m;
    bool got = plat::peek(m);
    if (!got && may_block) {
        gx_present();
        // Nothing can ever end this wait: the program would hang, so it fails loudly.
        if (plat::WaitResult w = plat::wait(timer_ends_block); w.stalled) {
            std::fprintf(stderr, "%s\n", w.why);
            std::abort();
        }
        got = plat::peek(m);
    }
    if (got && m.kind == plat::Msg::Quit) {
        g_pending.kind = GX_EVENT_QUIT;
        return true;
    }
    if (got) {
        plat::translate(m);
        plat::dispatch(m);
    }
    gx_present();
    return false;
}

extern "C" EventKind gx_wait_event(int* x_out, int* y_out, char* key_out) {
    if (called_before_open("gx_wait_event", "it returns GX_EVENT_QUIT at once")) {
        if (x_out) *x_out = 0;
        if (y_out) *y_out = 0;
        if (key_out) *key_out = 0;
        return GX_EVENT_QUIT;
    }
    environment_wait_begins();
    g_pending.kind = GX_EVENT_NONE;
    g_pending.key = 0;
    g_pending.y = 0;
    g_pending.x = 0;
    // A paced playback's periodic event waits for the timer's tick as an armed live one
    // does; until then the script is not read further.
    bool played_tick = false;
    for (;;) {
        if (g_pending.kind != GX_EVENT_NONE &&
            (g_pending.kind != GX_EVENT_PERIODIC || g_run.timer_fired))
            break;
        bool scripted = script_has_events() && !played_tick;
        bool armed = g_pending.kind == GX_EVENT_PERIODIC;
        bool halted = !g_run.animating && !g_run.step_requested;
        if (gx_pump_one(!scripted && (armed || halted), armed)) break;
        if (played_tick) {
            // The played event stays the one delivered: a click or character taken
            // meanwhile sets only its own fields, as under any scripted event.
            g_pending.kind = GX_EVENT_PERIODIC;
        } else if (script_take_event()) {
            // A play-one request is used up here, in the pass whose command made it, and
            // a playback that ends has been stopped by the script module.
            if (!script_event_waits_for_tick()) break;
            played_tick = true;
            g_run.timer_fired = false;  // as arming clears it: an earlier tick does not count
            continue;
        }
        if (!g_run.animating && !g_run.step_requested) continue;
        if (g_pending.kind == GX_EVENT_NONE) {
            g_pending.kind = GX_EVENT_PERIODIC;
            g_run.timer_fired = false;
            g_run.step_requested = false;
        }
    }
    EventKind delivered = g_run.quit_requested ? GX_EVENT_QUIT : EventKind(g_pending.kind);
    environment_event_delivered(delivered);
    // The one place where delivered events reach the recorder, in delivery order.
    script_record_event(g_pending);
    if (x_out) *x_out = g_pending.x;
    if (y_out) *y_out = g_pending.y;
    if (key_out) *key_out = char(g_pending.key);
    return delivered;
}

extern "C" int gx_animate(int mode) {
    if (called_before_open("gx_animate", "the run mode is not changed")) return 0;
    if (g_canvas.graphics == plat::kNoWindow) return 0;
    switch (mode) {
        case GX_ANIMATE_HALT:
            g_run.animating = false;
            g_run.step_requested = false;
            break;
        case GX_ANIMATE_STEP:
            g_run.step_requested = true;
            break;
        case GX_ANIMATE_RUN:
            g_run.animating = true;
            break;
        case GX_ANIMATE_QUIT:
            g_run.quit_requested = true;
            break;
        default:
            break;
    }
    return 1;
}
