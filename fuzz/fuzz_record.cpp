// Fuzz target: recording with the Run commands in between. The script module is
// driven through the wait and the Run commands by a sequence of events and commands
// decoded from the input, in any order: recordings start and stop while scripts
// play, one event at a time or to their end, while live clicks, characters and
// ticks come, and while the script file is replaced by another.
//
// Whenever a recording stops, the script file must stand for exactly the events the
// wait delivered while it ran, played or live, in order: their kinds and their own
// fields (x and y of a click, the key of a character), each written as the statement
// the format gives it, a run of ticks as one periodic statement; a recording that
// delivered nothing leaves the file as it was. The Record and Playback check marks
// follow their flags after every step, and the log holds nothing but the reader's
// end-of-file and cannot-open lines. Any difference is printed and aborts.
//
// An input: its first byte chooses TOVIK.SCR to begin with (below, kStarts), then
// each byte is one step, byte % 10:
//   0 Record   1 Playback   2 Play One
//   3 a wait while animating (a tick, or a scripted event)
//   4 a wait while halted (a scripted event, or the live click it gets)
//   5 a click at device (next % 601, next % 501), and its wait
//   6 the character next, and its wait
//   7 Step (the Run command), and its wait
//   8 a new TOVIK.SCR in the old one's place: next bytes long (255: none), those
//     bytes; while a recording runs it does nothing (a file replaced under a
//     recording takes what it writes along with it)
//   9 waits until the program falls back to live input (at most 64)
// A wait that would block gets a click at the drawing area's top-left corner,
// which it delivers as any live click. Bytes missing at the end read as 0.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "library_state.h"
#include "tovik.h"
#include "tovik_headless.h"

extern const char kFuzzTarget[] = "fuzz_record";

