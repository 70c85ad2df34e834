// Fuzz target: the script reader, played through the public calls.
//
// Each input is written as the script file TOVIK.SCR in a private directory and
// played as Ctrl+P plays it (the Playback command), one gx_wait_event at a time,
// until the program falls back to live input. A model of the reader, written from
// the file format's rules and not from the reader, says what each wait must
// deliver, where the playback must then stand in the file, and how it ends: at
// the end of the file with the log line, or silently at a line it cannot use.
// Any difference is printed and aborts, so libFuzzer keeps the input.
//
// The rules, as the model follows them:
// - A line ends at a line feed; a carriage return right before the line feed
//   belongs to the line's end. A line is read in pieces of at most 511
//   characters, each piece a line of its own. Empty lines are skipped.
// - A last piece that has no line end and is shorter than 511 characters is not
//   used: the playback ends there with "EOF encountered in script file TOVIK.SCR".
// - A line's kind is its seventh character: 'M' (x and y), 'K' (a number whose
//   low 8 bits are the key) or 'P' (a count n: n periodic events, one for 0).
//   Any other line, or one that lacks a number its kind needs, ends the playback
//   without a message.
// - A number is found by scanning for a run of digits and '-' (digits only for
//   'P'): an optional leading minus, then the digits up to the first other
//   character, saturated to 32 bits. The second number of 'M' is looked for
//   after the first one's whole run.
//
// Between inputs. A playback that ends at a line it cannot use keeps its stream
// open: the next Ctrl+P reads on from it (the end of the file closes it, and
// still tells where the playback ended), and otherwise only the user's stop of a
// playing script or gx_close, which is called once, last, closes it. A playback
// stopped in a periodic run (the target stops one at 4096 events) keeps the rest
// of the run, which only delivering its ticks uses up. So the target does what
// the user's stop does to the stream (script_close_playback) and drops the rest
// of the run, through the library's internal header: each input starts as the
// first playback of a freshly opened library does, and an input that fails fails
// on its own.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "library_state.h"
#include "tovik.h"
#include "tovik_headless.h"

extern const char kFuzzTarget[] = "fuzz_script";

