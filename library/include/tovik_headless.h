/*
 * Control of the headless backend, for tests and tools.
 *
 * A program linked with tovik_headless (instead of the desktop backend) runs with
 * no display: a fixed screen and drawing area, a virtual clock that jumps to the
 * next timer deadline instead of sleeping, input fed through the calls below, and
 * every window's pixels readable. A wait that nothing can ever end (no input
 * queued, no idle hook feeding any, no tick that could end it) calls the stall
 * handler; when none is set, or it feeds no input, the program prints one line to
 * stderr and aborts.
 *
 * The unattended run: any TOVIK program linked with the headless library
 * (pkg-config tovik-headless, CMake tovik::headless) runs from a script with no
 * display and no code of its own for it, so that its behaviour can be checked
 * automatically:
 *
 *     TOVIK_PLAY=moves.scr TOVIK_LAST_FRAME=last.png ./program
 *
 *   TOVIK_PLAY=FILE        the program plays FILE from its first wait, as Ctrl+P at
 *                          that moment would; the library reads a private copy of
 *                          FILE (any TOVIK.SCR of the user's stays untouched), and
 *                          the copy is removed at exit, also when an interrupt or a
 *                          termination signal ends the program (one left by a
 *                          program killed outright goes at the next such start).
 *                          When the program next waits for live input, the script
 *                          has ended: the wait returns GX_EVENT_QUIT, and so does
 *                          every later one.
 *   TOVIK_LAST_FRAME=OUT   at exit, the graphics window's drawing area, as it was
 *                          last shown, is saved to OUT as PNG.
 *
 * A script that cannot be read or an OUT that cannot be written ends the program
 * at gx_open (or at exit) with one line on stderr and exit status 1. Without these
 * variables, and in a program that sets its own idle hook or stall handler before
 * gx_open, the backend behaves as described above.
 */
#ifndef TOVIK_HEADLESS_H
#define TOVIK_HEADLESS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum { TVH_GRAPHICS = 0, TVH_LOG = 1 } TvhWindow;

/* ---- Set-up, before gx_open ---------------------------------------------- */

/* Screen size (default 1024 x 768) and the graphics window's drawing area
 * (default 601 x 501, origin (300, 250)). */
void tvh_set_screen_size(int width, int height);
void tvh_set_client_size(int width, int height);

/* ---- Input: queued as the platform's messages, taken by the next waits ---- */

/* Left button down at a device point of the graphics window's drawing area. */
void tvh_click(int device_x, int device_y);
/* Key down and up by virtual key code, in the window with the keyboard focus
 * (the graphics window unless set). A letter, digit, space, Enter (13),
 * Backspace (8), Tab (9) or Escape (27) key down also types its character
 * (a lower-case letter; with Control held, the control character). */
void tvh_key_down(int virtual_key);
void tvh_key_up(int virtual_key);
/* A key down that types exactly this byte, then its key up. */
void tvh_type_char(unsigned char c);
void tvh_type(const char* text);
/* Chooses the Run menu item with this command id (grayed items do nothing). */
void tvh_menu_command(int id);
/* The user closes a window (by its close box). */
void tvh_close_window(TvhWindow which);
void tvh_set_focus(TvhWindow which);
/* The user hides, minimises or restores a window. */
void tvh_hide_window(TvhWindow which);
void tvh_set_minimised(TvhWindow which, int minimised);

/* ---- Clock ---------------------------------------------------------------- */

/* The virtual clock in milliseconds: 0 at the start, it moves only when a wait
 * blocks, straight to the next tick's deadline. */
int64_t tvh_now_ms(void);

/* Called each time a wait would block, before the clock jumps: the hook may feed
 * input. NULL removes it. */
typedef void (*TvhIdleHook)(void* user);
void tvh_set_idle_hook(TvhIdleHook hook, void* user);

/* Called when a wait can never end. It may feed input (the wait then goes on);
 * if it feeds none, the program aborts. NULL restores the default. */
typedef void (*TvhStallHandler)(const char* message, void* user);
void tvh_set_stall_handler(TvhStallHandler handler, void* user);

/* Called after every present, with the pixels the graphics window now shows. */
typedef void (*TvhPresentHook)(const uint32_t* pixels, int width, int height, void* user);
void tvh_set_present_hook(TvhPresentHook hook, void* user);

/* ---- Reading -------------------------------------------------------------- */

/* The canvas (601 x 540, 0x00RRGGBB, row-major). */
const uint32_t* tvh_canvas_pixels(void);
/* What a window's drawing area shows; NULL for a window not created. */
const uint32_t* tvh_window_pixels(TvhWindow which, int* width, int* height);
uint32_t tvh_window_pixel(TvhWindow which, int x, int y);
/* How many times the canvas was presented to the graphics window. */
int tvh_present_count(void);

/* On: the graphics window shows the canvas itself instead of a copy made at each
 * present, so presenting costs nothing. The window's pixels (the present hook's,
 * tvh_window_pixels, tvh_save_window_png) are then the canvas's at any time: for
 * tools that read them only from the present hook or while the program waits,
 * when they are the frame last presented. Off by default. */
void tvh_show_frames_in_place(int on);

/* Where the playback stands in the script file: the line of the statement read
 * last (1 for the first line), the bytes read so far, and whether the last read
 * met the end of the file; all 0 while no script is open for playback. */
void tvh_script_position(long long* line, long long* offset, int* at_end);

int tvh_window_alive(TvhWindow which);
int tvh_window_visible(TvhWindow which);
int tvh_window_minimised(TvhWindow which);
/* Outer position and size, and title. */
void tvh_window_frame(TvhWindow which, int* x, int* y, int* width, int* height);
const char* tvh_window_title(TvhWindow which);

/* The Run menu's items, in order: text, command id, flags (1 checked, 2 grayed,
 * 4 separator). The menu bar's title through tvh_menu_title. */
int tvh_menu_item_count(void);
const char* tvh_menu_item_text(int index);
int tvh_menu_item_id(int index);
unsigned tvh_menu_item_flags(int index);
int tvh_menu_checked(int command_id);
const char* tvh_menu_title(void);

/* The stored log lines, oldest first (at most 25). */
int tvh_log_line_count(void);
const char* tvh_log_line(int index);

/* ---- Output --------------------------------------------------------------- */

/* Saves a window's drawing area, or the canvas, as PNG. Returns 1 on success. */
int tvh_save_window_png(TvhWindow which, const char* path);
int tvh_save_canvas_png(const char* path);
/* Saves width x height pixels (0x00RRGGBB, width to a row) as PNG. */
int tvh_save_pixels_png(const uint32_t* pixels, int width, int height, const char* path);

#ifdef __cplusplus
}
#endif

#endif /* TOVIK_HEADLESS_H */
