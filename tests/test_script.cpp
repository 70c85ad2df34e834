// Script recording and playback: the file format, the writer, the reader and its
// handling of damaged files, and the recording of delivered events by the wait.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "library_fixture.h"

namespace {

namespace fs = std::filesystem;

using ScriptTest = ScriptDirectory;

const std::string kEof = "EOF encountered in script file TOVIK.SCR";
const std::string kNoRead = "Cannot open script file TOVIK.SCR for reading";
const std::string kNoWrite = "Cannot open script file TOVIK.SCR for writing";

// A click at library coordinates through the default drawing area (origin 300, 250).
void click_at(int x, int y) { tvh_click(300 + x, 250 - y); }

// Delivers events through the wait, as a program would receive them.
Event deliver_ticks(int n) {
    gx_animate(GX_ANIMATE_RUN);
    Event e;
    for (int i = 0; i < n; ++i) e = next_event();
    gx_animate(GX_ANIMATE_HALT);
    return e;
}

Event deliver_click(int x, int y) {
    click_at(x, y);
    return next_event();
}

Event deliver_key(unsigned char c) {
    tvh_type_char(c);
    return next_event();
}

// Starts a playback and returns the events it yields until the program falls back
// to live input.
std::vector<Event> play_until_live(size_t limit = 2000) {
    run_command(kCmdPlayback);
    return events_until_live(limit);
}

// ---- Writing ---------------------------------------------------------------

TEST_F(ScriptTest, TheRecordingExampleWritesItsThreeLinesByteForByte) {
    run_command(kCmdRecord);
    deliver_ticks(10);
    EXPECT_EQ(deliver_click(-120, 45), mouse(-120, 45));
    deliver_ticks(3);
    run_command(kCmdRecord);
    EXPECT_EQ(read_script(), "TOVIK_PERIODIC(10);\r\nTOVIK_MOUSE(-120, 45);\r\nTOVIK_PERIODIC(3);\r\n");
    EXPECT_EQ(g_script.periodic_run, 0);
    EXPECT_EQ(g_script.stream, nullptr) << "stopping a recording closes the stream";
}

TEST_F(ScriptTest, StatementsCarryTheFullNumberRanges) {
    struct Case { int kind; int32_t x, y; int8_t key; int32_t run; const char* line; };
    const Case cases[] = {
        {GX_EVENT_MOUSE, INT32_MIN, INT32_MAX, 0, 0, "TOVIK_MOUSE(-2147483648, 2147483647);\r\n"},
        {GX_EVENT_MOUSE, 0, -1, 0, 0, "TOVIK_MOUSE(0, -1);\r\n"},
        {GX_EVENT_KEY, 5, 6, -128, 0, "TOVIK_KBD(-128);\r\n"},
        {GX_EVENT_KEY, 0, 0, 127, 0, "TOVIK_KBD(127);\r\n"},
        {GX_EVENT_KEY, 0, 0, -1, 0, "TOVIK_KBD(-1);\r\n"},
        {GX_EVENT_PERIODIC, 7, 8, 9, 123456, "TOVIK_PERIODIC(123456);\r\n"},
        {GX_EVENT_QUIT, 1, 2, 3, 0, ""},
        {GX_EVENT_NONE, 1, 2, 3, 0, ""},
    };
    for (const Case& c : cases) {
        g_script.periodic_run = c.run;
        script_write_event(c.kind, c.x, c.y, c.key);
        EXPECT_EQ(read_script(), c.line) << "kind " << c.kind << ": each statement reaches the file at once";
        script_close();
    }
}

TEST_F(ScriptTest, QuittingWhileRecordingWritesThePendingRunAndNothingForTheQuit) {
    write_script("old contents\r\n");
    run_command(kCmdRecord);
    deliver_ticks(4);
    tvh_close_window(TVH_GRAPHICS);
    EXPECT_EQ(next_event().kind, GX_EVENT_QUIT);
    EXPECT_EQ(read_script(), "TOVIK_PERIODIC(4);\r\n");
    gx_close();
    EXPECT_EQ(read_script(), "TOVIK_PERIODIC(4);\r\n");
}

TEST_F(ScriptTest, ClosingTheLibraryDropsARunNotYetWritten) {
    run_command(kCmdRecord);
    deliver_key('z');
    deliver_ticks(2);
    gx_close();
    EXPECT_EQ(read_script(), "TOVIK_KBD(122);\r\n");
    EXPECT_EQ(g_script.stream, nullptr);
}

TEST_F(ScriptTest, AKilledRecordingKeepsEveryEventDeliveredSoFar) {
    EXPECT_EXIT(
        {
            run_command(kCmdRecord);
            deliver_ticks(10);
            deliver_click(7, -8);
            deliver_key(200);
            deliver_ticks(2);
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(read_script(), "TOVIK_PERIODIC(10);\r\nTOVIK_MOUSE(7, -8);\r\nTOVIK_KBD(-56);\r\n")
        << "only the pending run of two is missing";
}

TEST_F(ScriptTest, AFileThatCannotBeCreatedLogsEveryAttemptAndRecordingStaysOn) {
    fs::create_directory("TOVIK.SCR");  // stands in the file's place, even for root
    run_command(kCmdRecord);
    deliver_click(1, 1);
    EXPECT_EQ(messages(), (std::vector<std::string>{kNoWrite}));
    deliver_ticks(3);
    EXPECT_EQ(messages().size(), 1u) << "periodic events only count";
    deliver_key('k');
    EXPECT_EQ(messages(), (std::vector<std::string>{kNoWrite, kNoWrite, kNoWrite}))
        << "the run and the key each try once";
    EXPECT_TRUE(g_script.recording);
    EXPECT_TRUE(tvh_menu_checked(kCmdRecord));
    EXPECT_EQ(g_script.periodic_run, 0) << "the run that could not be written is discarded";

    fs::remove("TOVIK.SCR");
    deliver_ticks(2);
    deliver_click(-5, 5);
    EXPECT_EQ(read_script(), "TOVIK_PERIODIC(2);\r\nTOVIK_MOUSE(-5, 5);\r\n")
        << "the next write opens the file again";
}

// ---- Round trip ------------------------------------------------------------

TEST_F(ScriptTest, ARecordedSequencePlaysBackTheSame) {
    // All 256 key bytes, clicks across the drawing area and periodic runs of
    // several lengths, interleaved, ending on a run that is written at the stop.
    run_command(kCmdRecord);
    std::vector<Event> delivered;
    const int corners[][2] = {{-300, 250}, {300, -250}, {0, 0}, {-1, 1}, {123, -45}};
    for (int b = 0; b < 256; ++b) {
        delivered.push_back(deliver_key(static_cast<unsigned char>(b)));
        if (b % 3 == 0) {
            const int* c = corners[(b / 3) % 5];
            delivered.push_back(deliver_click(c[0], c[1]));
        }
        for (int i = 0; i < b % 4; ++i) delivered.push_back(deliver_ticks(1));
    }
    for (int i = 0; i < 5; ++i) delivered.push_back(deliver_ticks(1));
    run_command(kCmdRecord);
    for (int b = 0; b < 256; ++b)
        ASSERT_NE(std::find(delivered.begin(), delivered.end(), key(b)), delivered.end()) << "key " << b;

    std::vector<Event> played = play_until_live(delivered.size() + 10);
    ASSERT_EQ(played.size(), delivered.size());
    for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], delivered[i]) << "event " << i;
    EXPECT_EQ(messages(), (std::vector<std::string>{kEof}));
}

TEST_F(ScriptTest, AStoppedRecordingPlaysBackAtOnce) {
    run_command(kCmdRecord);
    deliver_ticks(2);
    deliver_click(3, 4);
    run_command(kCmdRecord);
    EXPECT_EQ(play_until_live(), (std::vector<Event>{kTick, kTick, mouse(3, 4)}));
}

// ---- Reading ---------------------------------------------------------------

struct ReadCase {
    const char* what;
    std::string file;
    std::vector<Event> events;  // what the playback yields before live input
    bool eof_message;           // true: it ends at the end of the file; false: silently
};

std::string padded(const std::string& head, size_t length, const std::string& tail) {
    return head + std::string(length - head.size(), ' ') + tail;
}

// A string literal's bytes, NUL bytes included.
template <size_t N>
std::string bytes(const char (&s)[N]) {
    return std::string(s, N - 1);
}

const std::string kNext = "TOVIK_KBD(7);\r\n";  // a statement after a case's lines

TEST_F(ScriptTest, ReaderCases) {
    using std::string;
    const ReadCase cases[] = {
        // The format's own cases.
        {"periodic 3", "TOVIK_PERIODIC(3);\r\nTOVIK_KBD(97);\r\n", {kTick, kTick, kTick, key('a')}, true},
        {"periodic 0", "TOVIK_PERIODIC(0);\r\nTOVIK_KBD(1);\r\n", {kTick, key(1)}, true},
        {"key -56 is byte 200", "TOVIK_KBD(-56);\r\n", {key(200)}, true},
        {"empty lines skipped", "\r\n\n\r\nTOVIK_MOUSE(1, 2);\r\n\n\r\nTOVIK_KBD(3);\r\n\r\n",
         {mouse(1, 2), key(3)}, true},
        {"lower-case m", "TOVIK_KBD(1);\r\nTOVIK_mOUSE(1, 2);\r\n" + kNext, {key(1)}, false},
        {"any six characters", "xyz%$#M 10 -20\r\n", {mouse(10, -20)}, true},
        {"line feed alone", "TOVIK_KBD(5);\nTOVIK_KBD(6);\n", {key(5), key(6)}, true},
        {"last line without newline", "TOVIK_KBD(5);\r\nTOVIK_KBD(6);", {key(5)}, true},
        {"empty file", "", {}, true},
        {"only empty lines", "\r\n\n\n", {}, true},
        // A line lacking a number ends the playback; no number is taken from the next line.
        {"key without number", "TOVIK_KBD();\r\n" + kNext, {}, false},
        {"key number on the next line", "TOVIK_KBD(\r\n7);\r\n", {}, false},
        {"mouse without y", "TOVIK_MOUSE(5);\r\n1\r\n" + kNext, {}, false},
        {"mouse without numbers", "TOVIK_MOUSE(,);\r\n" + kNext, {}, false},
        {"periodic with only a minus", "TOVIK_PERIODIC(-);\r\n" + kNext, {}, false},
        {"periodic ignores the minus", "TOVIK_PERIODIC(-2);\r\n", {kTick, kTick}, true},
        // Number runs: a minus only counts in front; numbers saturate to 32 bits.
        {"runs of digits and minus", "TOVIK_MOUSE(1-2, --5);\r\nTOVIK_KBD(3-);\r\n", {mouse(1, 0), key(3)}, true},
        {"32-bit limits", "TOVIK_MOUSE(2147483647, -2147483648);\r\n", {mouse(INT32_MAX, INT32_MIN)}, true},
        {"just outside", "TOVIK_MOUSE(2147483648, -2147483649);\r\n", {mouse(INT32_MAX, INT32_MIN)}, true},
        {"long runs", "TOVIK_MOUSE(" + string(40, '9') + ", -" + string(40, '9') + ");\r\n",
         {mouse(INT32_MAX, INT32_MIN)}, true},
        {"long run of leading zeros", "TOVIK_MOUSE(" + string(30, '0') + "42, -0007);\r\n", {mouse(42, -7)}, true},
        {"key low 8 bits", "TOVIK_KBD(-129);\r\nTOVIK_KBD(256);\r\nTOVIK_KBD(99999999999);\r\n",
         {key(127), key(0), key(255)}, true},
        // Short lines have no kind letter.
        {"1 character", "T\r\n" + kNext, {}, false},
        {"4 characters", "TOVI\n" + kNext, {}, false},
        {"5 characters", "TOVIK\r\n" + kNext, {}, false},
        {"6 characters", "TOVIK_\r\n" + kNext, {}, false},
        {"7 characters", "TOVIK_K\r\n" + kNext, {}, false},
        {"6 characters at the end", "TOVIK_", {}, true},
        // Long lines are read in pieces of 511 characters, each a line of its own.
        {"a long line's rest is a line", padded("TOVIK_KBD(1);", 511, "123456K(9);\r\n"), {key(1), key(9)}, true},
        {"no number in the first piece", padded("TOVIK_KBD(", 511, "7);\r\n") + kNext, {}, false},
        {"511 characters and CRLF", padded("TOVIK_KBD(1);", 511, "\r\n") + kNext, {key(1), key(7)}, true},
        {"510 characters and CRLF", padded("TOVIK_KBD(1);", 510, "\r\n") + kNext, {key(1), key(7)}, true},
        {"a piece of 511 at the end", padded("TOVIK_KBD(1);", 511, ""), {key(1)}, true},
        // NUL bytes, a carriage return alone and non-ASCII bytes are ordinary characters.
        {"NUL prefix", bytes("\0\0\0\0\0\0K(65);\r\n"), {key(65)}, true},
        {"NUL kind", bytes("TOVIK_\0(1);\r\n") + kNext, {}, false},
        {"NUL before the number", bytes("TOVIK_KBD(\0 12);\r\n"), {key(12)}, true},
        {"carriage return alone", "\rOVIK_K(3);\rTOVIK_KBD(4);\r\n", {key(3)}, true},
        {"carriage return line", "\r\r\n" + kNext, {}, false},
        {"non-ASCII prefix", "\xff\xfe\xe9\x80\x81\x82M(4, 5);\r\n", {mouse(4, 5)}, true},
        {"non-ASCII kind", "TOVIK_\xcb(1);\r\n" + kNext, {}, false},
        {"non-ASCII before the number", "TOVIK_KBD(\xe9-3);\r\n", {key(253)}, true},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_script(c.file);
        const std::string marker = std::string("case: ") + c.what;
        gx_log_printf("%s", marker.c_str());
        EXPECT_EQ(play_until_live(20), c.events);
        std::vector<std::string> lines = messages();
        auto after = std::find(lines.rbegin(), lines.rend(), marker).base();
        EXPECT_EQ(std::vector<std::string>(after, lines.end()),
                  c.eof_message ? std::vector<std::string>{kEof} : std::vector<std::string>{});
        EXPECT_FALSE(g_script.playing || g_script.play_one);
        EXPECT_FALSE(tvh_menu_checked(kCmdPlayback));
        script_close();
        g_script.periodic_run = 0;
    }
}

TEST_F(ScriptTest, APeriodicZeroLeavesTheRunAtMinusOne) {
    write_script("TOVIK_PERIODIC(0);\r\nTOVIK_KBD(1);\r\n");
    g_script.playing = true;
    EXPECT_EQ(script_read_event(), 1);
    EXPECT_EQ(g_pending.kind, GX_EVENT_PERIODIC);
    EXPECT_EQ(g_script.periodic_run, -1);
    EXPECT_EQ(script_read_event(), 1);
    EXPECT_EQ(g_pending.kind, GX_EVENT_KEY);
}

TEST_F(ScriptTest, AHugePeriodicCountSaturates) {
    write_script("TOVIK_PERIODIC(" + std::string(25, '9') + ");\r\n");
    EXPECT_EQ(script_read_event(), 1);
    EXPECT_EQ(g_script.periodic_run, INT32_MAX - 1);
}

TEST_F(ScriptTest, AScriptedEventSetsOnlyItsOwnFields) {
    write_script("TOVIK_KBD(65);\r\nTOVIK_MOUSE(9, 9);\r\n");
    g_pending = PendingEvent{GX_EVENT_NONE, 11, 22, 33};
    ASSERT_EQ(script_read_event(), 1);
    EXPECT_EQ((Event{g_pending.kind, g_pending.x, g_pending.y, g_pending.key}), (Event{GX_EVENT_KEY, 11, 22, 65}));
    g_pending.key = 44;
    ASSERT_EQ(script_read_event(), 1);
    EXPECT_EQ((Event{g_pending.kind, g_pending.x, g_pending.y, g_pending.key}), (Event{GX_EVENT_MOUSE, 9, 9, 44}));
}

TEST_F(ScriptTest, AMissingFileLogsTheMessageAndLiveInputGoesOn) {
    EXPECT_EQ(play_until_live(), std::vector<Event>{});
    EXPECT_EQ(messages(), (std::vector<std::string>{kNoRead}));
    EXPECT_EQ(g_script.stream, nullptr) << "the next use tries to open again";
    write_script("TOVIK_KBD(2);\r\n");
    EXPECT_EQ(play_until_live(), (std::vector<Event>{key(2)}));
}

TEST_F(ScriptTest, AfterTheEndANewPlaybackReportsTheEndAtOnce) {
    write_script("TOVIK_KBD(2);\r\n");
    EXPECT_EQ(play_until_live(), (std::vector<Event>{key(2)}));
    EXPECT_EQ(play_until_live(), std::vector<Event>{}) << "the stream stays at the end it reached";
    EXPECT_EQ(messages(), (std::vector<std::string>{kEof, kEof}));
}

TEST_F(ScriptTest, AfterAnUnrecognisedLineANewPlaybackGoesOnWithTheNextLine) {
    write_script("TOVIK_KBD(1);\r\n?????????\r\nTOVIK_KBD(2);\r\n");
    EXPECT_EQ(play_until_live(), (std::vector<Event>{key(1)}));
    EXPECT_EQ(play_until_live(), (std::vector<Event>{key(2)}));
}

TEST_F(ScriptTest, AStoppedPlaybackKeepsTheRestOfItsRun) {
    write_script("TOVIK_PERIODIC(5);\r\nTOVIK_KBD(1);\r\n");
    run_command(kCmdPlayback);
    EXPECT_EQ(next_event(), kTick);
    EXPECT_EQ(next_event(), kTick);
    run_command(kCmdPlayback);  // stop: three periodic events are left
    EXPECT_EQ(g_script.periodic_run, 3);
    // A recording made now writes them into its first periodic statement.
    run_command(kCmdRecord);
    deliver_ticks(1);
    deliver_key('q');
    run_command(kCmdRecord);
    EXPECT_EQ(read_script(), "TOVIK_PERIODIC(4);\r\nTOVIK_KBD(113);\r\n");
}

TEST_F(ScriptTest, AStoppedPlaybackDeliversTheRestOfItsRunFirstNextTime) {
    write_script("TOVIK_PERIODIC(5);\r\nTOVIK_KBD(1);\r\n");
    run_command(kCmdPlayback);
    EXPECT_EQ(next_event(), kTick);
    EXPECT_EQ(next_event(), kTick);
    run_command(kCmdPlayback);
    EXPECT_EQ(play_until_live(), (std::vector<Event>{kTick, kTick, kTick, kTick, kTick, kTick, kTick, kTick, key(1)}))
        << "three left over, then the file again from its first line";
}

// ---- Recording and playback at once ----------------------------------------
// The stream is open in one direction. While it is open for recording a playback
// reads nothing: it reports the end at once. While it is open for playback the
// recording neither counts nor writes, so the file being played stays as it was.

TEST_F(ScriptTest, APlaybackStartedWhileRecordingReadsNothing) {
    run_command(kCmdRecord);
    deliver_click(1, 2);  // the stream is now open for writing
    deliver_ticks(3);
    EXPECT_EQ(play_until_live(10), std::vector<Event>{});
    EXPECT_EQ(messages(), (std::vector<std::string>{kEof}));
    EXPECT_TRUE(g_script.recording);
    deliver_key('w');
    run_command(kCmdRecord);
    EXPECT_EQ(read_script(),
              "TOVIK_MOUSE(1, 2);\r\nTOVIK_PERIODIC(3);\r\nTOVIK_MOUSE(-300, 250);\r\nTOVIK_KBD(119);\r\n")
        << "the run stays the recording's, and the live click after the playback is recorded";
}

TEST_F(ScriptTest, ARecordingStartedWhilePlayingLeavesTheFileAlone) {
    const std::string file = "TOVIK_PERIODIC(2);\r\nTOVIK_MOUSE(1, 2);\r\nTOVIK_KBD(3);\r\n";
    write_script(file);
    run_command(kCmdRecord);
    EXPECT_EQ(play_until_live(10), (std::vector<Event>{kTick, kTick, mouse(1, 2), key(3)}));
    EXPECT_EQ(read_script(), file);
    EXPECT_TRUE(g_script.recording) << "recording stays on; its writes are skipped";
}

}  // namespace
