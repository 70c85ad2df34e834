// A private directory's and the outputs' guards on a POSIX system: flock for the
// lock, signal handlers for the fatal signals, the signal mask for the steps that
// must not be cut, and /proc for a process that has ended but is not yet reaped.
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "process_guard.h"

namespace headless::guard {
namespace {

// What a fatal signal removes. Set before armed, and read only while it is.
std::string g_dir, g_file;
volatile sig_atomic_t g_armed = 0;
void (*volatile g_last_words)() = nullptr;

// The outputs being written: their names are set before armed, and read only while it is.
struct GuardedOutput {
    char temporary[PATH_MAX];
    char target[PATH_MAX];
    bool keep;
    volatile sig_atomic_t armed;
};
GuardedOutput g_outputs[8];

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

sigset_t termination_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kTerminationSignals) sigaddset(&set, sig);
    return set;
}

// Only calls that a signal handler may make: write (in last_words), rename, unlink,
// rmdir, signal, raise.
void on_fatal_signal(int sig) {
    if (void (*last_words)() = g_last_words) {
        g_last_words = nullptr;
        last_words();
    }
    for (GuardedOutput& o : g_outputs) {
        if (!o.armed) continue;
        o.armed = 0;
        if (o.keep)
            ::rename(o.temporary, o.target);
        else
            ::unlink(o.temporary);
    }
    if (g_armed) {
        g_armed = 0;
        ::unlink(g_file.c_str());
        ::rmdir(g_dir.c_str());
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A crash by an overflowing stack has no stack left for the handler: it runs on a
// stack of its own, unless the process has one already.
void use_signal_stack() {
    static char stack[64 * 1024];
    stack_t now{};
    if (::sigaltstack(nullptr, &now) != 0 || !(now.ss_flags & SS_DISABLE)) return;
    stack_t ours{};
    ours.ss_sp = stack;
    ours.ss_size = sizeof stack;
    ::sigaltstack(&ours, nullptr);
}

void catch_fatal_signals() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    use_signal_stack();
    struct sigaction ours {};
    ours.sa_handler = on_fatal_signal;
    ours.sa_flags = SA_ONSTACK;
    ours.sa_mask = termination_signals();  // one handler at a time
    for (int sig :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) != 0) continue;
        bool by_default = !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL;
        if (by_default) ::sigaction(sig, &ours, nullptr);
    }
}

// A process has ended when there is none of that number, or when it has exited
// and waits only to be reaped (a zombie: killed outright under a parent that has
// not yet waited for it, as `timeout -s KILL` leaves it for a moment).
bool process_has_ended(pid_t pid) {
    if (pid <= 0) return false;
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char text[512];
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    const char* name_end = std::strrchr(text, ')');  // "PID (NAME) STATE ..."
    return name_end && name_end[1] == ' ' && (name_end[2] == 'Z' || name_end[2] == 'X');
}

}  // namespace

std::string process_id() { return std::to_string(::getpid()); }

int lock(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) ::flock(fd, LOCK_EX);
    return fd;
}

void unlock(int lock) {
    if (lock >= 0) ::close(lock);
}

void remove_stale(const std::string& base, const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(base, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        pid_t pid = pid_t(std::atol(name.c_str() + prefix.size()));
        struct stat st;
        if (!process_has_ended(pid) || ::lstat(e.path().c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        int fd = ::open(e.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) fs::remove_all(e.path(), ec);  // no owner holds it
        ::close(fd);
    }
}

void remove_on_fatal_signal(const std::string& dir, const std::string& file) {
    g_armed = 0;
    g_dir = dir;
    g_file = file;
    g_armed = 1;
    catch_fatal_signals();
}

void forget_on_fatal_signal() { g_armed = 0; }

void on_fatal_signal_call(void (*last_words)()) {
    g_last_words = last_words;
    catch_fatal_signals();
}

int guard_output(const std::string& temporary, const std::string& target, bool keep) {
    if (temporary.size() >= PATH_MAX || target.size() >= PATH_MAX) return -1;
    for (int i = 0; i < int(std::size(g_outputs)); ++i) {
        GuardedOutput& o = g_outputs[i];
        if (o.armed) continue;
        std::memcpy(o.temporary, temporary.c_str(), temporary.size() + 1);
        std::memcpy(o.target, target.c_str(), target.size() + 1);
        o.keep = keep;
        o.armed = 1;
        catch_fatal_signals();
        return i;
    }
    return -1;
}

void forget_output(int guard) {
    if (guard >= 0 && guard < int(std::size(g_outputs))) g_outputs[guard].armed = 0;
}

namespace {
thread_local int t_holds = 0;
thread_local sigset_t t_before;
}  // namespace

SignalsHeld::SignalsHeld() {
    if (t_holds++ > 0) return;
    sigset_t held = termination_signals();
    ::pthread_sigmask(SIG_BLOCK, &held, &t_before);
}

SignalsHeld::~SignalsHeld() {
    if (--t_holds == 0) ::pthread_sigmask(SIG_SETMASK, &t_before, nullptr);
}

}  // namespace headless::guard
