// The game's main sequence.
#include "game_flow.h"

#include "beetle_drawing.h"
#include "tovik.h"

namespace {

constexpr int kTitleBeetleSize = 80;
constexpr int kLegSwingTicks = 2000;  // the title beetle's legs change pose this often

// These globals are shared by game_set_observer and notify. A null observer makes notify do
// nothing.
GameObserver g_observer = nullptr;
void* g_observer_user = nullptr;

void notify(int kind, const GameState* state, const Swarm* swarm) {
    if (g_observer) g_observer(kind, state, swarm, g_observer_user);
}

// The order matters: the playfield repaints over the previous frame, then the status strip and the
// beetles are drawn on top.
void draw_scene(const GameState& game, Swarm& swarm) {
    draw_playfield();
    draw_status(game.running, game.score, game.level);
    draw_swarm(swarm, game.level);
}

bool all_gone(const Swarm& swarm) {
    for (const Beetle& b : swarm.beetles)
        if (b.state != BEETLE_GONE) return false;
    return true;
}

}  // namespace

void game_set_observer(GameObserver observer, void* user) {
    g_observer = observer;
    g_observer_user = user;
}

// The comparisons are strict, so a click on the outline itself (x = -295 or -240, y = -245 or
// -220) is not a hit.
bool pause_button_hit(int32_t x, int32_t y) {
    return x > kButtonLeft && x < kButtonLeft + kButtonStride && y > kButtonBottom &&
           y < kButtonTop;
}

void show_internal_error() { gx_printf_text(GX_RED, 0, 0, 16, "INTERNAL ERROR!"); }

void pause_button_press(int32_t x, int32_t y, int32_t& running) {
    if (y > kButtonTop || y < kButtonBottom) {
        show_internal_error();
        return;
    }
    // Integer division gives the button index. For example, x = -294 gives 1 / 55 = 0, and x =
    // -241 gives 54 / 55 = 0.
    int32_t button = (x - kButtonLeft) / kButtonStride;
    if (button == kPauseButton)
        running = running ? 0 : 1;
    else
        show_internal_error();
}

bool title_screen() {
    int32_t leg_phase = 0;
    // The title beetle stays alive, so draw_beetle draws no splat and uses no random number before
    // the click seeds the generator.
    int32_t state = BEETLE_ALIVE;
    int periodic_count = 0;
    for (;;) {
        int x = 0, y = 0;
        char key = 0;
        EventKind kind = gx_wait_event(&x, &y, &key);
        draw_playfield();
        // Only periodic events are counted, so the legs change pose every 2000 ticks, not on every
        // event.
        if (kind == GX_EVENT_PERIODIC && ++periodic_count == kLegSwingTicks) {
            periodic_count = 0;
            leg_phase = leg_phase ? 0 : 1;
        }
        draw_beetle(0, 0, kTitleBeetleSize, GX_RED, 90, 0, state, leg_phase, 0);
        gx_printf_text(GX_BLACK, -110, -150, 20, "Click anywhere to begin.");
        gx_printf_text(GX_BLACK, -288, -232, 12, "TOVIK Beetles");
        gx_printf_text(GX_BLACK, -288, -244, 12, "Graphics programming course, December 2026");
        notify(kind, nullptr, nullptr);
        if (kind == GX_EVENT_MOUSE) {
            // The click's x becomes the seed, so the swarm's layout and every later random draw
            // depend on where the player clicked.
            game_srand(x);
            return true;
        }
        // Any other event, such as a character, only redraws the title.
        if (kind == GX_EVENT_QUIT) return false;
    }
}

int game_main(void* instance, void* previous_instance, const char* command_line, int show_command) {
    GameState game;
    Swarm swarm;
    gx_open(instance, previous_instance, command_line, show_command);
    gx_set_logging(0);
    gx_clear();
    gx_animate(GX_ANIMATE_RUN);
    if (title_screen()) {
        swarm_init(swarm);
        // The first scene is drawn before the first wait, so the swarm shows before any event
        // arrives.
        draw_scene(game, swarm);
        while (!game.quit) {
            // The flag is set after the previous iteration's redraw. The new swarm is laid out
            // here but first appears after the next event's redraw.
            if (game.level_cleared) {
                swarm_init(swarm);
                game.level_cleared = 0;
            }
            int x = 0, y = 0;
            char key = 0;
            EventKind kind = gx_wait_event(&x, &y, &key);
            switch (kind) {
                case GX_EVENT_MOUSE:
                    // The pause button works while paused. Other clicks go to swarm_hit, which
                    // ignores them while paused.
                    if (pause_button_hit(x, y))
                        pause_button_press(x, y, game.running);
                    else
                        swarm_hit(swarm, x, y, game.running, game.level, game.score);
                    break;
                case GX_EVENT_PERIODIC:
                    if (game.running) swarm_move(swarm, game.level);
                    break;
                case GX_EVENT_QUIT:
                    game.quit = 1;
                    break;
                default:  // characters mean nothing in the game
                    break;
            }
            draw_scene(game, swarm);
            // This runs after the redraw, so the last squashed beetle's countdown has already
            // advanced for this event.
            if (all_gone(swarm)) {
                game.level_cleared = 1;
                ++game.level;
            }
            // The observer sees the state after the redraw and any level change.
            notify(kind, &game, &swarm);
        }
    }
    gx_close();
    return 0;
}
