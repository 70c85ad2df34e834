// Misuse of the interface: every call made before gx_open, a second gx_open, and a
// NULL text or format. Each says so in one line (on stderr while the log does not
// exist, in the log after gx_open), returns what its contract gives and does no harm.
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "backend.h"
#include "files.h"
#include "library_fixture.h"

namespace {

// What a piece of code writes on stderr. The platform's temporary file, not the C
// runtime's: on Windows that one lives in the drive's root and fails when many
// processes make one at once.
std::string stderr_of(const std::function<void()>& run) {
    std::fflush(stderr);
    FILE* into = plat::files::temporary_file();
    if (!into) {
        ADD_FAILURE() << "no temporary file for stderr";
        return {};
    }
    int saved = ::dup(2);
    ::dup2(::fileno(into), 2);
    run();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::rewind(into);
    std::string text;
    for (int c; (c = std::fgetc(into)) != EOF;) text += char(c);
    std::fclose(into);
    return text;
}

struct Misuse {
    const char* call;
    std::function<int()> run;
    int returns;
    const char* says;  // the line without "tovik headless: CALL called before gx_open, ..."
};

// The library of this process is not open yet: every case runs before gx_open.
TEST(CallsBeforeOpen, EachSaysSoOnStderrAndDoesNothing) {
    int x = 7, y = 7;
    char key = 7;
    const Misuse cases[] = {
        {"gx_circle", [] { return gx_circle(GX_RED, 0, 0, 5); }, 1, "nothing is drawn"},
        {"gx_rectangle", [] { return gx_rectangle(GX_RED, 0, 0, 5, 5, 0); }, 1, "nothing is drawn"},
        {"gx_line", [] { return gx_line(GX_RED, 0, 0, 5, 5, 1); }, 1, "nothing is drawn"},
        {"gx_text", [] { return gx_text(GX_RED, 0, 0, 10, "hi"); }, 1, "nothing is drawn"},
        {"gx_text", [] { return gx_text(GX_RED, 0, 0, 10, nullptr); }, 1, "nothing is drawn"},
        {"gx_printf_text", [] { return gx_printf_text(GX_RED, 0, 0, 10, "%d", 42); }, 0,
         "nothing is drawn"},
        {"gx_clear", [] { return gx_clear(); }, 1, "nothing is drawn"},
        {"gx_log_printf", [] { return gx_log_printf("hello %d\n", 1); }, 0, "nothing is logged"},
        {"gx_set_logging", [] { return gx_set_logging(0); }, 0, "logging is not changed"},
        {"gx_animate", [] { return gx_animate(GX_ANIMATE_RUN); }, 0, "the run mode is not changed"},
        {"gx_wait_event", [&] { return int(gx_wait_event(&x, &y, &key)); }, GX_EVENT_QUIT,
         "it returns GX_EVENT_QUIT at once"},
        {"gx_close", [] { return gx_close(); }, 1, "there is nothing to close"},
    };
    for (const Misuse& c : cases) {
        int returned = -100;
        std::string said = stderr_of([&] { returned = c.run(); });
        EXPECT_EQ(said, std::string("tovik headless: ") + c.call +
                            " called before gx_open, which must come first: " + c.says + "\n");
        EXPECT_EQ(returned, c.returns) << c.call;
    }
    EXPECT_EQ((std::vector<int>{x, y, key}), (std::vector<int>{0, 0, 0}))
        << "the wait's outputs are cleared";

    // None of it left a trace: the library opens as if they had never been made.
    EXPECT_EQ(stderr_of([] { gx_open(nullptr, nullptr, "", GX_SHOW_NORMAL); }), "");
    EXPECT_EQ(tvh_log_line_count(), 0);
    EXPECT_TRUE(g_log.logging);
    EXPECT_FALSE(g_run.animating);
    EXPECT_FALSE(g_run.quit_requested);
    EXPECT_TRUE(tvh_window_alive(TVH_GRAPHICS));
    tvh_click(300, 250);
    EXPECT_EQ(next_event(), mouse(0, 0));
}

using MisuseWhenOpen = OpenLibrary;

TEST_F(MisuseWhenOpen, EachSaysSoInTheLogAndDoesNoHarm) {
    gx_set_logging(0);
    gx_clear();
    const Misuse cases[] = {
        {"gx_open", [] { return gx_open(nullptr, nullptr, "", GX_SHOW_NORMAL); }, 1,
         "gx_open called again: the library is open already; nothing new is opened"},
        {"gx_text", [] { return gx_text(GX_RED, 0, 0, 10, nullptr); }, 1,
         "gx_text with a NULL text: nothing to draw"},
        {"gx_printf_text",
         [] {
             const char* none = nullptr;
             return gx_printf_text(GX_RED, 0, 0, 10, none);
         },
         0, "gx_printf_text with a NULL format: nothing to draw"},
        {"gx_log_printf",
         [] {
             const char* none = nullptr;
             return gx_log_printf(none);
         },
         0, "gx_log_printf with a NULL format: nothing to log"},
    };
    const plat::WindowId graphics = lib::graphics_window(), log = lib::log_window();
    for (const Misuse& c : cases) {
        const std::vector<uint32_t> canvas = g_canvas.canvas.pixels;
        const std::vector<std::string> before = messages();
        int returned = -100;
        EXPECT_EQ(stderr_of([&] { returned = c.run(); }), "") << c.call;
        EXPECT_EQ(returned, c.returns) << c.call;
        std::vector<std::string> lines = messages();
        ASSERT_EQ(lines.size(), before.size() + 1) << c.call << " logs one line";
        EXPECT_EQ(lines.back(), c.says);
        EXPECT_TRUE(g_canvas.canvas.pixels == canvas) << c.call << " changed the canvas";
    }
    EXPECT_EQ(lib::graphics_window(), graphics);
    EXPECT_EQ(lib::log_window(), log);
    EXPECT_EQ(plat::find_window(3), nullptr) << "a second gx_open made a window";
    EXPECT_TRUE(tvh_window_visible(TVH_LOG));
}

// A NULL text is reported after the repairs of the arguments before it, and still
// logs its call (as an empty text) while logging is on.
TEST_F(MisuseWhenOpen, ANullTextComesAfterTheRepairsAndBeforeTheCallLine) {
    gx_text(99, 1, 2, -3, nullptr);
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "ptsize of -3 not possible, using ptsize 3",
                              "Illegal color 99; using RED.",
                              "gx_text with a NULL text: nothing to draw",
                              "red text at (1,2), \"\"",
                          }));
}

}  // namespace
