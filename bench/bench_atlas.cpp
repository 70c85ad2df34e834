// Reading glyph atlases, as the text does at the first use of a size: inflating
// one from the pack built into the library, opening it (its hash and every record
// and run checked) and unpacking all 256 of its glyphs, for the sizes the game
// uses, the largest, and all 128 that tovik-atlas writes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "atlas_format.h"
#include "glyph_source.h"

namespace {

using plat::Face;

// An atlas as the library's built-in source inflates it.
const std::vector<uint8_t>& atlas_of(Face face, int em) {
    static std::map<std::pair<int, int>, std::vector<uint8_t>> made;
    std::vector<uint8_t>& bytes = made[{int(face), em}];
    if (bytes.empty() && !plat::atlas::load(face, em, bytes)) {
        std::fprintf(stderr, "bench_atlas: no built-in atlas at em %d\n", em);
        std::abort();
    }
    return bytes;
}

std::vector<std::pair<Face, int>> sizes_of(Face face, int em) {  // em 0: all 128
    if (em != 0) return {{face, em}};
    std::vector<std::pair<Face, int>> all;
    for (int e = 1; e <= 127; ++e) all.push_back({Face::Sans, e});
    all.push_back({Face::Mono, 12});
    return all;
}

// args: face (0 sans, 1 mono), em (0: all 128). Inflating from the pack alone.
void BM_InflateAtlas(benchmark::State& state) {
    const auto sizes = sizes_of(state.range(0) ? Face::Mono : Face::Sans, int(state.range(1)));
    size_t bytes = 0;
    for (auto [face, em] : sizes) bytes += atlas_of(face, em).size();
    std::vector<uint8_t> out;
    for (auto _ : state) {
        for (auto [face, em] : sizes) {
            if (!plat::atlas::load(face, em, out)) state.SkipWithError("no atlas");
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["atlas_bytes"] = double(bytes);
}

BENCHMARK(BM_InflateAtlas)
    ->ArgNames({"mono", "em"})
    ->Args({0, 10})
    ->Args({0, 14})
    ->Args({0, 20})
    ->Args({1, 12})
    ->Args({0, 127})
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond);

// args: face (0 sans, 1 mono), em (0: all 128), unpack the glyphs too (0 or 1)
void BM_ReadAtlas(benchmark::State& state) {
    std::vector<const std::vector<uint8_t>*> atlases;
    for (auto [face, em] : sizes_of(state.range(0) ? Face::Mono : Face::Sans, int(state.range(1))))
        atlases.push_back(&atlas_of(face, em));
    size_t bytes = 0;
    for (auto* a : atlases) bytes += a->size();
    std::vector<uint8_t> levels;
    for (auto _ : state) {
        for (auto* bytes_of : atlases) {
            plat::atlas::Atlas a;
            std::vector<uint8_t> copy = *bytes_of;  // as the loader hands them over
            if (!plat::atlas::parse(std::move(copy), a)) state.SkipWithError("damaged");
            if (state.range(2)) {
                levels.clear();
                for (int b = 0; b < 256; ++b)
                    plat::atlas::append_levels(a, static_cast<unsigned char>(b), levels);
            }
            benchmark::DoNotOptimize(levels.data());
        }
    }
    state.counters["atlas_bytes"] = double(bytes);
}

BENCHMARK(BM_ReadAtlas)
    ->ArgNames({"mono", "em", "unpack"})
    ->Args({0, 10, 0})
    ->Args({0, 10, 1})
    ->Args({0, 14, 0})
    ->Args({0, 14, 1})
    ->Args({0, 20, 0})
    ->Args({0, 20, 1})
    ->Args({1, 12, 0})
    ->Args({1, 12, 1})
    ->Args({0, 127, 0})
    ->Args({0, 127, 1})
    ->Args({0, 0, 0})
    ->Args({0, 0, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
