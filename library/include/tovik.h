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
 * program: bad arguments are repaired and reported as a line in the log window.
 */
#ifndef TOVIK_H
#define TOVIK_H

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------- */
/* Windows and canvas                                                         */
/* ------------------------------------------------------------------------- */

/* Canvas size in pixels; the visible drawing area of the window is 601 x 501. */
#define GX_CANVAS_WIDTH 601
#define GX_CANVAS_HEIGHT 540

/* The show command a program passes on when it has none of its own. */
#define GX_SHOW_NORMAL 1

/* Opens the graphics window "TOVIK Graphics" with its Run menu and the log window
 * "TOVIK Text" along the bottom third of the screen, and starts the 100 ms frame
 * timer. Call once, first. The window classes are registered only when
 * previous_instance is NULL; command_line is not used. Returns 1. */
int gx_open(void* instance, void* previous_instance, const char* command_line, int show_command);

/* Releases the window's drawing and closes the script file. Call once, last. Returns 1. */
int gx_close(void);

/* ------------------------------------------------------------------------- */
/* Message log                                                                */
/* ------------------------------------------------------------------------- */

/* Appends one printf-formatted line to the log (the last 25 are kept) and shows it
 * at the bottom of the log window. Output is cut to 1023 characters. Returns the
 * formatter's count of characters. Only after gx_open. */
int gx_log_printf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/* Switches the call log (one line per drawing call) on or off and sets the Run
 * menu's Logging check mark; on also shows a hidden log window. Logging starts on.
 * Returns 0 before gx_open, else 1. */
int gx_set_logging(int on);

/* ------------------------------------------------------------------------- */
/* Colors and drawing                                                         */
/* ------------------------------------------------------------------------- */

/* Color numbers. Any other number is drawn red after a log message. */
enum {
    GX_BLACK = 0, GX_WHITE = 1, GX_RED = 2, GX_GREEN = 3, GX_BLUE = 4, GX_YELLOW = 5,
    GX_MAGENTA = 6, GX_CYAN = 7, GX_PURPLE = 8, GX_NAVY_BLUE = 9, GX_DUSTY_PLUM = 10,
    GX_ICE_BLUE = 11, GX_TURQUOISE = 12, GX_ORANGE = 13, GX_BROWN = 14, GX_PINK = 15,
    GX_CHALK = 16, GX_GOLD = 17, GX_PEACH = 18, GX_FOREST_GREEN = 19, GX_SEA_GREEN = 20,
    GX_OLIVE = 21, GX_GRAY_50 = 22, GX_GRAY_20 = 23
};
#define GX_COLOR_COUNT 24

/* All drawing goes into the canvas and reaches the screen at the next gx_wait_event.
 * Points are library coordinates: device pixel = (cx + x, cy - y). Each call returns
 * 1, logs a repair message for each bad argument, and describes itself in the log
 * while logging is on. */

/* Filled disc of the radius centred on (x, y); a negative radius is negated. */
int gx_circle(int color, int x, int y, int radius);

/* Rectangle with the two points as opposite corners, both covered; width 0 fills
 * it, a positive width outlines it; a negative width is negated. */
int gx_rectangle(int color, int x1, int y1, int x2, int y2, int width);

/* Straight line; start pixel drawn, end pixel not. Width 0 draws one pixel wide;
 * a negative width is negated. */
int gx_line(int color, int x1, int y1, int x2, int y2, int width);

/* Text whose first line's cell lies directly above the row of (x, y), left edge at
 * x; lines after a newline follow below, the second starting on the row of y.
 * point_size is the character height in pixels, 0 the default (a 16-pixel cell);
 * negative sizes are negated, sizes above 127 drawn at 127. */
int gx_text(int color, int x, int y, int point_size, const char* text);

/* gx_text of the printf-formatted text (cut to 1023 characters). Returns the
 * formatter's count of characters. */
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
    GX_EVENT_KEY = 2,      /* a character typed: key */
    GX_EVENT_PERIODIC = 3, /* a 100 ms tick while animating, or one single step */
    GX_EVENT_QUIT = 4      /* the program is asked to end */
} EventKind;

/* Blocks until the next event and returns its kind. x and y (library coordinates)
 * and key (the character's byte) are 0 unless a click or character set them. Any
 * output pointer may be NULL. While a script plays, events come from it; while
 * recording, every delivered event is written to it. */
EventKind gx_wait_event(int* x, int* y, char* key);

#define GX_ANIMATE_HALT 0 /* no periodic events */
#define GX_ANIMATE_STEP 1 /* one periodic event at the next tick */
#define GX_ANIMATE_RUN 2  /* a periodic event every tick */
#define GX_ANIMATE_QUIT 5 /* every later wait returns GX_EVENT_QUIT */

/* Changes the run mode; any other value changes nothing. Returns 0 before gx_open, else 1. */
int gx_animate(int mode);

#ifdef __cplusplus
}
#endif

#endif /* TOVIK_H */
