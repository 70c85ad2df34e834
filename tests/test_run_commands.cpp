// The Run commands, by menu and by Control-letter, and how they drive the wait.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend.h"
#include "library_fixture.h"

namespace {

namespace fs = std::filesystem;

using RunCommands = ScriptDirectory;

// Dispatches every queued message as the wait's pump does, without waiting for
// an event. Returns true when the quit message was taken.
bool drain() {
    // Calling the pump before the or means messages after the quit are still dispatched; once any
    // pump returns true, quit stays true to the end.
    bool quit = false;
    while (plat::queue_has_messages()) quit = gx_pump_one(false, false) || quit;
    return quit;
}

// The modes the commands change, and the check marks that must follow them.
struct Modes {
    // The field order matches the y/n rows of the case table below and the order modes() reads
    // them.
    bool animating = false, step = false, logging = false, recording = false, playing = false,
         play_one = false;
    // The defaulted equality compares all six fields, so EXPECT_EQ on two Modes fails if any one
    // mode differs.
    bool operator==(const Modes&) const = default;
};

// Lets gtest print both Modes in full when an EXPECT_EQ on them fails.
std::ostream& operator<<(std::ostream& os, const Modes& m) {
    return os << "{animating " << m.animating << ", step " << m.step << ", logging " << m.logging
              << ", recording " << m.recording << ", playing " << m.playing << ", play-one "
              << m.play_one << "}";
}

// Reads the six modes from the globals; step comes from g_run.step_requested.
Modes modes() {
    return {g_run.animating,    g_run.step_requested, g_log.logging,
            g_script.recording, g_script.playing,     g_script.play_one};
}

// Besides the flags, sets the check marks of the three modes that have menu items, so a case
// starts with marks that agree with its modes; animating, step and play-one have no mark here.
void set_modes(const Modes& m) {
    g_run.animating = m.animating;
    g_run.step_requested = m.step;
    g_log.logging = m.logging;
    g_script.recording = m.recording;
    g_script.playing = m.playing;
    g_script.play_one = m.play_one;
    plat::check_menu_item(g_canvas.run_menu, kCmdLogging, m.logging);
    plat::check_menu_item(g_canvas.run_menu, kCmdRecord, m.recording);
    plat::check_menu_item(g_canvas.run_menu, kCmdPlayback, m.playing);
}

// The order is logging, record, playback, the same order as the expected vector built from a
// case's to-modes.
std::vector<bool> check_marks() {
    return {bool(tvh_menu_checked(kCmdLogging)), bool(tvh_menu_checked(kCmdRecord)),
            bool(tvh_menu_checked(kCmdPlayback))};
}

// A letter key pressed and released with Control, in the window with the focus.
void press_with_control(int letter) {
    // The letter goes down and up, and is drained, while Control is still down, so it is taken as
    // a Control-letter; Control is released only afterwards.
    tvh_key_down(plat::kKeyControl);
    tvh_key_down(letter);
    tvh_key_up(letter);
    drain();
    tvh_key_up(plat::kKeyControl);
    drain();
}

// PlayOneWithNoFileLogsOnceAndStaysHalted expects this to be the only message after two waits.
const std::string kNoRead = "Cannot open script file TOVIK.SCR for reading";

// ---- The commands ----------------------------------------------------------

TEST_F(RunCommands, EachCommandByMenuByControlLetterAndFromTheLogWindow) {
    // One command: its menu id, its Control-letter, the modes before and after, and whether the
    // drain reports a quit.
    struct Case {
        int id;
        int letter;
        Modes from, to;
        bool quits;
    };
    // The modes before and after, in the order animating, step, logging, recording,
    // playing, play-one: y for on, n for off.
    constexpr bool y = true, n = false;
    // Worked example: the Step row starts with animating on and step off, and ends with animating
    // off and step on. Play-one starts from animating and step on and ends with only logging and
    // play-one on. Quit changes no mode but makes drain return true. Logging has two rows, one for
    // each direction of the toggle.
    const Case cases[] = {
        {kCmdAnimate, 'A', {n, y, y, n, n, n}, {y, y, y, n, n, n}, false},
        {kCmdHalt, 'H', {y, y, y, n, n, n}, {n, y, y, n, n, n}, false},
        {kCmdStep, 'F', {y, n, y, n, n, n}, {n, y, y, n, n, n}, false},
        {kCmdLogging, 'L', {n, n, y, n, n, n}, {n, n, n, n, n, n}, false},
        {kCmdLogging, 'L', {y, y, n, n, n, n}, {y, y, y, n, n, n}, false},
        {kCmdRecord, 'R', {y, n, y, n, n, n}, {y, n, y, y, n, n}, false},
        {kCmdPlayback, 'P', {y, y, y, n, n, n}, {n, n, y, n, y, n}, false},
        // The stop ends a play-one request given while playing: the next wait is live.
        {kCmdPlayback, 'P', {n, n, y, n, y, y}, {n, n, y, n, n, n}, false},
        {kCmdPlayOne, 'O', {y, y, y, n, n, n}, {n, n, y, n, n, y}, false},
        {kCmdQuit, 'Q', {y, n, y, n, n, n}, {y, n, y, n, n, n}, true},
    };
    // Each case runs three times: as a menu message, as a Control-letter with the graphics window
    // focused, and as a Control-letter with the log window focused.
    enum Route { kMenu, kGraphicsKeys, kLogKeys };
    for (Route route : {kMenu, kGraphicsKeys, kLogKeys}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "command " << c.id << ", route " << route);
            // Each case sets its own starting modes, so no case depends on what the one before
            // left behind.
            set_modes(c.from);
            bool quit = false;
            if (route == kMenu) {
                tvh_menu_command(c.id);
                quit = drain();
            } else {
                tvh_set_focus(route == kLogKeys ? TVH_LOG : TVH_GRAPHICS);
                tvh_key_down(plat::kKeyControl);
                tvh_key_down(c.letter);
                tvh_key_up(c.letter);
                // Only the drain after the letter counts toward quit; the drain after Control's
                // release is not checked.
                quit = drain();
                tvh_key_up(plat::kKeyControl);
                drain();
            }
            EXPECT_EQ(modes(), c.to);
            EXPECT_EQ(check_marks(),
                      (std::vector<bool>{c.to.logging, c.to.recording, c.to.playing}));
            EXPECT_EQ(quit, c.quits);
            // After Control's key-up, no route may leave the library thinking Control is still
            // down.
            EXPECT_FALSE(g_run.control_held);
            EXPECT_FALSE(fs::exists("TOVIK.SCR")) << "no command here opens the script";
        }
    }
}