namespace {

constexpr size_t kPiece = 511;
constexpr long kEventBudget = 4096;  // events played per input before the target stops the playback
constexpr int kPlaybackCommand = 6;
const char kEofMessage[] = "EOF encountered in script file TOVIK.SCR";

// A delivered event: the kind and the three outputs of gx_wait_event.
struct Event {
    int kind = GX_EVENT_PERIODIC;
    int32_t x = 0, y = 0;
    int key = 0;  // the byte, 0 to 255
    bool operator==(const Event&) const = default;
};

// The live click the target feeds when the program waits for input: device
// (0, 0), the drawing area's top-left corner.
const Event kLiveClick{GX_EVENT_MOUSE, -300, 250, 0};

std::string describe(const Event& e) {
    char text[96];
    switch (e.kind) {
        case GX_EVENT_MOUSE:
            std::snprintf(text, sizeof text, "mouse (%d, %d)", int(e.x), int(e.y));
            break;
        case GX_EVENT_KEY:
            std::snprintf(text, sizeof text, "key %d", e.key);
            break;
        case GX_EVENT_PERIODIC:
            std::snprintf(text, sizeof text, "tick");
            break;
        default:
            std::snprintf(text, sizeof text, "kind %d", e.kind);
            break;
    }
    std::string s = text;
    if (e.kind != GX_EVENT_MOUSE && (e.x != 0 || e.y != 0))
        s += " with x " + std::to_string(e.x) + ", y " + std::to_string(e.y);
    if (e.kind != GX_EVENT_KEY && e.key != 0) s += " with key " + std::to_string(e.key);
    return s;
}

// ---- The model ---------------------------------------------------------------

enum class Step { Event, EndOfFile, Unusable };

// What one read of the playback must give, and where the playback then stands.
struct Expected {
    Step step = Step::Event;
    Event event;
    long long line = 0, offset = 0;
    int at_end = 0;
};

struct Number {
    bool found = false;
    int32_t value = 0;
    size_t after = 0;  // the index right after the run
};

int32_t saturated(std::string_view digits, bool negative) {
    size_t first = digits.find_first_not_of('0');
    digits.remove_prefix(first == std::string_view::npos ? digits.size() : first);
    int64_t magnitude = 0;
    if (digits.size() > 10)
        magnitude = int64_t(1) << 40;  // beyond either limit
    else if (!digits.empty())
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    int64_t v = negative ? -magnitude : magnitude;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

Number number_after(std::string_view line, size_t from, bool minus_counts) {
    auto in_run = [&](char c) { return (c >= '0' && c <= '9') || (minus_counts && c == '-'); };
    size_t start = from;
    while (start < line.size() && !in_run(line[start])) ++start;
    if (start == line.size()) return {};
    size_t end = start;
    while (end < line.size() && in_run(line[end])) ++end;
    std::string_view run = line.substr(start, end - start);
    bool negative = run.front() == '-';
    if (negative) run.remove_prefix(1);
    std::string_view digits = run.substr(0, run.find('-'));
    return {true, saturated(digits, negative), end};
}

class Model {
  public:
    explicit Model(std::string_view file) : file_(file) {}

    Expected next() {
        if (run_ > 0) {
            --run_;
            return here(Step::Event, Event{});
        }
        std::string_view piece;
        for (;;) {
            line_ = line_ends_ + 1;
            size_t feed = file_.find('\n', offset_);
            size_t before = (feed == std::string_view::npos ? file_.size() : feed) - offset_;
            if (before >= kPiece) {
                piece = file_.substr(offset_, kPiece);
                offset_ += kPiece;
                break;
            }
            if (feed == std::string_view::npos) {
                offset_ = file_.size();
                Expected e = here(Step::EndOfFile, Event{});
                e.at_end = 1;
                return e;
            }
            piece = file_.substr(offset_, before);
            if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
            offset_ = feed + 1;
            ++line_ends_;
            if (!piece.empty()) break;
        }
        return statement(piece);
    }

  private:
    Expected here(Step step, Event event) const {
        Expected e;
        e.step = step;
        e.event = event;
        e.line = line_;
        e.offset = (long long)offset_;
        return e;
    }

    Expected statement(std::string_view line) {
        const Expected unusable = here(Step::Unusable, Event{});
        if (line.size() < 7) return unusable;
        Event e;
        switch (line[6]) {
            case 'K': {
                Number n = number_after(line, 6, true);
                if (!n.found) return unusable;
                e.kind = GX_EVENT_KEY;
                e.key = int(uint32_t(n.value) & 0xFF);
                return here(Step::Event, e);
            }
            case 'M': {
                Number x = number_after(line, 6, true);
                if (!x.found) return unusable;
                Number y = number_after(line, x.after, true);
                if (!y.found) return unusable;
                e.kind = GX_EVENT_MOUSE;
                e.x = x.value;
                e.y = y.value;
                return here(Step::Event, e);
            }
            case 'P': {
                Number n = number_after(line, 6, false);
                if (!n.found) return unusable;
                run_ = n.value > 0 ? int64_t(n.value) - 1 : 0;
                return here(Step::Event, e);
            }
            default:
                return unusable;
        }
    }

    std::string_view file_;
    size_t offset_ = 0;
    long long line_ends_ = 0;  // line feeds passed
    long long line_ = 0;       // the line of the piece read last
    int64_t run_ = 0;          // periodic events still to come from the last 'P' line
};

// ---- The program under test --------------------------------------------------

struct Setup {
    int home = -1;         // the directory the fuzzer runs in: corpus and artifacts are there
    int private_dir = -1;  // where TOVIK.SCR is written and played
    std::string private_path;
    unsigned long long inputs = 0;
    bool live = false;  // the current wait fell back to live input
};
Setup g;

constexpr const char* kPrivatePrefix = "tovik-fuzz-script-";  // then the process id

void remove_private_dir() {
    std::string script = g.private_path + "/TOVIK.SCR";
    ::unlink(script.c_str());
    ::rmdir(g.private_path.c_str());
}

// A target that fails ends at once (libFuzzer writes the input and exits), so
// its directory stays: the next start removes those of this user's ended
// processes (a directory in use is also locked by its process).
void remove_stale_private_dirs(const std::filesystem::path& base) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(base, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(kPrivatePrefix, 0) != 0) continue;
        const pid_t pid = pid_t(std::atol(name.c_str() + std::strlen(kPrivatePrefix)));
        struct stat st;
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH ||
            ::lstat(e.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        int fd = ::open(e.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) std::filesystem::remove_all(e.path(), ec);
        ::close(fd);
    }
}

// The program waits for live input: the playback is over. Feeds the live click
// that ends the wait.
void on_idle(void*) {
    g.live = true;
    tvh_click(0, 0);
}

// A new file each time: truncating one makes ext4 flush it to the disk at close.
void write_script(const uint8_t* data, size_t size) {
    ::unlink("TOVIK.SCR");
    int fd = ::open("TOVIK.SCR", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        fail("cannot create TOVIK.SCR in %s: %s", g.private_path.c_str(), std::strerror(errno));
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) fail("cannot write TOVIK.SCR: %s", std::strerror(errno));
        data += n;
        size -= size_t(n);
    }
    if (::close(fd) != 0) fail("cannot write TOVIK.SCR: %s", std::strerror(errno));
}

