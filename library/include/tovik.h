/*
 * TOVIK: a small graphics-and-event library.
 *
 * A fixed drawing window with the origin at the centre of its drawing area, x to
 * the right and y up; 24 named colors; filled circles, rectangles, lines and
 * text; a scrolling log window; one blocking call that returns the next click,
 * character, 100 ms tick or quit; and a Run menu that animates, halts and
 * single-steps the ticks, logs every drawing call, and records the delivered
 * events to the script file "TOVIK.SCR" or plays it back.
 *
 * Every call is made from the one thread that called gx_open. No call stops the
 * program (but gx_open, where its windows cannot be shown): bad arguments are
 * repaired and reported as a line in the log window. A call made before gx_open does
 * nothing but say so in one line on stderr, "tovik: CALL called before gx_open, which
 * must come first: WHAT" ("tovik headless: ..." in the headless library), where WHAT
 * is what its contract below tells.
 *
 * A whole program:
 *
 *     gx_open(NULL, NULL, "", GX_SHOW_NORMAL);
 *     gx_clear();
 *     gx_animate(GX_ANIMATE_RUN);
 *     while (gx_wait_event(&x, &y, &key) != GX_EVENT_QUIT) {
 *         ... draw; it is shown when the loop waits again ...
 *     }
 *     gx_close();
 *
 * Link it with the desktop library (pkg-config tovik, CMake tovik::tovik) to run
 * it in windows, or with the headless one (tovik-headless, tovik::headless) to run
 * it with no display, for example unattended from a script (tovik_headless.h).
 */
#ifndef TOVIK_H
#define TOVIK_H

#include <stddef.h>