// Posted command ids that match no command, and Control with unbound keys, must change neither the
// modes nor the marks.
TEST_F(RunCommands, OtherIdsAndOtherControlKeysDoNothing) {
    const Modes start{true, true, true, false, false, false};
    set_modes(start);
    // Zero, negatives, large values and 0x10004 are posted straight to the graphics window as
    // Command messages.
    for (int id : {0, 9, 10, -1, 1000, 0x10004}) {
        plat::post(plat::Message{g_canvas.graphics, plat::Msg::Command, id, 0});
        EXPECT_FALSE(drain()) << "id " << id;
        EXPECT_EQ(modes(), start) << "id " << id;
    }
    // 13 and 0x70 are included along with unbound letters, a digit and a space.
    for (int letter : {int('B'), int('G'), int('S'), int('Z'), int('1'), int(' '), 13, 0x70}) {
        press_with_control(letter);
        EXPECT_EQ(modes(), start) << "Control with key " << letter;
    }
    // The marks set by set_modes(start) survive: logging on, record and playback off.
    EXPECT_EQ(check_marks(), (std::vector<bool>{true, false, false}));
}

TEST_F(RunCommands, TheLettersWithoutControlAreCharactersAndChangeNoMode) {
    const Modes start = modes();
    for (int letter : {'A', 'F', 'H', 'L', 'O', 'P', 'Q', 'R'}) {
        tvh_key_down(letter);
        tvh_key_up(letter);
        // Without Control the key arrives as a lowercase key event, for example 'Q' - 'A' + 'a'
        // gives 'q'.
        EXPECT_EQ(next_event(), key(letter - 'A' + 'a')) << char(letter);
        EXPECT_EQ(modes(), start) << char(letter);
    }
}

// Control is pressed once and never released, so every L below counts as Ctrl+L.
TEST_F(RunCommands, LoggingTogglesOncePerKeyDownAutoRepeatsIncluded) {
    tvh_key_down(plat::kKeyControl);
    bool expected = g_log.logging;
    for (int press = 1; press <= 2; ++press) {
        tvh_key_down('L');
        tvh_key_up('L');
        drain();
        expected = !expected;
        EXPECT_EQ(g_log.logging, expected) << "press " << press;
    }
    // Because two toggles return logging to its starting value, this check relies on the fixture
    // starting with logging on.
    EXPECT_TRUE(g_log.logging) << "Ctrl+L twice leaves logging as it was";
    // Each bare key-down toggles logging and its check mark, with no key-up needed in between.
    for (int repeat = 1; repeat <= 5; ++repeat) {  // held down: key-downs with no key-up
        tvh_key_down('L');
        drain();
        expected = !expected;
        EXPECT_EQ(g_log.logging, expected) << "auto-repeat " << repeat;
        EXPECT_EQ(bool(tvh_menu_checked(kCmdLogging)), expected) << "auto-repeat " << repeat;
    }
}

