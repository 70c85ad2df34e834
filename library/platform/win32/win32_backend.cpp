// Windows desktop backend: real top-level windows on USER32 and GDI32 (built with
// mingw-w64; tested under Wine).
//
// Implemented:
//  - Windows: each window class of the platform is a native class of the same name
//    ("DrawWndClass", "TextWndClass"), with the class style CS_HREDRAW | CS_VREDRAW,
//    the system's application icon, the arrow cursor and a white background brush.
//    A Fixed window is WS_CAPTION | WS_SYSMENU (no sizing border, no minimise or
//    maximise box) at the position asked for; an Overlapped window is
//    WS_OVERLAPPEDWINDOW at the position and of the outer size asked for (the lines
//    of text it shows, TextLines, leave that size as it is), and its drawing area is
//    its client area: a resize resizes its surface (white), sends Size and posts
//    Paint. Titles from the record.
//  - The Fixed window's size: its drawing area is kDrawingAreaWidth x
//    kDrawingAreaHeight (601 x 501) as on every backend, and its outer size is what
//    AdjustWindowRectEx gives around that with the caption, the borders and a menu
//    bar. This is the backend's one departure from the window it stands in for,
//    whose outer size was 601 x 540: on Windows the frame and the menu bar would
//    take more than those 39 rows, and the frame would hide part of the field and of
//    the status strip.
//  - Menus: the window's menu bar is a native menu built from the records
//    (win32_menu.h), built again on every menu_changed: "&" mnemonics (Alt+R opens
//    the Run popup), the shortcut text after the tab at the right of the item,
//    separators, grayed items, check marks from our flags. Choosing an item posts
//    Command with its id. The Control-letter shortcuts are the library's key
//    handler's: no accelerator table.
//  - Pixels: a window shows its record's surface (win32_pixels.h). A present sends
//    at once only what changed since the last one, in boxes per band of rows, with
//    SetDIBitsToDevice; the log window's surface changes are sent likewise at the
//    next poll or wait. WM_PAINT repaints from the record's surface without the
//    window procedure.
//  - Scale: per-monitor DPI aware; on a screen of 192 dpi and up every library pixel
//    is a block of 2 x 2 screen pixels, from 288 dpi 3 x 3 (TOVIK_SCALE=1, 2 or 3
//    forces one), as far as the graphics window still fits the screen. Windows and
//    their drawing areas are N times larger, surfaces stay in library pixels and are
//    enlarged by pixel replication, clicks are mapped back (any screen pixel of a
//    block gives its library pixel), and the screen size reported is the screen's
//    divided by N.
//  - Input: left button down in the client area posts LButtonDown at the library
//    pixel under it. WM_KEYDOWN posts KeyDown with the virtual key code (Windows'
//    codes are the platform's) and the byte the key types or -1: the poll translates
//    the key-down at once and takes the character it makes (a code point above 255
//    types nothing). WM_KEYUP posts KeyUp, so does WM_SYSKEYUP (a Control released
//    while Alt is held is still released); the other system keys (Alt+letter, F10,
//    Alt+F4) go to Windows, which opens the menu or closes the window. The close box
//    posts Close; minimising sends Size 0 x 0, restoring sends Size and posts Paint.
//  - Clock and waiting: now_ms on the performance counter; wait_input blocks in
//    MsgWaitForMultipleObjectsEx until a native message arrives or the deadline
//    passes, and poll takes every native message that is pending without blocking.
//    An idle program uses no CPU.
//  - A window that cannot be made: one line on stderr and the window is dead; a
//    dead Fixed window posts the quit message, and so does every later wait with no
//    window alive (never a stalled wait), so the program ends normally.
//
// Lacking:
//  - A scale that follows a window to a screen of another resolution
//    (WM_DPICHANGED), and fractional scales.
//  - Timer and Paint messages while a menu is open or a window is being moved by
//    its caption (Windows' own loops run then): they come when it ends; native
//    repaints go on meanwhile.
//  - Right and middle buttons, mouse motion, wheel, double clicks: dropped.
//  - Characters outside Latin-1, and a second character from one key-down (a dead
//    key followed by a key it does not combine with): dropped.
//  - The show command of the process entry: windows are shown as SW_SHOW does.
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "../backend.h"
#include "win32_menu.h"
#include "win32_pixels.h"
#include "win32_scale.h"
#include "win32_text.h"

