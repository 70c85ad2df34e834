// The glyph atlases of the Windows build (glyph_source.h): the files tovik-atlas
// wrote (sans-EM.atlas, mono-EM.atlas), read from the directory "atlas" beside the
// program at the first use of each face and em. A size whose file is missing or
// cannot be read draws no text.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../glyph_source.h"

namespace {

// The program's directory, ending in a backslash; "" when it cannot be told.
const std::wstring& program_directory() {
    static const std::wstring dir = [] {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
            if (n == 0) return std::wstring();
            if (n < path.size()) {
                path.resize(n);
                break;
            }
            path.resize(path.size() * 2);
        }
        size_t slash = path.find_last_of(L"\\/");
        return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    }();
    return dir;
}

}  // namespace

bool plat::atlas::load(Face face, int em, std::vector<uint8_t>& bytes) {
    const std::wstring& dir = program_directory();
    if (dir.empty()) return false;
    const std::wstring path = dir + L"atlas\\" + (face == Face::Mono ? L"mono-" : L"sans-") +
                              std::to_wstring(em) + L".atlas";
    std::FILE* f = _wfopen(path.c_str(), L"rb");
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
