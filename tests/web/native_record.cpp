// native_record: the beetle game, headless, with its input given on the command
// line, for the browser tests to compare the page's recordings and frames with.
//
//   native_record ACTION...
//
// Each time the game's wait would block, the next action is taken:
//   animate halt step logging record play quit   that Run command (ids 1..8)
//   click:X,Y   the left button at device pixel (X, Y) of the drawing area
//   key:N       the character N (a byte) typed
//   tick        nothing: the clock moves on to the next periodic event
// After the last action the graphics window is closed, as the user would close
// it. TOVIK.SCR is the current directory's. Prints the hash of the last frame
// shown ("ALGORITHM:HEX", as tovik-replay --hashes writes it).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame_hash.h"
#include "game_flow.h"
#include "tovik.h"
#include "tovik_headless.h"

namespace {

std::vector<std::string> g_actions;
size_t g_next = 0;
bool g_closed = false;
uint64_t g_last_frame = 0;
int g_frames = 0;

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "native_record: %s\n", why);
    std::exit(2);
}

int command_id(const std::string& name) {
    static const char* const kNames[] = {"animate", "halt", "step",     "logging",
                                         "record",  "play", "play-one", "quit"};
    for (int i = 0; i < 8; ++i)
        if (name == kNames[i]) return i + 1;
    return 0;
}

void take_next(void*) {
    if (g_next >= g_actions.size()) {
        if (!g_closed) tvh_close_window(TVH_GRAPHICS);
        g_closed = true;
        return;
    }
    const std::string& a = g_actions[g_next++];
    int x = 0, y = 0, n = 0;
    if (int id = command_id(a)) {
        tvh_menu_command(id);
    } else if (std::sscanf(a.c_str(), "click:%d,%d", &x, &y) == 2) {
        tvh_click(x, y);
    } else if (std::sscanf(a.c_str(), "key:%d", &n) == 1) {
        tvh_type_char(static_cast<unsigned char>(n));
    } else if (a != "tick") {
        usage(("unknown action " + a).c_str());
    }
}

void on_stall(const char*, void* user) { take_next(user); }

void on_present(const uint32_t* pixels, int width, int height, void*) {
    g_last_frame = kNewestFrameHash.hash(pixels, size_t(width) * size_t(height));
    ++g_frames;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        g_actions.emplace_back(argv[i]);
        const std::string& a = g_actions.back();
        int x, y, n;
        if (!command_id(a) && a != "tick" && std::sscanf(a.c_str(), "click:%d,%d", &x, &y) != 2 &&
            std::sscanf(a.c_str(), "key:%d", &n) != 1)
            usage(("unknown action " + a).c_str());
    }
    tvh_set_idle_hook(take_next, nullptr);
    tvh_set_stall_handler(on_stall, nullptr);
    tvh_set_present_hook(on_present, nullptr);
    int code = game_main(nullptr, nullptr, "", GX_SHOW_NORMAL);
    if (g_frames == 0) usage("no frame was shown");
    std::printf("%s:%016" PRIx64 "\n", kNewestFrameHash.name, g_last_frame);
    return code;
}
