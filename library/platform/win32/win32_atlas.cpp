// The glyph atlases of the Windows build (glyph_source.h): the files tovik-atlas
// wrote (sans-EM.atlas, mono-EM.atlas), read at the first use of each face and em
// from the directory "atlas" beside the program, or else beside the module that
// holds this code (tovik.dll, for a program linked to it). A size whose file is
// missing or cannot be read draws no text.
#include <windows.h>

#include <string>
#include <vector>

#include "../glyph_source.h"

namespace {

// A bound on what is read: a file larger than this is no atlas of ours.
constexpr int64_t kLargestAtlas = int64_t(1) << 28;

// The directory of a module (null: the program), ending in a backslash; "" when it
// cannot be told.
std::wstring module_directory(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(module, path.data(), DWORD(path.size()));
        if (n == 0) return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Where atlas directories are looked for, in order: beside the program, then beside
// this module when it is another one.
const std::vector<std::wstring>& atlas_directories() {
    static const std::vector<std::wstring> dirs = [] {
        std::vector<std::wstring> found;
        std::wstring program = module_directory(nullptr);
        if (!program.empty()) found.push_back(program + L"atlas\\");
        HMODULE self = nullptr;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCWSTR>(&module_directory), &self)) {
            std::wstring library = module_directory(self);
            if (!library.empty() && library != program) found.push_back(library + L"atlas\\");
        }
        return found;
    }();
    return dirs;
}

bool read_whole(const std::wstring& path, std::vector<uint8_t>& bytes) {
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

}  // namespace

bool plat::atlas::load(Face face, int em, std::vector<uint8_t>& bytes) {
    const std::wstring name =
        (face == Face::Mono ? L"mono-" : L"sans-") + std::to_wstring(em) + L".atlas";
    for (const std::wstring& dir : atlas_directories())
        if (read_whole(dir + name, bytes)) return true;
    return false;
}
