/* A termination signal at the worst moment, for the tests of what a signal leaves
 * behind: loaded with LD_PRELOAD, it raises SIGTERM once, where SIGNAL_AT says:
 *   mkdtemp  right after a private directory (tovik-play-*, tovik-replay-*) is made
 *   remove   right before the first call that removes such a directory or what it holds
 *   output   right after an output's temporary file (".NAME.PID-XXXXXX.tmp") is made
 * The process then ends by that signal unless it holds the signal back or handles it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int fired;

static int asked(const char* moment) {
    const char* at = getenv("SIGNAL_AT");
    return !fired && at && strcmp(at, moment) == 0;
}

static void fire(void) {
    fired = 1;
    raise(SIGTERM);
}

static int in_private_directory(const char* path) {
    return path && (strstr(path, "tovik-play-") || strstr(path, "tovik-replay-"));
}

static int temporary_output(const char* path) {
    size_t n = path ? strlen(path) : 0;
    return n > 4 && strcmp(path + n - 4, ".tmp") == 0;
}

// The next definition of name: the system's. (A symbol's address as a function
// pointer, as dlsym's callers take it on every POSIX system.)
#define REAL(name) (*(__typeof__(&name)*)real_symbol(#name))
static void* real_symbol(const char* name) {
    static void* found[8];
    static const char* names[8];
    for (int i = 0; i < 8; ++i) {
        if (names[i] && strcmp(names[i], name) == 0) return &found[i];
        if (!names[i]) {
            names[i] = name;
            found[i] = dlsym(RTLD_NEXT, name);
            return &found[i];
        }
    }
    abort();
}

char* mkdtemp(char* pattern) {
    char* made = REAL(mkdtemp)(pattern);
    if (made && in_private_directory(made) && asked("mkdtemp")) fire();
    return made;
}

int unlink(const char* path) {
    if (in_private_directory(path) && asked("remove")) fire();
    return REAL(unlink)(path);
}

int rmdir(const char* path) {
    if (in_private_directory(path) && asked("remove")) fire();
    return REAL(rmdir)(path);
}

int remove(const char* path) {
    if (in_private_directory(path) && asked("remove")) fire();
    return REAL(remove)(path);
}

int unlinkat(int dir, const char* path, int flags) {
    if ((in_private_directory(path) || strcmp(path, "TOVIK.SCR") == 0) && asked("remove")) fire();
    return REAL(unlinkat)(dir, path, flags);
}

// open and open64 alike: the mode is there only when a file may be made.
#define OPEN(name)                                                                             \
    int name(const char* path, int flags, ...) {                                               \
        va_list args;                                                                          \
        va_start(args, flags);                                                                 \
        mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;                            \
        va_end(args);                                                                          \
        int fd = REAL(name)(path, flags, mode);                                                \
        if (fd >= 0 && (flags & O_CREAT) && temporary_output(path) && asked("output")) fire(); \
        return fd;                                                                             \
    }
OPEN(open)
OPEN(open64)
