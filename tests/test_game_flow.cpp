// The game's main sequence, played on the headless backend.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>

#include "frame_hash.h"
#include "game_flow.h"
#include "library_fixture.h"

namespace fs = std::filesystem;

namespace {

// One record per event the observer sees; the state and swarm are copies, and a null state is
// stored as a default GameState with playing false.
struct Seen {
    int kind;
    bool playing;  // false on the title screen
    GameState state;
    Swarm swarm;
    uint64_t frame_hash;  // the canvas after the event's redraw
};

// Runs game_main to its end. `plan` feeds input, keyed to the events the game has
// received (seen): it runs once before the first event and once after each later
// one (a burst of events that needs no wait in between counts as one), at the first
// wait after it that would block, however often the library blocks in between.
// When the plan feeds nothing and the game would wait for ever, or once the game
// has received more than max_events events, the window is closed.
struct GameRun {
    // Called from idle with this run, so it can read seen and feed input through the library.
    std::function<void(GameRun&)> plan;
    std::vector<Seen> seen;
    // The FNV-1a hash of every presented frame, in the order presented.
    std::vector<uint64_t> presented;
    size_t max_events = 100;
    // Starting at SIZE_MAX lets the first idle call, with zero events, run the plan.
    size_t planned = SIZE_MAX;  // how many events the game had received when the plan last ran
    int result = -1;

    size_t events() const { return seen.size(); }
    const Seen& last() const { return seen.back(); }
    bool playing() const { return !seen.empty() && seen.back().playing; }

    // The canvas hash assumes a fixed 601 by 540 pixel canvas, taken right after the game's redraw
    // for this event.
    static void observe(int kind, const GameState* state, const Swarm* swarm, void* user) {
        GameRun& run = *static_cast<GameRun*>(user);
        Seen s{kind, state != nullptr, state ? *state : GameState{}, swarm ? *swarm : Swarm{},
               fnv1a64(tvh_canvas_pixels(), size_t(601) * 540)};
        run.seen.push_back(s);
    }
    static void idle(void* user) {
        GameRun& run = *static_cast<GameRun*>(user);
        if (run.events() == run.planned) return;  // no event since the plan last ran
        run.planned = run.events();
        if (run.plan) run.plan(run);
        // The limit is checked after the plan, so input the plan just fed does not stop the close.
        if (run.events() > run.max_events) tvh_close_window(TVH_GRAPHICS);
    }
    // Closing the window on a stall makes game_main return instead of waiting for input that never
    // comes.
    static void stall(const char*, void*) { tvh_close_window(TVH_GRAPHICS); }
    static void present(const uint32_t* pixels, int w, int h, void* user) {
        static_cast<GameRun*>(user)->presented.push_back(fnv1a64(pixels, size_t(w) * size_t(h)));
    }

