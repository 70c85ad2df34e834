// The beetle swarm: the game's model and rules.
//
// Twenty-five beetles crawl about the playfield (x -300 to 300, y -250 to 250,
// library coordinates with y up). This module holds the swarm, the game's own
// random generator, the geometry of one step in a direction, where a beetle may
// stand, how a swarm is laid out, how it crawls on a tick, how a click squashes
// beetles and what a squash is worth. It draws nothing.
//
// Every random choice of the game goes through game_rand(), and the order of the
// calls below matters just as much: a replayed game reproduces the original
// only if the same events draw the same numbers in the same order.
#pragma once

#include <cstdint>

constexpr int SWARM_SIZE = 25;

// Beetle states: alive, a squashed countdown 5, 4, 3, 2 that drawing advances,
// and gone. A gone beetle is ignored by every rule and is not drawn; a squashed
// one is still drawn, no longer moves, still blocks others and can be hit again.
constexpr int32_t BEETLE_ALIVE = 0;
constexpr int32_t BEETLE_SQUASHED = 5;
constexpr int32_t BEETLE_GONE = 1;

struct Beetle {
    int32_t x = 0, y = 0;  // body centre
    int32_t size = 0;      // body radius, 5 to 14
    int32_t speed = 0;     // base step length, 5 to 14
    int32_t color = 0;     // body color number, 0 to 23
    int32_t heading = 0;   // degrees, 0 towards +x, counter-clockwise
    int32_t state = BEETLE_ALIVE;
    int32_t leg_phase = 0;  // which of the two leg poses is drawn: 0 or 1
};

// Rules visit the beetles in index order.
struct Swarm {
    Beetle beetles[SWARM_SIZE];
};

struct FieldPoint {
    int32_t x = 0, y = 0;
    bool operator==(const FieldPoint&) const = default;
};

// ---- Random generator -----------------------------------------------------------
// One game-wide 32-bit state, initially 1. game_srand takes the seed's bit pattern
// (the game seeds with a click's x, negative on the left half). game_rand steps
// state = state * 214013 + 2531011 (mod 2^32) and returns bits 16 to 30: 0..32767.
void game_srand(int32_t seed);
int game_rand();
// The generator's current state, for checks that count draws.
uint32_t game_rand_state();

// ---- Geometry ---------------------------------------------------------------------
// The point `distance` away from (x0, y0) along `heading` degrees, taken without
// reduction (negative or above 360 is fine). The angle is heading / 180.0 * 3.14159
// in double precision, and each offset is truncated toward zero:
// x0 + trunc(cos t * distance), y0 + trunc(distance * sin t). So (0, 0, 100, 90)
// gives (0, 99). Sums wrap as 32-bit integers.
FieldPoint polar_offset(int32_t x0, int32_t y0, int32_t distance, int32_t heading);

// Whether beetle i may stand at (x, y): its body (size s) keeps inside
// s - 300 <= x <= 300 - s and 2s - 220 <= y <= 250 - s (legs reach 2s, so nothing
// of it reaches the pause button's top edge at y = -220), and for every other
// beetle j that is not gone, (x, y) lies outside the square of half-width
// s + size_j around j's centre (the square's edge counts as inside).
bool beetle_can_stand(int32_t x, int32_t y, const Swarm& swarm, int i);

// ---- Layout --------------------------------------------------------------------------
// Lays out a new swarm. First, for each beetle in order, five draws: size % 10 + 5,
// speed % 10 + 5, color % 24, heading % 360, then a distance % 300 on the ray from
// the centre along the heading; state alive, leg phase 0. Then, for each beetle in
// order, while it cannot stand where it is, a new distance % 300 on the same ray,
// tested against all the others, including those not yet re-placed.
//
// The re-placement loop is bounded by kPlacementAttempts draws per beetle. Past
// the bound the beetle keeps the last position drawn on its ray (it may then
// overlap a neighbour) and the layout goes on with the next beetle. The bound
// changes no layout that finishes: beetle i's loop tests against beetles that do
// not move meanwhile, so its free distances on the ray are fixed, and over the
// generator's whole cycle (2^32 states) the longest run of draws that misses any
// one distance 0..299 is 6,495 draws. A ray with a free distance therefore reaches
// one within 6,496 draws; only a ray with none, which would loop for ever, meets
// the bound.
constexpr int32_t kPlacementAttempts = 1000000;
void swarm_init(Swarm& swarm);

// The re-placement loop for beetle i with a given bound: while beetle i cannot
// stand, draws a new distance on its ray, at most max_attempts times. Returns
// whether it ends standing; otherwise it keeps the last position drawn.
bool beetle_place_on_ray(Swarm& swarm, int i, int32_t max_attempts);

// ---- Play ----------------------------------------------------------------------------
// One tick. Each alive beetle in order tries a step of speed * (level / 2 + 1)
// along its heading; if it may stand there it moves (in place, so later beetles
// see the new position), else it stays and turns by game_rand() % 180, the only
// draw. Either way its leg phase flips. Squashed and gone beetles do not move.
void swarm_move(Swarm& swarm, int32_t level);

// A click at (click_x, click_y). Nothing happens unless running is nonzero. Else
// every beetle not gone whose centre is strictly less than 2 * size away in both
// x and y is squashed (countdown restarts at BEETLE_SQUASHED, also for one already
// squashed) and adds beetle_points(speed, size, level) to score.
void swarm_hit(Swarm& swarm, int32_t click_x, int32_t click_y, int32_t running, int32_t level,
               int32_t& score);

// speed * level - size, at least 1.
int32_t beetle_points(int32_t speed, int32_t size, int32_t level);

// heading + delta, reduced modulo 360 only when it exceeds 360 (360 stays 360).
int32_t turn_heading(int32_t heading, int32_t delta);