namespace plat {
namespace {

constexpr DWORD kFixedStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kOverlappedStyle = WS_OVERLAPPEDWINDOW;

struct NativeWindow {
    WindowId id = kNoWindow;
    HWND hwnd = nullptr;
    win32::ShownPixels pixels;
    Rect pending{};  // surface changes not sent yet; empty when none
};

struct Win32State {
    bool started = false;
    int scale = 1;  // screen pixels per library pixel
    HINSTANCE instance = nullptr;
    HBRUSH white = nullptr;
    std::set<std::string> classes;  // native classes registered
    int32_t typed = -1;             // the byte the key-down being dispatched types
    bool creation_failed = false;
    LARGE_INTEGER frequency{};
};
Win32State g_win32;

void start() {
    if (g_win32.started) return;
    g_win32.started = true;
    g_win32.scale = win32::choose_scale();
    g_win32.instance = GetModuleHandleW(nullptr);
    g_win32.white = CreateSolidBrush(RGB(255, 255, 255));
}

WindowRecord* record_of(const NativeWindow* w) {
    // While CreateWindowExW runs the record's native is not set yet, and destroy_window
    // clears alive before the backend destroys the window: neither then concerns the record.
    WindowRecord* r = w ? find_window(w->id) : nullptr;
    return r && r->alive && r->native == w ? r : nullptr;
}

NativeWindow* native_of(WindowRecord& r) { return static_cast<NativeWindow*>(r.native); }

// Whether the window's client area can be seen: shown and not minimised.
bool showing(const WindowRecord& r, const NativeWindow* w) {
    return w && w->hwnd && !r.minimised && IsWindowVisible(w->hwnd) && !IsIconic(w->hwnd);
}

// Sends what changed inside area of the record's surface to the screen.
void send_changes(WindowRecord& r, NativeWindow& w, Rect area) {
    w.pending = Rect{};
    if (!showing(r, &w)) return;
    if (HDC dc = GetDC(w.hwnd)) {
        win32::show_changes(dc, r.surface, w.pixels, g_win32.scale, area);
        ReleaseDC(w.hwnd, dc);
        GdiFlush();
    }
}

void add_pending(NativeWindow& w, const Rect& area) {
    if (is_empty(area)) return;
    if (is_empty(w.pending)) {
        w.pending = area;
        return;
    }
    w.pending.left = std::min(w.pending.left, area.left);
    w.pending.top = std::min(w.pending.top, area.top);
    w.pending.right = std::max(w.pending.right, area.right);
    w.pending.bottom = std::max(w.pending.bottom, area.bottom);
}

bool any_window_alive() {
    for (WindowId id = 1;; ++id) {
        WindowRecord* r = find_window(id);
        if (!r) return false;
        if (r->alive) return true;
    }
}

void send_pending() {
    for (WindowId id = 1;; ++id) {
        WindowRecord* r = find_window(id);
        if (!r) return;
        NativeWindow* w = r->alive ? native_of(*r) : nullptr;
        if (w && !is_empty(w->pending)) send_changes(*r, *w, w->pending);
    }
}

// ---------------------------------------------------------------------------
// Native messages
// ---------------------------------------------------------------------------

void paint(HWND hwnd, WindowRecord* r, NativeWindow* w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc && r && w && !r->minimised) {
        const int n = g_win32.scale;
        const RECT& p = ps.rcPaint;
        Rect area{p.left / n, p.top / n, (p.right + n - 1) / n, (p.bottom + n - 1) / n};
        win32::repaint(dc, r->surface, w->pixels, n, area);
        // What lies beyond the surface (a client area larger than the drawing area).
        RECT client;
        GetClientRect(hwnd, &client);
        const LONG sw = LONG(r->surface.width) * n, sh = LONG(r->surface.height) * n;
        RECT right{sw, 0, client.right, client.bottom};
        RECT below{0, sh, std::min(sw, client.right), client.bottom};
        if (right.left < right.right) FillRect(dc, &right, g_win32.white);
        if (below.top < below.bottom) FillRect(dc, &below, g_win32.white);
    }
    EndPaint(hwnd, &ps);
}

// Minimise, restore, and the sizes of an Overlapped window's client area.
void resized(WindowRecord& r, WPARAM kind, int width, int height) {
    const WindowId id = r.id;
    if (kind == SIZE_MINIMIZED) {
        if (r.minimised) return;
        r.minimised = true;
        send(r, Msg::Size, 0, 0);
        return;
    }
    bool restored = r.minimised;
    r.minimised = false;
    bool sized = false;
    if (r.style == WindowStyle::Overlapped) {
        const int n = g_win32.scale;
        int cw = width / n, ch = height / n;
        sized = cw != r.client_width || ch != r.client_height;
        if (sized) {
            r.client_width = cw;
            r.client_height = ch;
            r.surface.resize(cw, ch, 0xFFFFFF);
            if (NativeWindow* w = native_of(r)) {
                RECT outer;
                if (w->hwnd && GetWindowRect(w->hwnd, &outer)) {
                    r.width = (outer.right - outer.left) / n;
                    r.height = (outer.bottom - outer.top) / n;
                }
            }
        }
    }
    if (!restored && !sized) return;
    send(r, Msg::Size, r.client_width, r.client_height);
    if (window_alive(id)) post(Message{id, Msg::Paint, 0, 0});
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(lp);
        auto* w = static_cast<NativeWindow*>(created->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
        if (w) w->hwnd = hwnd;
    }
    auto* w = reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    WindowRecord* r = record_of(w);
    const int n = g_win32.scale;
    switch (message) {
        case WM_ERASEBKGND:
            if (!r) break;
            return 1;  // WM_PAINT covers the whole client area
        case WM_PAINT:
            paint(hwnd, r, w);
            return 0;
        case WM_SIZE:
            if (r) resized(*r, wp, LOWORD(lp), HIWORD(lp));
            return 0;
        case WM_MOVE:
            if (r) {
                RECT outer;
                if (GetWindowRect(hwnd, &outer)) {
                    r->x = outer.left / n;
                    r->y = outer.top / n;
                }
            }
            return 0;
        case WM_LBUTTONDOWN: {
            int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
            if (r && x >= 0 && y >= 0) post(Message{r->id, Msg::LButtonDown, x / n, y / n});
            return 0;
        }
        case WM_KEYDOWN: {
            int32_t typed = g_win32.typed;
            g_win32.typed = -1;
            if (r) post(Message{r->id, Msg::KeyDown, int32_t(wp), typed});
            return 0;
        }
        case WM_KEYUP:
            if (r) post(Message{r->id, Msg::KeyUp, int32_t(wp), 0});
            return 0;
        case WM_SYSKEYUP:
            if (r) post(Message{r->id, Msg::KeyUp, int32_t(wp), 0});
            break;
        case WM_CHAR:
            return 0;  // a key-down's byte travels with it
        case WM_COMMAND:
            if (r && HIWORD(wp) == 0 && lp == 0)
                post(Message{r->id, Msg::Command, int32_t(LOWORD(wp)), 0});
            return 0;
        case WM_CLOSE:
            if (r) post(Message{r->id, Msg::Close, 0, 0});
            return 0;
        case WM_DESTROY:
            // Destroyed by someone else than destroy_window: the library hears of it
            // as of a close.
            if (r) post(Message{r->id, Msg::Close, 0, 0});
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            if (w) w->hwnd = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wp, lp);
}

// A key-down typed byte: the character its translation makes, when that is one
// byte of Latin-1.
int32_t typed_byte(const MSG& key) {
    TranslateMessage(&key);
    MSG ch;
    if (!PeekMessageW(&ch, key.hwnd, WM_CHAR, WM_CHAR, PM_REMOVE)) return -1;
    return ch.wParam <= 0xFF ? int32_t(ch.wParam) : -1;
}

// Every native message pending, without waiting.
void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) continue;  // not ours: the platform's quit is in its queue
        if (m.message == WM_KEYDOWN) {
            g_win32.typed = typed_byte(m);
        } else {
            TranslateMessage(&m);  // system keys: Alt+letter opens its menu
        }
        DispatchMessageW(&m);
        g_win32.typed = -1;
    }
}