TEST_F(RunCommands, ControlReleasedOutsideTheWindowsStaysHeld) {
    tvh_key_down(plat::kKeyControl);
    drain();
    // Control comes up while another program has the keyboard: no key-up reaches
    // the library. Then the user types l and x in the graphics window.
    auto type_plain = [](int vk, int character) {
        // Posted directly, so no Control message comes with these keys; the library still believes
        // Control is held.
        plat::post(plat::Message{g_canvas.graphics, plat::Msg::KeyDown, vk, character});
        plat::post(plat::Message{g_canvas.graphics, plat::Msg::KeyUp, vk, 0});
    };
    // Cleared so that the check below sees only what these two keys leave pending.
    g_pending = PendingEvent{};
    type_plain('L', 'l');
    type_plain('X', 'x');
    drain();
    // Logging started on and is now off, so L was taken as Ctrl+L.
    EXPECT_FALSE(g_log.logging) << "L ran its command without Control";
    EXPECT_EQ(g_pending.kind, GX_EVENT_NONE) << "the characters stay dropped";

    // Control pressed and released again in a library window ends it.
    tvh_set_focus(TVH_LOG);
    // A fresh press and release of Control inside a library window clears the held state.
    tvh_key_down(plat::kKeyControl);
    tvh_key_up(plat::kKeyControl);
    drain();
    tvh_set_focus(TVH_GRAPHICS);
    type_plain('L', 'l');
    EXPECT_EQ(next_event(), key('l'));
    EXPECT_FALSE(g_log.logging);
}

// ---- Recording -------------------------------------------------------------

TEST_F(RunCommands, RecordingTwiceWithNoEventLeavesAnExistingFileUnchanged) {
    // Record twice with no event between must leave an existing script as it was and unchecked.
    write_script("TOVIK_KBD(1);\r\n");
    tvh_menu_command(kCmdRecord);
    tvh_menu_command(kCmdRecord);
    tvh_click(300, 250);
    // With the other clicks below, 310, 240 giving 10, 10 and 320, 250 giving 20, 0, the mapping
    // is x = px − 300 and y = 250 − py.
    EXPECT_EQ(next_event(), mouse(0, 0));
    EXPECT_EQ(read_script(), "TOVIK_KBD(1);\r\n");
    EXPECT_FALSE(tvh_menu_checked(kCmdRecord));
}

// A quit arriving while recording, before any other event, leaves the file present but empty.
TEST_F(RunCommands, RecordingThenClosingTheWindowBeforeAnyEventEmptiesTheFile) {
    write_script("TOVIK_KBD(1);\r\n");
    tvh_menu_command(kCmdRecord);
    tvh_close_window(TVH_GRAPHICS);
    EXPECT_EQ(next_event().kind, GX_EVENT_QUIT);
    EXPECT_TRUE(fs::exists("TOVIK.SCR"));
    EXPECT_EQ(read_script(), "");
}

TEST_F(RunCommands, ASpanRecordedFromTheKeyboardPlaysBackFromItsFirstLine) {
    // Control stays down, so R, A, H and P act as commands while the click is still delivered.
    tvh_key_down(plat::kKeyControl);  // held through the span; clicks still count
    auto tap = [](int letter) {
        tvh_key_down(letter);
        tvh_key_up(letter);
    };
    tap('R');
    tap('A');
    std::vector<Event> delivered;
    for (int i = 0; i < 3; ++i) delivered.push_back(next_event());
    tvh_click(310, 240);
    delivered.push_back(next_event());
    for (int i = 0; i < 2; ++i) delivered.push_back(next_event());
    // Runs of ticks are written as one PERIODIC line with their count: 3 ticks, the click, then 2
    // ticks give the three lines checked below.
    EXPECT_EQ(delivered, (std::vector<Event>{kTick, kTick, kTick, mouse(10, 10), kTick, kTick}));
    tap('H');
    tap('R');
    EXPECT_EQ(events_until_live(), std::vector<Event>{}) << "halted: the next event is live";
    EXPECT_EQ(read_script(), "TOVIK_PERIODIC(3);\r\nTOVIK_MOUSE(10, 10);\r\nTOVIK_PERIODIC(2);\r\n")
        << "its last line is the run pending at the stop";

    // Playback yields the six recorded events in order: the two PERIODIC lines expand back into 3
    // and 2 ticks.
    tap('P');
    EXPECT_EQ(events_until_live(), delivered);
    EXPECT_FALSE(g_run.animating) << "the animation stays halted after the script";
}

