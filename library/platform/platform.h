// TOVIK platform layer: a small window system the library stands on.
//
// The library (library/src) speaks to windows through window procedures, to input
// through one message queue, and draws into pixel surfaces with the shape and text
// operations below. Backends and the headless test controls call a few of these
// too (post, copy_surface, the window and menu records). Each function says who
// calls it and when. Nothing here knows the library's names; nothing in the
// library knows which backend is linked.
//
// Shared by every backend: the message queue and timers (queue.cpp), the window
// and menu records (windows.cpp), the rasteriser (raster.cpp) and text
// (text.cpp). A backend (headless/, fltk/ or web/) supplies the clock, the native
// windows and input, through the hooks in backend.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// ---------------------------------------------------------------------------
// Geometry and pixels
// ---------------------------------------------------------------------------

struct Rect {  // right and bottom excluded
    int64_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Extent {
    int width = 0, height = 0;
};

// 0x00RRGGBB
using Color = uint32_t;
constexpr Color rgb(int r, int g, int b) {
    return (Color(r & 255) << 16) | (Color(g & 255) << 8) | Color(b & 255);
}

// A pixel surface: 32-bit XRGB, row-major, no padding.
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    // Called by the library's open for the canvas, by create_window for a window's
    // surface, and by the desktop backend when a window's drawing area changes size.
    void resize(int w, int h, Color fill = 0);
    uint32_t* row(int y) { return pixels.data() + size_t(y) * size_t(width); }
    const uint32_t* row(int y) const { return pixels.data() + size_t(y) * size_t(width); }
    uint32_t at(int x, int y) const { return row(y)[x]; }
};

// The part of r that lies on the surface; empty (left >= right or top >= bottom)
// when none does. Called by what loops over a box of a surface's pixels (the
// rectangle fill, the glyph blit) and by the desktop backend when it repaints part
// of a window.
inline Rect clip_to_surface(const Surface& s, const Rect& r) {
    return {r.left < 0 ? 0 : r.left, r.top < 0 ? 0 : r.top, r.right > s.width ? s.width : r.right,
            r.bottom > s.height ? s.height : r.bottom};
}
inline bool is_empty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

// Copies the part of src starting at (0, 0) that fits into dst's w x h area at (0, 0).
// Called by a backend's present, to keep the frame in the window's surface.
void copy_surface(Surface& dst, const Surface& src, int w, int h);

// Writes a surface, or the top-left width x height of pixels laid out width to a
// row, as a PNG (png_encoder.h: a palette PNG for at most 256 colors, else 8-bit
// RGB). Returns false when the file cannot be written (errno
// then tells why, when the system said). Called by the headless test controls
// (their PNG output, the unattended run's last frame) and by the tools' pictures;
// it shares no state between calls.
bool save_png(const Surface& s, const char* path);
bool save_png(const uint32_t* pixels, int width, int height, const char* path);

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

using WindowId = int32_t;  // 0: no window
constexpr WindowId kNoWindow = 0;

enum class Msg : int32_t {
    Create,       // sent by create_window, before it returns
    Size,         // sent by create_window after Create, and when the client size changes
    Paint,        // the window's pixels were lost or its size changed: repaint it
    Destroy,      // sent by destroy_window
    Close,        // the user asked to close the window; default_proc destroys it
    Timer,        // a = timer id
    LButtonDown,  // a, b = device position in the client area
    KeyDown,      // a = virtual key code, b = the character the key types or -1
    KeyUp,        // a = virtual key code
    Char,         // a = character byte (0..255)
    Command,      // a = menu command id
    Quit,         // never dispatched: peek hands it to the caller
};

struct Message {
    WindowId window = kNoWindow;
    Msg kind = Msg::Quit;
    int32_t a = 0;
    int32_t b = 0;
};

// Virtual key codes used by the library.
constexpr int32_t kKeyControl = 17;

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------

// A window procedure handles the messages of its class's windows and returns 0,
// or hands a message it does not handle to default_proc and returns its result.
using WindowProc = intptr_t (*)(const Message&);

enum class WindowStyle {
    Fixed,       // caption and close box, no sizing border: the graphics window
    Overlapped,  // sizable, minimisable: the log window
};

// The drawing area of a Fixed window, on every backend: what its outer size leaves
// under the menu bar. Frames are this size everywhere, so that a frame, its hash and
// a recording made on one backend hold on every other.
constexpr int kDrawingAreaWidth = 601;
constexpr int kDrawingAreaHeight = 501;

// Why no window can be shown at all (the desktop backend found no display), as one
// line for the user, or null when windows can be shown. The backend only reports
// it; the library's open, which calls this first, decides what the program does.
const char* windows_unavailable();

// Called by the library's open for both classes, before it creates the windows
// (unless a previous instance is given). Registering a name again replaces its
// procedure.
void register_class(const char* class_name, WindowProc proc);

