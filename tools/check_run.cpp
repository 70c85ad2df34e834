#include "check_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "check_options.h"

extern char** environ;

namespace {

constexpr size_t kStderrKept = 64 * 1024;
constexpr int kSliceMs = 100;  // how often a wait looks at the interrupt flag

volatile sig_atomic_t g_interrupted = 0;

void on_interrupt(int) { g_interrupted = 1; }

// Variables the run must not inherit: the caller's own TOVIK_ settings would change
// what the program does, and a display would let a desktop program open windows
// and wait for a user instead of failing at once.
bool inherited(const char* entry) {
    return std::strncmp(entry, "TOVIK_", 6) != 0 && std::strncmp(entry, "DISPLAY=", 8) != 0 &&
           std::strncmp(entry, "WAYLAND_DISPLAY=", 16) != 0;
}

std::vector<std::string> environment_for(const RunRequest& r) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (inherited(*e)) env.push_back(*e);
    for (const auto& [name, value] : r.environment) env.push_back(name + "=" + value);
    return env;
}

// A descriptor that becomes readable when the process ends, or -1 where the
// system has none.
int process_descriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Waits up to ms for the process to end, and leaves it unreaped, so that its
// process group cannot be another's yet; true when it has ended.
bool wait_for(pid_t pid, int pidfd, int ms) {
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    for (int waited = 0;; waited += 2) {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid)
            return true;
        if (waited >= ms) return false;
        ::usleep(2000);
    }
}

}  // namespace

void install_interrupt_handler() {
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &sa, nullptr);
}

bool interrupted() { return g_interrupted != 0; }

std::string open_directory(const std::string& given, const char* private_name, bool* made_here) {
    namespace fs = std::filesystem;
    *made_here = false;
    std::error_code ec;
    if (!given.empty()) {
        fs::create_directories(given, ec);
        if (ec || !fs::is_directory(given)) {
            say(given + ": " + (ec ? ec.message() : "not a directory"));
            return "";
        }
        return fs::absolute(given).lexically_normal().string();
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + private_name + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        say(pattern + ": " + reason(errno));
        return "";
    }
    *made_here = true;
    return fs::absolute(pattern).string();
}

void close_directory(const std::string& dir, bool* made_here) {
    std::error_code ec;
    if (*made_here) std::filesystem::remove_all(dir, ec);
    *made_here = false;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool read_text_file(const std::string& path, std::string& text, size_t limit) {
    text.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[65536];
    size_t n;
    while (text.size() < limit && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, std::min(n, limit - text.size()));
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

RunOutcome run_program(const RunRequest& r) {
    RunOutcome out;
    if (interrupted()) {
        out.interrupted = true;
        return out;
    }
    std::vector<std::string> env = environment_for(r);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = r.program;
    char* argv[] = {program.data(), nullptr};
    std::string out_path = r.directory + "/stdout.txt", err_path = r.directory + "/stderr.txt";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, r.directory.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0666);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0666);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that the kill reaches whatever it started; and the
    // default handling of the signals the checker catches.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

    auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error) {
        out.start_error = std::strerror(error);
        return out;
    }

    int pidfd = process_descriptor(pid);
    for (;;) {
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (interrupted() || elapsed >= r.kill_after) {
            out.killed = !interrupted();
            out.interrupted = interrupted();
            break;
        }
        int left_ms = int((r.kill_after - elapsed) * 1000) + 1;
        if (wait_for(pid, pidfd, std::min(left_ms, kSliceMs))) break;
    }
    // The program, when it is still running, and whatever it left running in its
    // group go now.
    ::kill(-pid, SIGKILL);
    int status = 0;
    bool ended = ::waitpid(pid, &status, 0) == pid;
    if (pidfd >= 0) ::close(pidfd);
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ended && WIFEXITED(status)) out.status = WEXITSTATUS(status);
    if (ended && WIFSIGNALED(status)) out.signal = WTERMSIG(status);
    read_text_file(err_path, out.stderr_text, kStderrKept);
    return out;
}
