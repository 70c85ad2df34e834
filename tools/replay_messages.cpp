/*
 * Writes tovik-replay's messages to stderr as single lines that start with the program's name.
 * usage_error adds the --help hint and gives status 2.
 */
#include "replay_messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::fprintf(stderr, "%s: ", kProgram);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

int usage_error(const char* format, const char* what) {
    std::fprintf(stderr, "%s: ", kProgram);
    std::fprintf(stderr, format, what);
    std::fprintf(stderr, "\nTry '%s --help' for more information.\n", kProgram);
    return 2;
}

// An errno of 0 means a stream failed without the system giving a reason.
std::string reason(int error) { return error ? std::strerror(error) : "write error"; }
