// tovik-replay: runs the beetle game headless with a script as its input.
//
//   tovik-replay SCRIPT [--state] [--png FILE] [--frames DIR] [--hashes FILE]
//
// The game starts as it would on the desktop and the script is played exactly as
// Ctrl+P right after the start would play it. The library reads "TOVIK.SCR" in
// the current directory, so the replay runs in a private temporary directory
// holding a copy of SCRIPT; the user's own files are never touched. When the
// script ends, the game window is closed and the game ends as it would on a quit.
//
// Prints the number of events, the final score and level, the wall time and the
// events per second. --state also prints the game's state after the script's
// last event, one line per beetle (INDEX X Y SIZE SPEED COLOR HEADING STATE
// LEG_PHASE) and then "score=N level=L running=R". --png saves the last frame
// shown, --frames every frame shown as DIR/frame_NNNNNN.png, --hashes one FNV-1a
// hash (over the 32-bit pixels) of each frame shown per line.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "game_flow.h"
#include "tovik.h"
#include "tovik_headless.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPlaybackCommand = 6;

struct Replay {
    std::string png_path;
    std::string frames_dir;
    FILE* hashes = nullptr;
    long events = 0;
    long frames = 0;
    int idle_calls = 0;
    bool have_state = false;
    GameState state;
    Swarm swarm;
};

uint64_t fnv1a(const uint32_t* pixels, size_t count) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i) h = (h ^ pixels[i]) * 1099511628211ull;
    return h;
}

void on_event(int kind, const GameState* state, const Swarm* swarm, void* user) {
    Replay& r = *static_cast<Replay*>(user);
    if (kind == GX_EVENT_QUIT) return;  // the quit is the replayer's own, not the script's
    ++r.events;
    if (state && swarm) {
        r.have_state = true;
        r.state = *state;
        r.swarm = *swarm;
    }
}

void on_present(const uint32_t* pixels, int width, int height, void* user) {
    Replay& r = *static_cast<Replay*>(user);
    ++r.frames;
    if (r.hashes)
        std::fprintf(r.hashes, "%016llx\n",
                     static_cast<unsigned long long>(fnv1a(pixels, size_t(width) * size_t(height))));
    if (!r.frames_dir.empty()) {
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%06ld.png", r.frames);
        tvh_save_window_png(TVH_GRAPHICS, (r.frames_dir + name).c_str());
    }
}

// The first time the game waits, the user presses Ctrl+P; the next time it waits
// for live input, the script has ended: close the game.
void on_idle(void* user) {
    Replay& r = *static_cast<Replay*>(user);
    if (r.idle_calls++ == 0) {
        tvh_menu_command(kPlaybackCommand);
        return;
    }
    if (!r.png_path.empty()) tvh_save_window_png(TVH_GRAPHICS, r.png_path.c_str());
    r.png_path.clear();
    tvh_close_window(TVH_GRAPHICS);
}

void on_stall(const char*, void* user) { on_idle(user); }

int usage() {
    std::fprintf(stderr,
                 "usage: tovik-replay SCRIPT [--state] [--png FILE] [--frames DIR] [--hashes FILE]\n");
    return 2;
}

void print_state(const Replay& r) {
    for (int i = 0; i < SWARM_SIZE; ++i) {
        const Beetle& b = r.swarm.beetles[i];
        std::printf("%d %d %d %d %d %d %d %d %d\n", i, b.x, b.y, b.size, b.speed, b.color, b.heading,
                    b.state, b.leg_phase);
    }
    std::printf("score=%d level=%d running=%d\n", r.state.score, r.state.level, r.state.running);
}

}  // namespace

int main(int argc, char** argv) {
    std::string script;
    bool want_state = false;
    std::string hashes_path;
    Replay r;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--state") {
            want_state = true;
        } else if ((a == "--png" || a == "--frames" || a == "--hashes") && i + 1 < argc) {
            std::string v = fs::absolute(argv[++i]).string();
            (a == "--png" ? r.png_path : a == "--frames" ? r.frames_dir : hashes_path) = v;
        } else if (!a.empty() && a[0] != '-' && script.empty()) {
            script = a;
        } else {
            return usage();
        }
    }
    if (script.empty()) return usage();

    std::error_code ec;
    if (!fs::is_regular_file(script, ec)) {
        std::fprintf(stderr, "tovik-replay: cannot read the script %s\n", script.c_str());
        return 1;
    }
    if (!r.frames_dir.empty()) fs::create_directories(r.frames_dir, ec);
    if (!hashes_path.empty() && !(r.hashes = std::fopen(hashes_path.c_str(), "w"))) {
        std::fprintf(stderr, "tovik-replay: cannot write %s\n", hashes_path.c_str());
        return 1;
    }

    char dir_template[] = "/tmp/tovik-replay-XXXXXX";
    const char* dir = mkdtemp(dir_template);
    if (!dir) {
        std::fprintf(stderr, "tovik-replay: cannot make a private directory\n");
        return 1;
    }
    fs::path work = dir;
    fs::path original = fs::current_path();
    fs::copy_file(fs::absolute(script), work / "TOVIK.SCR", ec);
    if (ec || chdir(dir) != 0) {
        std::fprintf(stderr, "tovik-replay: cannot copy the script into %s\n", dir);
        fs::remove_all(work, ec);
        return 1;
    }

    game_set_observer(on_event, &r);
    tvh_set_idle_hook(on_idle, &r);
    tvh_set_stall_handler(on_stall, &r);
    tvh_set_present_hook(on_present, &r);

    auto start = std::chrono::steady_clock::now();
    int code = game_main(nullptr, nullptr, "", GX_SHOW_NORMAL);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    fs::current_path(original, ec);  // on failure only the temporary directory stays behind
    fs::remove_all(work, ec);
    if (r.hashes) std::fclose(r.hashes);

    std::printf("events %ld\n", r.events);
    std::printf("score %d\n", r.state.score);
    std::printf("level %d\n", r.state.level);
    std::printf("wall %.3f s\n", seconds);
    std::printf("events/s %.0f\n", seconds > 0 ? double(r.events) / seconds : 0.0);
    if (want_state) print_state(r);
    return code;
}
