// A private directory's and the outputs' guards on Windows: a named kernel object for
// the lock, the console's control handler and the C runtime's signals for the ends that
// Windows reports to the process, a lock that the console's handler waits for while a
// step must not be cut, and the kernel's process records for a process that ended.
//
// What the process is told of before it ends: Ctrl+C and Ctrl+Break in its console,
// its console closed, the user logging off and the system shutting down (the
// console's control events); abort and a raised SIGTERM; and a crash (a bad memory
// access, an arithmetic fault, an illegal instruction), which mingw-w64's runtime
// turns into SIGSEGV, SIGFPE and SIGILL. The guard then says the last words, removes
// or puts in place the outputs being written, removes the file and the directory, and
// lets the end go on as it would have: to the next console handler, in the end the
// system's; to the runtime's default for a raised signal; and for a crash back to the
// faulting instruction, which faults again with the runtime's default in place. Ctrl+C
// and Ctrl+Break are left alone when the program has given the runtime a handler of
// its own for them (SIGINT, SIGBREAK), and so is a signal it handles or ignores. A
// process ended outright (TerminateProcess, a debugger, the task manager) hears of
// nothing: remove_stale takes its directory later.
//
// The console's events come on a thread of their own while the program's threads go
// on: the handler waits while a thread holds the termination signals back
// (SignalsHeld), and the last words may miss what a thread writes at that moment.
//
// A file may still be open in the library when the process is told (a Ctrl+C during a
// playback, an output being written): files_win32.cpp opens files that others may
// rename or remove, so the output is put in place or removed now, and the copy and its
// directory go as the process ends; what the system kept is left to remove_stale.
#include <windows.h>
// After windows.h: the security calls need its types.
#include <aclapi.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "process_guard.h"
#include "win32/win32_text.h"

namespace headless::guard {
namespace {

using plat::win32::wide;

// What an end removes, in the kernel's UTF-16, made before armed is set: the
// console's handler runs on a thread of its own.
std::wstring g_dir, g_file;
std::atomic<bool> g_armed{false};
std::atomic<void (*)()> g_last_words{nullptr};

// The outputs being written: their names are set before armed, and read only while it is.
struct GuardedOutput {
    std::wstring temporary, target;
    bool keep = false;
    std::atomic<bool> armed{false};
};
GuardedOutput g_outputs[8];

// Held shared by a thread that holds the termination signals back, and taken whole by
// the console's handler before it acts.
SRWLOCK g_steps = SRWLOCK_INIT;

// Whether the console's Ctrl+C and Ctrl+Break are ours to watch: the runtime's
// SIGINT and SIGBREAK were at their default when the guard was first armed.
bool g_watch_interrupt = false;
bool g_watch_break = false;

// A file still open is only marked for removal, and goes when its last handle
// closes; the directory that holds it cannot go before. It is then marked too, through
// a handle left open on purpose: the kernel closes a process's handles in the order
// they were opened when the process ends, so the file's goes first and the directory
// is empty by the time its own closes.
void remove_guarded() {
    if (!g_armed.exchange(false)) return;
    DeleteFileW(g_file.c_str());
    if (RemoveDirectoryW(g_dir.c_str())) return;
    CreateFileW(g_dir.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_DELETE_ON_CLOSE,
                nullptr);
}

// What every end does, once each: the last words, the outputs, the copy.
void at_the_end() {
    if (void (*last_words)() = g_last_words.exchange(nullptr)) last_words();
    for (GuardedOutput& o : g_outputs) {
        if (!o.armed.exchange(false)) continue;
        if (o.keep)
            MoveFileExW(o.temporary.c_str(), o.target.c_str(), MOVEFILE_REPLACE_EXISTING);
        else
            DeleteFileW(o.temporary.c_str());
    }
    remove_guarded();
}

BOOL WINAPI on_console_event(DWORD event) {
    bool ours = false;
    switch (event) {
        case CTRL_C_EVENT:
            ours = g_watch_interrupt;
            break;
        case CTRL_BREAK_EVENT:
            ours = g_watch_break;
            break;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            ours = true;
            break;
        default:
            break;
    }
    if (ours) {
        AcquireSRWLockExclusive(&g_steps);  // no step of the program's is cut in two
        at_the_end();
        ReleaseSRWLockExclusive(&g_steps);
    }
    return FALSE;  // not handled: the next handler acts as it would have
}

void on_signal(int sig) {
    at_the_end();
    // The runtime has set a crash's signal back to its default before calling here:
    // returning lets the instruction fault again, and the process end by it.
    if (sig == SIGSEGV || sig == SIGFPE || sig == SIGILL) return;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Whether the runtime's handling of sig is its default. Reading it means setting it:
// it is set back at once.
bool by_default(int sig) {
    auto before = std::signal(sig, SIG_DFL);
    if (before == SIG_ERR) return false;
    std::signal(sig, before);
    return before == SIG_DFL;
}

void catch_ends() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    g_watch_interrupt = by_default(SIGINT);
    g_watch_break = by_default(SIGBREAK);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    for (int sig : {SIGABRT, SIGTERM, SIGSEGV, SIGFPE, SIGILL})
        if (by_default(sig)) std::signal(sig, on_signal);
    // A crash by an overflowing stack leaves the handler only what the system keeps
    // back: keep more.
    ULONG kept = 64 * 1024;
    SetThreadStackGuarantee(&kept);
}

// The name of a directory's lock: one kernel object of this user's session, named by
// the directory's own name, which the process id and a unique end make unique.
std::wstring lock_name(const std::wstring& dir) {
    size_t end = dir.find_last_not_of(L"\\/");
    std::wstring trimmed = dir.substr(0, end == std::wstring::npos ? 0 : end + 1);
    size_t slash = trimmed.find_last_of(L"\\/");
    return L"Local\\tovik-lock-" +
           (slash == std::wstring::npos ? trimmed : trimmed.substr(slash + 1));
}

// The locks this process holds; lock() hands out their index.
std::vector<HANDLE> g_locks;

// The owners a directory made by this user has: the user, or the token's default
// owner (the administrators' group, for an elevated user).
struct ThisUser {
    alignas(8) unsigned char user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)] = {};
    alignas(8) unsigned char owner[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_OWNER)] = {};
    bool known = false;

    ThisUser() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD size = 0;
        known = GetTokenInformation(token, TokenUser, user, sizeof user, &size) &&
                GetTokenInformation(token, TokenOwner, owner, sizeof owner, &size);
        CloseHandle(token);
    }
    bool owns(const std::wstring& path) const {
        if (!known) return false;
        PSID found = nullptr;
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &found,
                                  nullptr, nullptr, nullptr, &sd) != ERROR_SUCCESS)
            return false;
        bool mine =
            found && (EqualSid(found, reinterpret_cast<const TOKEN_USER*>(user)->User.Sid) ||
                      EqualSid(found, reinterpret_cast<const TOKEN_OWNER*>(owner)->Owner));
        LocalFree(sd);
        return mine;
    }
};