bool register_native_class(const std::string& name) {
    if (g_win32.classes.count(name)) return true;
    std::wstring wname = win32::wide(name);
    WNDCLASSW c{};
    c.style = CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = window_proc;
    c.hInstance = g_win32.instance;
    c.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    c.hbrBackground = g_win32.white;
    c.lpszClassName = wname.c_str();
    if (!RegisterClassW(&c) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    g_win32.classes.insert(name);
    return true;
}

void report_failure(const WindowRecord& r, const char* what) {
    std::fprintf(stderr, "tovik: cannot %s the window \"%s\" (Windows error %lu)\n", what,
                 r.title.c_str(), static_cast<unsigned long>(GetLastError()));
}

}  // namespace

namespace backend {

int64_t now_ms() {
    if (g_win32.frequency.QuadPart == 0) QueryPerformanceFrequency(&g_win32.frequency);
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    const int64_t f = g_win32.frequency.QuadPart, c = count.QuadPart;
    return (c / f) * 1000 + (c % f) * 1000 / f;
}

// A process of the Windows desktop can always make windows.
const char* windows_unavailable() { return nullptr; }

Extent screen_size() {
    start();
    return Extent{GetSystemMetrics(SM_CXSCREEN) / g_win32.scale,
                  GetSystemMetrics(SM_CYSCREEN) / g_win32.scale};
}

void create_window(WindowRecord& r) {
    start();
    const int n = g_win32.scale;
    const bool fixed = r.style == WindowStyle::Fixed;
    const DWORD style = fixed ? kFixedStyle : kOverlappedStyle;
    int width = r.width * n, height = r.height * n;
    if (fixed) {
        RECT outer{0, 0, kDrawingAreaWidth * n, kDrawingAreaHeight * n};
        AdjustWindowRectEx(&outer, style, TRUE, 0);
        width = outer.right - outer.left;
        height = outer.bottom - outer.top;
    }
    auto* w = new NativeWindow;
    w->id = r.id;
    HWND hwnd = nullptr;
    if (register_native_class(r.class_name)) {
        hwnd = CreateWindowExW(0, win32::wide(r.class_name).c_str(), win32::wide(r.title).c_str(),
                               style, r.x * n, r.y * n, width, height, nullptr, nullptr,
                               g_win32.instance, w);
    }
    if (!hwnd) {
        report_failure(r, "make");
        delete w;
        g_win32.creation_failed = true;
        r.alive = false;
        r.client_width = r.client_height = 0;
        if (fixed) post_quit();
        return;
    }
    r.native = w;
    RECT client{}, outer{};
    GetClientRect(hwnd, &client);
    GetWindowRect(hwnd, &outer);
    r.width = (outer.right - outer.left + n - 1) / n;
    r.height = (outer.bottom - outer.top + n - 1) / n;
    r.client_width = fixed ? kDrawingAreaWidth : client.right / n;
    r.client_height = fixed ? kDrawingAreaHeight : client.bottom / n;
}

void show_window(WindowRecord& r) {
    NativeWindow* w = native_of(r);
    if (!w || !w->hwnd) return;
    ShowWindow(w->hwnd, SW_SHOW);
    UpdateWindow(w->hwnd);
}

void destroy_window(WindowRecord& r) {
    NativeWindow* w = native_of(r);
    if (!w) return;
    if (w->hwnd) DestroyWindow(w->hwnd);
    r.native = nullptr;
    delete w;
}

void menu_changed(WindowRecord& r) {
    NativeWindow* w = native_of(r);
    if (!w || !w->hwnd) return;
    HMENU old = GetMenu(w->hwnd);
    HMENU bar = r.menu ? win32::build_menu_bar(r.menu) : nullptr;
    SetMenu(w->hwnd, bar);
    if (old) DestroyMenu(old);
    DrawMenuBar(w->hwnd);
}

void surface_changed(WindowRecord& r, Rect area) {
    if (NativeWindow* w = native_of(r)) add_pending(*w, clip_to_surface(r.surface, area));
}

void present(WindowRecord& r, const Surface& frame) {
    copy_surface(r.surface, frame, r.client_width, r.client_height);
    if (NativeWindow* w = native_of(r))
        send_changes(r, *w, Rect{0, 0, r.surface.width, r.surface.height});
}

void poll() {
    pump();
    send_pending();
}

// A program whose windows could not be made gets the quit message, not a stall: it
// then ends as after a close, with the one line report_failure wrote, and its exit
// status is its own. (A stall would end it in abort, which on Windows may also
// bring up the system's crash report for a program that did nothing wrong.)
WaitResult wait_input(int64_t deadline_ms) {
    send_pending();
    while (!queue_has_messages()) {
        if (g_win32.creation_failed && !any_window_alive()) {
            post_quit();  // nothing can ever arrive
            return {};
        }
        DWORD timeout = INFINITE;
        if (deadline_ms >= 0) {
            int64_t left = deadline_ms - now_ms();
            if (left <= 0) return {};
            timeout = DWORD(std::min<int64_t>(left, 0x7FFFFFFF));
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        pump();
        send_pending();
    }
    return {};
}

}  // namespace backend
}  // namespace plat
