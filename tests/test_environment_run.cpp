// The environment run's side of the library: what the library hands it (every
// delivered event, every message-log line, every drawing call's line, logging on or
// off), the frame checks and the event limit of the unattended run, a recording into
// a given file, and how a playback tells where it ended.
#include <array>
#include <filesystem>
#include <fstream>
#include <span>

#include "frame_check.h"
#include "library_fixture.h"
#include "unattended_run.h"

namespace {

namespace fs = std::filesystem;

// Splits on '\n'; binary mode keeps any '\r'. A missing file gives an empty vector because the
// first getline already fails.
std::vector<std::string> file_lines(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
}

// An unattended run opened in the test's own directory, its paths absolute.
class UnattendedRunTest : public ScriptDirectory {
  protected:
    std::string path(const char* name) { return (dir_ / name).string(); }
    // open_unattended_run returns an error text, empty on success; an ASSERT in this helper
    // returns only from the helper, not from the test.
    void open(const headless::UnattendedSettings& s) {
        ASSERT_EQ(headless::open_unattended_run(s), "");
    }
    // Closes a run that a failing test left open before the base class tears down its directory.
    void TearDown() override {
        headless::finish_unattended_run(false);
        ScriptDirectory::TearDown();
    }
};

TEST_F(UnattendedRunTest, LogsEveryLineWithTheEventsDeliveredBeforeIt) {
    headless::UnattendedSettings s;
    s.log = path("log.txt");
    s.calls = path("calls.txt");
    open(s);
    gx_set_logging(0);
    // Each log line is prefixed by the count of events delivered before it and a tab, so this one
    // gets 0.
    gx_log_printf("before\n");
    gx_circle(GX_RED, 1, 2, 3);  // logging off: the call log only
    click_at(5, 6);
    ASSERT_EQ(next_event(), mouse(5, 6));
    gx_set_logging(1);
    gx_circle(99, 0, 0, 1);  // a repair: the message log only; the call: both
    // A newline in the text is written as \n and a backslash is doubled, so one log entry stays
    // one line of the file.
    gx_log_printf("a\nb\\");
    tvh_close_window(TVH_GRAPHICS);
    // The quit is the second event delivered, so the line after it is numbered 2.
    ASSERT_EQ(next_event().kind, GX_EVENT_QUIT);
    gx_log_printf("after the quit\n");
    // With true, finishing reports how the run ended; a false Ending means nothing failed.
    ASSERT_FALSE(headless::finish_unattended_run(true));

    EXPECT_EQ(file_lines(s.log), (std::vector<std::string>{
                                     "0\tbefore",
                                     "1\tIllegal color 99; using RED.",
                                     "1\tred circle at (0,0), radius 1",
                                     "1\ta\\nb\\\\",
                                     "2\tafter the quit",
                                 }));
    // The call log holds every drawing call whatever the logging switch says, but never a repair
    // message.
    EXPECT_EQ(file_lines(s.calls), (std::vector<std::string>{
                                       "0\tred circle at (1,2), radius 3",
                                       "1\tred circle at (0,0), radius 1",
                                   }));
}

TEST_F(UnattendedRunTest, MaxEventsEndsTheRunAtTheWaitForOneMore) {
    headless::UnattendedSettings s;
    s.max_events = 2;
    open(s);
    // An Ending converts to false while the run goes on; the second argument is the script line,
    // which this test does not use.
    EXPECT_FALSE(headless::unattended_event(GX_EVENT_PERIODIC, 4));
    EXPECT_FALSE(headless::unattended_event(GX_EVENT_MOUSE, 5));
    // The third request passes the limit: the status is kStatusLimit, and the line names the last
    // delivered event, its number 2 and its kind.
    headless::Ending e = headless::unattended_event(GX_EVENT_PERIODIC, 6);
    EXPECT_EQ(e.status, headless::kStatusLimit);
    EXPECT_EQ(e.line,
              "TOVIK_MAX_EVENTS=2: the program asked for more than 2 events and was ended, after "
              "event 2 (mouse)");
    // The refused request is not counted.
    EXPECT_EQ(headless::unattended_events(), 2);
}

// Three frames of one pixel each, and a list of their hashes that a first run wrote.
class FrameCheckTest : public UnattendedRunTest {
  protected:
    static constexpr std::array<uint32_t, 3> kFrames{0x111111, 0x222222, 0x333333};
    // Each test starts with frames.hashes written by a first run that showed the three frames in
    // order.
    void SetUp() override {
        UnattendedRunTest::SetUp();
        headless::UnattendedSettings s;
        s.hashes = path("frames.hashes");
        open(s);
        // A frame is given as a pixel pointer, a width and a height.
        for (uint32_t p : kFrames) ASSERT_FALSE(headless::unattended_frame(&p, 1, 1));
        ASSERT_FALSE(headless::finish_unattended_run(true));
    }
    // Runs with the frames shown checked against the hash list in the file named list;
    // returns how the run ended.
    headless::Ending checked_run(const char* list, std::span<const uint32_t> shown) {
        headless::UnattendedSettings s;
        s.check = path(list);
        s.check_given = list;
        open(s);
        headless::Ending e;
        // Frames stop at the first failing Ending; finishing with true then reports a frame the
        // list holds but the run never showed, and the later call with false closes the run in
        // every case, so the next call can open another.
        for (uint32_t p : shown)
            if (!e) e = headless::unattended_frame(&p, 1, 1);
        if (!e) e = headless::finish_unattended_run(true);
        headless::finish_unattended_run(false);
        return e;
    }
};

// Frame n is compared with line n + 1 of the list; each message also tells where in the event
// stream the run was.
TEST_F(FrameCheckTest, StopsAtTheFirstFrameThatTheListDoesNotHold) {
    struct Case {
        const char* what;
        std::vector<uint32_t> shown;  // the run's frames, then its end
        std::string ending;           // "" when it passes
    } cases[] = {
        {"the same frames", {0x111111, 0x222222, 0x333333}, ""},
        {"a frame differs",
         {0x111111, 0x222223, 0x333333},
         "TOVIK_CHECK: frame 2 differs from line 3 of frames.hashes, before any event"},
        {"one frame more",
         {0x111111, 0x222222, 0x333333, 0x444444},
         "TOVIK_CHECK: frame 4 is not in frames.hashes, which ends before it, before any event"},
        {"one frame fewer",
         {0x111111, 0x222222},
         "TOVIK_CHECK: frame 3 never came: the run ended after 2 frames and frames.hashes holds "
         "more, before any event"},
    };
    for (const Case& c : cases) {
        headless::Ending e = checked_run("frames.hashes", c.shown);
        EXPECT_EQ(e.line, c.ending) << c.what;
        // A passing run has status 0, and any ending text comes with kStatusFailed.
        EXPECT_EQ(e.status, c.ending.empty() ? 0 : headless::kStatusFailed) << c.what;
    }
}

TEST_F(FrameCheckTest, ALineThatIsNoFrameHashIsNamedAndBlankLinesEndTheList) {
    std::vector<std::string> lines = file_lines(path("frames.hashes"));
    ASSERT_EQ(lines.size(), 4u);
    struct Case {
        const char* what;
        std::string list;
        std::string ending;  // "" when it passes
    } cases[] = {
        {"blank lines at its end", read_file(path("frames.hashes")) + "\n\r\n", ""},
        {"junk after a hash",
         lines[0] + "\n" + lines[1] + "\n" + lines[2] + " \n" + lines[3] + "\n",
         "TOVIK_CHECK: frame 2 cannot be compared: line 3 of given.hashes is not a frame hash, "
         "before any event"},
    };
    for (const Case& c : cases) {
        // The temporary stream is flushed and closed at the end of this statement, before
        // checked_run reads the file.
        std::ofstream(path("given.hashes"), std::ios::binary) << c.list;
        EXPECT_EQ(checked_run("given.hashes", kFrames).line, c.ending) << c.what;
    }
}

TEST_F(FrameCheckTest, TellsTheEventAndScriptLineOfTheFrameThatDiffers) {
    headless::UnattendedSettings s;
    s.check = path("frames.hashes");
    s.check_given = "frames.hashes";
    // play_given names the script in the messages; the 7 given with the key event below appears as
    // its script line.
    s.play_given = "moves.scr";
    open(s);
    uint32_t p = kFrames[0];
    ASSERT_FALSE(headless::unattended_frame(&p, 1, 1));
    ASSERT_FALSE(headless::unattended_event(GX_EVENT_KEY, 7));
    // The second frame no longer matches the recorded one.
    p = 0;
    EXPECT_EQ(headless::unattended_frame(&p, 1, 1).line,
              "TOVIK_CHECK: frame 2 differs from line 3 of frames.hashes, after event 1 (key) "
              "from line 7 of moves.scr");
}

// A pixel differs only if some channel differs by more than the distance: 0x0A2030 is 6 below in
// red at distance 5, so it differs, while 0x10262A is 6 off in green and blue at distance 6, so it
// does not.
TEST(FrameDifference, APixelDiffersWhenOneChannelDiffersByMoreThanTheDistance) {
    struct Case {
        uint32_t expected, actual;
        int distance;
        long long differing;
    } cases[] = {
        {0x102030, 0x102030, 0, 0},   {0x102030, 0x102031, 0, 1},   {0x102030, 0x102035, 5, 0},
        {0x102030, 0x102036, 5, 1},   {0x102030, 0x0A2030, 5, 1},   {0x102030, 0x10262A, 6, 0},
        {0x000000, 0xFFFFFF, 254, 1}, {0x000000, 0xFFFFFF, 255, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(headless::differing_pixels(&c.expected, &c.actual, 1, c.distance), c.differing)
            << std::hex << c.expected << " against " << c.actual << std::dec << " at distance "
            << c.distance;
}

TEST(FrameDifference, MarksTheDifferingPixelsInRedOnAFadedCopyOfTheExpectedFrame) {
    // Fields: pixels, width, height.
    headless::Picture expected{{0x000000, 0xFFFFFF, 0x00FF00, 0x102030}, 2, 2};
    const uint32_t actual[] = {0x000000, 0xFFFFFE, 0x00FF00, 0x402030};
    headless::Picture d = headless::difference_picture(expected, actual, 1);
    EXPECT_EQ(d.width, 2);
    // Matching pixels are faded (black to 0xAAAAAA, 0x00FF00 to 0xAAFFAA, white stays white);
    // 0xFFFFFE is within distance 1 and counts as matching, while the red channel off by 0x30
    // marks its pixel pure red.
    EXPECT_EQ(d.pixels, (std::vector<uint32_t>{0xAAAAAA, 0xFFFFFF, 0xAAFFAA, 0xFF0000}));
}

using RecordingIntoAFile = ScriptDirectory;

TEST_F(RecordingIntoAFile, RecordsThereUntilStoppedThenTheScriptFileAgain) {
    // Recording into a given file checks the Record menu item just like a recording into the
    // script file.
    script_record_into("given.scr");
    EXPECT_TRUE(tvh_menu_checked(kCmdRecord));
    deliver_ticks(3);
    click_at(-120, 45);
    next_event();
    deliver_ticks(2);
    run_command(kCmdRecord);  // Ctrl+R stops it as any recording
    // Consecutive ticks become one TOVIK_PERIODIC(n) statement, each line ends in CRLF, and the
    // default script file is never created.
    EXPECT_EQ(read_file("given.scr"),
              "TOVIK_PERIODIC(3);\r\nTOVIK_MOUSE(-120, 45);\r\nTOVIK_PERIODIC(2);\r\n");
    EXPECT_FALSE(fs::exists("TOVIK.SCR"));

    // Ctrl+R now starts a recording into the script file.
    run_command(kCmdRecord);  // the user's own recording
    click_at(1, 2);
    next_event();
    // Ending a recording into a given file leaves a recording into the script file running.
    script_end_recording_into();  // not the given file's: it goes on
    EXPECT_TRUE(g_script.recording);
    run_command(kCmdRecord);
    // The click went only to the script file, and given.scr is unchanged.
    EXPECT_EQ(read_script(), "TOVIK_MOUSE(1, 2);\r\n");
    EXPECT_EQ(read_file("given.scr"),
              "TOVIK_PERIODIC(3);\r\nTOVIK_MOUSE(-120, 45);\r\nTOVIK_PERIODIC(2);\r\n");
}

TEST_F(RecordingIntoAFile, EndingItWritesThePendingPeriodicRun) {
    script_record_into("given.scr");
    deliver_ticks(4);
    // The four pending ticks are not written before the run of ticks ends.
    EXPECT_FALSE(fs::exists("given.scr")) << "a periodic run is written only at its end";
    script_end_recording_into();
    EXPECT_FALSE(g_script.recording);
    EXPECT_FALSE(tvh_menu_checked(kCmdRecord));
    // Ending the recording writes the pending run as one statement.
    EXPECT_EQ(read_file("given.scr"), "TOVIK_PERIODIC(4);\r\n");
}

using PlayingAFile = ScriptDirectory;

TEST_F(PlayingAFile, PlaysItThenTheScriptFileAgainAndItsMessagesNameIt) {
    write_script("TOVIK_KBD(120);\r\n");
    std::ofstream("given.scr", std::ios::binary) << "TOVIK_MOUSE(1, 2);\r\nTOVIK_PERIODIC(2);\r\n";
    const std::string given = (dir_ / "given.scr").string();
    script_play_from(given.c_str());
    run_command(kCmdPlayback);
    // The Playback item is checked while the given file plays and unchecked once it has ended.
    EXPECT_TRUE(tvh_menu_checked(kCmdPlayback));
    EXPECT_EQ(events_until_live(), (std::vector<Event>{mouse(1, 2), kTick, kTick}));
    EXPECT_FALSE(tvh_menu_checked(kCmdPlayback));
    // The end message names the given file by the path it was given.
    EXPECT_EQ(messages().back(), "EOF encountered in script file " + given);

    run_command(kCmdPlayback);  // Ctrl+P: the script file, from its first line
    EXPECT_EQ(events_until_live(), (std::vector<Event>{key(120)}));
    EXPECT_EQ(messages().back(), "EOF encountered in script file TOVIK.SCR");
}

// Paced, a played tick waits for the timer as a live one does; the events are the same.
TEST_F(PlayingAFile, APacedPlaybackDeliversEachTickAtTheTimersTick) {
    write_script(
        "TOVIK_PERIODIC(3);\r\nTOVIK_MOUSE(5, 6);\r\nTOVIK_KBD(97);\r\nTOVIK_PERIODIC(2);\r\n");
    // TOVIK_PERIODIC(3) plays as three ticks, and (2) as two.
    const std::vector<Event> played{kTick, kTick, kTick, mouse(5, 6), key(97), kTick, kTick};
    struct Run {
        std::vector<Event> events;
        std::vector<int64_t> times;  // the virtual clock at each event
    };
    // Collects each event together with the virtual clock at its delivery, then closes the script
    // and stops playback, so the next call starts from the first line.
    auto play = [&] {
        run_command(kCmdPlayback);
        Run r;
        for (size_t i = 0; i < played.size(); ++i) {
            r.events.push_back(next_event());
            r.times.push_back(tvh_now_ms());
        }
        script_close();
        run_command(kCmdPlayback);  // stops it, to start over from the first line
        return r;
    };
    int64_t start = tvh_now_ms();
    Run full = play();
    EXPECT_EQ(full.events, played);
    // Unpaced, the virtual clock never moves.
    EXPECT_EQ(full.times, std::vector<int64_t>(played.size(), start)) << "full speed: no wait";

    lib::pace_playback();
    Run paced = play();
    EXPECT_EQ(paced.events, played);
    std::vector<int64_t> ticks;
    // Paced, ticks come 100 ms apart; the click and the key share the 300 ms time of the tick
    // before them.
    for (int64_t t : {100, 200, 300, 300, 300, 400, 500}) ticks.push_back(start + t);
    EXPECT_EQ(paced.times, ticks) << "a click and a key come right after the tick before them";

    Run again = play();  // the pacing ended with that playback
    EXPECT_EQ(again.times, std::vector<int64_t>(played.size(), paced.times.back()));
}

// Input taken while a played tick waits sets only its own fields, as under any
// scripted event: the script's events stay as they were recorded.
TEST_F(PlayingAFile, InputWhileAPacedTickWaitsDoesNotReplaceIt) {
    write_script("TOVIK_PERIODIC(1);\r\nTOVIK_KBD(98);\r\n");
    struct Once {
        bool done = false;
        // Called while the paced tick waits; it clicks only the first time.
        static void click(void* self) {
            auto* o = static_cast<Once*>(self);
            if (!o->done) tvh_click(310, 240);
            o->done = true;
        }
    } once;
    tvh_set_idle_hook(Once::click, &once);
    lib::pace_playback();
    run_command(kCmdPlayback);
    // The tick keeps its kind and carries the position that the click set, (10, 10); the next
    // event is the recorded key, so the click added no event of its own.
    EXPECT_EQ(next_event(), (Event{GX_EVENT_PERIODIC, 10, 10, 0}));
    EXPECT_TRUE(once.done);
    EXPECT_EQ(next_event(), key(98));
}

using PlaybackEnd = ScriptDirectory;

TEST_F(PlaybackEnd, TellsWhyAndWhereThePlaybackEndedByItself) {
    struct Case {
        const char* script;  // null: no script file
        lib::PlaybackEnd::Why why;
        int64_t line;
    } cases[] = {
        {"TOVIK_PERIODIC(2);\r\n", lib::PlaybackEnd::kEndOfFile, 2},
        {"TOVIK_PERIODIC(1);\r\n\r\nnot a statement\r\nTOVIK_KBD(1);\r\n",
         lib::PlaybackEnd::kNotAStatement, 3},
        {"TOVIK_PERIODIC(1);\r\nTOVIK_KBD(97);", lib::PlaybackEnd::kUnfinishedLine, 2},
        {"TOVIK_PERIODIC(1);\r\n\r\n", lib::PlaybackEnd::kEndOfFile, 3},
        {nullptr, lib::PlaybackEnd::kCannotOpen, 0},
    };
    for (const Case& c : cases) {
        // Removed first so that the null case really has no script file.
        fs::remove("TOVIK.SCR");
        if (c.script) write_script(c.script);
        run_command(kCmdPlayback);
        // While playback runs, no ending is reported yet.
        EXPECT_EQ(lib::playback_end().why, lib::PlaybackEnd::kNone) << "while it plays";
        events_until_live();
        lib::PlaybackEnd end = lib::playback_end();
        EXPECT_EQ(end.why, c.why) << (c.script ? c.script : "no script");
        EXPECT_EQ(end.line, c.line) << (c.script ? c.script : "no script");
        // Closed between cases so each case opens its own file afresh.
        script_close();
    }
}

}  // namespace
