// Drawing the game's scene: the playfield, the status line and the beetles.
//
// Everything goes through the library's drawing calls (tovik.h) into the canvas;
// the whole scene is redrawn after every event and nothing is erased selectively.
#pragma once

#include <cstdint>

#include "swarm.h"

// The status line's buttons are 55 wide in a row starting 295 left of the origin,
// between y = -245 and y = -220; the game has one, number 0, the pause button.
constexpr int32_t kButtonLeft = -295;
constexpr int32_t kButtonStride = 55;
constexpr int32_t kButtonTop = -220;
constexpr int32_t kButtonBottom = -245;
constexpr int32_t kPauseButton = 0;

// One beetle centred on (x, y), in this order: a red splat if squashed, six black
// legs 2 * size long, the body (a black disc with a disc of `color` inside, the rim
// being the line width trunc(size * 0.1), at least 1), the head in front along the
// heading, a chalk spot, and while the countdown still reads more than 1 after the
// splat, the beetle's points as a white number outlined in black.
//
// A squashed beetle (state > 1) draws n = game_rand() % (2 * size), then n + 1 times
// an angle % 360, a distance % (2 * size) and a radius % (2 * (size / 2)), in that
// order, and paints a red disc there; then its state drops by one. A size below 2
// leaves no positive bound, so such a beetle draws no splat (and no random number);
// its state still drops. A beetle that is not squashed draws no random number.
//
// leg_phase 0 spreads the right-hand legs at heading - 85, - 105, - 125 and the
// left-hand ones at heading + 80, + 95, + 110; any other value at heading - 80,
// - 95, - 110 and + 85, + 105, + 125.
void draw_beetle(int32_t x, int32_t y, int32_t size, int32_t color, int32_t heading, int32_t speed,
                 int32_t& state, int32_t leg_phase, int32_t level);

// draw_beetle for every beetle that is not gone, in index order, with its own fields
// (advancing the countdowns of the squashed ones).
void draw_swarm(Swarm& swarm, int32_t level);

// The forest-green field (-300, -250) to (300, 250) and the white status strip
// along its bottom, up to y = -217.
void draw_playfield();

// The status line: LEVEL with the level in red, SCORE with the score in blue, and
// the pause button's outline with "Pause" (red) while running, "Go" (forest
// green) while paused.
void draw_status(int32_t running, int32_t score, int32_t level);
