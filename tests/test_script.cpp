// Script recording and playback: the file format, the writer, the reader and its
// handling of damaged files, and the recording of delivered events by the wait.
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "library_fixture.h"
#include "script_format.h"

namespace {

namespace fs = std::filesystem;

using ScriptTest = ScriptDirectory;

const std::string kEof = "EOF encountered in script file TOVIK.SCR";
const std::string kNoRead = "Cannot open script file TOVIK.SCR for reading";
const std::string kNoWrite = "Cannot open script file TOVIK.SCR for writing";

// Delivers events through the wait, as a program would receive them (and
// deliver_ticks, library_fixture.h).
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

// ---- The statements, without a library -------------------------------------

// What the parser made of a line, in one comparable record.
struct Parsed {
    bool usable = false;
    int kind = GX_EVENT_NONE, x = 0, y = 0, key = 0, count = 0;
    bool operator==(const Parsed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Parsed& p) {
    return os << "{usable " << p.usable << ", kind " << p.kind << ", x " << p.x << ", y " << p.y
              << ", key " << p.key << ", count " << p.count << "}";
}

Parsed parsed(std::string_view line) {
    ParsedLine p = script_parse_line(line);
    return {p.usable, p.event.kind, p.event.x, p.event.y, p.event.key, p.periodic_count};
}

constexpr Parsed kUnusable{};
constexpr Parsed mouse_line(int x, int y) { return {true, GX_EVENT_MOUSE, x, y, 0, 0}; }
constexpr Parsed key_line(int8_t k) { return {true, GX_EVENT_KEY, 0, 0, k, 0}; }
constexpr Parsed periodic_line(int n) { return {true, GX_EVENT_PERIODIC, 0, 0, 0, n}; }

TEST(ScriptFormat, ParsingOneLine) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view line;
        Parsed want;
    };
    const Case cases[] = {
        // The three statements; a key is the number's low 8 bits as a signed byte.
        {"TOVIK_MOUSE(-120, 45);", mouse_line(-120, 45)},
        {"TOVIK_KBD(97);", key_line('a')},
        {"TOVIK_KBD(-56);", key_line(-56)},
        {"TOVIK_KBD(200);", key_line(-56)},
        {"TOVIK_KBD(-129);", key_line(127)},
        {"TOVIK_KBD(256);", key_line(0)},
        {"TOVIK_PERIODIC(3);", periodic_line(3)},
        {"TOVIK_PERIODIC(0);", periodic_line(0)},
        // Only the seventh character and the number runs matter.
        {"xyz%$#M 10 -20", mouse_line(10, -20)},
        {"\0\0\0\0\0\0K(65);"sv, key_line(65)},
        {"TOVIK_KBD(\0 12);"sv, key_line(12)},
        {"TOVIK_KBD(\xe9-3);", key_line(-3)},
        {"TOVIK_mOUSE(1, 2);", kUnusable},
        {"TOVIK_\0(1);"sv, kUnusable},
        // A minus counts only at the front of a run, and not at all in a count.
        {"TOVIK_MOUSE(1-2, --5);", mouse_line(1, 0)},
        {"TOVIK_KBD(3-);", key_line(3)},
        {"TOVIK_PERIODIC(-2);", periodic_line(2)},
        {"TOVIK_PERIODIC(-);", kUnusable},
        // Numbers saturate to the 32-bit range.
        {"TOVIK_MOUSE(2147483647, -2147483648);", mouse_line(INT32_MAX, INT32_MIN)},
        {"TOVIK_MOUSE(2147483648, -99999999999999999999);", mouse_line(INT32_MAX, INT32_MIN)},
        {"TOVIK_MOUSE(000000000000000000000042, -0007);", mouse_line(42, -7)},
        {"TOVIK_PERIODIC(9999999999999999999999999);", periodic_line(INT32_MAX)},
        // A kind without the numbers it needs, and lines too short to have a kind.
        {"TOVIK_KBD();", kUnusable},
        {"TOVIK_MOUSE(5);", kUnusable},
        {"TOVIK_MOUSE(,);", kUnusable},
        {"TOVIK_K", kUnusable},
        {"TOVIK_", kUnusable},
        {"TOVI", kUnusable},
        {"", kUnusable},
        // The line is all the parser sees, whatever follows it in memory.
        {"TOVIK_KBD(12);"sv.substr(0, 10), kUnusable},
        {"TOVIK_MOUSE(1, 2);"sv.substr(0, 13), kUnusable},
        {"TOVIK_MOUSE(1, 2);"sv.substr(0, 16), mouse_line(1, 2)},
        {"TOVIK_KBD(1);"sv.substr(0, 6), kUnusable},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.line), c.want) << "line \"" << c.line << "\"";
}

