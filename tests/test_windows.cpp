// Opening the library: windows, origin, Run menu, presentation.
#include "library_fixture.h"

namespace {

TEST(Origin, IsTheCentreOfTheDrawingArea) {
    // Each case opens its own library, so run them as separate processes.
    struct Case {
        int w, h, cx, cy;
    };
    const Case cases[] = {{601, 501, 300, 250}, {595, 496, 297, 248}, {1, 1, 0, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        // ASSERT_EXIT runs the block in a child process, which reports a matching origin with exit
        // code 0. The expected origin is each size halved with integer division, so 601 by 501
        // gives (300, 250) and 595 by 496 gives (297, 248).
        ASSERT_EXIT(
            {
                tvh_set_client_size(c.w, c.h);
                gx_open(nullptr, nullptr, "", GX_SHOW_NORMAL);
                std::exit(g_canvas.cx == c.cx && g_canvas.cy == c.cy ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << "drawing area " << c.w << " x " << c.h << " should give origin (" << c.cx << ", "
            << c.cy << ")";
    }
}

// Before gx_open, both calls return 0 and change nothing: animation stays off and logging stays
// on.
TEST(Open, BeforeOpenTheWindowTestsReturnZero) {
    EXPECT_EQ(gx_set_logging(1), 0);
    EXPECT_EQ(gx_animate(GX_ANIMATE_RUN), 0);
    EXPECT_FALSE(g_run.animating);
    EXPECT_TRUE(g_log.logging);
}

TEST(Open, PlacesBothWindows) {
    tvh_set_screen_size(1280, 1000);
    EXPECT_EQ(gx_open(nullptr, nullptr, "ignored", GX_SHOW_NORMAL), 1);
    struct Frame {
        TvhWindow w;
        const char* title;
        int x, y, width, height;
    };
    // The text window spans the full 1280-pixel screen width and its bottom third: 1000 / 3 is 333
    // rows, starting at row 2 * 1000 / 3 + 1, which is 667.
    const Frame frames[] = {{TVH_GRAPHICS, "TOVIK Graphics", 0, 0, 601, 540},
                            {TVH_LOG, "TOVIK Text", 0, 2 * 1000 / 3 + 1, 1280, 1000 / 3}};
    for (const Frame& f : frames) {
        int x, y, w, h;
        tvh_window_frame(f.w, &x, &y, &w, &h);
        EXPECT_STREQ(tvh_window_title(f.w), f.title);
        EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{f.x, f.y, f.width, f.height}))
            << f.title;
        EXPECT_TRUE(tvh_window_visible(f.w)) << f.title;
    }
    // The canvas is 601 by 540, while the drawing area it is shown in is 601 by 501.
    EXPECT_EQ(g_canvas.canvas.width, 601);
    EXPECT_EQ(g_canvas.canvas.height, 540);
    // Once the library is open, gx_animate accepts the command and returns 1.
    EXPECT_EQ(gx_animate(GX_ANIMATE_HALT), 1);
}

TEST(Open, GraphicsWindowClassesNotRegisteredAgainWithAPreviousInstance) {
    int marker = 0;
    // A non-null previous-instance argument still gets 1 back from gx_open.
    EXPECT_EQ(gx_open(nullptr, &marker, "", GX_SHOW_NORMAL), 1);
    // No class was registered, so no window could be created.
    EXPECT_EQ(g_canvas.graphics, plat::kNoWindow);
}

using Presentation = OpenLibrary;

TEST_F(Presentation, DirtyAtStartAndTheFirstPassPresents) {
    EXPECT_TRUE(g_canvas.dirty);
    EXPECT_EQ(tvh_present_count(), 0);
    // A click gives the event loop one pass; that pass presents once because the canvas starts
    // dirty, and it clears the flag.
    tvh_click(300, 250);
    EXPECT_EQ(next_event().kind, GX_EVENT_MOUSE);
    EXPECT_EQ(tvh_present_count(), 1);
    EXPECT_FALSE(g_canvas.dirty);
    // Nothing drawn: the next pass copies nothing.
    tvh_click(300, 250);
    next_event();
    EXPECT_EQ(tvh_present_count(), 1);
}

TEST_F(Presentation, PaintCopiesAgainAndClearsTheFlag) {
    tvh_click(1, 1);
    next_event();
    int before = tvh_present_count();
    for (int i = 0; i < 2; ++i) {
        // A Paint message for the graphics window makes the next pass present even though the
        // canvas is clean, once for each message.
        plat::post(plat::Message{g_canvas.graphics, plat::Msg::Paint, 0, 0});
        tvh_click(1, 1);
        next_event();
        EXPECT_EQ(tvh_present_count(), before + i + 1) << "paint " << i + 1;
        EXPECT_FALSE(g_canvas.dirty);
    }
}

TEST_F(Presentation, ShowsTheCanvasTopLeftInTheDrawingArea) {
    g_canvas.canvas.pixels[0] = 0x123456;
    // Offset 600 + 500 * 601 is pixel (600, 500) of the 601-wide canvas stored row by row, the
    // bottom-right corner of the 601 by 501 drawing area.
    g_canvas.canvas.pixels[size_t(600) + 500 * 601] = 0xABCDEF;
    g_canvas.dirty = true;
    tvh_click(0, 0);
    next_event();
    int w = 0, h = 0;
    ASSERT_NE(tvh_window_pixels(TVH_GRAPHICS, &w, &h), nullptr);
    EXPECT_EQ(w, 601);
    EXPECT_EQ(h, 501);
    EXPECT_EQ(tvh_window_pixel(TVH_GRAPHICS, 0, 0), 0x123456u);
    EXPECT_EQ(tvh_window_pixel(TVH_GRAPHICS, 600, 500), 0xABCDEFu);
}

TEST_F(Presentation, ThePassThatTakesTheQuitDoesNotPresent) {
    tvh_click(0, 0);
    next_event();
    int before = tvh_present_count();
    g_canvas.dirty = true;
    // The pass that returns the quit does not present the dirty canvas, and the canvas stays
    // dirty.
    plat::post_quit();
    EXPECT_EQ(next_event().kind, GX_EVENT_QUIT);
    EXPECT_EQ(tvh_present_count(), before);
    EXPECT_TRUE(g_canvas.dirty);
}

using RunMenu = OpenLibrary;

TEST_F(RunMenu, HoldsSixteenItemsInOrder) {
    struct Item {
        const char* text;
        int id;
        unsigned flags;
    };
    const unsigned sep = plat::kMenuSeparator, gray = plat::kMenuGrayed;
    const Item expected[] = {
        {"&Animate\tCtrl+A", 1, 0},
        {"&Halt animation\tCtrl+H", 2, 0},
        {"Advance one &frame\tCtrl+F", 3, 0},
        {"", 0, sep},
        {"&Logging\tCtrl+L", 4, plat::kMenuChecked},
        {"", 0, sep},
        {"&Record Script\tCtrl+R", 5, 0},
        {"&Playback Script\tCtrl+P", 6, 0},
        {"Play &One Script\tCtrl+O", 7, 0},
        {"", 0, sep},
        {"&Quit\tCtrl+Q", 8, 0},
        {"", 0, sep},
        {nullptr, 9, gray},
        {"MAC: ", 9, gray},
        {"WINDOWS: ", 9, gray},
        {"UPDATES: ", 9, gray},
    };
    EXPECT_STREQ(tvh_menu_title(), "&Run");
    ASSERT_EQ(tvh_menu_item_count(), 16);
    for (int i = 0; i < 16; ++i) {
        const Item& e = expected[i];
        std::string text = tvh_menu_item_text(i);
        // The id 9 lines only need to start with their label, matched by rfind at position 0; a
        // null text accepts any non-empty line.
        if (e.text && e.id == 9)
            EXPECT_EQ(text.rfind(e.text, 0), 0u) << "item " << i + 1 << " starts with " << e.text;
        else if (e.text)
            EXPECT_EQ(text, e.text) << "item " << i + 1;
        else
            EXPECT_FALSE(text.empty()) << "item " << i + 1;
        EXPECT_EQ(tvh_menu_item_id(i), e.id) << "item " << i + 1;
        EXPECT_EQ(tvh_menu_item_flags(i), e.flags) << "item " << i + 1;
    }
}

TEST_F(RunMenu, CheckMarksAreSetAndRemovedById) {
    EXPECT_TRUE(tvh_menu_checked(kCmdLogging));
    plat::check_menu_item(g_canvas.run_menu, kCmdRecord, true);
    EXPECT_TRUE(tvh_menu_checked(kCmdRecord));
    plat::check_menu_item(g_canvas.run_menu, kCmdLogging, false);
    EXPECT_FALSE(tvh_menu_checked(kCmdLogging));
    EXPECT_TRUE(tvh_menu_checked(kCmdRecord));
    plat::check_menu_item(g_canvas.run_menu, kCmdRecord, false);
    EXPECT_FALSE(tvh_menu_checked(kCmdRecord));
    // Separators share id 0 and never take a check mark.
    plat::check_menu_item(g_canvas.run_menu, 0, true);
    EXPECT_EQ(tvh_menu_item_flags(3), unsigned(plat::kMenuSeparator));
}

TEST_F(RunMenu, GrayedInformationLinesCannotBeChosen) {
    // The grayed line's command is ignored, so the first event returned is the click queued after
    // it.
    tvh_menu_command(kCmdInfo);
    tvh_click(0, 0);
    EXPECT_EQ(next_event().kind, GX_EVENT_MOUSE);
}

}  // namespace