// The log lines after the last line equal to marker.
std::vector<std::string> lines_after(const std::string& marker) {
    std::vector<std::string> lines;
    for (int i = tvh_log_line_count() - 1; i >= 0; --i) {
        std::string line = tvh_log_line(i);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (line == marker) return {lines.rbegin(), lines.rend()};
        lines.push_back(line);
    }
    fail("the marker line \"%s\" is no longer in the log", marker.c_str());
}

void check_position(const Expected& want, const char* when) {
    long long line = -1, offset = -1;
    int at_end = -1;
    tvh_script_position(&line, &offset, &at_end);
    if (line != want.line || offset != want.offset || at_end != want.at_end)
        fail(
            "%s: the playback stands at line %lld, offset %lld, at_end %d; expected line %lld, "
            "offset %lld, at_end %d",
            when, line, offset, at_end, want.line, want.offset, want.at_end);
}

const char* name_of(Step s) {
    return s == Step::EndOfFile ? "the end of the file" : "a line it cannot use";
}

void play(std::string_view file) {
    Model model(file);
    const std::string marker = "fuzz input " + std::to_string(++g.inputs);
    gx_log_printf("%s\n", marker.c_str());
    g.live = false;
    tvh_menu_command(kPlaybackCommand);
    long played = 0;
    bool stopped = false;  // the target stopped the playback at its budget
    for (;;) {
        if (played == kEventBudget) {
            tvh_menu_command(kPlaybackCommand);
            stopped = true;
        }
        int x = 0x5EED, y = 0x5EED;
        char key = 0x5E;
        int kind = gx_wait_event(&x, &y, &key);
        const Event got{kind, x, y, static_cast<unsigned char>(key)};
        if (g.live) {
            if (got != kLiveClick)
                fail("after event %ld the wait for live input delivered %s, not the live click %s",
                     played, describe(got).c_str(), describe(kLiveClick).c_str());
            break;
        }
        if (stopped)
            fail("the playback stopped after %ld events delivered %s", played,
                 describe(got).c_str());
        const Expected want = model.next();
        if (want.step != Step::Event)
            fail("event %ld: the playback delivered %s where the file ends it (%s)", played,
                 describe(got).c_str(), name_of(want.step));
        if (got != want.event)
            fail("event %ld: the playback delivered %s; expected %s", played, describe(got).c_str(),
                 describe(want.event).c_str());
        if (!tvh_menu_checked(kPlaybackCommand))
            fail("event %ld: Playback is not checked while the script plays", played);
        check_position(want, ("event " + std::to_string(played)).c_str());
        ++played;
    }

    if (tvh_menu_checked(kPlaybackCommand)) fail("Playback is still checked after the playback");
    std::vector<std::string> messages = lines_after(marker);
    std::vector<std::string> want_messages;
    if (stopped) {
        check_position(Expected{}, "after the stop");  // the stop closed the stream
    } else {
        const Expected end = model.next();
        if (end.step == Step::Event)
            fail("the playback ended after %ld events; the next should have been %s", played,
                 describe(end.event).c_str());
        check_position(end, "at the end");
        if (end.step == Step::EndOfFile) want_messages.push_back(kEofMessage);
    }
    if (messages != want_messages) {
        std::string got;
        for (const std::string& m : messages) got += " \"" + m + "\"";
        fail("the playback ended (%s) with the log lines [%s ]; expected %s",
             stopped ? "stopped" : "by itself", got.c_str(),
             want_messages.empty() ? "none" : kEofMessage);
    }

    // The next input starts from nothing: no stream, no periodic run left.
    script_close_playback();
    g_script.play_run = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g.home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    remove_stale_private_dirs(base);
    std::string pattern =
        (base / (kPrivatePrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (g.home < 0 || !::mkdtemp(pattern.data()))
        fail("cannot make a private directory %s: %s", pattern.c_str(), std::strerror(errno));
    g.private_path = pattern;
    g.private_dir = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g.private_dir < 0 || ::flock(g.private_dir, LOCK_EX) != 0)
        fail("cannot open %s: %s", pattern.c_str(), std::strerror(errno));
    std::atexit(remove_private_dir);

    tvh_set_idle_hook(on_idle, nullptr);
    open_library_to_drive();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (::fchdir(g.private_dir) != 0) fail("cannot enter %s", g.private_path.c_str());
    write_script(data, size);
    play(std::string_view(reinterpret_cast<const char*>(data), size));
    if (::fchdir(g.home) != 0) fail("cannot return to the fuzzer's directory");
    return 0;
}
