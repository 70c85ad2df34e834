// The Windows backend (library/platform/win32/) under Wine, through the platform's
// own calls and the native windows they make: classes and styles, sizes, the menu
// bar, native input turned into messages, minimising, presenting pixels, and the
// wait. Every window is native, on the session's X server; the tests pass at any
// scale (TOVIK_SCALE) the screen has room for.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "backend.h"
#include "platform.h"

namespace {

using plat::Message;
using plat::Msg;

// What the test windows' procedure was sent (not what was posted: that is in the queue).
std::vector<Message> g_sent;

intptr_t recording_proc(const Message& m) {
    g_sent.push_back(m);
    return plat::default_proc(m);
}

// Everything queued now, native input included (peek polls the native queue).
std::vector<Message> drain() {
    std::vector<Message> out;
    for (Message m; plat::peek(m);) out.push_back(m);
    return out;
}

// The next message queued for window id, passing over those of other windows; false
// when the queue holds none for it.
bool next_for(plat::WindowId id, Message& m) {
    while (plat::peek(m))
        if (m.window == id) return true;
    return false;
}

std::string describe(const std::vector<Message>& ms) {
    std::string s;
    for (const Message& m : ms)
        s += "{kind " + std::to_string(int(m.kind)) + ", a " + std::to_string(m.a) + ", b " +
             std::to_string(m.b) + "} ";
    return s.empty() ? "nothing" : s;
}

// A repaint asked for, and nothing else: Paint for the window, once or more (the
// window manager may size a window again as it restores or places it, and each new
// size asks for its own).
::testing::AssertionResult only_paints(const std::vector<Message>& got, plat::WindowId id) {
    bool ok = !got.empty();
    for (const Message& m : got) ok = ok && m.kind == Msg::Paint && m.window == id;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected Paint for window " << id << ", got " << describe(got);
}

// One window of a test, made and shown, with a menu bar on a Fixed window as the
// library gives it one; found natively by its title, which is unique.
struct TestWindow {
    plat::WindowId id = plat::kNoWindow;
    HWND hwnd = nullptr;
    int scale = 1;

    TestWindow(plat::WindowStyle style, int x, int y, int w, int h, bool show = true) {
        static int count = 0;
        const std::string title = "tovik test window " + std::to_string(++count);
        const char* cls = style == plat::WindowStyle::Fixed ? "TestDrawClass" : "TestTextClass";
        plat::register_class(cls, recording_proc);
        id = plat::create_window(cls, title.c_str(), style, x, y, w, h);
        hwnd = FindWindowA(nullptr, title.c_str());
        if (style == plat::WindowStyle::Fixed) {
            plat::MenuId bar = plat::create_menu_bar(), popup = plat::create_popup_menu();
            plat::append_menu(popup, "&Quit\tCtrl+Q", 8, 0, 0, 'Q');
            plat::append_menu(bar, "&Run", 0, 0, popup);
            plat::set_menu(id, bar);
        }
        RECT client{};
        GetClientRect(hwnd, &client);
        scale = std::max(1, int(client.right) / plat::find_window(id)->client_width);
        if (show) plat::show_window(id);
        drain();
        g_sent.clear();
    }
    ~TestWindow() {
        plat::destroy_window(id);
        drain();
        g_sent.clear();
    }
};

// The client area's pixels as the screen shows them, 0x00RRGGBB.
std::vector<uint32_t> read_client(HWND hwnd, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC window = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateDIBSection(window, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY);
    GdiFlush();
    std::vector<uint32_t> out(static_cast<uint32_t*>(bits),
                              static_cast<uint32_t*>(bits) + size_t(width) * size_t(height));
    for (uint32_t& p : out) p &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(hwnd, window);
    return out;
}

// The surface as the screen shows it at scale n: each pixel a block of n x n.
std::vector<uint32_t> enlarged(const plat::Surface& s, int n) {
    std::vector<uint32_t> out;
    out.reserve(s.pixels.size() * size_t(n * n));
    for (int y = 0; y < s.height * n; ++y)
        for (int x = 0; x < s.width * n; ++x) out.push_back(s.at(x / n, y / n));
    return out;
}

// Where two screens of pixels first differ, for the failure message.
std::string first_difference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want,
                             int width) {
    if (got.size() != want.size()) return "sizes differ";
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) {
            char text[96];
            std::snprintf(text, sizeof text, "(%d, %d): expected %06x, got %06x",
                          int(i % size_t(width)), int(i / size_t(width)), want[i], got[i]);
            return text;
        }
    return "none";
}

