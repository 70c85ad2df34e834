// What a private directory and the outputs being written need of the system beyond
// files.h: the process id in the directory's name, a lock held while the process lives,
// their removal when a fatal signal ends the process, the steps that no signal may cut
// in two, and the removal of directories that processes killed outright left behind.
// Chosen when linking, as files.h is: process_guard_posix.cpp (Linux).
#pragma once

#include <string>

namespace headless::guard {

// This process's id, as a directory's name carries it.
std::string process_id();

// Locks dir while this process lives (the lock goes with the process, however it
// ends), so that remove_stale never takes a directory in use. Returns what unlock
// takes; a directory that cannot be locked is simply not locked.
int lock(const std::string& dir);
void unlock(int lock);

// Removes the directories in base named prefix, a process id, '-' and a unique end
// that belong to this user, whose process has ended and whose lock nobody holds.
void remove_stale(const std::string& base, const std::string& prefix);

// The fatal signals: an interrupt, termination, hang-up, quit, broken pipe or abort,
// and a crash (a bad memory access, a bus error, an arithmetic fault, an illegal
// instruction). When one ends the process, what the guards were given is done, and the
// process then ends by that signal as it would have. Signals that the process ignores
// or handles itself are left as they are.
//
// From now until forget_on_fatal_signal, a fatal signal removes file and then dir.
void remove_on_fatal_signal(const std::string& dir, const std::string& file);
void forget_on_fatal_signal();
// From now on, a fatal signal first calls last_words, which may only do what a signal
// handler may do. Null calls nothing.
void on_fatal_signal_call(void (*last_words)());

// An output being written under a temporary name (files.h's open_output): from now
// until forget_output, a fatal signal removes the temporary file or, kept, renames it
// onto its target (a log then holds everything up to the signal). Returns what
// forget_output takes; -1 when no more can be guarded (that file then stays).
int guard_output(const std::string& temporary, const std::string& target, bool keep);
void forget_output(int guard);

// While one lives, this thread holds back the termination signals (an interrupt,
// termination, hang-up, quit, a broken pipe), so that a file is made or removed at one
// stroke with its guard above: a signal that comes meanwhile ends the process when the
// last one ends. A thread started meanwhile holds them back for its whole life, and
// they then always reach the others.
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

}  // namespace headless::guard
