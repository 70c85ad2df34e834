// The beetle swarm's rules. See swarm.h.
#include "swarm.h"

#include <cmath>

namespace {

// The generator starts at 1 until game_srand. Every caller shares it, so the order of game_rand
// calls across layout, moving and drawing fixes every result.
uint32_t g_rand_state = 1;

// 32-bit two's-complement wrap of a wider result (defined in C++20).
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

}  // namespace

// ---- Random generator ------------------------------------------------------------

void game_srand(int32_t seed) { g_rand_state = static_cast<uint32_t>(seed); }

int game_rand() {
    // The result is bits 16 to 30, in the range 0 to 32767. For example, state 1 becomes 2745024,
    // which gives 2745024 >> 16 = 41.
    g_rand_state = g_rand_state * 214013u + 2531011u;
    return static_cast<int>((g_rand_state >> 16) & 0x7FFFu);
}

uint32_t game_rand_state() { return g_rand_state; }

// ---- Geometry --------------------------------------------------------------------

FieldPoint polar_offset(int32_t x0, int32_t y0, int32_t distance, int32_t heading) {
    // The operand order and the value of pi are fixed: results depend on them.
    const double t = heading / 180.0 * 3.14159;
    const double d = distance;
    // |offset| <= |distance| < 2^31, so the conversions to 64 bits are exact.
    const auto dx = static_cast<int64_t>(std::trunc(std::cos(t) * d));
    const auto dy = static_cast<int64_t>(std::trunc(d * std::sin(t)));
    return {wrap32(int64_t{x0} + dx), wrap32(int64_t{y0} + dy)};
}

// Example with s = 10: x must be in [-290, 290] and y in [-200, 240]. The lower bound keeps 2 * s
// clear above the status strip.
bool beetle_can_stand(int32_t x, int32_t y, const Swarm& swarm, int i) {
    const int64_t s = swarm.beetles[i].size;
    const int64_t px = x, py = y;
    if (px > 300 - s || px < s - 300 || py > 250 - s || py < 2 * s - 220) return false;
    for (int j = 0; j < SWARM_SIZE; ++j) {
        const Beetle& other = swarm.beetles[j];
        if (j == i || other.state == BEETLE_GONE) continue;
        const int64_t d = s + other.size;
        // Each beetle is treated as a square of half-width s + other.size. Touching edges count as
        // overlap because the comparisons use <=.
        if (other.x - d <= px && px <= other.x + d && other.y - d <= py && py <= other.y + d)
            return false;
    }
    return true;
}

// ---- Layout ----------------------------------------------------------------------

bool beetle_place_on_ray(Swarm& swarm, int i, int32_t max_attempts) {
    Beetle& b = swarm.beetles[i];
    // The current spot is tried first. Each failed attempt draws a new distance along the same
    // heading. When all attempts fail, the beetle keeps its last spot.
    for (int32_t attempt = 0; attempt < max_attempts; ++attempt) {
        if (beetle_can_stand(b.x, b.y, swarm, i)) return true;
        const FieldPoint p = polar_offset(0, 0, game_rand() % 300, b.heading);
        b.x = p.x;
        b.y = p.y;
    }
    return beetle_can_stand(b.x, b.y, swarm, i);
}

void swarm_init(Swarm& swarm) {
    for (Beetle& b : swarm.beetles) {
        // Size and speed are 5 to 14, color 0 to 23 and heading 0 to 359. Five draws are made per
        // beetle in this fixed order.
        b.size = game_rand() % 10 + 5;
        b.speed = game_rand() % 10 + 5;
        b.color = game_rand() % 24;
        b.heading = game_rand() % 360;
        const FieldPoint p = polar_offset(0, 0, game_rand() % 300, b.heading);
        b.x = p.x;
        b.y = p.y;
        b.state = BEETLE_ALIVE;
        b.leg_phase = 0;
    }
    // Placement starts only after every beetle has a first position, so each beetle is checked
    // against all the others, even those not yet placed.
    for (int i = 0; i < SWARM_SIZE; ++i) beetle_place_on_ray(swarm, i, kPlacementAttempts);
}

// ---- Play ------------------------------------------------------------------------

void swarm_move(Swarm& swarm, int32_t level) {
    for (int i = 0; i < SWARM_SIZE; ++i) {
        Beetle& b = swarm.beetles[i];
        if (b.state != BEETLE_ALIVE) continue;
        // The step multiplies speed by level / 2 + 1: level 1 moves at speed, levels 2 and 3 at
        // twice the speed.
        const int32_t step = wrap32(int64_t{b.speed} * (level / 2 + 1));
        const FieldPoint next = polar_offset(b.x, b.y, step, b.heading);
        if (beetle_can_stand(next.x, next.y, swarm, i)) {
            b.x = next.x;
            b.y = next.y;
        } else {
            // A blocked beetle stays put and turns by 0 to 179 degrees.
            b.heading = turn_heading(b.heading, game_rand() % 180);
        }
        // The legs flip on every tick, whether the beetle moved or turned.
        b.leg_phase = b.leg_phase == 0 ? 1 : 0;
    }
}

void swarm_hit(Swarm& swarm, int32_t click_x, int32_t click_y, int32_t running, int32_t level,
               int32_t& score) {
    if (!running) return;
    for (Beetle& b : swarm.beetles) {
        // The hit box reaches 2 * size each way, with strict edges. One click can squash several
        // overlapping beetles, each adding its points. A beetle already squashed but not gone is
        // squashed again and scores again.
        const int64_t r = 2 * int64_t{b.size};
        const bool under =
            b.x - r < click_x && click_x < b.x + r && b.y - r < click_y && click_y < b.y + r;
        if (under && b.state != BEETLE_GONE) {
            b.state = BEETLE_SQUASHED;
            score = wrap32(int64_t{score} + beetle_points(b.speed, b.size, level));
        }
    }
}

int32_t beetle_points(int32_t speed, int32_t size, int32_t level) {
    // Examples: speed 5, level 1, size 14 gives -9, raised to 1; speed 14, level 3, size 5 gives
    // 37.
    const int32_t v = wrap32(int64_t{speed} * level - size);
    return v < 1 ? 1 : v;
}

int32_t turn_heading(int32_t heading, int32_t delta) {
    const int32_t h = wrap32(int64_t{heading} + delta);
    // For example, 300 + 100 = 400 becomes 40.
    return h > 360 ? h % 360 : h;
}
