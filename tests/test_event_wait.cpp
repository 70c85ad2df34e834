// The event wait and the run modes.
#include <functional>

#include "library_fixture.h"

namespace {

using EventWait = OpenLibrary;

// Feeds input when a wait has nothing left to take: each call runs the next step.
struct Script {
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    static void run(const char*, void* self) {
        Script* s = static_cast<Script*>(self);
        if (s->next < s->steps.size()) s->steps[s->next++]();
    }
};

// The hook fires each time a wait would block, before the clock moves.
struct IdleSteps {
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    static void run(void* self) {
        IdleSteps* s = static_cast<IdleSteps*>(self);
        if (s->next < s->steps.size()) s->steps[s->next++]();
    }
};

TEST_F(EventWait, AnimatingWithNoInputTicksEvery100Ms) {
    gx_animate(GX_ANIMATE_RUN);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(next_event(), (Event{GX_EVENT_PERIODIC, 0, 0, 0})) << "tick " << i;
        EXPECT_EQ(tvh_now_ms(), 100 * i) << "tick " << i;
    }
}

TEST_F(EventWait, ClicksArriveInLibraryCoordinates) {
    struct Case {
        int dx, dy, x, y;
    };
    const Case cases[] = {
        {310, 230, 10, 20}, {300, 250, 0, 0}, {0, 0, -300, 250}, {600, 500, 300, -250}};
    for (const Case& c : cases) {
        tvh_click(c.dx, c.dy);
        EXPECT_EQ(next_event(), (Event{GX_EVENT_MOUSE, c.x, c.y, 0}))
            << "device (" << c.dx << ", " << c.dy << ")";
    }
}

TEST_F(EventWait, TypedCharactersArriveAsKeysControlCharactersIncluded) {
    const unsigned char keys[] = {'a', 'Z', 13, 8, 9, 27, 200, 255};
    for (unsigned char k : keys) {
        tvh_type_char(k);
        EXPECT_EQ(next_event(), (Event{GX_EVENT_KEY, 0, 0, k})) << "byte " << int(k);
    }
}

TEST_F(EventWait, WithControlHeldCharactersAreDroppedAndClicksCount) {
    tvh_key_down(plat::kKeyControl);
    tvh_type_char('x');
    tvh_click(320, 250);
    EXPECT_EQ(next_event(), (Event{GX_EVENT_MOUSE, 20, 0, 0}));
    tvh_key_up(plat::kKeyControl);
    tvh_type_char('x');
    EXPECT_EQ(next_event(), (Event{GX_EVENT_KEY, 0, 0, 'x'}));
}

TEST_F(EventWait, AKeysCharacterIsTakenBeforeInputQueuedBehindIt) {
    // Control is released before the Ctrl+L key-down has been translated: its
    // control character (12) must still meet Control held and be dropped.
    tvh_key_down(plat::kKeyControl);
    tvh_key_down('L');
    tvh_key_up('L');
    tvh_key_up(plat::kKeyControl);
    tvh_type_char('x');
    EXPECT_EQ(next_event(), (Event{GX_EVENT_KEY, 0, 0, 'x'}));
    EXPECT_FALSE(g_log.logging);
}

TEST_F(EventWait, StepWhileHaltedGivesExactlyOneTick) {
    gx_animate(GX_ANIMATE_STEP);
    EXPECT_EQ(next_event().kind, GX_EVENT_PERIODIC);
    EXPECT_EQ(tvh_now_ms(), 100);
    Script feed{{[] { tvh_click(300, 250); }}};
    tvh_set_stall_handler(Script::run, &feed);
    EXPECT_EQ(next_event().kind, GX_EVENT_MOUSE) << "the wait after the step blocks until input";
    EXPECT_EQ(feed.next, 1u);
}

// Modes given one after another before a wait, from halted: the waits deliver this
// many ticks before the program waits for live input.
TEST_F(EventWait, AnimateModesInARowLeaveTheirTicks) {
    struct Case {
        std::vector<int> modes;
        size_t ticks;
    };
    const Case cases[] = {
        {{GX_ANIMATE_STEP}, 1},
        {{GX_ANIMATE_STEP, GX_ANIMATE_STEP}, 1},
        {{GX_ANIMATE_HALT, GX_ANIMATE_STEP}, 1},
        {{GX_ANIMATE_STEP, GX_ANIMATE_HALT}, 0},  // a halt drops the step not yet taken
        {{GX_ANIMATE_RUN, GX_ANIMATE_STEP, GX_ANIMATE_HALT}, 0},
        {{GX_ANIMATE_RUN, GX_ANIMATE_HALT, GX_ANIMATE_STEP}, 1},
    };
    for (const Case& c : cases) {
        g_run.animating = false;
        g_run.step_requested = false;
        std::string modes;
        for (int mode : c.modes) {
            gx_animate(mode);
            modes += " " + std::to_string(mode);
        }
        EXPECT_EQ(events_until_live(), std::vector<Event>(c.ticks, kTick)) << "modes" << modes;
    }
}

