// What the browser page learns of the library before the program starts: the name
// of the script file, which the page keeps from one visit to the next, saves and
// loads, and the Run commands its hints point to (recording, playback), whose
// labels and Control letters it then reads from the menu it is given.
//
// The library's side of the browser build, linked into the browser library only:
// the backend (library/platform/web/) knows nothing of the library, so the page
// asks here, as it asks the backend for the numbers the two of them share.
#include <emscripten.h>

#include <cstdio>

#include "../src/library_state.h"

// Called by the page once, before main: the facts as JSON.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tovik_web_library_facts() {
    static char json[160];
    std::snprintf(json, sizeof json,
                  "{\"scriptFile\":\"%s\",\"commands\":{\"record\":%d,\"playback\":%d}}",
                  lib::kScriptFileName, int(kCmdRecord), int(kCmdPlayback));
    return json;
}