TEST(ScriptFormat, WhatTheWriterWritesTheParserReadsBack) {
    struct Case {
        PendingEvent event;
        int32_t count;
    };
    std::vector<Case> cases = {
        {{GX_EVENT_MOUSE, INT32_MIN, INT32_MAX, 0}, 0},
        {{GX_EVENT_MOUSE, 0, -1, 0}, 0},
        {{GX_EVENT_MOUSE, -300, 250, 0}, 0},
        {{GX_EVENT_PERIODIC, 0, 0, 0}, 1},
        {{GX_EVENT_PERIODIC, 0, 0, 0}, 37},
        {{GX_EVENT_PERIODIC, 0, 0, 0}, INT32_MAX},
    };
    for (int k = -128; k <= 127; ++k) cases.push_back({{GX_EVENT_KEY, 0, 0, int8_t(k)}, 0});
    for (const Case& c : cases) {
        const StatementText t = script_statement_text(c.event, c.count);
        const std::string_view text = t.view();
        SCOPED_TRACE(std::string(text));
        ASSERT_TRUE(text.ends_with(kLineEnd));
        ASSERT_GT(text.size(), kKindIndex);
        const auto* s = std::find_if(std::begin(kStatements), std::end(kStatements),
                                     [&](const Statement& st) { return st.kind == c.event.kind; });
        ASSERT_NE(s, std::end(kStatements));
        EXPECT_EQ(text[kKindIndex], s->letter) << "the letter the reader goes by";
        Parsed want{true, c.event.kind, c.event.x, c.event.y, c.event.key, c.count};
        EXPECT_EQ(parsed(text.substr(0, text.size() - kLineEnd.size())), want);
    }
    for (int kind : {int(GX_EVENT_QUIT), int(GX_EVENT_NONE), 0, 99})
        EXPECT_EQ(script_statement_text(PendingEvent{kind, 1, 2, 3}, 4).size, 0u)
            << "kind " << kind << " has no statement";
}

// ---- Writing ---------------------------------------------------------------

TEST_F(ScriptTest, TheRecordingExampleWritesItsThreeLinesByteForByte) {
    run_command(kCmdRecord);
    deliver_ticks(10);
    EXPECT_EQ(deliver_click(-120, 45), mouse(-120, 45));
    deliver_ticks(3);
    run_command(kCmdRecord);
    EXPECT_EQ(read_script(),
              "TOVIK_PERIODIC(10);\r\nTOVIK_MOUSE(-120, 45);\r\nTOVIK_PERIODIC(3);\r\n");
    EXPECT_EQ(g_script.record_run, 0);
    EXPECT_EQ(g_script.writer, -1) << "stopping a recording closes the file";
}

TEST_F(ScriptTest, StatementsCarryTheFullNumberRanges) {
    struct Case {
        int kind;
        int32_t x, y;
        int8_t key;
        int32_t run;
        const char* line;
    };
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
        g_script.record_run = c.run;
        script_write_event(c.kind, c.x, c.y, c.key);
        EXPECT_EQ(read_script(), c.line)
            << "kind " << c.kind << ": each statement reaches the file at once";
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
    EXPECT_EQ(g_script.writer, -1);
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
    EXPECT_EQ(g_script.record_run, 0) << "the run that could not be written is discarded";

    fs::remove("TOVIK.SCR");
    deliver_ticks(2);
    deliver_click(-5, 5);
    EXPECT_EQ(read_script(), "TOVIK_PERIODIC(2);\r\nTOVIK_MOUSE(-5, 5);\r\n")
        << "the next write opens the file again";
}

