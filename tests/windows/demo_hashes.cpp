// The game's frames on Windows: the beetle game played headless from a script, as
// tovik-replay SCRIPT --hashes LIST plays it on Linux, writes the same list: the
// format line, then a hash of every frame shown until the script has ended.
//   demo_hashes SCRIPT LIST
// Exit status 0 when the list was written, 1 when not, 2 for wrong arguments.
#include <cstdio>

#include "frame_hash.h"
#include "game_flow.h"
#include "platform.h"
#include "private_script_run.h"
#include "tovik.h"
#include "tovik_headless.h"

namespace {

struct Run {
    std::FILE* list = nullptr;
    bool ended = false;  // the script has ended: later frames are the quit's
    bool failed = false;
};

void on_present(const uint32_t* pixels, int width, int height, void* user) {
    Run& r = *static_cast<Run*>(user);
    if (r.ended || r.failed) return;
    if (width != plat::kDrawingAreaWidth || height != plat::kDrawingAreaHeight) {
        std::fprintf(stderr, "demo_hashes: a frame of %d x %d pixels\n", width, height);
        r.failed = true;
        return;
    }
    const size_t count = size_t(width) * size_t(height);
    r.failed =
        std::fprintf(r.list, "%s:%016llx\n", kNewestFrameHash.name,
                     static_cast<unsigned long long>(kNewestFrameHash.hash(pixels, count))) < 0;
}

void on_ended(void* user) { static_cast<Run*>(user)->ended = true; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_hashes SCRIPT LIST\n");
        return 2;
    }
    Run run;
    run.list = std::fopen(argv[2], "wb");  // line ends as the Linux list has them
    if (!run.list || std::fprintf(run.list, "%s\n", kHashListFormat) < 0) {
        std::perror(argv[2]);
        return 1;
    }
    headless::ScriptRunHooks hooks{nullptr, on_ended, &run};
    if (headless::start_private_script_run(argv[1], "tovik-hashes-", hooks).step !=
        headless::ScriptRunFailure::kNone) {
        std::fprintf(stderr, "demo_hashes: cannot play %s\n", argv[1]);
        return 1;
    }
    tvh_set_present_hook(on_present, &run);
    game_main(nullptr, nullptr, "", GX_SHOW_NORMAL);
    tvh_set_present_hook(nullptr, nullptr);
    headless::end_private_script_run();
    const bool written = std::fclose(run.list) == 0 && !run.failed;
    if (!written) std::fprintf(stderr, "demo_hashes: %s was not written whole\n", argv[2]);
    return written && run.ended ? 0 : 1;
}