// A process has ended when there is none of that number, when it has exited and
// only its record is left, or when the number now names a process started after the
// directory was made (Windows gives an ended process's number to the next ones soon).
bool process_has_ended(DWORD pid, const FILETIME& made) {
    if (pid == 0) return false;
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (!p) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    bool ended = WaitForSingleObject(p, 0) == WAIT_OBJECT_0;
    FILETIME started, exited, kernel, user;
    if (!ended && GetProcessTimes(p, &started, &exited, &kernel, &user))
        ended = CompareFileTime(&started, &made) > 0;
    CloseHandle(p);
    return ended;
}

}  // namespace

std::string process_id() { return std::to_string(GetCurrentProcessId()); }

int lock(const std::string& dir) {
    HANDLE h = CreateMutexW(nullptr, FALSE, lock_name(wide(dir.c_str(), true)).c_str());
    if (!h) return -1;
    for (size_t i = 0; i < g_locks.size(); ++i) {
        if (!g_locks[i]) {
            g_locks[i] = h;
            return int(i);
        }
    }
    g_locks.push_back(h);
    return int(g_locks.size() - 1);
}

void unlock(int lock) {
    if (lock < 0 || size_t(lock) >= g_locks.size() || !g_locks[size_t(lock)]) return;
    CloseHandle(g_locks[size_t(lock)]);
    g_locks[size_t(lock)] = nullptr;
}

void remove_stale(const std::string& base, const std::string& prefix) {
    namespace fs = std::filesystem;
    const ThisUser me;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(base, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        DWORD pid = DWORD(std::strtoul(name.c_str() + prefix.size(), nullptr, 10));
        const std::wstring path = e.path().wstring();
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
            !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            !process_has_ended(pid, data.ftCreationTime) || !me.owns(path))
            continue;
        // The lock exists while a process holds it: making it anew means nobody does.
        HANDLE held = CreateMutexW(nullptr, FALSE, lock_name(path).c_str());
        if (!held) continue;
        if (GetLastError() != ERROR_ALREADY_EXISTS) fs::remove_all(e.path(), ec);
        CloseHandle(held);
    }
}

void remove_on_fatal_signal(const std::string& dir, const std::string& file) {
    g_armed = false;
    g_dir = wide(dir.c_str(), true);
    g_file = wide(file.c_str(), true);
    g_armed = true;
    catch_ends();
}

void forget_on_fatal_signal() { g_armed = false; }

void on_fatal_signal_call(void (*last_words)()) {
    g_last_words = last_words;
    catch_ends();
}

int guard_output(const std::string& temporary, const std::string& target, bool keep) {
    for (int i = 0; i < int(std::size(g_outputs)); ++i) {
        GuardedOutput& o = g_outputs[i];
        if (o.armed) continue;
        o.temporary = wide(temporary.c_str(), true);
        o.target = wide(target.c_str(), true);
        o.keep = keep;
        o.armed = true;
        catch_ends();
        return i;
    }
    return -1;
}

void forget_output(int guard) {
    if (guard >= 0 && guard < int(std::size(g_outputs))) g_outputs[guard].armed = false;
}

namespace {
thread_local int t_holds = 0;
}  // namespace

// The runtime's signals come on the thread they end (abort, a crash): they are not
// held back, as on a POSIX system.
SignalsHeld::SignalsHeld() {
    if (t_holds++ == 0) AcquireSRWLockShared(&g_steps);
}

SignalsHeld::~SignalsHeld() {
    if (--t_holds == 0) ReleaseSRWLockShared(&g_steps);
}

}  // namespace headless::guard