struct TextLines;  // below, with the fonts

// Creates a top-level window of outer size w x h at (x, y), hidden. Its procedure
// receives Create and then Size before this returns. Returns kNoWindow when the
// class is unknown or the backend cannot make the window (no display). Called by
// the library's open, for the graphics window and then the log window; for the log
// window it names the lines the window shows (lines, copied), so that a backend
// which sizes that window itself (the browser's log panel) makes room for exactly
// those; the others keep the size asked for.
WindowId create_window(const char* class_name, const char* title, WindowStyle style, int x, int y,
                       int w, int h, const TextLines* lines = nullptr);

// Makes a hidden window visible in its current size and position; a minimised
// window stays minimised. No effect on a destroyed window. Called by the library's
// open for both windows, and for the log window when logging is turned on.
void show_window(WindowId w);

// The drawable area in window-relative pixels: (0, 0) to the client size; empty
// while minimised or destroyed. Called by the graphics window's procedure on Size
// (to place the origin) and by the message log each time it paints a line.
Rect client_rect(WindowId w);

// Called by the library's open, to lay the log window along the bottom third of
// the screen.
Extent screen_size();

// Destroys the window: its procedure receives Destroy, its timers stop, and every
// later call on it does nothing. Idempotent. Called by default_proc on Close; the
// library never destroys a window itself.
void destroy_window(WindowId w);
// Called by set_timer, by the desktop backend before it posts Paint to a window it
// has just resized, and by the headless test controls.
bool window_alive(WindowId w);

// What a window procedure returns for messages it does not handle. Close destroys
// the window; everything else is ignored. Called by both window procedures for each
// message they do not handle.
intptr_t default_proc(const Message& m);

// The pixels a window shows in its client area. Draw into it, then call
// window_changed. Null for a destroyed window. Called by the message log each time
// it paints: a new line, or all its lines again on Paint.
Surface* window_surface(WindowId w);
// Called by the message log after each paint, with the rows it painted.
void window_changed(WindowId w, Rect area);

// Shows the top-left of src in the window's client area at once (the backend
// copies it into the window's surface, or shows src itself where it can). Called by
// the event wait while the canvas is dirty: after each pass, before the wait
// blocks, and for the graphics window's Paint.
void present(WindowId w, const Surface& src);

// Moves the window's pixels up by dy rows; the rows uncovered at the bottom keep
// their old content until drawn over. Called by the message log once per new line,
// right before it paints the line into the uncovered strip.
void scroll_window_up(WindowId w, int dy);

// ---------------------------------------------------------------------------
// Message queue and timer
// ---------------------------------------------------------------------------

// Appends a message for a window. Strictly first in, first out. Called by the
// backends for native input, closing, menu choices and Paint (a window restored or
// resized); by the headless test controls for the input they feed; by the log
// window, which passes its keys on to the graphics window; and for the Playback
// command of a run from a private copy of a script (the unattended run, tovik-replay).
void post(const Message& m);
// Called by the Quit command, by the event wait when the graphics window is
// destroyed, by the desktop backend when the graphics window is gone or no input
// can ever arrive, and by a run from a private copy of a script once it has ended.
void post_quit();

// Takes at most one message without waiting. When the queue is empty and a
// timer's period has passed, a Timer message is made. Returns false when there is
// nothing. Called by the event wait once per pass, and again right after a wait.
bool peek(Message& out);

// What a wait came to. stalled: nothing can ever end the block (no input can come
// and no deadline is set), and why is the backend's one line that says so; the
// backend only reports it, the caller decides what the program does.
struct WaitResult {
    bool stalled = false;
    const char* why = "";
};

// Blocks until peek would return a message, or reports that nothing ever can. Timer
// messages end the block only when timer_ends_wait is set; otherwise only input and
// posted messages do (the timer goes on counting, and its next message comes with
// the next peek once due). Called by the event wait when a pass finds nothing and
// may block, after it has presented the canvas.
[[nodiscard]] WaitResult wait(bool timer_ends_wait);

// A KeyDown that types a character makes a Char message for the same window,
// which the next peek takes, before anything queued after the key-down. Called by
// the event wait for each message it takes, right before dispatching it.
void translate(const Message& m);

// Runs the window procedure of the message's window; 0 for a dead window. Called by
// the event wait for each message it takes except Quit.
intptr_t dispatch(const Message& m);

// A periodic timer on the monotonic clock: the first message after period_ms,
// then one per period (at most one pending). Replaces a timer of the same id.
// Called by the library's open, to start the 100 ms frame timer on the graphics
// window.
void set_timer(WindowId w, int id, int period_ms);
// Called by the event wait when the graphics window is destroyed or a quit comes.
void kill_timer(WindowId w, int id);

// Milliseconds on the backend's monotonic clock (virtual when headless). Called by
// the headless test controls; the queue reads the backend's clock itself.
int64_t now_ms();

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------