// ---- Playback --------------------------------------------------------------
// While a script plays, every pass of a wait yields a scripted event, so these
// tests give each command as one menu message: the letter keys run the same
// commands (above), but bring key-up and character messages of their own.

const std::string kFive =
    "TOVIK_MOUSE(1, 1);\r\nTOVIK_PERIODIC(2);\r\nTOVIK_KBD(3);\r\n"
    "TOVIK_MOUSE(4, 4);\r\nTOVIK_KBD(5);\r\n";

// In kFive, PERIODIC(2) gives two ticks, so the file yields six events in all.
TEST_F(RunCommands, PlaybackWhilePlayingStopsAndClosesAndTheNextStartsOver) {
    write_script(kFive);
    gx_animate(GX_ANIMATE_RUN);
    tvh_menu_command(kCmdPlayback);
    EXPECT_EQ(next_event(), mouse(1, 1));
    EXPECT_EQ(next_event(), kTick);
    EXPECT_FALSE(g_run.animating) << "starting a playback halts the animation";
    tvh_menu_command(kCmdPlayback);
    EXPECT_EQ(events_until_live(), std::vector<Event>{});
    EXPECT_FALSE(script_playback_open());
    EXPECT_FALSE(tvh_menu_checked(kCmdPlayback));
    // One tick of PERIODIC(2) has been used, so one remains and plays first on the restart.
    EXPECT_EQ(g_script.play_run, 1) << "the rest of the interrupted run";

    tvh_menu_command(kCmdPlayback);
    EXPECT_EQ(events_until_live(),
              (std::vector<Event>{kTick, mouse(1, 1), kTick, kTick, key(3), mouse(4, 4), key(5)}))
        << "the run's rest, then the file from its first line";
}

// Each play-one yields one event and then halts. The three events are the mouse and the two ticks,
// which use up the first two lines.
TEST_F(RunCommands, PlayOneThreeTimesThenPlaybackContinuesWithTheFourth) {
    write_script(kFive);
    gx_animate(GX_ANIMATE_RUN);
    const Event first_three[] = {mouse(1, 1), kTick, kTick};
    for (const Event& expected : first_three) {
        tvh_menu_command(kCmdPlayOne);
        EXPECT_EQ(events_until_live(1), std::vector<Event>{expected});
        EXPECT_FALSE(g_run.animating || g_script.play_one);
        EXPECT_EQ(events_until_live(), std::vector<Event>{}) << "halted after each single event";
    }
    EXPECT_TRUE(script_playback_open()) << "play-one keeps the script open";
    tvh_menu_command(kCmdPlayback);
    // Full playback picks up at the third line, KBD(3).
    EXPECT_EQ(events_until_live(), (std::vector<Event>{key(3), mouse(4, 4), key(5)}));
}

TEST_F(RunCommands, ARecordingAfterAPlaybackHasEndedWritesAFreshFile) {
    // Six events come from the first kFive, then playback ends at the bad line with the stream
    // still open.
    write_script(kFive + "not a statement\r\n" + kFive);
    tvh_menu_command(kCmdPlayback);
    EXPECT_EQ(events_until_live().size(), 6u);  // ended at the line; the stream stays open
    ASSERT_TRUE(script_playback_open());
    // Recording while that stream is open still starts a new file: only the new click is written.
    tvh_menu_command(kCmdRecord);
    tvh_click(320, 250);
    EXPECT_EQ(next_event(), mouse(20, 0));
    tvh_menu_command(kCmdRecord);
    drain();
    EXPECT_EQ(read_script(), "TOVIK_MOUSE(20, 0);\r\n");
}

// With no script file, play-one logs a single read error across two waits and ends with animating,
// step, play-one and playing all off.
TEST_F(RunCommands, PlayOneWithNoFileLogsOnceAndStaysHalted) {
    gx_animate(GX_ANIMATE_RUN);
    tvh_menu_command(kCmdPlayOne);
    EXPECT_EQ(events_until_live(), std::vector<Event>{});
    EXPECT_EQ(events_until_live(), std::vector<Event>{});
    EXPECT_EQ(messages(), (std::vector<std::string>{kNoRead}));
    EXPECT_FALSE(g_run.animating || g_run.step_requested || g_script.play_one || g_script.playing);
}

}  // namespace