    // The idle and present hooks are removed after game_main returns, since they point at this
    // run; the observer and stall handler stay installed.
    void play() {
        game_set_observer(observe, this);
        tvh_set_idle_hook(idle, this);
        tvh_set_stall_handler(stall, this);
        tvh_set_present_hook(present, this);
        result = game_main(nullptr, nullptr, "", GX_SHOW_NORMAL);
        tvh_set_idle_hook(nullptr, nullptr);
        tvh_set_present_hook(nullptr, nullptr);
    }
};

// Returns the index of the lowest alive beetle, or -1 when none is alive.
int first_alive(const Swarm& s) {
    for (int i = 0; i < SWARM_SIZE; ++i)
        if (s.beetles[i].state == BEETLE_ALIVE) return i;
    return -1;
}

// Compares every beetle field that state_text prints, for all SWARM_SIZE beetles.
bool same_layout(const Swarm& a, const Swarm& b) {
    for (int i = 0; i < SWARM_SIZE; ++i) {
        const Beetle &p = a.beetles[i], &q = b.beetles[i];
        if (p.x != q.x || p.y != q.y || p.size != q.size || p.speed != q.speed ||
            p.color != q.color || p.heading != q.heading || p.state != q.state ||
            p.leg_phase != q.leg_phase)
            return false;
    }
    return true;
}

// The quit comes at the plan's run after two events, so every recorded event is on the title
// screen, and the random state must still be 1.
TEST(GameFlow, QuitOnTheTitleScreenEndsWithoutAGame) {
    GameRun run;
    run.plan = [](GameRun& r) {
        if (r.events() == 2) tvh_menu_command(kCmdQuit);
    };
    run.play();
    EXPECT_EQ(run.result, 0);
    ASSERT_FALSE(run.seen.empty());
    for (const Seen& s : run.seen) EXPECT_FALSE(s.playing);
    EXPECT_EQ(run.last().kind, GX_EVENT_QUIT);
    EXPECT_EQ(game_rand_state(), 1u) << "no swarm was laid out";
}

// The expected swarm is built by seeding with the click's x, -37, laying out the swarm and moving
// it one step, which must match the first playing event.
TEST(GameFlow, TheFirstClickSeedsTheGameWithItsX) {
    GameRun run;
    run.plan = [](GameRun& r) {
        if (r.events() == 1) click_at(-37, 100);
    };
    run.play();
    ASSERT_GE(run.seen.size(), 2u);
    Swarm expected;
    game_srand(-37);
    swarm_init(expected);
    // The first event of play is the first tick after the click.
    const Seen* first = nullptr;
    for (const Seen& s : run.seen)
        if (s.playing) {
            first = &s;
            break;
        }
    ASSERT_NE(first, nullptr);
    swarm_move(expected, 1);
    EXPECT_TRUE(same_layout(first->swarm, expected));
    EXPECT_EQ(first->state.score, 0);
    EXPECT_EQ(first->state.level, 1);
    EXPECT_EQ(first->state.running, 1);
}

TEST(GameFlow, AKeyOnlyRedraws) {
    GameRun run;
    int key_event = -1;
    run.plan = [&](GameRun& r) {
        if (r.events() == 0) click_at(0, 0);
        if (r.events() == 3) {
            tvh_type_char('k');
            // events() before the key is pressed is the index the key event will take in seen.
            key_event = int(r.events());
        }
    };
    run.play();
    ASSERT_GT(int(run.seen.size()), key_event + 1);
    const Seen& before = run.seen[size_t(key_event) - 1];
    const Seen& key = run.seen[size_t(key_event)];
    EXPECT_EQ(key.kind, GX_EVENT_KEY);
    EXPECT_TRUE(same_layout(before.swarm, key.swarm));
    EXPECT_EQ(before.state.score, key.state.score);
    EXPECT_EQ(before.frame_hash, key.frame_hash) << "the same scene drawn again";
}

// Counts the canvas pixels of a color inside the pause button.
int pause_label_pixels(uint32_t rgb) {
    // The rectangle is the pause button in canvas pixels: canvas x is 300 plus game x and canvas y
    // is 250 minus game y, so game x -294 to -241 gives columns 6 to 59 and game y -221 to -244
    // gives rows 471 to 494, on a row stride of 601.
    const uint32_t* p = tvh_canvas_pixels();
    int n = 0;
    for (int y = 250 + 221; y < 250 + 245; ++y)
        for (int x = 300 - 294; x < 300 - 240; ++x) n += p[size_t(y) * 601 + x] == rgb;
    return n;
}

TEST(GameFlow, ThePauseButtonStopsAndRestartsTheGame) {
    GameRun run;
    size_t paused_at = 0, resumed_at = 0;
    int red_label = -1, green_label = -1;
    // Sequence: start the game, press pause after more than three events, three events later count
    // the label and click a beetle, two events after that press resume, and close two events
    // later.
    run.plan = [&](GameRun& r) {
        if (r.events() == 0) click_at(0, 0);
        if (!r.playing()) return;
        const Swarm& s = r.last().swarm;
        if (paused_at == 0 && r.events() > 3) {
            red_label = pause_label_pixels(0xFF0000);
            // The point (-270, -232) lies inside the pause button, as does (-250, -240) used for
            // resume.
            click_at(-270, -232);
            paused_at = r.events();
        } else if (paused_at && r.events() == paused_at + 3) {
            green_label = pause_label_pixels(0x006633);
            const Beetle& b = s.beetles[first_alive(s)];
            click_at(b.x, b.y);  // no hit while paused
        } else if (paused_at && r.events() == paused_at + 5) {
            click_at(-250, -240);
            resumed_at = r.events();
        } else if (resumed_at && r.events() == resumed_at + 2) {
            tvh_close_window(TVH_GRAPHICS);
        }
    };
    run.play();
    ASSERT_GT(resumed_at, paused_at);
    // paused_at is the event count when pause was clicked, so seen[paused_at] is that click's own
    // event.
    const Seen& press = run.seen[paused_at];
    EXPECT_EQ(press.kind, GX_EVENT_MOUSE);
    EXPECT_EQ(press.state.running, 0);
    EXPECT_GT(red_label, 0) << "the label reads Pause in red while running";
    EXPECT_GT(green_label, 0) << "the label reads Go in forest green while paused";
    // Every event while paused, the beetle click included, must leave the layout and score as the
    // pause left them.
    for (size_t i = paused_at + 1; i < resumed_at; ++i) {
        EXPECT_TRUE(same_layout(run.seen[i].swarm, press.swarm))
            << "event " << i << " while paused";
        EXPECT_EQ(run.seen[i].state.score, press.state.score);
    }
    EXPECT_EQ(run.seen[resumed_at].state.running, 1);
    EXPECT_FALSE(same_layout(run.seen[resumed_at + 1].swarm, press.swarm)) << "ticks move again";
}

TEST(GameFlow, ClearingALevelScoresAtTheOldLevelAndRaisesItAfterTheFourthRedraw) {
    GameRun run;
    run.max_events = 1000;
    // While at level 1 the plan clicks the lowest alive beetle each time; it closes once two
    // events in a row are at level 2.
    run.plan = [&](GameRun& r) {
        if (r.events() == 0) click_at(0, 0);
        if (!r.playing()) return;
        const Swarm& s = r.last().swarm;
        int i = first_alive(s);
        if (i >= 0 && r.last().state.level == 1) click_at(s.beetles[i].x, s.beetles[i].y);
        if (r.last().state.level == 2 && r.seen.size() > 2) {
            const Seen& prev = r.seen[r.seen.size() - 2];
            if (prev.state.level == 2) tvh_close_window(TVH_GRAPHICS);
        }
    };
    run.play();
    // The click that squashed the last live beetle.
    size_t last_click = 0;
    // last_click ends as the latest level 1 event that took the swarm from some alive beetle to
    // none.
    for (size_t i = 1; i < run.seen.size(); ++i)
        if (run.seen[i].playing && run.seen[i].state.level == 1 &&
            first_alive(run.seen[i].swarm) < 0 && first_alive(run.seen[i - 1].swarm) >= 0)
            last_click = i;
    ASSERT_GT(last_click, 0u) << "every beetle was squashed";
    const Seen& before = run.seen[last_click - 1];
    const Seen& click = run.seen[last_click];
    EXPECT_EQ(click.kind, GX_EVENT_MOUSE);
    int32_t expected = 0;
    for (int i = 0; i < SWARM_SIZE; ++i) {
        const Beetle& b = before.swarm.beetles[i];
        // Only beetles that entered state BEETLE_SQUASHED - 1 at this click count, each scored
        // with beetle_points at level 1 from its pre-click speed and size.
        if (click.swarm.beetles[i].state == BEETLE_SQUASHED - 1 && b.state != BEETLE_SQUASHED - 1)
            expected += beetle_points(b.speed, b.size, 1);
    }
    EXPECT_EQ(click.state.score - before.state.score, expected) << "points at the old level";
    // The click's own redraw and the next two keep level 1; the fourth raises it.
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(run.seen[last_click + k].state.level, 1) << "redraw " << k + 1;
    EXPECT_EQ(run.seen[last_click + 3].state.level, 2);
    EXPECT_EQ(run.seen[last_click + 3].state.level_cleared, 1);
    // The next event already applies to the new swarm.
    EXPECT_EQ(run.seen[last_click + 4].state.level_cleared, 0);
    EXPECT_GE(first_alive(run.seen[last_click + 4].swarm), 0);
}

TEST(GameFlow, TheTitleBeetleSwingsItsLegsEvery2000Ticks) {
    GameRun run;
    run.max_events = 3000;
    run.plan = [](GameRun& r) {
        // The quit is fed once 2001 events have been seen, so at least seen[0] to seen[2000]
        // exist.
        if (r.events() >= 2001) tvh_menu_command(kCmdQuit);
    };
    run.play();
    ASSERT_GE(run.seen.size(), 2001u);
    // Events 0 to 1998 must draw the title identically; event 1999 changes the frame and event
    // 2000 keeps the new one.
    for (size_t i = 1; i < 1999; ++i)
        ASSERT_EQ(run.seen[i].frame_hash, run.seen[0].frame_hash) << i;
    EXPECT_NE(run.seen[1999].frame_hash, run.seen[1998].frame_hash)
        << "the 2000th tick changes the pose";
    EXPECT_EQ(run.seen[2000].frame_hash, run.seen[1999].frame_hash);
}

TEST(GameFlow, PauseButtonHitIsTheInsideOfItsOutline) {
    struct Case {
        int x, y;
        bool hit;
    };
    // The inside spans x -294 to -241 and y -244 to -221; each miss is one step past an edge, plus
    // the center.
    const Case cases[] = {{-294, -221, true},  {-241, -244, true},  {-295, -230, false},
                          {-240, -230, false}, {-270, -220, false}, {-270, -245, false},
                          {0, 0, false}};
    for (const Case& c : cases) EXPECT_EQ(pause_button_hit(c.x, c.y), c.hit) << c.x << ", " << c.y;
    int32_t running = 1;
    // A press inside the button flips running; the second press, at the corner (-241, -221), flips
    // it back.
    pause_button_press(-270, -230, running);
    EXPECT_EQ(running, 0);
    pause_button_press(-241, -221, running);
    EXPECT_EQ(running, 1);
}

// ---- Replay ------------------------------------------------------------------

std::string run_command(const std::string& command) {
    // Collects the command's standard output until end of file; a failed popen gives an empty
    // string, and the exit status is discarded, so callers append it with echo when they need it.
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Builds the text the replayer's --state block is compared with: one line per beetle, its index
// then its fields, then a score, level and running line.
std::string state_text(const GameState& g, const Swarm& s) {
    std::ostringstream os;
    for (int i = 0; i < SWARM_SIZE; ++i) {
        const Beetle& b = s.beetles[i];
        os << i << ' ' << b.x << ' ' << b.y << ' ' << b.size << ' ' << b.speed << ' ' << b.color
           << ' ' << b.heading << ' ' << b.state << ' ' << b.leg_phase << '\n';
    }
    os << "score=" << g.score << " level=" << g.level << " running=" << g.running << '\n';
    return os.str();
}

// The replayer's --state block: from the first beetle line to the end.
std::string state_block(const std::string& output) {
    // The block starts either at the very start of the output or after the first newline followed
    // by "0 "; with neither, the result is empty.
    if (output.rfind("0 ", 0) == 0) return output;
    size_t at = output.find("\n0 ");
    return at == std::string::npos ? "" : output.substr(at + 1);
}

using Replay = TempDirectory;

TEST_F(Replay, ALiveGameReplaysToTheSameStateAndFrames) {
    GameRun run;
    int clicks = 0;
    run.plan = [&](GameRun& r) {
        size_t n = r.events();
        if (n == 0) tvh_menu_command(kCmdRecord);  // record from the start
        if (n == 2) click_at(-123, 40);
        if (!r.playing()) return;
        const Swarm& s = r.last().swarm;
        if (n % 7 == 0 && clicks < 12) {
            int i = first_alive(s);
            // The click lands two units right of and one below the beetle's position.
            if (i >= 0) click_at(s.beetles[i].x + 2, s.beetles[i].y - 1), ++clicks;
        }
        if (n == 40) click_at(-270, -232);  // pause
        if (n == 45) tvh_type("zq");        // two key events at once: the plan next runs at 47
        if (n == 50) click_at(-270, -232);  // resume
        if (n == 90) {
            tvh_menu_command(kCmdRecord);  // stop recording, then close
            tvh_close_window(TVH_GRAPHICS);
        }
    };
    run.play();
    ASSERT_GT(clicks, 5);
    ASSERT_TRUE(fs::exists("TOVIK.SCR"));
    // The live run's last event is the quit; the state to compare is before it.
    ASSERT_GE(run.seen.size(), 2u);
    // The second to last event is the final state before the quit; the replayer's end state must
    // match it.
    const Seen& last = run.seen[run.seen.size() - 2];
    ASSERT_TRUE(last.playing);

    std::string out = run_command(std::string(TOVIK_REPLAY_PATH) + " TOVIK.SCR --state");
    EXPECT_EQ(state_block(out), state_text(last.state, last.swarm)) << out;
    {
        std::ofstream live("live.hashes");  // the list's older form: FNV-1a, bare hex lines
        for (uint64_t h : run.presented)
            live << std::hex << std::setw(16) << std::setfill('0') << h << "\n";
    }
    // Standard error is merged in, so the output must be exactly the status line: no messages at
    // all and exit status 0.
    EXPECT_EQ(run_command(std::string(TOVIK_REPLAY_PATH) +
                          " TOVIK.SCR --check live.hashes 2>&1; echo status $?"),
              "status 0\n")
        << "every replayed frame equals the live one";
}

TEST_F(Replay, TheSameFirstXAndLaterEventsPlayTheSameGame) {
    // Different title-screen ticks and first-click y; the same x and later events.
    const char* a =
        "TOVIK_PERIODIC(3);\r\nTOVIK_MOUSE(57, 100);\r\nTOVIK_PERIODIC(20);\r\n"
        "TOVIK_MOUSE(10, 10);\r\nTOVIK_KBD(97);\r\nTOVIK_PERIODIC(15);\r\n";
    const char* b =
        "TOVIK_PERIODIC(41);\r\nTOVIK_KBD(65);\r\nTOVIK_MOUSE(57, -200);\r\nTOVIK_PERIODIC(20);\r\n"
        "TOVIK_MOUSE(10, 10);\r\nTOVIK_KBD(97);\r\nTOVIK_PERIODIC(15);\r\n";
    // Binary mode keeps the CRLF line ends exactly as written.
    std::ofstream("a.scr", std::ios::binary) << a;
    std::ofstream("b.scr", std::ios::binary) << b;
    std::string sa = state_block(run_command(std::string(TOVIK_REPLAY_PATH) + " a.scr --state"));
    std::string sb = state_block(run_command(std::string(TOVIK_REPLAY_PATH) + " b.scr --state"));
    EXPECT_FALSE(sa.empty());
    EXPECT_EQ(sa, sb);
}

TEST_F(Replay, TheReplayerNeverTouchesTheUsersScriptFile) {
    // A user's own TOVIK.SCR is put in place first; replaying a different script must leave it
    // unchanged, while the output reports three events and last.png is written.
    std::ofstream("TOVIK.SCR", std::ios::binary) << "mine\r\n";
    std::ofstream("s.scr", std::ios::binary) << "TOVIK_MOUSE(1, 1);\r\nTOVIK_PERIODIC(2);\r\n";
    std::string out =
        run_command(std::string(TOVIK_REPLAY_PATH) + " s.scr --png last.png --stats 2>&1");
    EXPECT_NE(out.find("events 3\n"), std::string::npos) << out;
    std::ifstream in("TOVIK.SCR", std::ios::binary);
    std::string mine((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(mine, "mine\r\n");
    EXPECT_TRUE(fs::exists("last.png"));
}

}  // namespace
