// How tovik-replay speaks: every message on stderr is one line that starts with
// the program's name.
#pragma once

#include <string>

inline constexpr const char* kProgram = "tovik-replay";

// "tovik-replay: " and the formatted line.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A wrong command line: the message with what, the hint to --help, and the exit
// status 2.
int usage_error(const char* format, const char* what);

// The system's words for errno error, or "write error" when it said nothing.
std::string reason(int error);
