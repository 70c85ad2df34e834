// Text between the platform's UTF-8 strings and the UTF-16 of the Windows calls.
#pragma once

#include <windows.h>

#include <string>

namespace plat::win32 {

// UTF-16 of a UTF-8 string; with ansi_fallback, a string that is not UTF-8 is read
// in the system's code page instead of giving "" (a path some other program wrote).
inline std::wstring wide(const char* utf8, bool ansi_fallback = false) {
    if (!utf8 || !*utf8) return {};
    UINT page = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    int n = MultiByteToWideChar(page, flags, utf8, -1, nullptr, 0);
    if (n <= 0 && ansi_fallback) {
        page = CP_ACP;
        flags = 0;
        n = MultiByteToWideChar(page, flags, utf8, -1, nullptr, 0);
    }
    if (n <= 0) return {};
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(page, flags, utf8, -1, out.data(), n);
    out.resize(size_t(n - 1));
    return out;
}
inline std::wstring wide(const std::string& utf8) { return wide(utf8.c_str()); }

inline std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(size_t(n - 1));
    return out;
}

}  // namespace plat::win32
