// The run from a private copy of a script (private_script_run.h). It reaches the
// library through library_access.h and the backend through its idle hook.
#include "private_script_run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "files.h"
#include "headless/headless.h"
#include "library_access.h"
#include "process_guard.h"

namespace headless {
namespace {

namespace fs = std::filesystem;

struct PrivateScriptRun {
    bool on = false;
    bool started = false;  // the Playback command is posted
    bool ended = false;    // the script has ended: every wait that would block gets a quit
    ScriptRunHooks hooks;
    std::string directory;  // the private directory
    std::string copy;       // the copy of the script in it, the library's script file
    int lock = -1;
};
PrivateScriptRun g_run;

void on_idle(void*) {
    if (!g_run.started) {
        g_run.started = true;
        if (g_run.hooks.started) g_run.hooks.started(g_run.hooks.user);
        lib::post_playback_command();
        return;
    }
    // A paced playback waits for a timer tick here: the script goes on, and the clock
    // moves on to the tick.
    if (!g_run.ended && lib::playback_on()) return;
    if (!g_run.ended) {
        g_run.ended = true;
        if (g_run.hooks.ended) g_run.hooks.ended(g_run.hooks.user);
    }
    plat::post_quit();
}

ScriptRunFailure failed(ScriptRunFailure::Step step, int error, std::string place = "") {
    return ScriptRunFailure{step, error ? std::strerror(error) : "", std::move(place)};
}

// Removes what a run made, in the reverse order, the directory and its guard at one
// stroke.
void remove_directory() {
    {
        guard::SignalsHeld held;
        std::error_code ec;
        if (!g_run.directory.empty()) fs::remove_all(g_run.directory, ec);
        guard::forget_on_fatal_signal();
    }
    guard::unlock(g_run.lock);
    g_run.lock = -1;
    g_run.directory.clear();
    g_run.copy.clear();
}

// Copies the script, open at from, into the private copy: kNone, or the step that
// failed with the system's reason (reading the script, or writing its copy).
ScriptRunFailure copy_script(int from) {
    int to = plat::files::open_regular(g_run.copy.c_str(), plat::files::Access::Write);
    if (to < 0) return failed(ScriptRunFailure::kNoCopy, errno, g_run.directory);
    static char buffer[64 * 1024];
    for (;;) {
        int64_t n = plat::files::read_some(from, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 || !plat::files::write_all(to, buffer, size_t(n))) {
            ScriptRunFailure f = n < 0 ? failed(ScriptRunFailure::kUnreadable, errno)
                                       : failed(ScriptRunFailure::kNoCopy, errno, g_run.directory);
            plat::files::close(to);
            return f;
        }
    }
    if (!plat::files::close(to)) return failed(ScriptRunFailure::kNoCopy, errno, g_run.directory);
    return {};
}

}  // namespace

ScriptRunFailure start_private_script_run(const char* script, const char* prefix,
                                          const ScriptRunHooks& hooks) {
    end_private_script_run();
    int from = plat::files::open_regular(script, plat::files::Access::Read);
    if (from < 0)
        return errno == EINVAL ? failed(ScriptRunFailure::kNotAFile, 0)
                               : failed(ScriptRunFailure::kUnreadable, errno);

    std::error_code ec;
    std::string base = fs::temp_directory_path(ec).string();
    std::string named = std::string(prefix) + guard::process_id() + "-";
    if (!ec) guard::remove_stale(base, prefix);
    int error = 0;
    {
        guard::SignalsHeld held;  // no signal finds the directory made and not guarded
        g_run.directory = plat::files::make_private_directory(named.c_str());
        error = errno;
        if (!g_run.directory.empty()) {
            g_run.copy = (fs::path(g_run.directory) / lib::kScriptFileName).string();
            guard::remove_on_fatal_signal(g_run.directory, g_run.copy);
        }
    }
    if (g_run.directory.empty()) {
        plat::files::close(from);
        return failed(ScriptRunFailure::kNoDirectory, error, ec ? "the temporary directory" : base);
    }
    g_run.lock = guard::lock(g_run.directory);
    ScriptRunFailure copied = copy_script(from);
    plat::files::close(from);
    if (copied.step != ScriptRunFailure::kNone) {
        remove_directory();
        return copied;
    }

    g_run.on = true;
    g_run.started = g_run.ended = false;
    g_run.hooks = hooks;
    lib::use_script_file(g_run.copy.c_str());
    plat::headless::set_idle_hook(on_idle, nullptr);
    return {};
}

void stop_private_script_playback() {
    if (g_run.on && g_run.started && !g_run.ended) lib::post_playback_command();
}

void end_private_script_run() {
    if (!g_run.on) return;
    g_run.on = false;
    plat::headless::set_idle_hook(nullptr, nullptr);
    lib::use_script_file(nullptr);
    remove_directory();
}

}  // namespace headless