// Two programs recording in one directory: the second, started while the first
// records, gets the cannot-open line and why, records nothing, and leaves the
// first one's file whole; once the first has ended (killed, here, which a lock
// outlives no more than a clean exit), a recording there works again.
TEST_F(ScriptTest, OneRecorderPerScriptFile) {
    const std::string kInUse = "TOVIK.SCR is being recorded by another program; recording stopped";
    int to_parent[2], to_child[2];
    ASSERT_EQ(::pipe(to_parent), 0);
    ASSERT_EQ(::pipe(to_child), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {  // the first program: records a click, waits, then a character
        char go = 0;
        run_command(kCmdRecord);
        deliver_click(1, 1);
        bool ok = ::write(to_parent[1], "r", 1) == 1 && ::read(to_child[0], &go, 1) == 1;
        deliver_key('z');
        deliver_ticks(3);
        deliver_click(2, 2);
        ::raise(ok ? SIGKILL : SIGTERM);
    }
    char ready = 0;
    ASSERT_EQ(::read(to_parent[0], &ready, 1), 1);

    run_command(kCmdRecord);
    EXPECT_EQ(deliver_click(5, 5), mouse(5, 5));
    deliver_ticks(2);
    EXPECT_EQ(deliver_key('q'), key('q'));
    EXPECT_EQ(messages(), (std::vector<std::string>{kNoWrite, kInUse})) << "said once";
    EXPECT_FALSE(g_script.recording) << "the refused recording stops";
    EXPECT_FALSE(tvh_menu_checked(kCmdRecord));
    EXPECT_EQ(read_script(), "TOVIK_MOUSE(1, 1);\r\n") << "the first one's file, untouched";

    ASSERT_EQ(::write(to_child[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the first program failed";
    EXPECT_EQ(read_script(),
              "TOVIK_MOUSE(1, 1);\r\nTOVIK_KBD(122);\r\nTOVIK_PERIODIC(3);\r\n"
              "TOVIK_MOUSE(2, 2);\r\n")
        << "the first one's file is whole";
    for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) ::close(fd);

    run_command(kCmdRecord);
    deliver_key('a');
    run_command(kCmdRecord);
    EXPECT_EQ(read_script(), "TOVIK_KBD(97);\r\n") << "the file is free once its recorder ended";
    EXPECT_EQ(messages().size(), 2u);
}

// The events a file written by the recorder stands for; fails on any other line.
std::vector<Event> recorded_events(const std::string& file) {
    std::vector<Event> events;
    size_t at = 0;
    while (at < file.size()) {
        size_t end = file.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a cut last line: " << file.substr(at);
            break;
        }
        std::string line = file.substr(at, end - at);
        at = end + 2;
        int a = 0, b = 0;
        if (std::sscanf(line.c_str(), "TOVIK_MOUSE(%d, %d);", &a, &b) == 2) {
            events.push_back(mouse(a, b));
        } else if (std::sscanf(line.c_str(), "TOVIK_KBD(%d);", &a) == 1) {
            events.push_back(key(a));
        } else if (std::sscanf(line.c_str(), "TOVIK_PERIODIC(%d);", &a) == 1 && a > 0) {
            events.insert(events.end(), size_t(a), kTick);
        } else {
            ADD_FAILURE() << "not a recorded statement: " << line;
        }
    }
    return events;
}

TEST_F(ScriptTest, AFullFileSystemStopsTheRecordingWithOneLineAndKeepsWholeStatements) {
    // A small tmpfs that fills; where mounting is not allowed, the file size limit
    // stands in for it (the write then fails as on a full disk).
    fs::create_directory("small");
    bool mounted = ::mount("tmpfs", "small", "tmpfs", 0, "size=8k") == 0;
    rlimit old_limit{};
    if (!mounted) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_limit);
        rlimit small{8192, old_limit.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    fs::current_path("small");
    run_command(kCmdRecord);
    std::vector<Event> delivered;
    for (int i = 0; i < 2000 && g_script.recording; ++i) {
        delivered.push_back(deliver_click(i % 600 - 300, -(i % 500)));
        if (i % 3 == 0) delivered.push_back(deliver_ticks(1));
    }
    std::string file = read_script();
    fs::current_path("..");
    if (mounted)
        ::umount2("small", MNT_DETACH);
    else
        ::setrlimit(RLIMIT_FSIZE, &old_limit);

    ASSERT_FALSE(g_script.recording) << "the file system never filled";
    EXPECT_FALSE(tvh_menu_checked(kCmdRecord));
    std::vector<std::string> lines = messages();
    ASSERT_EQ(lines.size(), 1u);
    const std::string reason = mounted ? std::strerror(ENOSPC) : std::strerror(EFBIG);
    EXPECT_EQ(lines[0], "Cannot write script file TOVIK.SCR: " + reason + "; recording stopped");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.back(), '\n') << "the file ends with a whole statement";
    std::vector<Event> written = recorded_events(file);
    ASSERT_LE(written.size(), delivered.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), delivered.begin()))
        << "the file holds the events delivered before the failure";
    EXPECT_GT(written.size() + 4, delivered.size())
        << "only the events of the failed write are missing";
    EXPECT_EQ(deliver_click(5, 5), mouse(5, 5)) << "the program goes on";
    EXPECT_EQ(messages().size(), 1u);
}

