// The glyph atlases of the Windows build (glyph_source.h): the files tovik-atlas
// wrote (sans-EM.atlas, mono-EM.atlas), read from the directory "atlas" beside the
// program at the first use of each face and em. A size whose file is missing or
// cannot be read draws no text.
#include <windows.h>

#include <string>
#include <vector>

#include "../glyph_source.h"

namespace {

// A bound on what is read: a file larger than this is no atlas of ours.
constexpr int64_t kLargestAtlas = int64_t(1) << 28;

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
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(f, &size) && size.QuadPart <= kLargestAtlas;
    if (ok) bytes.resize(size_t(size.QuadPart));
    for (size_t done = 0; ok && done < bytes.size();) {
        DWORD got = 0;
        ok = ReadFile(f, bytes.data() + done, DWORD(bytes.size() - done), &got, nullptr) && got > 0;
        done += got;
    }
    CloseHandle(f);
    return ok;
}