namespace {

struct Event {
    int kind = GX_EVENT_PERIODIC;
    int x = 0, y = 0, key = 0;
    bool operator==(const Event&) const = default;
};

std::string describe(const std::vector<Event>& events) {
    std::string s;
    for (const Event& e : events) {
        char text[64];
        if (e.kind == GX_EVENT_MOUSE)
            std::snprintf(text, sizeof text, " M(%d,%d)", e.x, e.y);
        else if (e.kind == GX_EVENT_KEY)
            std::snprintf(text, sizeof text, " K(%d)", e.key);
        else
            std::snprintf(text, sizeof text, " P");
        s += text;
        if (s.size() > 600) return s + " ...";
    }
    return s;
}

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// The scripts an input may begin with: none, an empty one, a short one, one longer
// than a stream reads ahead (so that a recording that empties it under a playback
// would cut it short), and one that a line not a statement cuts in two.
const std::string kStarts[] = {
    "",
    "",
    "TOVIK_MOUSE(1, 2);\r\nTOVIK_PERIODIC(3);\r\nTOVIK_KBD(65);\r\n",
    repeat("TOVIK_PERIODIC(3);\r\nTOVIK_MOUSE(1, 2);\r\n\r\n\r\nTOVIK_KBD(65);\r\n", 150),
    "TOVIK_KBD(1);\r\nTOVIK_PERIODIC(2);\r\nnot a statement\r\nTOVIK_MOUSE(-5, 6);\r\n",
};
constexpr int kStartCount = int(sizeof kStarts / sizeof *kStarts);

struct Setup {
    int home = -1, private_dir = -1;
    std::string private_path;
    unsigned long long inputs = 0;
    bool stalled = false;
};
Setup g;

std::string read_file(const char* name) {
    std::ifstream f(name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool file_exists() { return ::access("TOVIK.SCR", F_OK) == 0; }

// A new file in the old one's place, as saving another over it does.
void replace_file(const std::string* bytes) {
    ::unlink("TOVIK.SCR");
    if (!bytes) return;
    int fd = ::open("TOVIK.SCR", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes->data(), bytes->size()) != ssize_t(bytes->size()) ||
        ::close(fd) != 0)
        fail("cannot write TOVIK.SCR in %s: %s", g.private_path.c_str(), std::strerror(errno));
}

// The events a recorded file stands for; fails on any line the recorder would not
// have written.
std::vector<Event> recorded_events(const std::string& file) {
    std::vector<Event> events;
    size_t at = 0;
    while (at < file.size()) {
        const size_t end = file.find("\r\n", at);
        if (end == std::string::npos)
            fail("the recording ends in a cut line: %s", file.c_str() + at);
        const std::string line = file.substr(at, end - at);
        at = end + 2;
        int a = 0, b = 0;
        char again[64] = "";
        if (std::sscanf(line.c_str(), "TOVIK_MOUSE(%d, %d);", &a, &b) == 2) {
            std::snprintf(again, sizeof again, "TOVIK_MOUSE(%d, %d);", a, b);
            events.push_back({GX_EVENT_MOUSE, a, b, 0});
        } else if (std::sscanf(line.c_str(), "TOVIK_KBD(%d);", &a) == 1 && a >= -128 && a <= 127) {
            std::snprintf(again, sizeof again, "TOVIK_KBD(%d);", a);
            events.push_back({GX_EVENT_KEY, 0, 0, a & 0xFF});
        } else if (std::sscanf(line.c_str(), "TOVIK_PERIODIC(%d);", &a) == 1 && a > 0) {
            std::snprintf(again, sizeof again, "TOVIK_PERIODIC(%d);", a);
            if (events.size() + size_t(a) > 100000) fail("a periodic run of %d recorded", a);
            events.insert(events.end(), size_t(a), Event{});
        }
        if (line != again) fail("not a statement the recorder writes: \"%s\"", line.c_str());
    }
    return events;
}

void on_stall(const char*, void*) {
    g.stalled = true;
    tvh_click(0, 0);
}

// One wait, as a program makes it: its event in the recorder's terms.
Event wait_once() {
    g.stalled = false;
    int x = 0, y = 0;
    char key = 0;
    const int kind = gx_wait_event(&x, &y, &key);
    if (kind == GX_EVENT_MOUSE) return {kind, x, y, 0};
    if (kind == GX_EVENT_KEY) return {kind, 0, 0, static_cast<unsigned char>(key)};
    if (kind != GX_EVENT_PERIODIC) fail("the wait delivered kind %d", kind);
    return {};
}

void check_marks(const char* when) {
    if (bool(tvh_menu_checked(kCmdRecord)) != g_script.recording)
        fail("%s: Record's check mark is %d while recording is %d", when,
             tvh_menu_checked(kCmdRecord), int(g_script.recording));
    if (bool(tvh_menu_checked(kCmdPlayback)) != g_script.playing)
        fail("%s: Playback's check mark is %d while playing is %d", when,
             tvh_menu_checked(kCmdPlayback), int(g_script.playing));
}

// The state of the recording under way: what it delivered, and the file before it.
struct Recording {
    std::vector<Event> delivered;
    std::string file_before;
    bool existed_before = false;
};

void check_stopped(const Recording& r, int step) {
    if (g_script.writer >= 0 || g_script.record_run != 0)
        fail("step %d: a stopped recording keeps its file or its run", step);
    if (r.delivered.empty()) {
        if (file_exists() != r.existed_before || read_file("TOVIK.SCR") != r.file_before)
            fail("step %d: a recording that delivered nothing changed the file", step);
        return;
    }
    const std::vector<Event> written = recorded_events(read_file("TOVIK.SCR"));
    if (written != r.delivered)
        fail("step %d: the recording wrote%s\n  but delivered%s", step, describe(written).c_str(),
             describe(r.delivered).c_str());
}

void run(std::string_view input) {
    size_t at = 0;
    auto next = [&]() -> unsigned {
        return at < input.size() ? static_cast<unsigned char>(input[at++]) : 0;
    };
    const int start = int(next() % unsigned(kStartCount));
    replace_file(start == 0 ? nullptr : &kStarts[start]);
    const std::string marker = "fuzz input " + std::to_string(++g.inputs);
    gx_log_printf("%s\n", marker.c_str());

    Recording recording;
    for (int step = 0; at < input.size() && step < 256; ++step) {
        const bool was_recording = g_script.recording;
        std::vector<Event> delivered;
        switch (next() % 10) {
            case 0:
                if (!was_recording) {
                    recording = Recording{};
                    recording.existed_before = file_exists();
                    recording.file_before = read_file("TOVIK.SCR");
                }
                run_command(kCmdRecord);
                if (was_recording) check_stopped(recording, step);
                break;
            case 1:
                run_command(kCmdPlayback);
                break;
            case 2:
                run_command(kCmdPlayOne);
                break;
            case 3:
                gx_animate(GX_ANIMATE_RUN);
                delivered.push_back(wait_once());
                gx_animate(GX_ANIMATE_HALT);
                break;
            case 4:
                delivered.push_back(wait_once());
                break;
            case 5: {
                const int x = int(next() % 601), y = int(next() % 501);
                tvh_click(x, y);
                delivered.push_back(wait_once());
                break;
            }
            case 6:
                tvh_type_char(next());
                delivered.push_back(wait_once());
                break;
            case 7:
                run_command(kCmdStep);
                delivered.push_back(wait_once());
                break;
            case 8: {
                const unsigned length = next();
                std::string bytes;
                for (unsigned i = 0; i < length && length != 255; ++i) bytes += char(next());
                if (!g_script.recording) replace_file(length == 255 ? nullptr : &bytes);
                break;
            }
            default:
                for (int i = 0; i < 64; ++i) {
                    delivered.push_back(wait_once());
                    if (g.stalled) break;
                }
                break;
        }
        if (g_script.recording)
            recording.delivered.insert(recording.delivered.end(), delivered.begin(),
                                       delivered.end());
        check_marks(("step " + std::to_string(step)).c_str());
    }
    if (g_script.recording) {
        run_command(kCmdRecord);
        check_stopped(recording, -1);
    }

    // The log since the marker: only the reader's own lines.
    bool after = false;
    for (int i = 0; i < tvh_log_line_count(); ++i) {
        std::string line = tvh_log_line(i);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (line == marker) {
            after = true;
            continue;
        }
        if (after && line != "EOF encountered in script file TOVIK.SCR" &&
            line != "Cannot open script file TOVIK.SCR for reading")
            fail("the log says \"%s\"", line.c_str());
    }

    // The next input starts from nothing: no stream, no run left, halted.
    script_close();
    g_script = ScriptState{};
    plat::check_menu_item(g_canvas.run_menu, kCmdRecord, false);
    plat::check_menu_item(g_canvas.run_menu, kCmdPlayback, false);
    gx_animate(GX_ANIMATE_HALT);
    g_run.step_requested = false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g.home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    g.private_path = private_directory("tovik-fuzz-record-");
    g.private_dir = ::open(g.private_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g.home < 0 || g.private_dir < 0)
        fail("cannot open %s: %s", g.private_path.c_str(), std::strerror(errno));
    tvh_set_stall_handler(on_stall, nullptr);
    open_library_to_drive();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (::fchdir(g.private_dir) != 0) fail("cannot enter %s", g.private_path.c_str());
    run(std::string_view(reinterpret_cast<const char*>(data), size));
    if (::fchdir(g.home) != 0) fail("cannot return to the fuzzer's directory");
    return 0;
}
