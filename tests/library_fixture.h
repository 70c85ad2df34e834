// Shared helpers for library tests on the headless backend. Every TEST runs in a
// process of its own under ctest, so the library opens once per test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library_state.h"
#include "tovik.h"
#include "tovik_headless.h"

// Hooks point into a test's locals: none may outlive the test.
inline void clear_hooks() {
    tvh_set_idle_hook(nullptr, nullptr);
    tvh_set_stall_handler(nullptr, nullptr);
    tvh_set_present_hook(nullptr, nullptr);
}

// Opens the library with the default headless screen and drawing area.
class OpenLibrary : public ::testing::Test {
  protected:
    void SetUp() override { gx_open(nullptr, nullptr, "", GX_SHOW_NORMAL); }
    void TearDown() override { clear_hooks(); }
};

struct Event {
    int kind = 0, x = 0, y = 0, key = 0;
    bool operator==(const Event&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << "{kind " << e.kind << ", x " << e.x << ", y " << e.y << ", key " << e.key << "}";
}

inline Event next_event() {
    int x = -7, y = -7;
    char key = 1;
    int kind = gx_wait_event(&x, &y, &key);
    return Event{kind, x, y, static_cast<unsigned char>(key)};
}

inline Event mouse(int x, int y) { return Event{GX_EVENT_MOUSE, x, y, 0}; }

// A click at library coordinates through the default drawing area (origin 300, 250).
inline void click_at(int x, int y) { tvh_click(300 + x, 250 - y); }
inline Event key(int k) { return Event{GX_EVENT_KEY, 0, 0, k & 0xFF}; }
inline const Event kTick{GX_EVENT_PERIODIC, 0, 0, 0};

// Delivers n periodic events through the wait, as a program would receive them, and
// halts the animation again; returns the last.
inline Event deliver_ticks(int n) {
    gx_animate(GX_ANIMATE_RUN);
    Event e;
    for (int i = 0; i < n; ++i) e = next_event();
    gx_animate(GX_ANIMATE_HALT);
    return e;
}

// Runs waits until the program falls back to waiting for live input (a wait that
// would block gets a click at the top-left corner); returns what they delivered.
inline std::vector<Event> events_until_live(size_t limit = 50) {
    struct Stall {
        bool hit = false;
        static void run(const char*, void* self) {
            static_cast<Stall*>(self)->hit = true;
            tvh_click(0, 0);
        }
    } stall;
    tvh_set_stall_handler(Stall::run, &stall);
    std::vector<Event> events;
    while (events.size() < limit) {
        Event e = next_event();
        if (stall.hit) break;
        events.push_back(e);
    }
    tvh_set_stall_handler(nullptr, nullptr);
    return events;
}

inline std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < tvh_log_line_count(); ++i) lines.emplace_back(tvh_log_line(i));
    return lines;
}

// The log's lines without the newline a stored line may still carry.
inline std::vector<std::string> messages() {
    std::vector<std::string> lines = log_lines();
    for (std::string& l : lines)
        if (!l.empty() && l.back() == '\n') l.pop_back();
    return lines;
}

// Runs in a fresh directory of its own: the script's file name is fixed, and
// tests run in parallel in one shared working directory.
class TempDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tovik-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(home_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::filesystem::path home_, dir_;
};

// Opens the library in a fresh directory of its own.
class ScriptDirectory : public TempDirectory {
  protected:
    void SetUp() override {
        TempDirectory::SetUp();
        gx_open(nullptr, nullptr, "", GX_SHOW_NORMAL);
    }
    void TearDown() override {
        script_close();
        clear_hooks();
        TempDirectory::TearDown();
    }
};

inline void write_script(const std::string& bytes) {
    std::ofstream f("TOVIK.SCR", std::ios::binary | std::ios::trunc);
    f << bytes;
}

// The whole file, "" when there is none.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline std::string read_script() { return read_file("TOVIK.SCR"); }
