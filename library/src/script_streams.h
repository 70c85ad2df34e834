// Inside the script module: its two streams on the one script file, the reader's
// and the recorder's, and the rule by which they share it. Only script_*.cpp
// include this; the rest of the library uses the operations of library_state.h.
#pragma once

#include "library_state.h"

// Where the script file is opened (lib::use_script_file); its messages always
// name kScriptFileName.
const char* script_file_path();

// The one rule for the script file while a recording and a playback overlap, in
// script.cpp. Each stream calls it right after it has opened the file; false when
// the recorder must not go on (the playback's copy could not be made).
bool script_share_file(bool recorder_opened);

// ---- The reader's stream (script_reader.cpp) -------------------------------------

// The descriptor the reader reads the script file through: -1 while closed or once
// it reads a private copy, which nothing shares. (Whether it is open at all:
// script_playback_open.)
int script_reader_file();
// From now on the reader stops at this offset of the script file.
void script_reader_stop_at(int64_t offset);
// Moves the reader to a private copy of what it has still to read. False when no
// copy can be had, with the reader unchanged; when copying fails part way, the
// reader keeps the failure and its next read reports it.
bool script_reader_move_to_copy();
void script_reader_close();

// ---- The recorder's stream (script_recorder.cpp) ---------------------------------

// Closes the recorder's file as it stands, without writing a pending run.
void script_recorder_close();
