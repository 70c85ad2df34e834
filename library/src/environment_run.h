// The run that the environment asks for through TOVIK_ variables, chosen when
// linking as a backend is: the headless library's (library/headless/) plays
// TOVIK_PLAY from a private copy of the script and saves TOVIK_LAST_FRAME when the
// process ends; the desktop and browser libraries' (environment_run_none.cpp)
// reads nothing.
#pragma once

// Called by gx_open once the windows, the canvas and the frame timer exist, right
// before it returns. Either the run is set up, or a value is bad and the process has
// ended with status 1 after one line on stderr that names it.
void environment_run_open();
