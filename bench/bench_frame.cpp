// Frame timings: the normal game frame, the frame with 8 squashed beetles, one
// memset of the whole canvas for comparison, and single text calls with a warm
// glyph cache. Each runs in several repetitions, interleaved at random so that a
// busy machine slows all of them alike; the closing ratios compare the fastest
// repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "frame_scene.h"
#include "library_state.h"

namespace {

double fastest(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// Repetitions, reported as their mean, median, spread and fastest.
#define FRAME_BENCHMARK(fn) \
    BENCHMARK(fn)->Repetitions(7)->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true)

const bench_scene::Scene& normal_scene() {
    static const bench_scene::Scene s = bench_scene::make_scene(0);
    return s;
}
const bench_scene::Scene& squashed_scene() {
    static const bench_scene::Scene s = bench_scene::make_scene(8);
    return s;
}

void BM_NormalFrame(benchmark::State& state) {
    for (auto _ : state) {
        bench_scene::draw_frame(normal_scene());
        benchmark::ClobberMemory();
    }
}
FRAME_BENCHMARK(BM_NormalFrame);

void BM_SquashedFrame(benchmark::State& state) {
    for (auto _ : state) {
        bench_scene::draw_frame(squashed_scene());
        benchmark::ClobberMemory();
    }
}
FRAME_BENCHMARK(BM_SquashedFrame);

// The normal frame's parts on their own: the three rectangles, the 150 legs, the
// 125 circles, the 5 texts.
void BM_NormalFramePart(benchmark::State& state) {
    const unsigned part = unsigned(state.range(0));
    state.SetLabel(part == bench_scene::kFields    ? "rectangles"
                   : part == bench_scene::kLines   ? "lines"
                   : part == bench_scene::kCircles ? "circles"
                                                   : "texts");
    for (auto _ : state) {
        bench_scene::draw_frame(normal_scene(), part);
        benchmark::ClobberMemory();
    }
}
FRAME_BENCHMARK(BM_NormalFramePart)
    ->Arg(bench_scene::kFields)
    ->Arg(bench_scene::kLines)
    ->Arg(bench_scene::kCircles)
    ->Arg(bench_scene::kTexts);

void BM_MemsetCanvas(benchmark::State& state) {
    uint32_t* p = g_canvas.canvas.pixels.data();
    const size_t bytes = g_canvas.canvas.pixels.size() * sizeof(uint32_t);
    int v = 0;
    for (auto _ : state) {
        std::memset(p, v++ & 0xFF, bytes);
        benchmark::ClobberMemory();
    }
}
FRAME_BENCHMARK(BM_MemsetCanvas);

void BM_TextLevelLabel(benchmark::State& state) {  // "LEVEL" at size 10: monochrome
    gx_printf_text(GX_BLACK, 0, -230, 10, "LEVEL");
    for (auto _ : state) gx_printf_text(GX_BLACK, 0, -230, 10, "LEVEL");
}
FRAME_BENCHMARK(BM_TextLevelLabel);

void BM_TextPoints(benchmark::State& state) {  // a beetle's points at size 20: smoothed
    gx_printf_text(GX_BLACK, 0, 0, 20, "%d", 456);
    for (auto _ : state) gx_printf_text(GX_BLACK, 0, 0, 20, "%d", 456);
}
FRAME_BENCHMARK(BM_TextPoints);

// Remembers each benchmark's fastest repetition (CPU ns per iteration: on a busy
// machine the wall clock also counts the time others ran) for the ratios.
class Reporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
                ns[r.run_name.function_name +
                   (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                    r.GetAdjustedCPUTime() * (r.time_unit == benchmark::kMicrosecond   ? 1e3
                                              : r.time_unit == benchmark::kMillisecond ? 1e6
                                              : r.time_unit == benchmark::kSecond      ? 1e9
                                                                                       : 1.0);
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    bench_scene::open_library();
    // Interleave the repetitions unless told otherwise.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    bool told = false;
    for (int i = 1; i < argc; ++i) told |= std::strstr(argv[i], "random_interleaving") != nullptr;
    if (!told) args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto get = [&](const char* name) {
        auto it = reporter.ns.find(name);
        return it == reporter.ns.end() ? 0.0 : it->second;
    };
    const double memset_ns = get("BM_MemsetCanvas");
    if (memset_ns > 0) {
        std::printf("fastest repetitions, CPU time:\n");
        std::printf(
            "normal frame   %8.0f ns = %.2f x one memset of the canvas (%0.f ns); goal: at most "
            "2\n",
            get("BM_NormalFrame"), get("BM_NormalFrame") / memset_ns, memset_ns);
        std::printf(
            "squashed frame %8.0f ns = %.2f x one memset of the canvas; goal: at most 3.5\n",
            get("BM_SquashedFrame"), get("BM_SquashedFrame") / memset_ns);
    }
    std::printf(
        "warm text call: %.0f ns shaded (\"456\" at size 20), %.0f ns monochrome "
        "(\"LEVEL\" at size 10)\n",
        get("BM_TextPoints"), get("BM_TextLevelLabel"));
    benchmark::Shutdown();
    return 0;
}
