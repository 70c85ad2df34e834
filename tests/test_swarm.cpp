// The swarm rules: generator, geometry, standing, layout, crawling, hits, points.
#include <gtest/gtest.h>

#include <vector>

#include "swarm.h"

namespace {

// The first `count` values the generator gives after seed.
std::vector<int> reference_draws(int32_t seed, int count) {
    // Reseeding here discards whatever state the caller's generator had. The generator is left
    // `count` draws past the seed, so a test that calls this after the code under test must first
    // save the state it wants to compare.
    game_srand(seed);
    std::vector<int> v;
    for (int k = 0; k < count; ++k) v.push_back(game_rand());
    return v;
}

// How many draws after seed lead to the generator state `state`; -1 if none up to limit.
// Leaves the generator in that state.
int draws_from(int32_t seed, uint32_t state, int limit) {
    // The state is checked before each draw, so 0 means the seed state itself matches. The loop
    // checks at most limit + 1 states, one per value of n from 0 through limit.
    game_srand(seed);
    for (int n = 0; n <= limit; ++n) {
        if (game_rand_state() == state) return n;
        game_rand();
    }
    return -1;
}

// A swarm in which every beetle is gone; a test brings back the ones it needs.
Swarm empty_swarm() {
    Swarm s;
    // Every slot is marked BEETLE_GONE, which the tests below show neither blocks a standing check
    // nor moves in swarm_move. Size 5 is the smallest size swarm_init can produce (a draw % 10 +
    // 5).
    for (Beetle& b : s.beetles) {
        b.size = 5;
        b.state = BEETLE_GONE;
    }
    return s;
}

// Color is fixed at 3 because no test here reads it. Heading 0 points along +x and 90 along +y, as
// the polar_offset cases show.
Beetle beetle(int32_t x, int32_t y, int32_t size, int32_t speed = 10, int32_t heading = 0,
              int32_t state = BEETLE_ALIVE) {
    Beetle b;
    b.x = x;
    b.y = y;
    b.size = size;
    b.speed = speed;
    b.color = 3;
    b.heading = heading;
    b.state = state;
    return b;
}

// Seeding with 1 right before swarm_init makes the layout repeatable. It leaves the generator 134
// draws past seed 1, as SeedOneLayout checks.
Swarm seed_one_layout() {
    Swarm s;
    game_srand(1);
    swarm_init(s);
    return s;
}

// ---- Generator ------------------------------------------------------------------------

TEST(GameRand, FirstValuesForSeeds) {
    struct Case {
        int32_t seed;
        int expected[3];
    } cases[] = {{1, {41, 18467, 6334}}, {0, {38, 7719, 21238}}, {-1, {35, 29739, 3374}}};
    for (const Case& c : cases) {
        game_srand(c.seed);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(game_rand(), c.expected[k]) << "seed " << c.seed << ", draw " << k;
    }
}

// A negative seed is stored as its unsigned bit pattern, so
// game_srand(static_cast<int32_t>(state)) restores any saved state exactly. The crawling test
// depends on this.
TEST(GameRand, SeedIsTheBitPatternOfTheSignedValue) {
    game_srand(-1);
    EXPECT_EQ(game_rand_state(), 0xFFFFFFFFu);
    game_srand(INT32_MIN);
    EXPECT_EQ(game_rand_state(), 0x80000000u);
}

// ---- Geometry --------------------------------------------------------------------------

TEST(PolarOffset, TruncatesTowardZeroWithTheApproximatePi) {
    struct Case {
        int32_t x0, y0, distance, heading;
        FieldPoint expected;
    } cases[] = {
        {0, 0, 100, 90, {0, 99}},      // cos slightly positive, sin just below 1
        {0, 0, 10, 180, {-9, 0}},      // cos just above -1
        {0, 0, 160, -35, {131, -91}},  // negative heading, unreduced
        {0, 0, 160, 5, {159, 13}},
        {0, 0, 160, 200, {-150, -54}},
        {0, 0, 106, 90, {0, 105}},
        {-206, -172, 12, 220, {-215, -179}},  // the offset is added to the start
        {7, -3, 0, 123, {7, -3}},
    };
    // The results truncate toward zero rather than flooring. For heading -35, 160 × sin(35°) ≈
    // 91.8 gives y = -91, not -92.
    for (const Case& c : cases) {
        EXPECT_EQ(polar_offset(c.x0, c.y0, c.distance, c.heading), c.expected)
            << "polar_offset(" << c.x0 << ", " << c.y0 << ", " << c.distance << ", " << c.heading
            << ")";
    }
}

TEST(PolarOffset, HeadingAbove360IsNotReduced) {
    // With the approximate pi, 485 degrees is 5e-6 radians off 125 degrees: a few
    // pixels at a distance of a million.
    const FieldPoint a = polar_offset(0, 0, 1000000, 485);
    // Equal distances and headings 360 apart are expected to land on different points. This shows
    // that polar_offset feeds the raw heading to the trigonometry.
    const FieldPoint b = polar_offset(0, 0, 1000000, 125);
    EXPECT_NE(a, b);
}

// ---- Where a beetle may stand -------------------------------------------------------------

TEST(BeetleCanStand, FieldLimits) {
    struct Case {
        int32_t size, x, y;
        bool allowed;
    } cases[] = {
        {10, 290, 0, true}, {10, 291, 0, false}, {10, -290, 0, true}, {10, -291, 0, false},
        {10, 0, 240, true}, {10, 0, 241, false}, {10, 0, -200, true}, {10, 0, -201, false},
        {5, 0, -210, true}, {5, 0, -211, false}, {14, 0, -192, true}, {14, 0, -193, false},
    };
    for (const Case& c : cases) {
        Swarm s = empty_swarm();
        // Beetle 4 sits at the origin, but a beetle never blocks itself, so only the candidate
        // point is measured against the field limits.
        s.beetles[4] = beetle(0, 0, c.size);
        EXPECT_EQ(beetle_can_stand(c.x, c.y, s, 4), c.allowed)
            << "size " << c.size << " at (" << c.x << ", " << c.y << ")";
    }
}

// The blocked square's half-width is the sum of the two sizes, 5 + 7 = 12. It is inclusive,
// because 12 is blocked and 13 is free. A point is blocked only when both |dx| and |dy| are within
// it, so (12, 13) is free.
TEST(BeetleCanStand, SquareAroundEachOtherBeetle) {
    // A size-5 beetle near a size-7 one at the origin: blocked within 12 in both x and y.
    struct Case {
        int32_t x, y;
        bool allowed;
    } cases[] = {
        {12, 0, false}, {13, 0, true},   {-12, 0, false}, {-13, 0, true},
        {0, 12, false}, {0, -13, true},  {12, 12, false}, {-12, -12, false},
        {12, 13, true}, {13, -12, true}, {0, 0, false},
    };
    for (const Case& c : cases) {
        Swarm s = empty_swarm();
        s.beetles[0] = beetle(0, 0, 7);
        // Beetle 1's stored position plays no part. beetle_can_stand judges the candidate point
        // passed to it and uses the index only to skip the beetle itself.
        s.beetles[1] = beetle(100, 100, 5);
        EXPECT_EQ(beetle_can_stand(c.x, c.y, s, 1), c.allowed)
            << "size 5 at (" << c.x << ", " << c.y << ") beside size 7 at (0, 0)";
    }
}

TEST(BeetleCanStand, GoneBeetlesDoNotBlockSquashedOnesDo) {
    struct Case {
        int32_t other_state;
        bool allowed;
    } cases[] = {{BEETLE_GONE, true}, {BEETLE_ALIVE, false}, {BEETLE_SQUASHED, false}, {2, false}};
    for (const Case& c : cases) {
        Swarm s = empty_swarm();
        s.beetles[0] = beetle(0, 0, 7, 10, 0, c.other_state);
        s.beetles[1] = beetle(100, 100, 5);
        EXPECT_EQ(beetle_can_stand(5, 5, s, 1), c.allowed)
            << "other beetle in state " << c.other_state;
    }
    // A beetle does not block itself.
    Swarm s = empty_swarm();
    s.beetles[1] = beetle(5, 5, 5);
    EXPECT_TRUE(beetle_can_stand(5, 5, s, 1));
}

// ---- Layout -----------------------------------------------------------------------------

TEST(SwarmInit, SeedOneLayout) {
    Swarm s;
    // Starting every slot as gone with leg_phase 1 shows that swarm_init overwrites both fields,
    // since every beetle must come out alive with leg_phase 0.
    for (Beetle& b : s.beetles) {
        b.state = BEETLE_GONE;
        b.leg_phase = 1;
    }
    game_srand(1);
    swarm_init(s);
    // 134 draws = 25 beetles × 5 first-pass draws + 9 re-placement draws (1 + 1 + 2 + 5).
    EXPECT_EQ(draws_from(1, game_rand_state(), 1000), 134) << "random numbers drawn";

    const Beetle& b0 = s.beetles[0];
    EXPECT_EQ(b0.size, 6);
    EXPECT_EQ(b0.speed, 12);
    EXPECT_EQ(b0.color, 22);
    EXPECT_EQ(b0.heading, 220);
    // Size 6, speed 12 and heading 220 at (-206, -172) are reused by the polar_offset case and by
    // the first crawling tick, which steps it to (-215, -179).
    EXPECT_EQ((FieldPoint{b0.x, b0.y}), (FieldPoint{-206, -172}));

    const Beetle& b2 = s.beetles[2];
    EXPECT_EQ(b2.size, 10);
    EXPECT_EQ(b2.speed, 10);
    EXPECT_EQ(b2.color, 1);
    EXPECT_EQ(b2.heading, 267);
    EXPECT_EQ((FieldPoint{b2.x, b2.y}), (FieldPoint{-8, -166}));

    for (int i = 0; i < SWARM_SIZE; ++i) {
        EXPECT_EQ(s.beetles[i].state, BEETLE_ALIVE) << "beetle " << i;
        EXPECT_EQ(s.beetles[i].leg_phase, 0) << "beetle " << i;
        // However many re-placements were needed, the finished layout leaves every beetle standing
        // legally against all the others.
        EXPECT_TRUE(beetle_can_stand(s.beetles[i].x, s.beetles[i].y, s, i)) << "beetle " << i;
    }
}

TEST(SwarmInit, SeedOneDrawOrderAndReplacements) {
    // 125 draws for the first pass, five per beetle; then the re-placements in beetle
    // order: beetle 2 once, 7 once, 8 twice, 15 five times.
    const std::vector<int> r = reference_draws(1, 134);
    int replacements[SWARM_SIZE] = {};
    replacements[2] = 1;
    replacements[7] = 1;
    replacements[8] = 2;
    replacements[15] = 5;

    Swarm first_pass;
    for (int i = 0; i < SWARM_SIZE; ++i) {
        Beetle& b = first_pass.beetles[i];
        // Each first-pass beetle takes five consecutive draws: size 5..14, speed 5..14, color
        // 0..23, heading 0..359, and a distance of 0..299 from the origin along that heading.
        b.size = r[5 * i] % 10 + 5;
        b.speed = r[5 * i + 1] % 10 + 5;
        b.color = r[5 * i + 2] % 24;
        b.heading = r[5 * i + 3] % 360;
        const FieldPoint p = polar_offset(0, 0, r[5 * i + 4] % 300, b.heading);
        b.x = p.x;
        b.y = p.y;
    }
    EXPECT_EQ((FieldPoint{first_pass.beetles[2].x, first_pass.beetles[2].y}),
              (FieldPoint{-3, -60}));
    // Beetle 2's first point (-3, -60) collides, so it needs the one re-placement that moves it to
    // (-8, -166).
    EXPECT_FALSE(beetle_can_stand(-3, -60, first_pass, 2)) << "beetle 2's first place";

    const Swarm s = seed_one_layout();
    int next = 125;
    // Re-placements come only after the whole first pass and run in beetle order. Each one draws a
    // single new distance and keeps the heading drawn in the first pass.
    for (int i = 0; i < SWARM_SIZE; ++i) {
        const Beetle& want = first_pass.beetles[i];
        const Beetle& got = s.beetles[i];
        EXPECT_EQ(got.size, want.size) << "beetle " << i;
        EXPECT_EQ(got.speed, want.speed) << "beetle " << i;
        EXPECT_EQ(got.color, want.color) << "beetle " << i;
        EXPECT_EQ(got.heading, want.heading) << "beetle " << i;
        FieldPoint expected{want.x, want.y};
        if (replacements[i] > 0) {
            next += replacements[i];
            // Only the last of a beetle's re-placement draws decides its point, because every
            // failed try is overwritten. For beetle 15, whose five draws end at next = 134, that
            // is r[133].
            expected = polar_offset(0, 0, r[next - 1] % 300, want.heading);
        }
        EXPECT_EQ((FieldPoint{got.x, got.y}), expected)
            << "beetle " << i << " after " << replacements[i] << " re-placements";
    }
    // Reaching 134 confirms that no beetle drew anything beyond the counts listed.
    EXPECT_EQ(next, 134);
}

TEST(BeetlePlaceOnRay, BlockedRayStopsAtTheBoundOnTheLastDrawnPosition) {
    // The bound is the number of tries. A bound of 1 checks that a single failing draw still moves
    // the beetle.
    const int32_t bounds[] = {1, 10, kPlacementAttempts};
    for (int32_t bound : bounds) {
        Swarm s = empty_swarm();
        // Size 400 gives a blocked half-width of 405, beyond the ±290 field, so every drawn point
        // fails.
        s.beetles[0] = beetle(0, 0, 400);  // covers the whole field
        s.beetles[1] = beetle(0, 0, 5, 10, 45);
        game_srand(99);
        EXPECT_FALSE(beetle_place_on_ray(s, 1, bound)) << "bound " << bound;
        const uint32_t after = game_rand_state();
        // The last draw, read back from a reference run.
        game_srand(99);
        int last = 0;
        for (int32_t k = 0; k < bound; ++k) last = game_rand();
        EXPECT_EQ(game_rand_state(), after) << "exactly " << bound << " draws";
        // After the last failed try the beetle stays on that point rather than going back to its
        // start, and its heading is untouched.
        EXPECT_EQ((FieldPoint{s.beetles[1].x, s.beetles[1].y}), polar_offset(0, 0, last % 300, 45))
            << "bound " << bound;
        EXPECT_EQ(s.beetles[1].heading, 45);
    }
}

// A beetle that can already stand where it is returns true at once with no draw. The state
// therefore stays at the seed's own bit pattern, 5u.
TEST(BeetlePlaceOnRay, StandingBeetleDrawsNothing) {
    Swarm s = empty_swarm();
    s.beetles[3] = beetle(40, 40, 5, 10, 45);
    game_srand(5);
    EXPECT_TRUE(beetle_place_on_ray(s, 3, kPlacementAttempts));
    EXPECT_EQ(game_rand_state(), 5u);
    EXPECT_EQ((FieldPoint{s.beetles[3].x, s.beetles[3].y}), (FieldPoint{40, 40}));
}

// ---- Crawling ------------------------------------------------------------------------------

TEST(SwarmMove, FirstTickAfterSeedOneLayout) {
    Swarm s = seed_one_layout();
    const Swarm before = s;
    const uint32_t start = game_rand_state();
    swarm_move(s, 1);
    const uint32_t end = game_rand_state();
    // Reseeding with the saved state and drawing once rebuilds the state that a single draw would
    // reach. This shows swarm_move drew exactly once, for the only blocked beetle.
    game_srand(static_cast<int32_t>(start));
    game_rand();
    EXPECT_EQ(end, game_rand_state()) << "exactly one random number drawn";

    EXPECT_EQ((FieldPoint{s.beetles[0].x, s.beetles[0].y}), (FieldPoint{-215, -179}));
    for (int i = 0; i < SWARM_SIZE; ++i) {
        const Beetle& was = before.beetles[i];
        const Beetle& now = s.beetles[i];
        // leg_phase flips from 0 to 1 for every alive beetle, whether it stepped or turned.
        EXPECT_EQ(now.leg_phase, 1) << "beetle " << i;
        if (i == 19) {
            EXPECT_EQ(was.heading, 249);
            // A blocked beetle stays put and turns by a drawn amount, here 249 + 106 = 355 through
            // turn_heading.
            EXPECT_EQ(now.heading, 355) << "beetle 19 turns by 106";
            EXPECT_EQ((FieldPoint{now.x, now.y}), (FieldPoint{was.x, was.y})) << "beetle 19 stays";
        } else {
            EXPECT_EQ(now.heading, was.heading) << "beetle " << i;
            EXPECT_EQ((FieldPoint{now.x, now.y}),
                      polar_offset(was.x, was.y, was.speed, was.heading))
                << "beetle " << i << " steps by its speed";
        }
    }
}

TEST(SwarmMove, StepGrowsEveryEvenLevel) {
    struct Case {
        // The step is speed × (level / 2 + 1) with integer division. At level 11 that is 7 × (5 +
        // 1) = 42. Heading 0 keeps the step exact along x.
        int32_t level, dx;
    } cases[] = {{1, 7}, {2, 14}, {3, 14}, {4, 21}, {5, 21}, {6, 28}, {11, 42}};
    for (const Case& c : cases) {
        Swarm s = empty_swarm();
        s.beetles[0] = beetle(-100, 0, 5, 7, 0);
        swarm_move(s, c.level);
        EXPECT_EQ((FieldPoint{s.beetles[0].x, s.beetles[0].y}), (FieldPoint{-100 + c.dx, 0}))
            << "level " << c.level;
    }
}

TEST(SwarmMove, BlockedBeetleTurnsOnOneDrawAndSquashedOnesStayPut) {
    // Beetle 0 steps from (0, 0) to (10, 0), inside the square of beetle 1 at (20, 0)
    // unless beetle 1 is gone. Beetle 1 itself does not move unless alive.
    struct Case {
        int32_t other_state;
        bool blocked;
    } cases[] = {{BEETLE_SQUASHED, true}, {2, true}, {BEETLE_GONE, false}};
    for (const Case& c : cases) {
        Swarm s = empty_swarm();
        s.beetles[0] = beetle(0, 0, 5, 10, 0);
        s.beetles[1] = beetle(20, 0, 5, 10, 90, c.other_state);
        s.beetles[1].leg_phase = 1;
        const Beetle other = s.beetles[1];
        // From heading 0, turn_heading(0, r % 180) equals r % 180, because the sum never exceeds
        // 360. That is why the expectation below compares the heading directly with the draw.
        game_srand(7);
        swarm_move(s, 1);
        const uint32_t end = game_rand_state();
        const std::vector<int> r = reference_draws(7, 1);
        const Beetle& b0 = s.beetles[0];
        if (c.blocked) {
            EXPECT_EQ((FieldPoint{b0.x, b0.y}), (FieldPoint{0, 0})) << "state " << c.other_state;
            EXPECT_EQ(b0.heading, r[0] % 180) << "state " << c.other_state;
            EXPECT_EQ(end, game_rand_state()) << "one draw; state " << c.other_state;
        } else {
            EXPECT_EQ((FieldPoint{b0.x, b0.y}), (FieldPoint{10, 0}));
            EXPECT_EQ(b0.heading, 0);
            // An unblocked beetle draws nothing, so the state stays at the seed pattern 7u.
            EXPECT_EQ(end, 7u) << "no draw";
        }
        EXPECT_EQ(b0.leg_phase, 1) << "flips whether it moved or not";
        const Beetle& b1 = s.beetles[1];
        EXPECT_EQ((FieldPoint{b1.x, b1.y}), (FieldPoint{other.x, other.y}));
        EXPECT_EQ(b1.heading, other.heading);
        // A beetle that is not alive keeps its leg_phase, position and heading.
        EXPECT_EQ(b1.leg_phase, 1) << "a beetle that is not alive keeps its pose";
        EXPECT_EQ(b1.state, c.other_state);
    }
}

TEST(SwarmMove, LaterBeetlesSeeEarlierBeetlesNewPositions) {
    // Beetle 1 steps up from (20, -19) to (20, -10): free beside beetle 0's old place
    // (0, 0), blocked beside its new one (10, 0).
    Swarm s = empty_swarm();
    s.beetles[0] = beetle(0, 0, 5, 10, 0);
    s.beetles[1] = beetle(20, -19, 5, 10, 90);
    ASSERT_EQ(polar_offset(20, -19, 10, 90), (FieldPoint{20, -10}));
    ASSERT_TRUE(beetle_can_stand(20, -10, s, 1));
    game_srand(3);
    // Beetles move in place in index order, so beetle 1 is checked against beetle 0's new point
    // (10, 0). There |dx| = 10 and |dy| = 10, both within 5 + 5 = 10, so beetle 1 is blocked.
    // Against the old point (0, 0), |dx| = 20 would have left it free.
    swarm_move(s, 1);
    EXPECT_EQ((FieldPoint{s.beetles[0].x, s.beetles[0].y}), (FieldPoint{10, 0}));
    EXPECT_EQ((FieldPoint{s.beetles[1].x, s.beetles[1].y}), (FieldPoint{20, -19}));
    EXPECT_EQ(s.beetles[1].heading, turn_heading(90, reference_draws(3, 1)[0] % 180));
}

// ---- Hits, points, turning -------------------------------------------------------------------

TEST(SwarmHit, HitSquareIsStrict) {
    // A size-6 beetle at (50, 40): its hit square reaches 12 each way, limits excluded.
    struct Case {
        int32_t dx, dy;
        bool hit;
    } cases[] = {
        {0, 0, true},     {11, 0, true},    {12, 0, false},  {-11, 0, true},  {-12, 0, false},
        {0, 11, true},    {0, 12, false},   {0, -11, true},  {0, -12, false}, {11, 11, true},
        {-11, -11, true}, {11, -12, false}, {12, 12, false},
    };
    for (const Case& c : cases) {
        Swarm s = empty_swarm();
        // The hit half-width is 2 × size, so size 6 gives 12, and the limit itself misses.
        s.beetles[6] = beetle(50, 40, 6, 12);
        int32_t score = 100;
        swarm_hit(s, 50 + c.dx, 40 + c.dy, 1, 2, score);
        EXPECT_EQ(s.beetles[6].state, c.hit ? BEETLE_SQUASHED : BEETLE_ALIVE)
            << "click at offset (" << c.dx << ", " << c.dy << ")";
        // A hit adds beetle_points(speed 12, size 6, level 2) = 12 × 2 - 6 = 18.
        EXPECT_EQ(score, c.hit ? 100 + 12 * 2 - 6 : 100)
            << "click at offset (" << c.dx << ", " << c.dy << ")";
    }
}

TEST(SwarmHit, PausedClickChangesNothing) {
    Swarm s = seed_one_layout();
    const Swarm before = s;
    int32_t score = 17;
    // A fourth argument of 0 ignores the click, even when it lands dead on a beetle.
    swarm_hit(s, s.beetles[0].x, s.beetles[0].y, 0, 1, score);
    EXPECT_EQ(score, 17);
    for (int i = 0; i < SWARM_SIZE; ++i) EXPECT_EQ(s.beetles[i].state, before.beetles[i].state);
}

TEST(SwarmHit, OneClickSquashesEveryBeetleUnderIt) {
    // Beetles 0 and 1 stand 16 apart (allowed for sizes 5 and 10), and their hit
    // squares (half-widths 10 and 20) overlap around x = 8. Beetle 2 is far away.
    Swarm s = empty_swarm();
    s.beetles[0] = beetle(0, 0, 5, 8);
    s.beetles[1] = beetle(16, 0, 10, 14);
    s.beetles[2] = beetle(100, 100, 7, 9);
    // 16 is more than 5 + 10 = 15, so the two beetles may stand this close.
    ASSERT_TRUE(beetle_can_stand(16, 0, s, 1));
    int32_t score = 0;
    // The click at (8, 3) is 8 from beetle 0, within its half-width of 10, and 8 from beetle 1,
    // within 20. Both are squashed and both score: 19 + 32 = 51.
    swarm_hit(s, 8, 3, 1, 3, score);
    EXPECT_EQ(s.beetles[0].state, BEETLE_SQUASHED);
    EXPECT_EQ(s.beetles[1].state, BEETLE_SQUASHED);
    EXPECT_EQ(s.beetles[2].state, BEETLE_ALIVE);
    EXPECT_EQ(score, (8 * 3 - 5) + (14 * 3 - 10));
}

TEST(SwarmHit, SquashedBeetleIsHitAgainGoneOneIsNot) {
    struct Case {
        int32_t state_before, state_after, points;
    } cases[] = {
        {2, BEETLE_SQUASHED, 9},
        {4, BEETLE_SQUASHED, 9},
        {BEETLE_SQUASHED, BEETLE_SQUASHED, 9},
        {BEETLE_GONE, BEETLE_GONE, 0},
    };
    for (const Case& c : cases) {
        Swarm s = empty_swarm();
        // The points here are 14 × 1 - 5 = 9. Every state listed except BEETLE_GONE is squashed
        // and scored again.
        s.beetles[9] = beetle(-30, 60, 5, 14, 0, c.state_before);
        int32_t score = 40;
        swarm_hit(s, -30, 60, 1, 1, score);
        EXPECT_EQ(s.beetles[9].state, c.state_after) << "state before " << c.state_before;
        EXPECT_EQ(score, 40 + c.points) << "state before " << c.state_before;
    }
}

TEST(BeetlePoints, SpeedTimesLevelLessSizeAtLeastOne) {
    struct Case {
        int32_t speed, size, level, points;
    } cases[] = {
        {5, 14, 1, 1}, {14, 5, 1, 9}, {14, 5, 3, 37}, {5, 5, 1, 1},
        {6, 5, 1, 1},  {7, 5, 1, 2},  {5, 14, 3, 1},  {5, 14, 4, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(beetle_points(c.speed, c.size, c.level), c.points)
            << "beetle_points(" << c.speed << ", " << c.size << ", " << c.level << ")";
    }
}

TEST(TurnHeading, ReducesOnlyAbove360) {
    struct Case {
        int32_t heading, delta, expected;
    } cases[] = {
        {300, 60, 360}, {300, 61, 1},  {249, 106, 355}, {359, 179, 178},
        {0, 0, 0},      {360, 0, 360}, {181, 179, 360}, {360, 179, 179},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(turn_heading(c.heading, c.delta), c.expected)
            << "turn_heading(" << c.heading << ", " << c.delta << ")";
    }
}

}  // namespace
