// The message log: the ring of 25 lines and the log window.
#include <algorithm>
#include <cstring>

#include "library_fixture.h"

namespace {

using MessageLogTest = OpenLibrary;

// The height of one log line is the font height plus its external leading; the tests find each
// line's band by counting this many rows up from the bottom.
int line_height() {
    plat::FontMetrics m = plat::font_metrics(plat::Font{plat::Face::Mono, 12});
    return m.height + m.external_leading;
}

// The log window's pixels in rows [top, bottom).
std::vector<uint32_t> rows(int top, int bottom) {
    int w = 0, h = 0;
    const uint32_t* p = tvh_window_pixels(TVH_LOG, &w, &h);
    // Row-major pixels: row top begins at top * w. With w = 400, rows(2, 3) are the 400 pixels
    // from index 800.
    return std::vector<uint32_t>(p + size_t(top) * w, p + size_t(bottom) * w);
}

void repaint_log() {
    // Posts a Paint message and then clicks and waits, so the message loop handles the paint
    // before this returns; the click's event is taken here.
    plat::post(plat::Message{g_canvas.log, plat::Msg::Paint, 0, 0});
    tvh_click(0, 0);
    next_event();
}

TEST_F(MessageLogTest, TheTwentySixthLineFreesTheFirst) {
    for (int i = 1; i <= 26; ++i) EXPECT_EQ(gx_log_printf("line %d\n", i), i < 10 ? 7 : 8);
    EXPECT_EQ(g_log.oldest, 1);
    EXPECT_EQ(g_log.next, 1);
    std::vector<std::string> lines = log_lines();
    ASSERT_EQ(lines.size(), 25u);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(lines[i], "line " + std::to_string(i + 2) + "\n");
}

TEST(MessageLogRepaint, ShowsTheStoredLinesFromTheBottom) {
    // A log window tall enough for more than 26 lines.
    tvh_set_screen_size(1024, 1800);
    gx_open(nullptr, nullptr, "", GX_SHOW_NORMAL);
    for (int i = 1; i <= 26; ++i) gx_log_printf("line %d\n", i);
    // The log window's bottom sits at a third of the 1800-pixel screen height, which is 600. It
    // must hold 27 lines, so all 26 can be seen before the repaint.
    int h = line_height(), bottom = 1800 / 3;
    ASSERT_GT(bottom, 27 * h);
    std::vector<uint32_t> before = rows(bottom - 26 * h, bottom);
    std::vector<uint32_t> first_line = rows(bottom - 26 * h, bottom - 25 * h);
    ASSERT_NE(first_line, std::vector<uint32_t>(first_line.size(), 0xFFFFFF))
        << "line 1 is painted";

    repaint_log();
    // Lines 2 to 26 stand where they stood; line 1 is gone.
    EXPECT_EQ(rows(bottom - 25 * h, bottom),
              std::vector<uint32_t>(before.begin() + first_line.size(), before.end()));
    std::vector<uint32_t> above = rows(0, bottom - 25 * h);
    EXPECT_EQ(above, std::vector<uint32_t>(above.size(), 0xFFFFFF));
}

TEST_F(MessageLogTest, AnEmptyLineIsStoredAndScrollsTheWindow) {
    // 768 / 3 = 256 is the log window's bottom on the default screen.
    int h = line_height(), bottom = 768 / 3;
    gx_log_printf("x");
    std::vector<uint32_t> x_strip = rows(bottom - h, bottom);
    // An empty format returns 0 characters, but it is still stored as a line, and the "x" strip
    // moves up one line.
    EXPECT_EQ(gx_log_printf("%s", ""), 0);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(rows(bottom - 2 * h, bottom - h), x_strip);
    std::vector<uint32_t> strip = rows(bottom - h, bottom);
    EXPECT_EQ(strip, std::vector<uint32_t>(strip.size(), 0xFFFFFF));
}

TEST_F(MessageLogTest, AStoredNewlineStaysUntilTheFirstRepaint) {
    int h = line_height(), bottom = 768 / 3;
    gx_log_printf("abc\n");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"abc\n"}));
    std::vector<uint32_t> painted = rows(bottom - h, bottom);
    // The repaint strips the stored newline, and the line must look the same painted either way.
    repaint_log();
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(rows(bottom - h, bottom), painted)
        << "abc shows the same with or without its newline";
}