using MenuId = int32_t;  // 0: no menu

enum MenuFlags : unsigned {
    kMenuChecked = 1,
    kMenuGrayed = 2,
    kMenuSeparator = 4,
};

struct MenuItem {
    std::string text;  // "&" marks the mnemonic, "\t" starts the shortcut text
    int32_t id = 0;
    unsigned flags = 0;
    MenuId popup = 0;      // for an item of a menu bar
    char control_key = 0;  // 'A' to 'Z': the letter that runs it with Control held; 0: none
};

// Called by the graphics window's procedure on Create, which builds the Run menu:
// the bar and its popup, then each item in order, then the bar set on the window.
MenuId create_menu_bar();
MenuId create_popup_menu();
// control_key is what the shortcut text after the tab names: a backend that shows
// or keeps shortcuts of its own reads the letter from here, never from the text.
void append_menu(MenuId menu, const char* text, int32_t id, unsigned flags, MenuId popup = 0,
                 char control_key = 0);
void set_menu(WindowId w, MenuId bar);
// Sets or removes the check mark of every item with that command id. Called each
// time logging, recording or playback is switched on or off: by the Run commands,
// the library's logging switch and the script module (also when a stream stops by
// itself).
void check_menu_item(MenuId menu, int32_t id, bool checked);
// Called by the desktop backend when it builds its native menu (on menu_changed),
// and by the headless test controls.
const std::vector<MenuItem>* menu_items(MenuId menu);
// Called by the headless test controls, for the menu bar's title.
MenuId window_menu(WindowId w);

// Choosing an enabled item of a window's menu posts Command with its id.

// ---------------------------------------------------------------------------
// Shapes (raster.cpp). Device pixels; every shape is clipped to the surface
// before it loops, and coordinates may be anywhere in the 64-bit range that
// 32-bit library arguments produce.
// ---------------------------------------------------------------------------

struct Pen {
    Color color = 0;
    int width = 1;      // 0 and 1 are the one-pixel pen
    bool none = false;  // the null pen: no outline
};

struct Brush {
    Color color = 0;
    bool hollow = false;  // no fill
};

struct Point {
    int64_t x = 0, y = 0;
};

// Fills [left, right) x [top, bottom). Called by the message log for a new line's
// strip and for a repaint, and inside the platform for rectangles and opaque text.
void fill_rect(Surface& s, const Rect& r, Color c);
// A box [left, right) x [top, bottom): outline with the pen, inside with the brush.
// Called by the library's renderer for rectangles, and when the library clears the
// canvas (white inside a black frame).
void draw_rectangle(Surface& s, const Rect& box, const Pen& pen, const Brush& brush);
// Called by the library's renderer for circles, boxed by their centre and radius.
void draw_ellipse(Surface& s, const Rect& box, const Pen& pen, const Brush& brush);
// Called by the library's renderer for triangles (no public call draws them yet).
void draw_polygon(Surface& s, const Point* points, int count, const Pen& pen, const Brush& brush);
// Start pixel drawn, end pixel not (width 0 or 1); wide lines have round caps.
// Called by the library's renderer for lines.
void draw_line(Surface& s, Point from, Point to, const Pen& pen);
// Called by the library's renderer for pixels (no public call draws them yet).
void set_pixel(Surface& s, int64_t x, int64_t y, Color c);

// ---------------------------------------------------------------------------
// Text (text.cpp, with the glyph source linked: glyph_source.h)
// ---------------------------------------------------------------------------

enum class Face {
    Sans,  // the default proportional face
    Mono,  // the fixed-pitch face of the log window
};

// A font by em height in pixels; 0 means the default (14). A value: cheap to make.
struct Font {
    Face face = Face::Sans;
    int em_px = 0;
};

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;  // ascent + descent: the cell height
    int external_leading = 0;
    // From the top of one line of text to the top of the next.
    int line_height() const { return height + external_leading; }
};

// What a window of lines of text shows (create_window): how many lines at most, in
// which font, each line_height() below the one before.
struct TextLines {
    Font font;
    int count = 0;
};

// Called by the message log for its line height, each time it paints a line, and by
// a backend that sizes a window of lines of text (TextLines) itself.
FontMetrics font_metrics(const Font& f);
// Width of the text's glyph advances and the cell height. Called by draw_text for
// the cell of opaque text, and by tests; the library's renderer takes its line
// height from font_metrics.
Extent text_extent(const Font& f, const char* text, size_t length);
// Draws one line with its cell's top-left at (x, y). Transparent unless opaque is
// set, in which case the cell is first filled with background. Called by the
// library's renderer for each line of a text (transparent) and by the message log
// for each line it paints (opaque, on white).
void draw_text(Surface& s, const Font& f, int64_t x, int64_t y, const char* text, size_t length,
               Color color, bool opaque = false, Color background = 0xFFFFFF);

}  // namespace plat
