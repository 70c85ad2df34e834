/* Catch the ball: the exercise of the checking example (docs/checking.md).
 *
 * A ball rolls to and fro across the field, one step per 100 ms tick. A click on the
 * ball is a hit: the score goes up and "Hit!" shows above the ball for three ticks.
 * A click beside it is a miss, marked by a small black square where it fell. Every
 * key typed gives the ball the next of four colors, whose name the status line
 * shows. Each hit, miss and change of color is also a line in the log.
 *
 * Built as it stands, this is the instructor's reference. Built with FAULT set to one
 * of the numbers below, it is one of the class's four submissions, each with a
 * mistake students make; so the example's whole class is one file.
 */
#include <string.h>

#include "tovik.h"

#define FAULT_NONE 0
#define FAULT_WRONG_COLOR 1 /* "Hit!" in red instead of navy blue */
#define FAULT_OFF_BY_ONE 2  /* a miss kept (drawn and logged) one pixel too high */
#define FAULT_NEVER_WAITS 3 /* rolls the ball in a loop that never calls gx_wait_event */
#define FAULT_CRASH 4       /* the fourth color has no name, and strlen meets NULL */
#ifndef FAULT
#define FAULT FAULT_NONE
#endif

#define RADIUS 25
#define BALL_Y 60
#define STEP 8
#define HIT_TICKS 3
#define MAX_MARKS 100

typedef struct {
    int x, dx;        /* the ball's centre and its step per tick */
    int color;        /* index into the colors below */
    int hits, misses; /* the score */
    int hit_ticks;    /* ticks left to show "Hit!" */
    int mark_x[MAX_MARKS], mark_y[MAX_MARKS];
} Game;

static const int kColors[] = {GX_ORANGE, GX_SEA_GREEN, GX_PURPLE, GX_GOLD};
#if FAULT == FAULT_CRASH
static const char* const kColorNames[] = {"orange", "sea green", "purple", NULL};
#else
static const char* const kColorNames[] = {"orange", "sea green", "purple", "gold"};
#endif

static void roll(Game* g) {
    g->x += g->dx;
    if (g->x + RADIUS > GX_VISIBLE_X_MAX || g->x - RADIUS < GX_VISIBLE_X_MIN) {
        g->dx = -g->dx;
        g->x += 2 * g->dx;
    }
    if (g->hit_ticks > 0) --g->hit_ticks;
}

static void click(Game* g, int x, int y) {
    int dx = x - g->x, dy = y - BALL_Y;
    if (dx * dx + dy * dy <= RADIUS * RADIUS) {
        ++g->hits;
        g->hit_ticks = HIT_TICKS;
        gx_log_printf("hit %d at (%d, %d)\n", g->hits, x, y);
        return;
    }
    if (g->misses < MAX_MARKS) {
        g->mark_x[g->misses] = x;
#if FAULT == FAULT_OFF_BY_ONE
        g->mark_y[g->misses] = y + 1;
#else
        g->mark_y[g->misses] = y;
#endif
        gx_log_printf("miss at (%d, %d)\n", g->mark_x[g->misses], g->mark_y[g->misses]);
    }
    ++g->misses;
}

static void draw(const Game* g) {
    int i, shown = g->misses < MAX_MARKS ? g->misses : MAX_MARKS;
    const char* name = kColorNames[g->color];

    gx_clear();
    gx_rectangle(GX_ICE_BLUE, GX_VISIBLE_X_MIN, GX_VISIBLE_Y_MAX, GX_VISIBLE_X_MAX,
                 GX_VISIBLE_Y_MIN, 0);
    for (i = 0; i < shown; ++i)
        gx_rectangle(GX_BLACK, g->mark_x[i] - 2, g->mark_y[i] + 2, g->mark_x[i] + 2,
                     g->mark_y[i] - 2, 0);
    gx_circle(kColors[g->color], g->x, BALL_Y, RADIUS);
#if FAULT == FAULT_WRONG_COLOR
    if (g->hit_ticks > 0) gx_text(GX_RED, g->x - 14, BALL_Y + RADIUS + 20, 16, "Hit!");
#else
    if (g->hit_ticks > 0) gx_text(GX_NAVY_BLUE, g->x - 14, BALL_Y + RADIUS + 20, 16, "Hit!");
#endif
    gx_printf_text(GX_BLACK, -290, 228, 14, "hits %d   misses %d", g->hits, g->misses);
    /* The color's name, right-aligned at about 7 pixels a letter. */
    gx_printf_text(GX_BLACK, 290 - 7 * (int)strlen(name), 228, 14, "%s", name);
    gx_text(GX_NAVY_BLUE, -290, -225, 12, "Click the ball. Any key gives it another color.");
}

int main(void) {
    Game g = {-200, STEP, 0, 0, 0, 0, {0}, {0}};
    int x = 0, y = 0;
    char key = 0;

    gx_open(NULL, NULL, "", GX_SHOW_NORMAL);
    gx_set_logging(0);
    gx_animate(GX_ANIMATE_RUN);
    draw(&g);
    for (;;) {
#if FAULT == FAULT_NEVER_WAITS
        EventKind kind = GX_EVENT_PERIODIC; /* the ball "rolls on its own" */
#else
        EventKind kind = gx_wait_event(&x, &y, &key);
#endif
        if (kind == GX_EVENT_QUIT) break;
        if (kind == GX_EVENT_PERIODIC) roll(&g);
        if (kind == GX_EVENT_MOUSE) click(&g, x, y);
        if (kind == GX_EVENT_KEY) {
            g.color = (g.color + 1) % 4;
            gx_log_printf("color %s after key %d\n", kColorNames[g.color], key);
        }
        draw(&g);
    }
    gx_close();
    return 0;
}
