// tovik-manpages: the manual pages of the interface, from the headers' comments; run by
// the build (cmake/tovikManPages.cmake).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "man_pages.h"

namespace {

// Starts every message this program writes on stderr, so each one names the tool.
constexpr const char* kProgram = "tovik-manpages";
constexpr const char* kHelp =
    "Usage: tovik-manpages --version VERSION HEADER HEADLESS_HEADER OUTDIR\n"
    "Write the manual pages of HEADER into OUTDIR (made if missing): the overview,\n"
    "named by the header, with the environment of the unattended run from\n"
    "HEADLESS_HEADER, a page for each call or group of calls, and a link page for\n"
    "each further name of a group.\n"
    "\n"
    "  --version VERSION  the version the pages name\n"
    "  --help             show this help and exit\n"
    "\n"
    "Exit status: 0 when every page was written, 1 when a file could not be read or\n"
    "written, 2 for a wrong command line.\n";

// Reads the whole file into out byte for byte, in binary so line ends are not translated. When the
// file cannot be opened, out is left as it was and the function returns false after saying why.
bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgram, path.c_str(),
                     std::strerror(errno));
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// The stream is checked only after close. A failed open, a failed write and a failed flush on
// close all end here as false after saying why.
bool write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, path.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

// Takes three paths in a fixed order (HEADER, HEADLESS_HEADER, OUTDIR), and --version takes its
// own value. Nothing is written before both headers are read and the main header is parsed.
int main(int argc, char** argv) {
    std::string version;
    std::string paths[3];
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        // A --version given as the last argument skips this branch and is refused below as
        // unexpected, since it starts with '-'. When --version is repeated, the last value wins.
        if (arg == "--version" && i + 1 < argc) {
            version = argv[++i];
        } else if (arg.empty() || arg[0] == '-' || positional == 3) {
            std::fprintf(stderr, "%s: unexpected argument '%s'\nTry '%s --help'.\n", kProgram,
                         arg.c_str(), kProgram);
            return 2;
        } else {
            paths[positional++] = arg;
        }
    }
    // This is checked only after the whole line is read, so "HEADER --version 1.0" gets past the
    // loop and then fails here for the two missing paths.
    if (positional != 3 || version.empty()) {
        std::fprintf(
            stderr,
            "%s: needs --version VERSION, HEADER, HEADLESS_HEADER and OUTDIR\nTry '%s --help'.\n",
            kProgram, kProgram);
        return 2;
    }

    std::string header_source, headless_source;
    if (!read_file(paths[0], header_source) || !read_file(paths[1], headless_source)) return 1;
    const man::Header header = man::parse_header(header_source);
    // A header with no top comment or no banner section would give empty pages, so it is failed
    // like an unreadable file, with status 1.
    if (header.name.empty() || header.sections.empty()) {
        std::fprintf(stderr, "%s: %s has no top comment \"NAME: summary\" or no sections\n",
                     kProgram, paths[0].c_str());
        return 1;
    }

    const std::filesystem::path outdir = paths[2];
    std::error_code error;
    // The error_code form reports through error instead of throwing, and an OUTDIR that is already
    // a directory is no error.
    std::filesystem::create_directories(outdir, error);
    if (error) {
        std::fprintf(stderr, "%s: cannot make %s: %s\n", kProgram, outdir.c_str(),
                     error.message().c_str());
        return 1;
    }
    for (const man::Page& page :
         man::write_pages(header, man::environment_text(headless_source), version)) {
        // Only the file name of page.file is kept, so man3/NAME.3 is written straight into OUTDIR.
        // The first page that cannot be written ends the run, and the pages written before it
        // stay.
        if (!write_file(outdir / std::filesystem::path(page.file).filename(), page.text)) return 1;
    }
    return 0;
}