// Runs the animation, gives a Run command while the first tick is armed, and
// returns the kinds of the waits until the program would block for input.
std::vector<int> ticks_after_command(int command) {
    gx_animate(GX_ANIMATE_RUN);
    IdleSteps idle{{[command] { tvh_menu_command(command); }}};
    tvh_set_idle_hook(IdleSteps::run, &idle);
    bool stalled = false;
    Script feed{{[&stalled] {
        stalled = true;
        tvh_click(300, 250);
    }}};
    tvh_set_stall_handler(Script::run, &feed);
    std::vector<int> kinds;
    while (!stalled && kinds.size() < 10) kinds.push_back(next_event().kind);
    return kinds;
}

TEST_F(EventWait, StepWhileRunningGivesTheArmedTickAndOneMoreThenHalts) {
    EXPECT_EQ(ticks_after_command(kCmdStep),
              (std::vector<int>{GX_EVENT_PERIODIC, GX_EVENT_PERIODIC, GX_EVENT_MOUSE}));
    EXPECT_FALSE(g_run.animating);
}

TEST_F(EventWait, HaltWhileRunningGivesAtMostOneMoreTick) {
    EXPECT_EQ(ticks_after_command(kCmdHalt), (std::vector<int>{GX_EVENT_PERIODIC, GX_EVENT_MOUSE}));
}

// A halted wait blocks until input: what was drawn before it shows while it blocks.
TEST_F(EventWait, AHaltedWaitPresentsTheCanvasBeforeItBlocks) {
    gx_set_logging(0);
    gx_circle(GX_RED, 0, 0, 10);
    uint32_t shown = 0;
    tvh_set_stall_handler(
        [](const char*, void* self) {
            *static_cast<uint32_t*>(self) = tvh_window_pixel(TVH_GRAPHICS, 300, 250);
            tvh_click(0, 0);
        },
        &shown);
    EXPECT_EQ(next_event().kind, GX_EVENT_MOUSE);
    EXPECT_EQ(shown, ColorTable[GX_RED].rgb) << "the origin's pixel while the wait blocked";
}

TEST_F(EventWait, AClickBeforeTheArmedTickDropsIt) {
    gx_animate(GX_ANIMATE_RUN);
    IdleSteps idle{{[] { tvh_click(300, 240); }}};
    tvh_set_idle_hook(IdleSteps::run, &idle);
    EXPECT_EQ(next_event(), (Event{GX_EVENT_MOUSE, 0, 10, 0}));
    EXPECT_EQ(tvh_now_ms(), 0);
    EXPECT_EQ(next_event().kind, GX_EVENT_PERIODIC);
    EXPECT_EQ(tvh_now_ms(), 100);
}

TEST_F(EventWait, QuitModeMakesEveryLaterWaitReturnQuit) {
    EXPECT_EQ(gx_animate(GX_ANIMATE_QUIT), 1);
    tvh_click(310, 250);
    EXPECT_EQ(next_event(), (Event{GX_EVENT_QUIT, 10, 0, 0}))
        << "the click's fields, the kind quit";
    gx_animate(GX_ANIMATE_RUN);
    EXPECT_EQ(next_event(), (Event{GX_EVENT_QUIT, 0, 0, 0}));
}

TEST_F(EventWait, UnknownModesChangeNothing) {
    for (int mode : {3, 4, -1, 6}) {
        EXPECT_EQ(gx_animate(mode), 1) << "mode " << mode;
        EXPECT_FALSE(g_run.animating || g_run.step_requested || g_run.quit_requested)
            << "mode " << mode;
    }
}

TEST_F(EventWait, ClosingTheGraphicsWindowEndsTheWaitWithQuit) {
    gx_animate(GX_ANIMATE_RUN);
    tvh_close_window(TVH_GRAPHICS);
    EXPECT_EQ(next_event().kind, GX_EVENT_QUIT);
    EXPECT_FALSE(tvh_window_alive(TVH_GRAPHICS));
    EXPECT_EQ(gx_animate(GX_ANIMATE_RUN), 1) << "the handle stays set after the window is gone";
}

TEST_F(EventWait, OutputPointersMayBeNull) {
    tvh_click(0, 0);
    EXPECT_EQ(gx_wait_event(nullptr, nullptr, nullptr), GX_EVENT_MOUSE);
}

// The backend only reports such a wait, once its stall handler has fed nothing; the
// library's wait then ends the program with the backend's line.
TEST_F(EventWait, AWaitNothingCanEndFailsWithAClearMessage) {
    const char* kLine =
        "tovik headless: the wait can never end: no input is queued, no idle hook fed any, "
        "and no timer tick can end it";
    bool told = false;
    tvh_set_stall_handler([](const char*, void* t) { *static_cast<bool*>(t) = true; }, &told);
    plat::WaitResult w = plat::wait(false);
    EXPECT_TRUE(told) << "the stall handler is asked first";
    EXPECT_TRUE(w.stalled);
    EXPECT_STREQ(w.why, kLine);
    tvh_set_stall_handler(nullptr, nullptr);
    EXPECT_DEATH(next_event(), kLine);
}

TEST_F(EventWait, HaltedWaitDoesNotMoveTheClock) {
    Script feed{{[] { tvh_click(0, 0); }}};
    tvh_set_stall_handler(Script::run, &feed);
    next_event();
    EXPECT_EQ(tvh_now_ms(), 0);
}

}  // namespace
