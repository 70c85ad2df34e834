// Renders one game frame under callgrind and counts only that frame: run as
//   valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no frame_instructions
//   normal|squashed
// Both frames are drawn a few times first, so fonts are loaded and glyphs cached.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>

#include "frame_scene.h"

int main(int argc, char** argv) {
    if (argc != 2 ||
        (std::strcmp(argv[1], "normal") != 0 && std::strcmp(argv[1], "squashed") != 0)) {
        std::fprintf(stderr, "usage: frame_instructions normal|squashed\n");
        return 2;
    }
    bench_scene::open_library();
    const bench_scene::Scene normal = bench_scene::make_scene(0),
                             squashed = bench_scene::make_scene(8);
    for (int i = 0; i < 3; ++i) {
        bench_scene::draw_frame(normal);
        bench_scene::draw_frame(squashed);
    }
    const bench_scene::Scene& scene = std::strcmp(argv[1], "normal") == 0 ? normal : squashed;
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_TOGGLE_COLLECT;
    bench_scene::draw_frame(scene);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_STOP_INSTRUMENTATION;
    return 0;
}