/* The library's version; the build and the Run menu take it from here. */
#define TOVIK_VERSION_MAJOR 1
#define TOVIK_VERSION_MINOR 0
#define TOVIK_VERSION_PATCH 0
#define TOVIK_VERSION_STRING_(major, minor, patch) #major "." #minor "." #patch
#define TOVIK_VERSION_STRING(major, minor, patch) TOVIK_VERSION_STRING_(major, minor, patch)
/* "1.0.0" */
#define TOVIK_VERSION \
    TOVIK_VERSION_STRING(TOVIK_VERSION_MAJOR, TOVIK_VERSION_MINOR, TOVIK_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------- */
/* Windows and canvas                                                         */
/* ------------------------------------------------------------------------- */

/* Canvas size in pixels. The window shows the canvas through its drawing area,
 * whose size the backend sets; the library origin is that area's centre. */
#define GX_CANVAS_WIDTH 601
#define GX_CANVAS_HEIGHT 540

/* The library coordinates the window shows (the desktop and the headless backend
 * both show a 601 x 501 drawing area). Points outside are drawn into the canvas
 * all the same, and simply not seen. */
#define GX_VISIBLE_X_MIN (-300)
#define GX_VISIBLE_X_MAX 300
#define GX_VISIBLE_Y_MIN (-250)
#define GX_VISIBLE_Y_MAX 250

/* The show command a program passes on when it has none of its own. */
#define GX_SHOW_NORMAL 1

/* Opens the graphics window "TOVIK Graphics" with its Run menu and the log window
 * "TOVIK Text" along the bottom third of the screen, and starts the 100 ms frame
 * timer. Call once, first; the usual call is gx_open(NULL, NULL, "", GX_SHOW_NORMAL).
 * The arguments are the start-up values of a program's entry point on platforms
 * that have them: the window classes are registered only when previous_instance
 * is NULL; instance, command_line and show_command are not used. The canvas starts
 * black: clear it first (gx_clear). The run mode starts halted: no ticks arrive
 * until gx_animate(GX_ANIMATE_RUN) or the Run menu's Animate. A second call opens
 * nothing new and logs "gx_open called again: the library is open already; nothing
 * new is opened". Where no window can be shown (the desktop library without an X
 * display) it writes "tovik: cannot open the display NAME: ..." on stderr and ends
 * the program with exit status 1. Returns 1. */
int gx_open(void* instance, void* previous_instance, const char* command_line, int show_command);

/* Releases the window's drawing and closes the script file. Call once, last. Before
 * gx_open: "there is nothing to close". Returns 1. */
int gx_close(void);

/* ------------------------------------------------------------------------- */
/* Message log                                                                */
/* ------------------------------------------------------------------------- */

/* Appends one printf-formatted line to the log (the last 25 are kept) and shows it
 * at the bottom of the log window. Output is cut to 1023 characters. Returns the
 * number of characters formatted after the cut, so at most 1023 (negative when the
 * format itself fails). Before gx_open: "nothing is logged", and 0. A NULL format
 * logs "gx_log_printf with a NULL format: nothing to log" instead, and returns 0. */
int gx_log_printf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/* Switches the call log (one line per drawing call) on or off and sets the Run
 * menu's Logging check mark; on also shows a hidden log window (a minimised one stays
 * minimised; one the user closed is gone for the run, its lines still kept). Logging
 * starts on. Before gx_open: "logging is not changed", and 0. Returns 1. */
int gx_set_logging(int on);

/* ------------------------------------------------------------------------- */
/* Colors and drawing                                                         */
/* ------------------------------------------------------------------------- */

/* Color numbers, with the red, green and blue each one is drawn in. Any other
 * number is drawn red after a log message.
 *
 *   0 black          0   0   0    12 turquoise      153 255 204
 *   1 white        255 255 255    13 orange         255 102   0
 *   2 red          255   0   0    14 brown          153 102  51
 *   3 green          0 255   0    15 pink           255 153 204
 *   4 blue           0   0 255    16 chalk          255 255 153
 *   5 yellow       255 255   0    17 gold           204 153  51
 *   6 magenta      255   0 255    18 peach          255 153 102
 *   7 cyan           0 255 255    19 forest green     0 102  51
 *   8 purple       153   0 204    20 sea green       51 204 153
 *   9 navy blue      0  51 153    21 olive          153 153  51
 *  10 dusty plum   153 102 153    22 50% gray       128 128 128
 *  11 ice blue     153 255 255    23 20% gray       204 204 204
 */
enum {
    GX_BLACK = 0,
    GX_WHITE = 1,
    GX_RED = 2,
    GX_GREEN = 3,
    GX_BLUE = 4,
    GX_YELLOW = 5,
    GX_MAGENTA = 6,
    GX_CYAN = 7,
    GX_PURPLE = 8,
    GX_NAVY_BLUE = 9,
    GX_DUSTY_PLUM = 10,
    GX_ICE_BLUE = 11,
    GX_TURQUOISE = 12,
    GX_ORANGE = 13,
    GX_BROWN = 14,
    GX_PINK = 15,
    GX_CHALK = 16,
    GX_GOLD = 17,
    GX_PEACH = 18,
    GX_FOREST_GREEN = 19,
    GX_SEA_GREEN = 20,
    GX_OLIVE = 21,
    GX_GRAY_50 = 22,
    GX_GRAY_20 = 23
};
#define GX_COLOR_COUNT 24

/* All drawing goes into the canvas and reaches the screen at the next gx_wait_event.
 * Points are library coordinates: device pixel = (cx + x, cy - y). Each call returns
 * 1, logs a repair message for each bad argument, and describes itself in the log
 * while logging is on. Before gx_open each draws nothing: "nothing is drawn". */

/* Filled disc of the radius centred on (x, y); a negative radius is negated. */
int gx_circle(int color, int x, int y, int radius);

/* Rectangle with the two points as opposite corners, both covered; width 0 fills
 * it, a positive width outlines it; a negative width is negated. */
int gx_rectangle(int color, int x1, int y1, int x2, int y2, int width);

/* Straight line; start pixel drawn, end pixel not. Width 0 draws one pixel wide;
 * a negative width is negated. */
int gx_line(int color, int x1, int y1, int x2, int y2, int width);

/* Text whose first line's cell lies directly above the row of (x, y), left edge at
 * x: it covers the rows y + 1 to y + the cell height (16 at the default size), so a
 * first line shows whole only where that stays within GX_VISIBLE_Y_MAX. Lines after
 * a newline follow below, the second starting on the row of y. point_size is the
 * character height in pixels, 0 the default (a 16-pixel cell); negative sizes are
 * negated, sizes above 127 drawn at 127. Each byte is one glyph, read as Latin-1:
 * UTF-8 text shows two glyphs for each accented letter ("\xC3\xA9", UTF-8 for an e
 * with an acute accent, as the two glyphs A-tilde and the copyright sign). A NULL text
 * draws nothing and logs "gx_text with a NULL text: nothing to draw". */
int gx_text(int color, int x, int y, int point_size, const char* text);

/* gx_text of the printf-formatted text (cut to 1023 characters). Returns the
 * number of characters formatted after the cut, so at most 1023 (0 when the format
 * itself fails, and before gx_open). A NULL format draws nothing and logs
 * "gx_printf_text with a NULL format: nothing to draw". */
int gx_printf_text(int color, int x, int y, int point_size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 5, 6)))
#endif
    ;

