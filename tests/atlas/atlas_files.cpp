// plat::atlas::load for the native builds that link the atlas glyph source (the
// browser-files tests, tovik_atlas_tests): reads sans-EM.atlas or mono-EM.atlas from the
// directory TOVIK_ATLAS_DIR names, else from the one tovik-atlas wrote in this build.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "glyph_source.h"

bool plat::atlas::load(Face face, int em, std::vector<uint8_t>& bytes) {
    const char* dir = std::getenv("TOVIK_ATLAS_DIR");
    if (!dir || !*dir) dir = TOVIK_BUILD_ATLAS_DIR;
    const std::string path = std::string(dir) + (face == Face::Mono ? "/mono-" : "/sans-") +
                             std::to_string(em) + ".atlas";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes.clear();
    unsigned char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