// What each kind of file named TOVIK.SCR does to a playback and to a recording.
// Opening never waits (a FIFO with no writer, a device), and only a regular file,
// or a symlink to one, is a script. Run as an unprivileged user when possible,
// so that a file without permissions is refused even here.
void check_file_kinds() {
    const std::string kOne = "TOVIK_KBD(1);\r\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::vector<Event> played;
        std::vector<std::string> play_messages, record_messages;
    };
    const Case cases[] = {
        {"regular file", [&] { write_script(kOne); }, {key(1)}, {kEof}, {}},
        {"missing file", [] {}, {}, {kNoRead}, {}},
        {"directory", [] { fs::create_directory("TOVIK.SCR"); }, {}, {kNoRead}, {kNoWrite}},
        {"FIFO", [] { ::mkfifo("TOVIK.SCR", 0666); }, {}, {kNoRead}, {kNoWrite}},
        {"symlink to a FIFO",
         [] {
             ::mkfifo("fifo", 0666);
             fs::create_symlink("fifo", "TOVIK.SCR");
         },
         {},
         {kNoRead},
         {kNoWrite}},
        {"symlink to a regular file",
         [&] {
             std::ofstream("real", std::ios::binary) << kOne;
             fs::create_symlink("real", "TOVIK.SCR");
         },
         {key(1)},
         {kEof},
         {}},
        {"/dev/zero",
         [] { fs::create_symlink("/dev/zero", "TOVIK.SCR"); },
         {},
         {kNoRead},
         {kNoWrite}},
        {"no permissions",
         [&] {
             write_script(kOne);
             fs::permissions("TOVIK.SCR", fs::perms::none);
         },
         {},
         {kNoRead},
         {kNoWrite}},
    };
    for (const Case& c : cases) {
        for (bool record : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.what << (record ? ", recording" : ", playing"));
            c.make();
            gx_log_printf("case");
            auto start = std::chrono::steady_clock::now();
            std::vector<Event> got;
            if (record) {
                run_command(kCmdRecord);
                deliver_click(3, 4);
                run_command(kCmdRecord);
            } else {
                got = play_until_live();
                script_close();
            }
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            // An open that waits for a peer never returns at all; the bound is generous
            // so that a busy machine does not look like one (each case takes milliseconds).
            EXPECT_LT(ms.count(), 5000) << "an open that does not wait";
            std::vector<std::string> lines = messages();
            auto after = std::find(lines.rbegin(), lines.rend(), "case").base();
            EXPECT_EQ(std::vector<std::string>(after, lines.end()),
                      record ? c.record_messages : c.play_messages);
            if (!record) {
                EXPECT_EQ(got, c.played);
            } else if (c.record_messages.empty()) {
                EXPECT_EQ(read_script(), "TOVIK_MOUSE(3, 4);\r\n") << "the script was written";
            }
            std::error_code ignored;
            fs::remove_all("TOVIK.SCR", ignored);
            fs::remove("fifo", ignored);
            fs::remove("real", ignored);
        }
    }
}

TEST_F(ScriptTest, EachKindOfFileIsOpenedWithoutWaitingAndOnlyARegularFileIsAScript) {
    if (::geteuid() != 0) {
        check_file_kinds();
        return;
    }
    // Root may open any file: the cases run in a child that has become nobody.
    fs::permissions(".", fs::perms::all);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(77);
        ::alarm(20);  // a case that blocks ends the child
        check_file_kinds();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "cannot become an unprivileged user";
    EXPECT_TRUE(WIFEXITED(status))
        << "the cases did not finish: a case blocked (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "a case failed as an unprivileged user (its messages are above)";
}