/* Paints the whole canvas white with a one-pixel black frame. */
int gx_clear(void);

/* ------------------------------------------------------------------------- */
/* Events and run modes                                                       */
/* ------------------------------------------------------------------------- */

typedef enum {
    GX_EVENT_NONE = -1,    /* internal: nothing yet */
    GX_EVENT_MOUSE = 1,    /* left button pressed in the graphics window: x, y */
    GX_EVENT_KEY = 2,      /* a character typed: key (see the keys below) */
    GX_EVENT_PERIODIC = 3, /* a 100 ms tick while animating, or one single step */
    GX_EVENT_QUIT = 4      /* the program is asked to end */
} EventKind;

/* Keys that arrive as GX_EVENT_KEY: every key that types a character, as that
 * character's byte (letters, digits, space, punctuation, Latin-1 letters), and
 * these four. Arrows, function keys, Delete, Shift and the like give nothing;
 * while Control is held no character arrives at all: Control with a letter is
 * the Run menu's. */
#define GX_KEY_BACKSPACE 8
#define GX_KEY_TAB 9
#define GX_KEY_RETURN 13
#define GX_KEY_ESCAPE 27

/* The Run menu, in every program, in the graphics and the log window alike:
 *   Ctrl+A  animate: a tick every 100 ms     Ctrl+R  record to TOVIK.SCR, or stop
 *   Ctrl+H  halt the ticks                   Ctrl+P  play TOVIK.SCR back, or stop
 *   Ctrl+F  advance one tick, then halt      Ctrl+O  play the script's next event
 *   Ctrl+L  the log of drawing calls on/off  Ctrl+Q  quit: the wait returns
 *                                                    GX_EVENT_QUIT
 * TOVIK.SCR lies in the current directory. */

/* Blocks until the next event and returns its kind. x and y (library coordinates)
 * and key (the character's byte) are 0 unless a click or character set them. Any
 * output pointer may be NULL. While a script plays, events come from it; while
 * recording, every delivered event is written to it. Before gx_open: "it returns
 * GX_EVENT_QUIT at once", with x, y and key 0. */
EventKind gx_wait_event(int* x, int* y, char* key);

#define GX_ANIMATE_HALT 0 /* no periodic events */
#define GX_ANIMATE_STEP 1 /* one periodic event at the next tick */
#define GX_ANIMATE_RUN 2  /* a periodic event every tick */
#define GX_ANIMATE_QUIT 5 /* every later wait returns GX_EVENT_QUIT (see below) */

/* Changes the run mode, which gx_open sets to halted; any other value changes
 * nothing. GX_ANIMATE_QUIT leaves the mode as it is: every later wait still waits
 * until an event ends it (a click, a character, a tick while animating or stepping, a
 * scripted event), then returns GX_EVENT_QUIT in its place, with that event's x, y
 * and key; a halted program's wait still waits for a click or a key. Before gx_open:
 * "the run mode is not changed", and 0. Returns 1. */
int gx_animate(int mode);

#ifdef __cplusplus
}
#endif

#endif /* TOVIK_H */
