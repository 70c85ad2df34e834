// What the fuzz targets share: the line and the abort that report a difference,
// and the headless library opened for a target that drives the wait.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tovik.h"
#include "tovik_headless.h"

// The target's name, which begins every line it reports: each target defines it.
extern const char kFuzzTarget[];

// Reports a difference in one line on stderr and aborts, so that libFuzzer keeps
// the input.
[[noreturn]] __attribute__((format(printf, 1, 2))) inline void fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::fprintf(stderr, "%s: ", kFuzzTarget);
    std::vfprintf(stderr, format, args);
    std::fprintf(stderr, "\n");
    va_end(args);
    std::abort();
}

// Opens the library for a target that drives the wait: frames shown in place, and
// no log window (the log keeps its lines), whose scrolling would cost more than the
// target's steps. The target's idle hook or stall handler, which answers a wait for
// live input, is set before: the first wait here takes the window's close, then the
// live input the hook feeds.
inline void open_library_to_drive() {
    gx_open(nullptr, nullptr, "", GX_SHOW_NORMAL);
    tvh_show_frames_in_place(1);
    tvh_close_window(TVH_LOG);
    gx_wait_event(nullptr, nullptr, nullptr);
}

// Makes a directory of the target's own in the system's temporary directory, named
// prefix and characters that make it unique, which is removed with everything in it
// when the target ends; returns its path.
inline std::string private_directory(const char* prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    static std::string made;  // one a target
    made = (base / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(made.data())) fail("cannot make a private directory: %s", std::strerror(errno));
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    return made;
}
