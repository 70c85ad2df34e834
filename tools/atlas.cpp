// tovik-atlas: renders the glyph atlases of the browser build.
//
// The browser has no FreeType: its text comes from atlases (atlas_format.h) that
// this tool renders with the FreeType glyph source, so that they hold exactly the
// glyphs the desktop draws. It writes into OUTDIR sans-EM.atlas for the default
// face at every em a program can ask for (1 to 127; size 0 is em 14) and
// mono-EM.atlas for the fixed-pitch face at the log window's em (the message log's
// kLogLines), then atlases.txt, their names one a line, last (a build can depend on
// that file).
//
// The browser build runs the native tool: the CMake function tovik_add_atlases
// (CMakeLists.txt) runs the tovik-atlas target of the same build, or the program
// named by TOVIK_ATLAS_TOOL (build/release/tovik-atlas, which ./dev build makes)
// in a cross build; by hand: build/release/tovik-atlas build/web/atlas.
//
// Every size is a file of its own because a page fetches only the few sizes its
// program draws, while all of them together are far more than any page needs.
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
    "Usage: tovik-atlas OUTDIR\n"
    "Render the glyph atlases of the browser build into OUTDIR (made if missing):\n"
    "sans-EM.atlas for the default face at em 1 to 127, mono-EM.atlas for the\n"
    "fixed-pitch face at the log window's em %d, and atlases.txt naming them.\n"
    "\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0 when every atlas was written, 1 when a face is missing or a\n"
    "file could not be written, 2 for a wrong command line.\n";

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

}  // namespace

int main(int argc, char** argv) {
    std::string outdir;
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
        if ((arg.size() > 1 && arg[0] == '-') || !outdir.empty()) {
            std::fprintf(stderr, "%s: unexpected argument '%s'\nTry '%s --help'.\n", kProgram,
                         arg.c_str(), kProgram);
            return 2;
        }
        outdir = arg;
    }
    if (outdir.empty()) {
        std::fprintf(stderr, "%s: no OUTDIR\nTry '%s --help'.\n", kProgram, kProgram);
        return 2;
    }
    std::error_code ec;
    fs::create_directories(outdir, ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, outdir.c_str(), ec.message().c_str());
        return 1;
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
    for (const Job& job : jobs) {
        plat::atlas::SizeGlyphs size;
        if (!render_size(job.face, job.em, size)) {
            std::fprintf(stderr, "%s: the %s face is not installed (fonts-liberation2)\n", kProgram,
                         job.face == plat::Face::Mono ? "fixed-pitch" : "default");
            return 1;
        }
        const std::string name = std::string(job.name) + "-" + std::to_string(job.em) + ".atlas";
        if (!write_file(fs::path(outdir) / name, plat::atlas::encode(size))) return 1;
        index += name + "\n";
    }
    if (!write_file(fs::path(outdir) / "atlases.txt",
                    std::vector<uint8_t>(index.begin(), index.end())))
        return 1;
    return 0;
}
