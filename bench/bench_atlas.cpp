// Reading glyph atlases, as the browser's text does at the first use of a size:
// opening one (its hash and every record and run checked) and unpacking all 256 of
// its glyphs, for the sizes the game uses, the largest, and all 128 that
// tovik-atlas writes. The atlases are rendered here with the FreeType source, as
// tovik-atlas renders them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <vector>

#include "atlas_format.h"
#include "glyph_source.h"

namespace {

using plat::Face;

const std::vector<uint8_t>& atlas_of(Face face, int em) {
    static std::map<std::pair<int, int>, std::vector<uint8_t>> made;
    std::vector<uint8_t>& bytes = made[{int(face), em}];
    if (bytes.empty()) {
        plat::atlas::SizeGlyphs s;
        s.face = face;
        s.em = em;
        if (!plat::glyphs::open_size(face, em, s.cell)) {
            std::fprintf(stderr, "bench_atlas: no FreeType face\n");
            std::abort();
        }
        for (int b = 0; b < 256; ++b) {
            s.offsets[b] = s.levels.size();
            plat::glyphs::render(face, em, static_cast<unsigned char>(b), s.boxes[b], s.levels);
        }
        bytes = plat::atlas::encode(s);
    }
    return bytes;
}

// args: face (0 sans, 1 mono), em (0: all 128), unpack the glyphs too (0 or 1)
void BM_ReadAtlas(benchmark::State& state) {
    const Face face = state.range(0) ? Face::Mono : Face::Sans;
    const int em = int(state.range(1));
    std::vector<const std::vector<uint8_t>*> atlases;
    if (em == 0) {
        for (int e = 1; e <= 127; ++e) atlases.push_back(&atlas_of(Face::Sans, e));
        atlases.push_back(&atlas_of(Face::Mono, 12));
    } else {
        atlases.push_back(&atlas_of(face, em));
    }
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
