// tovik-atlas: renders the glyph atlases, the one source of every build's text.
//
// The libraries draw text from atlases (atlas_format.h) that this tool renders with
// the FreeType glyph source at build time, so that no program's pixels depend on
// the fonts of the machine it runs on. Every size a program can ask for is
// rendered: the default face at em 1 to 127 (size 0 is em 14) and the fixed-pitch
// face at the log window's em (the message log's kLogLines). FreeType and
// fontconfig are this tool's alone; it links the FreeType build of the headless
// library, which is never installed.
//
//   --pack FILE  the pack of them all, each atlas a zlib stream, which the native
//                libraries hold (atlas_builtin.cpp);
//   OUTDIR       one file a size for the browser, which fetches only the few sizes
//                a page draws: sans-EM.atlas and mono-EM.atlas, then atlases.txt,
//                their names one a line, last (a build can depend on that file).
//
// The build runs it through the CMake functions tovik_atlas_pack and
// tovik_add_atlases (CMakeLists.txt): this build's tovik-atlas target, or in a
// cross build (the browser's, a Windows one) the native program named by
// TOVIK_ATLAS_TOOL (build/release/tovik-atlas, which ./dev build makes); by hand:
// build/release/tovik-atlas build/web/atlas.
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "atlas_format.h"
#include "glyph_source.h"
#include "library_state.h"
#include "tovik.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgram = "tovik-atlas";
constexpr int kMaxSansEm = 127;
constexpr int kMonoEms[] = {kLogLines.font.em_px};  // the log window's

constexpr const char* kHelp =
    "Usage: tovik-atlas [--pack FILE] [OUTDIR]\n"
    "Render the glyph atlases, the default face at em 1 to 127 and the fixed-pitch\n"
    "face at the log window's em %d: into FILE as one pack of them all, which the\n"
    "native libraries hold, and into OUTDIR (made if missing) as a file a size for\n"
    "the browser, sans-EM.atlas and mono-EM.atlas, and atlases.txt naming them.\n"
    "\n"
    "  --pack FILE        write the pack into FILE\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0 when every atlas was written, 1 when a face is missing or a\n"
    "file could not be written, 2 for a wrong command line (no FILE or OUTDIR).\n";

// One face at one em, rendered by the glyph source.
bool render_size(plat::Face face, int em, plat::atlas::SizeGlyphs& out) {
    out.face = face;
    out.em = em;
    if (!plat::glyphs::open_size(face, em, out.cell)) return false;
    for (int b = 0; b < 256; ++b) {
        out.offsets[b] = out.levels.size();
        plat::glyphs::render(face, em, static_cast<unsigned char>(b), out.boxes[b], out.levels);
    }
    return true;
}

bool write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), std::strerror(errno));
        return false;
    }
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const int saved = errno;
    if (std::fclose(f) != 0 || !wrote) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(),
                     std::strerror(wrote ? errno : saved));
        return false;
    }
    return true;
}

// A file that is whole or absent: written beside its place, then renamed onto it,
// so that a build never takes a half-written pack for a finished one.
bool write_replacing(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::path part = path;
    part += ".part";
    if (!write_file(part, bytes)) return false;
    std::error_code ec;
    fs::rename(part, path, ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

// One atlas as a zlib stream, compressed as small as zlib makes it.
bool compress(const std::vector<uint8_t>& atlas, std::vector<uint8_t>& out) {
    uLongf size = compressBound(uLong(atlas.size()));
    out.resize(size);
    if (compress2(out.data(), &size, atlas.data(), uLong(atlas.size()), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outdir, pack;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::printf(kHelp, kLogLines.font.em_px);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s %d.%d.%d\n", kProgram, TOVIK_VERSION_MAJOR, TOVIK_VERSION_MINOR,
                        TOVIK_VERSION_PATCH);
            return 0;
        }
        if (arg == "--pack" && i + 1 < argc && pack.empty()) {
            pack = argv[++i];
            continue;
        }
        if ((arg.size() > 1 && arg[0] == '-') || !outdir.empty()) {
            std::fprintf(stderr, "%s: unexpected argument '%s'\nTry '%s --help'.\n", kProgram,
                         arg.c_str(), kProgram);
            return 2;
        }
        outdir = arg;
    }
    if (outdir.empty() && pack.empty()) {
        std::fprintf(stderr, "%s: no --pack FILE and no OUTDIR\nTry '%s --help'.\n", kProgram,
                     kProgram);
        return 2;
    }
    if (!outdir.empty()) {
        std::error_code ec;
        fs::create_directories(outdir, ec);
        if (ec) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgram, outdir.c_str(), ec.message().c_str());
            return 1;
        }
    }

    struct Job {
        plat::Face face;
        const char* name;
        int em;
    };
    std::vector<Job> jobs;
    for (int em = 1; em <= kMaxSansEm; ++em) jobs.push_back({plat::Face::Sans, "sans", em});
    for (int em : kMonoEms) jobs.push_back({plat::Face::Mono, "mono", em});

    std::string index;
    std::vector<plat::atlas::PackEntry> entries;
    for (const Job& job : jobs) {
        plat::atlas::SizeGlyphs size;
        if (!render_size(job.face, job.em, size)) {
            std::fprintf(stderr, "%s: the %s face is not installed (fonts-liberation2)\n", kProgram,
                         job.face == plat::Face::Mono ? "fixed-pitch" : "default");
            return 1;
        }
        const std::vector<uint8_t> atlas = plat::atlas::encode(size);
        if (!pack.empty()) {
            plat::atlas::PackEntry& e = entries.emplace_back();
            e.face = job.face;
            e.em = job.em;
            e.size = atlas.size();
            if (!compress(atlas, e.packed)) {
                std::fprintf(stderr, "%s: zlib could not compress the %s atlas at em %d\n",
                             kProgram, job.name, job.em);
                return 1;
            }
        }
        if (outdir.empty()) continue;
        const std::string name = std::string(job.name) + "-" + std::to_string(job.em) + ".atlas";
        if (!write_file(fs::path(outdir) / name, atlas)) return 1;
        index += name + "\n";
    }
    if (!pack.empty() && !write_replacing(pack, plat::atlas::encode_pack(entries))) return 1;
    if (!outdir.empty() && !write_file(fs::path(outdir) / "atlases.txt",
                                       std::vector<uint8_t>(index.begin(), index.end())))
        return 1;
    return 0;
}