// Waits for the X server to have drawn what was sent (Wine sends it at its next wait).
void settle() {
    for (int i = 0; i < 5; ++i) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        drain();
    }
}

TEST(Win32Windows, ClassesStylesAndSizesAreThoseOfTheSystemsWindows) {
    TestWindow fixed(plat::WindowStyle::Fixed, 40, 30, 601, 540, false);
    TestWindow log(plat::WindowStyle::Overlapped, 20, 300, 500, 200, false);
    const int n = fixed.scale;
    for (HWND h : {fixed.hwnd, log.hwnd}) {
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GetClassLongPtrW(h, GCL_STYLE), ULONG_PTR(CS_HREDRAW | CS_VREDRAW));
        EXPECT_EQ(HICON(GetClassLongPtrW(h, GCLP_HICON)), LoadIcon(nullptr, IDI_APPLICATION));
        EXPECT_EQ(HCURSOR(GetClassLongPtrW(h, GCLP_HCURSOR)), LoadCursor(nullptr, IDC_ARROW));
        LOGBRUSH brush{};
        ASSERT_TRUE(
            GetObjectW(HBRUSH(GetClassLongPtrW(h, GCLP_HBRBACKGROUND)), sizeof brush, &brush));
        EXPECT_EQ(brush.lbStyle, UINT(BS_SOLID));
        EXPECT_EQ(brush.lbColor, RGB(255, 255, 255));
    }
    wchar_t name[64];
    GetClassNameW(fixed.hwnd, name, 64);
    EXPECT_STREQ(name, L"TestDrawClass");

    const LONG fixed_style = GetWindowLongW(fixed.hwnd, GWL_STYLE);
    EXPECT_EQ(fixed_style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(fixed_style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_EQ(GetWindowLongW(log.hwnd, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);

    // The drawing area of a Fixed window, under its menu bar, whatever outer size was asked.
    RECT outer, client;
    GetWindowRect(fixed.hwnd, &outer);
    GetClientRect(fixed.hwnd, &client);
    EXPECT_EQ(outer.left, 40 * n);
    EXPECT_EQ(outer.top, 30 * n);
    EXPECT_EQ(client.right, plat::kDrawingAreaWidth * n);
    EXPECT_EQ(client.bottom, plat::kDrawingAreaHeight * n);
    EXPECT_EQ(plat::client_rect(fixed.id).right, plat::kDrawingAreaWidth);
    EXPECT_EQ(plat::client_rect(fixed.id).bottom, plat::kDrawingAreaHeight);
    // An Overlapped window has the outer size asked for; its drawing area is its client area.
    GetWindowRect(log.hwnd, &outer);
    GetClientRect(log.hwnd, &client);
    EXPECT_EQ(outer.left, 20 * n);
    EXPECT_EQ(outer.top, 300 * n);
    EXPECT_EQ(outer.right - outer.left, 500 * n);
    EXPECT_EQ(outer.bottom - outer.top, 200 * n);
    EXPECT_EQ(plat::client_rect(log.id).right, client.right / n);
    EXPECT_EQ(plat::client_rect(log.id).bottom, client.bottom / n);
}

TEST(Win32Windows, TheMenuBarIsANativeMenuKeptInStepWithTheRecords) {
    TestWindow w(plat::WindowStyle::Fixed, 0, 0, 601, 540, false);
    plat::MenuId bar = plat::create_menu_bar(), popup = plat::create_popup_menu();
    struct Item {
        const char* text;
        int id;
        unsigned flags;
    };
    const Item items[] = {
        {"&Animate\tCtrl+A", 1, 0},
        {"", 0, plat::kMenuSeparator},
        {"&Logging\tCtrl+L", 4, plat::kMenuChecked},
        {"UPDATES: somewhere", 9, plat::kMenuGrayed},
    };
    for (const Item& i : items) plat::append_menu(popup, i.text, i.id, i.flags);
    plat::append_menu(bar, "&Run", 0, 0, popup);
    plat::set_menu(w.id, bar);

    HMENU native = GetMenu(w.hwnd);
    ASSERT_EQ(GetMenuItemCount(native), 1);
    wchar_t text[128];
    GetMenuStringW(native, 0, text, 128, MF_BYPOSITION);
    EXPECT_STREQ(text, L"&Run");
    HMENU sub = GetSubMenu(native, 0);
    ASSERT_EQ(GetMenuItemCount(sub), 4);
    for (int i = 0; i < 4; ++i) {
        const Item& want = items[i];
        UINT state = GetMenuState(sub, UINT(i), MF_BYPOSITION);
        EXPECT_EQ(bool(state & MF_SEPARATOR), bool(want.flags & plat::kMenuSeparator)) << i;
        if (want.flags & plat::kMenuSeparator) continue;
        EXPECT_EQ(GetMenuItemID(sub, i), UINT(want.id)) << i;
        EXPECT_EQ(bool(state & MF_CHECKED), bool(want.flags & plat::kMenuChecked)) << i;
        EXPECT_EQ(bool(state & MF_GRAYED), bool(want.flags & plat::kMenuGrayed)) << i;
        GetMenuStringW(sub, UINT(i), text, 128, MF_BYPOSITION);
        EXPECT_EQ(std::wstring(text), std::wstring(want.text, want.text + strlen(want.text)));
    }

    plat::check_menu_item(popup, 4, false);
    plat::check_menu_item(popup, 1, true);
    sub = GetSubMenu(GetMenu(w.hwnd), 0);
    EXPECT_TRUE(GetMenuState(sub, 1, MF_BYCOMMAND) & MF_CHECKED) << "Animate was not checked";
    EXPECT_FALSE(GetMenuState(sub, 4, MF_BYCOMMAND) & MF_CHECKED) << "Logging kept its check";

    // Choosing an item is a command with its id.
    SendMessageW(w.hwnd, WM_COMMAND, MAKEWPARAM(4, 0), 0);
    std::vector<Message> got = drain();
    ASSERT_EQ(got.size(), 1u) << describe(got);
    EXPECT_EQ(got[0].kind, Msg::Command);
    EXPECT_EQ(got[0].a, 4);
}

TEST(Win32Input, KeysCarryTheirCodeAndTheByteTheyType) {
    TestWindow w(plat::WindowStyle::Fixed, 0, 0, 601, 540);
    struct Case {
        WPARAM key;
        bool control;
        int32_t typed;
    };
    const Case cases[] = {
        {'A', false, 'a'},   {'7', false, '7'},    {VK_SPACE, false, ' '}, {VK_RETURN, false, 13},
        {VK_BACK, false, 8}, {VK_TAB, false, 9},   {VK_ESCAPE, false, 27}, {VK_CONTROL, false, -1},
        {VK_F5, false, -1},  {VK_LEFT, false, -1}, {'A', true, 1},         {'Q', true, 17},
    };
    BYTE keys[256] = {};
    for (const Case& c : cases) {
        keys[VK_CONTROL] = c.control ? 0x80 : 0;
        SetKeyboardState(keys);
        LPARAM scan = LPARAM(MapVirtualKeyW(UINT(c.key), MAPVK_VK_TO_VSC)) << 16;
        PostMessageW(w.hwnd, WM_KEYDOWN, c.key, scan | 1);
        std::vector<Message> got = drain();
        ASSERT_EQ(got.size(), 1u) << "key " << c.key << ": " << describe(got);
        EXPECT_EQ(got[0].kind, Msg::KeyDown) << "key " << c.key;
        EXPECT_EQ(got[0].window, w.id);
        EXPECT_EQ(got[0].a, int32_t(c.key));
        EXPECT_EQ(got[0].b, c.typed) << "key " << c.key << (c.control ? " with Control" : "");
    }
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);

    // Releases, also of a key let go while Alt is held; a lone character is no input.
    PostMessageW(w.hwnd, WM_KEYUP, 'A', LPARAM(0xC0000001));
    PostMessageW(w.hwnd, WM_SYSKEYUP, VK_CONTROL, LPARAM(0xE0000001));
    PostMessageW(w.hwnd, WM_CHAR, 'x', 1);
    std::vector<Message> got = drain();
    ASSERT_EQ(got.size(), 2u) << describe(got);
    EXPECT_EQ(got[0].kind, Msg::KeyUp);
    EXPECT_EQ(got[0].a, 'A');
    EXPECT_EQ(got[1].kind, Msg::KeyUp);
    EXPECT_EQ(got[1].a, VK_CONTROL);
}

TEST(Win32Input, ALeftClickIsAtTheLibraryPixelUnderIt) {
    TestWindow w(plat::WindowStyle::Fixed, 0, 0, 601, 540);
    const int n = w.scale;
    struct Case {
        int x, y;  // library pixels; clicked at the bottom-right screen pixel of each
    };
    const Case cases[] = {{0, 0}, {300, 250}, {600, 500}, {10, 20}};
    for (const Case& c : cases) {
        PostMessageW(w.hwnd, WM_LBUTTONDOWN, MK_LBUTTON,
                     MAKELPARAM(c.x * n + n - 1, c.y * n + n - 1));
        std::vector<Message> got = drain();
        ASSERT_EQ(got.size(), 1u) << describe(got);
        EXPECT_EQ(got[0].kind, Msg::LButtonDown);
        EXPECT_EQ(got[0].a, c.x);
        EXPECT_EQ(got[0].b, c.y);
    }
    PostMessageW(w.hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    PostMessageW(w.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(describe(drain()), "nothing") << "only the left button is input";
}

TEST(Win32Windows, TheCloseBoxAsksAndTheWindowStaysUntilItIsDestroyed) {
    TestWindow w(plat::WindowStyle::Fixed, 0, 0, 601, 540);
    SendMessageW(w.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    std::vector<Message> got = drain();
    ASSERT_EQ(got.size(), 1u) << describe(got);
    EXPECT_EQ(got[0].kind, Msg::Close);
    EXPECT_TRUE(IsWindow(w.hwnd));
    plat::dispatch(got[0]);  // the default procedure destroys it
    EXPECT_FALSE(IsWindow(w.hwnd));
    ASSERT_FALSE(g_sent.empty());
    EXPECT_EQ(g_sent.back().kind, Msg::Destroy);
}

TEST(Win32Windows, MinimisingEmptiesTheDrawingAreaAndRestoringAsksForAPaint) {
    TestWindow w(plat::WindowStyle::Overlapped, 0, 0, 400, 300);
    const plat::Rect before = plat::client_rect(w.id);
    ShowWindow(w.hwnd, SW_MINIMIZE);
    ASSERT_FALSE(g_sent.empty());
    EXPECT_EQ(g_sent.back().kind, Msg::Size);
    EXPECT_EQ(g_sent.back().a, 0);
    EXPECT_EQ(g_sent.back().b, 0);
    EXPECT_TRUE(plat::is_empty(plat::client_rect(w.id)));
    drain();
    g_sent.clear();

    ShowWindow(w.hwnd, SW_RESTORE);
    ASSERT_FALSE(g_sent.empty());
    EXPECT_EQ(g_sent.back().kind, Msg::Size);
    EXPECT_EQ(g_sent.back().a, before.right);
    EXPECT_EQ(g_sent.back().b, before.bottom);
    EXPECT_TRUE(only_paints(drain(), w.id));
}

TEST(Win32Windows, ResizingASizableWindowResizesItsSurface) {
    TestWindow w(plat::WindowStyle::Overlapped, 0, 0, 400, 300);
    const int n = w.scale;
    SetWindowPos(w.hwnd, nullptr, 0, 0, 520 * n, 260 * n, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(w.hwnd, &client);
    ASSERT_FALSE(g_sent.empty());
    EXPECT_EQ(g_sent.back().kind, Msg::Size);
    EXPECT_EQ(g_sent.back().a, client.right / n);
    EXPECT_EQ(g_sent.back().b, client.bottom / n);
    const plat::Surface* s = plat::window_surface(w.id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, client.right / n);
    EXPECT_EQ(s->height, client.bottom / n);
    EXPECT_EQ(s->at(s->width - 1, s->height - 1), 0xFFFFFFu) << "a new surface is white";
    EXPECT_TRUE(only_paints(drain(), w.id));
}

TEST(Win32Pixels, TheWindowShowsEachPresentedFrameAndRepaintsIt) {
    TestWindow w(plat::WindowStyle::Fixed, 0, 0, 601, 540);
    const int n = w.scale, width = plat::kDrawingAreaWidth, height = plat::kDrawingAreaHeight;
    plat::Surface frame;
    frame.resize(width, height + 39);  // a canvas taller than the drawing area, as the library's
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < width; ++x) frame.row(y)[x] = plat::rgb(x, y, (x * y) >> 4);
    plat::present(w.id, frame);
    settle();
    plat::Surface shown;  // what the drawing area holds of the frame
    shown.resize(width, height);
    plat::copy_surface(shown, frame, width, height);
    EXPECT_EQ(
        first_difference(read_client(w.hwnd, width * n, height * n), enlarged(shown, n), width * n),
        "none")
        << "the first frame";

    // Changes in the first and last rows and columns and in bands between them.
    for (auto [x, y] : {std::pair{0, 0}, {600, 0}, {0, 500}, {600, 500}, {300, 17}, {5, 250}})
        frame.row(y)[x] = 0x123456;
    frame.row(40)[100] = 0xFFFFFF;
    plat::present(w.id, frame);
    settle();
    plat::copy_surface(shown, frame, width, height);
    EXPECT_EQ(
        first_difference(read_client(w.hwnd, width * n, height * n), enlarged(shown, n), width * n),
        "none")
        << "a frame with a few changes";

    // Lost pixels come back from the window's surface, without the procedure.
    g_sent.clear();
    InvalidateRect(w.hwnd, nullptr, TRUE);
    UpdateWindow(w.hwnd);
    settle();
    EXPECT_EQ(
        first_difference(read_client(w.hwnd, width * n, height * n), enlarged(shown, n), width * n),
        "none")
        << "after a repaint";
    EXPECT_TRUE(g_sent.empty());
}

TEST(Win32Pixels, ASurfaceDrawnByTheLibraryIsShownAtTheNextPoll) {
    TestWindow w(plat::WindowStyle::Overlapped, 0, 0, 300, 200);
    const int n = w.scale;
    plat::Surface* s = plat::window_surface(w.id);
    ASSERT_NE(s, nullptr);
    const int width = s->width, height = s->height;
    plat::fill_rect(*s, plat::Rect{0, height - 20, width, height}, 0x0000FF);
    plat::window_changed(w.id, plat::Rect{0, height - 20, width, height});
    plat::scroll_window_up(w.id, 10);
    settle();
    EXPECT_EQ(
        first_difference(read_client(w.hwnd, width * n, height * n), enlarged(*s, n), width * n),
        "none");
}

TEST(Win32Wait, AWaitEndsWithNativeInputOrTheTimer) {
    TestWindow w(plat::WindowStyle::Fixed, 0, 0, 601, 540);
    std::thread poster([hwnd = w.hwnd] {
        Sleep(50);
        PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    });
    // No timer runs: only the click can end it. What the windows of earlier tests still
    // get (a window manager may size one again late) is passed over.
    Message m;
    bool got = false;
    for (int waits = 0; !got && waits < 100; ++waits) {
        EXPECT_FALSE(plat::wait(false).stalled);
        got = next_for(w.id, m);
    }
    poster.join();
    ASSERT_TRUE(got) << "no message for the window after 100 waits";
    EXPECT_EQ(m.kind, Msg::LButtonDown);

    const int64_t start = plat::now_ms();
    plat::set_timer(w.id, 2, 100);
    got = false;
    for (int waits = 0; !got && waits < 100; ++waits) {
        EXPECT_FALSE(plat::wait(true).stalled);
        got = next_for(w.id, m);
    }
    ASSERT_TRUE(got) << "no message for the window after 100 waits";
    EXPECT_EQ(m.kind, Msg::Timer);
    EXPECT_GE(plat::now_ms() - start, 100) << "the tick came before its period had passed";
    plat::kill_timer(w.id, 2);
}

}  // namespace
