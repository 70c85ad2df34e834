// The game's main sequence: title screen, play, pause and levels.
#pragma once

#include <cstdint>

#include "swarm.h"

// The game's state, held in the locals of game_main for the whole run.
struct GameState {
    int32_t score = 0;
    int32_t level = 1;
    int32_t running = 1;        // 0 while paused
    int32_t level_cleared = 0;  // set after a redraw in which every beetle was gone
    int32_t quit = 0;
};

// The process entry's body: opens the library, shows the title screen until the
// first click (whose x seeds the game's generator), then applies every event to
// the swarm and redraws the whole scene, until a quit. Returns 0, the exit code.
int game_main(void* instance, void* previous_instance, const char* command_line, int show_command);

// Blocks until the player clicks (true; the generator is then seeded with the
// click's x) or the program is asked to quit (false).
bool title_screen();

// Whether (x, y) lies inside the pause button's outline.
bool pause_button_hit(int32_t x, int32_t y);
// Flips running for a press on the pause button.
void pause_button_press(int32_t x, int32_t y, int32_t& running);
void show_internal_error();

// Told after every event and the redraw that follows it: on the title screen with
// no state and no swarm, during play with both. For tools; costs nothing unset.
using GameObserver = void (*)(int kind, const GameState* state, const Swarm* swarm, void* user);
void game_set_observer(GameObserver observer, void* user);