TEST_F(ScriptTest, AReadErrorIsNotTheEndOfTheFile) {
    // Reading this process's memory from address 0 fails with an I/O error.
    fs::create_symlink("/proc/self/mem", "TOVIK.SCR");
    EXPECT_EQ(play_until_live(), std::vector<Event>{});
    EXPECT_EQ(messages(), (std::vector<std::string>{"Cannot read script file TOVIK.SCR: " +
                                                    std::string(std::strerror(EIO))}));
    EXPECT_FALSE(script_playback_open()) << "the next playback opens the file again";
    EXPECT_FALSE(tvh_menu_checked(kCmdPlayback));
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
        ASSERT_NE(std::find(delivered.begin(), delivered.end(), key(b)), delivered.end())
            << "key " << b;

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
        {"periodic 3",
         "TOVIK_PERIODIC(3);\r\nTOVIK_KBD(97);\r\n",
         {kTick, kTick, kTick, key('a')},
         true},
        {"periodic 0", "TOVIK_PERIODIC(0);\r\nTOVIK_KBD(1);\r\n", {kTick, key(1)}, true},
        {"key -56 is byte 200", "TOVIK_KBD(-56);\r\n", {key(200)}, true},
        {"empty lines skipped",
         "\r\n\n\r\nTOVIK_MOUSE(1, 2);\r\n\n\r\nTOVIK_KBD(3);\r\n\r\n",
         {mouse(1, 2), key(3)},
         true},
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
        {"runs of digits and minus",
         "TOVIK_MOUSE(1-2, --5);\r\nTOVIK_KBD(3-);\r\n",
         {mouse(1, 0), key(3)},
         true},
        {"32-bit limits",
         "TOVIK_MOUSE(2147483647, -2147483648);\r\n",
         {mouse(INT32_MAX, INT32_MIN)},
         true},
        {"just outside",
         "TOVIK_MOUSE(2147483648, -2147483649);\r\n",
         {mouse(INT32_MAX, INT32_MIN)},
         true},
        {"long runs",
         "TOVIK_MOUSE(" + string(40, '9') + ", -" + string(40, '9') + ");\r\n",
         {mouse(INT32_MAX, INT32_MIN)},
         true},
        {"long run of leading zeros",
         "TOVIK_MOUSE(" + string(30, '0') + "42, -0007);\r\n",
         {mouse(42, -7)},
         true},
        {"key low 8 bits",
         "TOVIK_KBD(-129);\r\nTOVIK_KBD(256);\r\nTOVIK_KBD(99999999999);\r\n",
         {key(127), key(0), key(255)},
         true},
        // Short lines have no kind letter.
        {"1 character", "T\r\n" + kNext, {}, false},
        {"4 characters", "TOVI\n" + kNext, {}, false},
        {"5 characters", "TOVIK\r\n" + kNext, {}, false},
        {"6 characters", "TOVIK_\r\n" + kNext, {}, false},
        {"7 characters", "TOVIK_K\r\n" + kNext, {}, false},
        {"6 characters at the end", "TOVIK_", {}, true},
        // Long lines are read in pieces of 511 characters, each a line of its own.
        {"a long line's rest is a line",
         padded("TOVIK_KBD(1);", 511, "123456K(9);\r\n"),
         {key(1), key(9)},
         true},
        {"no number in the first piece", padded("TOVIK_KBD(", 511, "7);\r\n") + kNext, {}, false},
        {"511 characters and CRLF",
         padded("TOVIK_KBD(1);", 511, "\r\n") + kNext,
         {key(1), key(7)},
         true},
        {"510 characters and CRLF",
         padded("TOVIK_KBD(1);", 510, "\r\n") + kNext,
         {key(1), key(7)},
         true},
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
        g_script.play_run = 0;
    }
}

TEST_F(ScriptTest, APeriodicZeroLeavesTheRunAtMinusOne) {
    write_script("TOVIK_PERIODIC(0);\r\nTOVIK_KBD(1);\r\n");
    g_script.playing = true;
    EXPECT_EQ(script_read_event(), 1);
    EXPECT_EQ(g_pending.kind, GX_EVENT_PERIODIC);
    EXPECT_EQ(g_script.play_run, -1);
    EXPECT_EQ(script_read_event(), 1);
    EXPECT_EQ(g_pending.kind, GX_EVENT_KEY);
}

TEST_F(ScriptTest, AHugePeriodicCountSaturates) {
    write_script("TOVIK_PERIODIC(" + std::string(25, '9') + ");\r\n");
    EXPECT_EQ(script_read_event(), 1);
    EXPECT_EQ(g_script.play_run, INT32_MAX - 1);
}

TEST_F(ScriptTest, AScriptedEventSetsOnlyItsOwnFields) {
    write_script("TOVIK_KBD(65);\r\nTOVIK_MOUSE(9, 9);\r\n");
    g_pending = PendingEvent{GX_EVENT_NONE, 11, 22, 33};
    ASSERT_EQ(script_read_event(), 1);
    EXPECT_EQ((Event{g_pending.kind, g_pending.x, g_pending.y, g_pending.key}),
              (Event{GX_EVENT_KEY, 11, 22, 65}));
    g_pending.key = 44;
    ASSERT_EQ(script_read_event(), 1);
    EXPECT_EQ((Event{g_pending.kind, g_pending.x, g_pending.y, g_pending.key}),
              (Event{GX_EVENT_MOUSE, 9, 9, 44}));
}

TEST_F(ScriptTest, AMissingFileLogsTheMessageAndLiveInputGoesOn) {
    EXPECT_EQ(play_until_live(), std::vector<Event>{});
    EXPECT_EQ(messages(), (std::vector<std::string>{kNoRead}));
    EXPECT_FALSE(script_playback_open()) << "the next use tries to open again";
    write_script("TOVIK_KBD(2);\r\n");
    EXPECT_EQ(play_until_live(), (std::vector<Event>{key(2)}));
}

