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
 * automatically, frame by frame:
 *
 *     TOVIK_PLAY=moves.scr TOVIK_CHECK=expected.hashes TOVIK_TIMEOUT=10 ./program
 *
 * Each variable is read at gx_open; an empty one is a bad value. A file the run writes
 * is written under a hidden name beside its own and renamed into place once whole (at
 * a fatal signal the logs and the hash list are put in place as they stand, the
 * pictures removed); it must be a regular file or a new one (a FIFO is refused, a
 * device such as /dev/null written as it is), and none may be an input of the run
 * (TOVIK_PLAY's script, TOVIK_CHECK's list or frames) by any name, link or symlink.
 *
 *   TOVIK_PLAY=FILE        the program plays FILE from its first wait, as Ctrl+P at
 *                          that moment would, from a private copy (any TOVIK.SCR of
 *                          the user's stays untouched). When the program next waits
 *                          for live input, the script has ended: the wait returns
 *                          GX_EVENT_QUIT, and so does every later one. A playback that
 *                          stops before the script's end (a line that is not a
 *                          statement, a last line without its line end, a read error)
 *                          says so on stderr, naming the line, and the run goes on.
 *                          Without TOVIK_PLAY, when any variable here is set, a wait
 *                          that nothing can ever end returns GX_EVENT_QUIT (a program
 *                          that draws once and waits ends there).
 *   TOVIK_LAST_FRAME=PNG   at exit, the graphics window's drawing area, as it was
 *                          last shown, is saved to PNG.
 *   TOVIK_HASHES=FILE      a hash of every frame shown, one line each, in the list
 *                          form of tovik-replay --hashes.
 *   TOVIK_FRAMES=DIR       every frame shown as DIR/frame_000001.png and on, as
 *                          tovik-replay --frames names them (DIR is made when missing,
 *                          and refused when it holds frames already).
 *   TOVIK_CHECK=LIST       compares every frame shown with LIST as the run goes: a
 *                          list of TOVIK_HASHES (or of tovik-replay --hashes), or a
 *                          directory of TOVIK_FRAMES (then pixel by pixel). The first
 *                          frame that differs, that LIST lacks, or that LIST holds
 *                          beyond the run's end, ends the program with one line that
 *                          names the frame, the event before it (its number and kind)
 *                          and the event's script line, and exit status 1.
 *   TOVIK_DIFF=DIR         with TOVIK_CHECK: at a difference, the frame shown as
 *                          DIR/actual.png and, when LIST is a directory of frames, the
 *                          one expected as DIR/expected.png and DIR/difference.png
 *                          (the expected frame faded, each differing pixel in red).
 *   TOVIK_TOLERANCE=D,P    with TOVIK_CHECK of a directory of frames: a pixel differs
 *                          only when one of its channels differs by more than D (0 to
 *                          255), a frame only when more than P of its pixels do.
 *   TOVIK_LOG=FILE         every line the log window receives (the program's
 *                          gx_log_printf, the repairs of bad arguments, the script's
 *                          messages, the call log while logging is on), one a line:
 *                          EVENTS<TAB>TEXT, EVENTS the number of events delivered so
 *                          far (0 before the first wait returns), TEXT without its
 *                          final newline and with a newline, carriage return or
 *                          backslash inside it written \n, \r, \\.
 *   TOVIK_CALLS=FILE       the call log's line of every drawing call, in that form,
 *                          whether or not the program switched the call log off.
 *   TOVIK_MAX_EVENTS=N     the program is delivered at most N events (quits count):
 *                          its wait for one more ends it.
 *   TOVIK_TIMEOUT=SECONDS  the program is ended after SECONDS on the wall clock, also
 *                          when it never waits.
 *   TOVIK_RECORD=FILE      (every library, the desktop's too) records every delivered
 *                          event from the first wait into FILE, as Ctrl+R at gx_open
 *                          would, but never into TOVIK.SCR unless FILE names it; the
 *                          pending periodic run is written when the program calls
 *                          gx_close or ends. Ctrl+R stops it as any recording; a
 *                          later Ctrl+R records into TOVIK.SCR as usual.
 *   TOVIK_PACE=recorded    (every library; needs TOVIK_PLAY) each periodic event the
 *                          script plays waits for the frame timer's tick, as a live one
 *                          does: here on the virtual clock, so the frames are the same.
 *                          The desktop library plays TOVIK_PLAY from the first wait too,
 *                          from FILE itself, and then goes on with live input.
 *
 * On a limit (TOVIK_MAX_EVENTS, TOVIK_TIMEOUT) everything so far is written (the last
 * frame is the last one shown; the lists and logs are complete up to it) and the
 * program ends with one line naming the limit and exit status 3. The private copy is
 * removed on every way out: the program's end, a check that failed, a limit, and a
 * fatal signal (an interrupt, termination, hang-up, abort, a crash), after which the
 * logs and the hash list still hold everything before it (one left by a program
 * killed outright goes at the next such start).
 *
 * Exit statuses: the program's own; 1 for a bad value (one line on stderr at gx_open,
 * naming the variable and why, before the program runs, nothing left behind), a
 * difference found by TOVIK_CHECK, or an output that could not be written; 3 for a
 * limit. Without these variables, and in a program that sets its own idle hook or
 * stall handler before gx_open, the backend behaves as described above.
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
 * met the end of the file. A playback that reached the end of the file closes it
 * and still tells where it ended; all 0 while no script is open for playback
 * otherwise. */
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