TEST_F(MessageLogTest, LongOutputIsCutTo1023Characters) {
    // Each character tells its place, so a line cut one too early or too late differs.
    std::string text;
    // Letters cycle a to z, so a line cut one character early or late ends on a different letter.
    for (int i = 0; i < 3000; ++i) text += char('a' + i % 26);
    for (size_t length : {1022u, 1023u, 1024u, 1025u, 3000u}) {
        const std::string formatted = text.substr(0, length);
        // 1022 stays whole, while 1024, 1025 and 3000 are all cut to 1023.
        EXPECT_EQ(gx_log_printf("%s", formatted.c_str()), std::min<int>(length, 1023))
            << "length " << length;
        EXPECT_EQ(log_lines().back(), formatted.substr(0, 1023)) << "length " << length;
    }
    EXPECT_EQ(log_lines().size(), 5u);
}

TEST_F(MessageLogTest, ReturnsTheFormattersCountAndStoresUpToANullByte) {
    // %c with 0 writes a NUL byte; the formatter counts 5 characters, but only "ab" before the NUL
    // is stored.
    EXPECT_EQ(gx_log_printf("ab%cde", 0), 5);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"ab"}));
}

TEST_F(MessageLogTest, LoggingSwitchKeepsOrShowsTheWindow) {
    EXPECT_EQ(gx_set_logging(0), 1);
    EXPECT_FALSE(g_log.logging);
    EXPECT_FALSE(tvh_menu_checked(kCmdLogging));
    EXPECT_TRUE(tvh_window_visible(TVH_LOG)) << "switching off does not hide the window";

    tvh_hide_window(TVH_LOG);
    EXPECT_EQ(gx_set_logging(1), 1);
    EXPECT_TRUE(g_log.logging);
    EXPECT_TRUE(tvh_menu_checked(kCmdLogging));
    EXPECT_TRUE(tvh_window_visible(TVH_LOG)) << "switching on shows a hidden window";

    tvh_set_minimised(TVH_LOG, 1);
    gx_set_logging(1);
    EXPECT_TRUE(tvh_window_minimised(TVH_LOG)) << "a minimised window stays minimised";
}

TEST_F(MessageLogTest, AClosedLogWindowStillStoresLines) {
    tvh_close_window(TVH_LOG);
    // The click and the wait let the close be processed before the window is checked.
    tvh_click(0, 0);
    next_event();
    ASSERT_FALSE(tvh_window_alive(TVH_LOG));
    // "still here\n" is 11 characters, returned even with no window to show it.
    EXPECT_EQ(gx_log_printf("still %s\n", "here"), 11);
    repaint_log();
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"still here\n"}));
    EXPECT_EQ(gx_set_logging(1), 1);
}

TEST_F(MessageLogTest, KeysInTheLogWindowActAsInTheGraphicsWindow) {
    tvh_set_focus(TVH_LOG);
    tvh_key_down('B');
    tvh_key_up('B');
    Event e = next_event();
    EXPECT_EQ(e, (Event{GX_EVENT_KEY, 0, 0, 'b'}));
    tvh_key_down(plat::kKeyControl);
    tvh_key_down('L');
    tvh_key_up('L');
    tvh_key_up(plat::kKeyControl);
    // The forwarded keys queue up behind what was already queued: click once
    // the queue has run dry.
    tvh_set_stall_handler([](const char*, void*) { tvh_click(0, 0); }, nullptr);
    next_event();
    EXPECT_FALSE(g_log.logging) << "Ctrl+L typed in the log window switched logging off";
}

}  // namespace
