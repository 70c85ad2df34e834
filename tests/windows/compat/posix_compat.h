// What the unit tests of tests/*.cpp take from POSIX and mingw-w64's runtime lacks,
// for their cross build under Wine (tests/windows/CMakeLists.txt includes this
// before each of them): mkdtemp, setenv, unsetenv and geteuid, and the calls that
// take a path's c_str(), which is UTF-16 here. Setting TMPDIR, the POSIX
// name of the temporary directory, sets the variables Windows reads for it (TMP,
// TEMP) too, so that a test that moves the temporary directory moves it here, and
// unsetting it sets them back.
#pragma once

#ifdef __cplusplus
#include <direct.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

inline char* mkdtemp(char* pattern) {
    if (_mktemp_s(pattern, std::strlen(pattern) + 1) != 0 || _mkdir(pattern) != 0) return nullptr;
    return pattern;
}

// The temporary directory Windows had before a test first set TMPDIR.
struct SavedTemporaryDirectory {
    bool saved = false;
    char tmp[1024] = "", temp[1024] = "";
};
inline SavedTemporaryDirectory& saved_temporary_directory() {
    static SavedTemporaryDirectory s;
    return s;
}

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    if (_putenv_s(name, value) != 0) return -1;
    if (std::strcmp(name, "TMPDIR") != 0) return 0;
    SavedTemporaryDirectory& s = saved_temporary_directory();
    if (!s.saved) {
        s.saved = true;
        if (const char* v = std::getenv("TMP")) std::strncpy(s.tmp, v, sizeof s.tmp - 1);
        if (const char* v = std::getenv("TEMP")) std::strncpy(s.temp, v, sizeof s.temp - 1);
    }
    return _putenv_s("TMP", value) == 0 && _putenv_s("TEMP", value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) {
    if (_putenv_s(name, "") != 0) return -1;
    SavedTemporaryDirectory& s = saved_temporary_directory();
    if (std::strcmp(name, "TMPDIR") != 0 || !s.saved) return 0;
    return _putenv_s("TMP", s.tmp) == 0 && _putenv_s("TEMP", s.temp) == 0 ? 0 : -1;
}
inline int setenv(const char* name, const wchar_t* value, int overwrite) {
    return setenv(name, std::filesystem::path(value).string().c_str(), overwrite);
}

inline int stat(const wchar_t* path, struct stat* st) {
    return stat(std::filesystem::path(path).string().c_str(), st);
}

// Nobody is root: a Windows user is refused what the file's security refuses.
inline unsigned geteuid() { return 1000; }
#endif
