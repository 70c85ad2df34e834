// The backend's part of the environment run in the desktop and browser libraries:
// they run as the program itself asks, and only the part every library links
// (TOVIK_RECORD, TOVIK_PLAY and TOVIK_PACE, environment_run.cpp) reads the environment.
#include "environment_run.h"

bool environment_backend_open(const EnvironmentAsked&) { return false; }
void environment_event_delivered(int) {}
void environment_log_line(const char*) {}
bool environment_wants_call_lines() { return false; }
void environment_call_line(const char*) {}
const char* environment_speaker() { return "tovik"; }
