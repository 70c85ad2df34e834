// The one message queue and the periodic timers.
//
// Strictly first in, first out. Timer messages are not queued: peek makes one
// when the queue is empty and a timer's period has passed, so at most one is
// ever pending and a busy queue delays the tick instead of piling them up.
#include <algorithm>
#include <deque>
#include <vector>

#include "backend.h"

namespace plat {
namespace {

struct Timer {
    WindowId window;
    int id;
    int64_t period;
    int64_t deadline;
};

std::deque<Message> g_queue;
std::vector<Timer> g_timers;

// The timer whose deadline has passed first, if any; its deadline moves on past now.
bool take_due_timer(Message& out) {
    if (g_timers.empty()) return false;
    int64_t now = backend::now_ms();
    Timer* due = nullptr;
    for (Timer& t : g_timers)
        if (t.deadline <= now && (!due || t.deadline < due->deadline)) due = &t;
    if (!due) return false;
    int64_t missed = (now - due->deadline) / due->period;
    due->deadline += (missed + 1) * due->period;
    out = Message{due->window, Msg::Timer, due->id, 0};
    return true;
}

}  // namespace

void post(const Message& m) { g_queue.push_back(m); }

void post_quit() { g_queue.push_back(Message{kNoWindow, Msg::Quit, 0, 0}); }

bool queue_has_messages() { return !g_queue.empty(); }

bool peek(Message& out) {
    if (g_queue.empty()) backend::poll();
    if (!g_queue.empty()) {
        out = g_queue.front();
        g_queue.pop_front();
        return true;
    }
    return take_due_timer(out);
}

WaitResult wait(bool timer_ends_wait) {
    while (g_queue.empty()) {
        int64_t deadline = timer_ends_wait ? next_timer_deadline() : -1;
        if (deadline >= 0 && backend::now_ms() >= deadline) return {};
        if (WaitResult r = backend::wait_input(deadline); r.stalled) return r;
    }
    return {};
}

int64_t next_timer_deadline() {
    int64_t best = -1;
    for (const Timer& t : g_timers)
        if (best < 0 || t.deadline < best) best = t.deadline;
    return best;
}

// The character comes next, ahead of input queued after its key-down (a key-up
// of Control, say), as a key's character follows the key at once.
void translate(const Message& m) {
    if (m.kind == Msg::KeyDown && m.b >= 0 && m.b <= 255)
        g_queue.push_front(Message{m.window, Msg::Char, m.b, 0});
}

void set_timer(WindowId w, int id, int period_ms) {
    kill_timer(w, id);
    if (!window_alive(w) || period_ms <= 0) return;
    g_timers.push_back(Timer{w, id, period_ms, backend::now_ms() + period_ms});
}

void kill_timer(WindowId w, int id) {
    std::erase_if(g_timers, [&](const Timer& t) { return t.window == w && t.id == id; });
}

void kill_window_timers(WindowId w) {
    std::erase_if(g_timers, [&](const Timer& t) { return t.window == w; });
}

int64_t now_ms() { return backend::now_ms(); }

}  // namespace plat