// The end of the file closes the stream: the next Playback or Play One plays the
// file again from its first line (a stream left at its end would only report the
// end again, and the script could be played once a run). Where the playback ended
// is still told.
TEST_F(ScriptTest, AScriptPlayedToItsEndPlaysAgainFromItsStart) {
    const struct {
        const char* what;
        std::string file;
        std::vector<Event> events;
    } cases[] = {
        {"ending with its last line end",
         "TOVIK_KBD(2);\r\nTOVIK_PERIODIC(2);\r\n",
         {key(2), kTick, kTick}},
        {"ending with empty lines", "TOVIK_MOUSE(1, -1);\r\n\r\n\n", {mouse(1, -1)}},
        {"a last line without its line end", "TOVIK_KBD(5);\r\nTOVIK_KBD(6);", {key(5)}},
        {"a periodic 0 last", "TOVIK_PERIODIC(0);\r\n", {kTick}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_script(c.file);
        gx_log_printf("case");
        EXPECT_EQ(play_until_live(), c.events);
        long long line = 0, offset = 0;
        int at_end = 0;
        tvh_script_position(&line, &offset, &at_end);
        EXPECT_EQ(offset, (long long)c.file.size()) << "where the playback ended is still told";
        EXPECT_EQ(at_end, 1);
        EXPECT_FALSE(script_playback_open()) << "the end of the file closes the stream";
        EXPECT_EQ(play_until_live(), c.events) << "played a second time";
        // Play One, an event at a time, past the end and on from the start again.
        std::vector<Event> one_by_one;
        for (size_t i = 0; i < 2 * c.events.size() + 1; ++i) {
            run_command(kCmdPlayOne);
            std::vector<Event> got = events_until_live(1);
            one_by_one.insert(one_by_one.end(), got.begin(), got.end());
        }
        std::vector<Event> twice = c.events;
        twice.insert(twice.end(), c.events.begin(), c.events.end());
        EXPECT_EQ(one_by_one, twice) << "Play One after the end starts over too";
        std::vector<std::string> lines = messages();
        auto after = std::find(lines.rbegin(), lines.rend(), "case").base();
        EXPECT_EQ(std::vector<std::string>(after, lines.end()),
                  (std::vector<std::string>{kEof, kEof, kEof}));
        script_close();
        g_script.play_run = 0;
    }
}

TEST_F(ScriptTest, AfterAnUnrecognisedLineANewPlaybackGoesOnWithTheNextLine) {
    write_script("TOVIK_KBD(1);\r\n?????????\r\nTOVIK_KBD(2);\r\n");
    EXPECT_EQ(play_until_live(), (std::vector<Event>{key(1)}));
    EXPECT_EQ(play_until_live(), (std::vector<Event>{key(2)}));
}

// A stream left open (after a line that ended the playback, or by Play One) on a
// file since replaced by another of the name (saved over it, loaded into the
// browser's page) is dropped when a playback starts: the new file plays from its
// first line, without the rest of the old one's periodic run.
TEST_F(ScriptTest, APlaybackReadsTheFileThatNowHasTheName) {
    const std::string kNew = "TOVIK_KBD(8);\r\nTOVIK_KBD(9);\r\n";
    auto replace = [](const std::string& bytes) {  // a new file in the old one's place
        fs::remove("TOVIK.SCR");
        write_script(bytes);
    };
    const std::string kCut = "TOVIK_KBD(1);\r\n??????????\r\nTOVIK_KBD(2);\r\n";
    auto play_first = [] { EXPECT_EQ(play_until_live(), std::vector<Event>{key(1)}); };
    auto play_one = [](Event e) {  // what leaves the stream open: Play One, delivering e
        return [e] {
            run_command(kCmdPlayOne);
            EXPECT_EQ(events_until_live(1), std::vector<Event>{e});
        };
    };
    const struct {
        const char* what;
        std::string old_file;
        std::function<void()> before;  // what leaves the stream open
        bool removed;                  // else replaced
        bool play_one;                 // else Playback
        std::vector<Event> events;
        std::vector<std::string> messages;
    } cases[] = {
        {"after an unrecognised line", kCut, play_first, false, false, {key(8), key(9)}, {kEof}},
        {"after Play One in a periodic run",
         "TOVIK_PERIODIC(5);\r\nTOVIK_KBD(2);\r\n",
         play_one(kTick),
         false,
         false,
         {key(8), key(9)},
         {kEof}},
        {"Play One after Play One", kCut, play_one(key(1)), false, true, {key(8)}, {}},
        {"the file removed", kCut, play_first, true, false, {}, {kNoRead}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_script(c.old_file);
        c.before();
        ASSERT_TRUE(script_playback_open());
        if (c.removed)
            fs::remove("TOVIK.SCR");
        else
            replace(kNew);
        gx_log_printf("case");
        if (c.play_one) {
            run_command(kCmdPlayOne);
            EXPECT_EQ(events_until_live(1), c.events);
        } else {
            EXPECT_EQ(play_until_live(), c.events);
        }
        std::vector<std::string> lines = messages();
        auto after = std::find(lines.rbegin(), lines.rend(), "case").base();
        EXPECT_EQ(std::vector<std::string>(after, lines.end()), c.messages);
        script_close();
        g_script.play_run = 0;
    }
}

TEST_F(ScriptTest, AStoppedPlaybackKeepsTheRestOfItsRun) {
    write_script("TOVIK_PERIODIC(5);\r\nTOVIK_KBD(1);\r\n");
    run_command(kCmdPlayback);
    EXPECT_EQ(next_event(), kTick);
    EXPECT_EQ(next_event(), kTick);
    run_command(kCmdPlayback);  // stop: three periodic events are left
    EXPECT_EQ(g_script.play_run, 3);
    // A recording made now counts only the events it delivers...
    run_command(kCmdRecord);
    deliver_ticks(1);
    deliver_key('q');
    run_command(kCmdRecord);
    EXPECT_EQ(read_script(), "TOVIK_PERIODIC(1);\r\nTOVIK_KBD(113);\r\n");
    // ...and the playback's rest is still delivered first by the next playback.
    EXPECT_EQ(g_script.play_run, 3);
    EXPECT_EQ(play_until_live(), (std::vector<Event>{kTick, kTick, kTick, kTick, key('q')}));
}

TEST_F(ScriptTest, AStoppedPlaybackDeliversTheRestOfItsRunFirstNextTime) {
    write_script("TOVIK_PERIODIC(5);\r\nTOVIK_KBD(1);\r\n");
    run_command(kCmdPlayback);
    EXPECT_EQ(next_event(), kTick);
    EXPECT_EQ(next_event(), kTick);
    run_command(kCmdPlayback);
    EXPECT_EQ(play_until_live(),
              (std::vector<Event>{kTick, kTick, kTick, kTick, kTick, kTick, kTick, kTick, key(1)}))
        << "three left over, then the file again from its first line";
}

// ---- Recording and playback at once ----------------------------------------
// The recording writes every event the wait delivers, live or played; a playback
// reads the file as it stood when the playback opened it (a recording that empties
// the file does not take the rest of the script from under it, and a playback of
// the file being recorded stops where the recording stood).

// Runs actions, one a word: R, P, O give the Run command; T is one wait while
// animating; W one wait while halted; M:x:y a click and its wait; K:c a character
// and its wait; L waits until the program falls back to live input. A wait that
// would block for live input gets a click at the top-left corner, (-300, 250),
// which is delivered as any other event. Returns every event delivered.
class Actions {
  public:
    Actions() { tvh_set_stall_handler(Actions::stall, this); }
    ~Actions() { tvh_set_stall_handler(nullptr, nullptr); }

    std::vector<Event> run(const std::string& words) {
        std::istringstream in(words);
        std::string w;
        while (in >> w) step(w);
        return delivered_;
    }
    void step(const std::string& w) {
        switch (w[0]) {
            case 'R':
                run_command(kCmdRecord);
                break;
            case 'P':
                run_command(kCmdPlayback);
                break;
            case 'O':
                run_command(kCmdPlayOne);
                break;
            case 'T':
                gx_animate(GX_ANIMATE_RUN);
                wait();
                gx_animate(GX_ANIMATE_HALT);
                break;
            case 'W':
                wait();
                break;
            case 'M': {
                int x = 0, y = 0;
                std::sscanf(w.c_str(), "M:%d:%d", &x, &y);
                click_at(x, y);
                wait();
                break;
            }
            case 'K':
                tvh_type_char(static_cast<unsigned char>(w[2]));
                wait();
                break;
            case 'L':
                for (int i = 0; i < 5000 && !wait(); ++i) {
                }
                break;
            default:
                ADD_FAILURE() << "unknown action " << w;
        }
    }
    // One wait; true when it fell back to live input.
    bool wait() {
        stalled_ = false;
        delivered_.push_back(next_event());
        return stalled_;
    }
    const std::vector<Event>& delivered() const { return delivered_; }

  private:
    static void stall(const char*, void* self) {
        static_cast<Actions*>(self)->stalled_ = true;
        tvh_click(0, 0);
    }
    std::vector<Event> delivered_;
    bool stalled_ = false;
};

const Event kCorner = mouse(-300, 250);  // the click a wait for live input gets

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

TEST_F(ScriptTest, RecordingAndPlaybackInterleaved) {
    // Empty lines (which play nothing) carry the rest of a script beyond what a
    // stream reads ahead, and the long recording below beyond it too.
    const std::string pad = repeat("\r\n", 3000);
    const std::string two = "TOVIK_MOUSE(1, 1);\r\n" + pad + "TOVIK_PERIODIC(2);\r\n";
    const std::string keys = repeat("K:a ", 300);
    std::vector<Event> played_keys(600, key('a'));
    played_keys.push_back(kCorner);
    struct Case {
        const char* what;
        std::string file;  // TOVIK.SCR before the actions
        std::string actions;
        std::string after;  // TOVIK.SCR after them
        std::vector<Event> delivered;
    };
    const Case cases[] = {
        {"a stopped playback's rest is not the recording's",
         "TOVIK_PERIODIC(5);\r\n",
         "P W W P R T T T M:1:2 R",
         "TOVIK_PERIODIC(3);\r\nTOVIK_MOUSE(1, 2);\r\n",
         {kTick, kTick, kTick, kTick, kTick, mouse(1, 2)}},
        {"a run of 0 played leaves nothing to the recording",
         "TOVIK_PERIODIC(0);\r\n",
         "P L R T T T R",
         "TOVIK_PERIODIC(3);\r\n",
         {kTick, kCorner, kTick, kTick, kTick}},
        {"record, play to the end, go on live",
         two,
         "R P L K:a T R",
         "TOVIK_MOUSE(1, 1);\r\nTOVIK_PERIODIC(2);\r\n"
         "TOVIK_MOUSE(-300, 250);\r\nTOVIK_KBD(97);\r\nTOVIK_PERIODIC(1);\r\n",
         {mouse(1, 1), kTick, kTick, kCorner, key('a'), kTick}},
        {"record, play one, go on live; play-one then continues",
         two,
         "R O W K:b R O W O W",
         "TOVIK_MOUSE(1, 1);\r\nTOVIK_KBD(98);\r\n",
         {mouse(1, 1), key('b'), kTick, kTick}},
        {"play the file being recorded: up to where the recording stood",
         "",
         "R M:4:4 T P L R",
         "TOVIK_MOUSE(4, 4);\r\nTOVIK_PERIODIC(1);\r\nTOVIK_MOUSE(4, 4);\r\n"
         "TOVIK_MOUSE(-300, 250);\r\n",
         {mouse(4, 4), kTick, mouse(4, 4), kCorner}},
        {"the same for a long recording", "", "R " + keys + "P L R",
         repeat("TOVIK_KBD(97);\r\n", 600) + "TOVIK_MOUSE(-300, 250);\r\n", played_keys},
        {"record started while playing",
         two,
         "P W R L R",
         "TOVIK_PERIODIC(2);\r\nTOVIK_MOUSE(-300, 250);\r\n",
         {mouse(1, 1), kTick, kTick, kCorner}},
        {"a recording that empties the file while it plays",
         "TOVIK_MOUSE(1, 1);\r\nTOVIK_KBD(9);\r\n" + pad + "TOVIK_PERIODIC(2);\r\n",
         "P W R L R",
         "TOVIK_KBD(9);\r\nTOVIK_PERIODIC(2);\r\nTOVIK_MOUSE(-300, 250);\r\n",
         {mouse(1, 1), key(9), kTick, kTick, kCorner}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_script(c.file);
        Actions actions;
        EXPECT_EQ(actions.run(c.actions), c.delivered);
        EXPECT_EQ(read_script(), c.after);
        EXPECT_FALSE(g_script.recording);
        script_close();
        g_script = ScriptState{};
        plat::check_menu_item(g_canvas.run_menu, kCmdPlayback, false);
    }
}

TEST_F(ScriptTest, EveryInterleavingRecordsTheEventsItDelivered) {
    // Random interleavings of the Run commands and live input. Whenever a recording
    // that delivered something stops, the file must stand for exactly the events
    // delivered while it ran, played or live: their kinds and their own fields (a
    // live click taken in the pass that plays a scripted event leaves its x and y
    // under that event, which a statement does not carry).
    const char* words[] = {"R", "P", "O", "T", "T", "W", "M:5:-6", "M:-7:8", "K:x", "K:y"};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // Longer than a stream reads ahead, so that a recording that empties the file
    // under a playback would cut the script short.
    write_script(
        repeat("TOVIK_PERIODIC(3);\r\nTOVIK_MOUSE(1, 2);\r\n\r\n\r\nTOVIK_KBD(65);\r\n", 150));
    Actions actions;
    std::vector<Event> span;
    int checked = 0;
    for (int step = 0; step < 3000; ++step) {
        std::string w = words[next(sizeof words / sizeof *words)];
        bool was_recording = g_script.recording;
        size_t before = actions.delivered().size();
        actions.step(w);
        if (w == "R" && !was_recording) span.clear();
        if (w == "R" && was_recording && !span.empty()) {
            ASSERT_EQ(recorded_events(read_script()), span) << "recording stopped at step " << step;
            ++checked;
        }
        if (!g_script.recording) continue;
        for (size_t i = before; i < actions.delivered().size(); ++i) {
            const Event& e = actions.delivered()[i];
            span.push_back(e.kind == GX_EVENT_MOUSE ? mouse(e.x, e.y)
                           : e.kind == GX_EVENT_KEY ? key(e.key)
                                                    : kTick);
        }
    }
    EXPECT_GT(checked, 50) << "the interleavings must end many recordings";
    for (const std::string& m : messages()) EXPECT_EQ(m, kEof) << "nothing failed";
}

}  // namespace
