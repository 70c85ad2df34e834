// The beetle game's process entry: hands the main sequence the start-up values.
#include <string>

#include "game_flow.h"
#include "tovik.h"

int main(int argc, char** argv) {
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command_line += ' ';
        command_line += argv[i];
    }
    // The desktop has no instance handles: there is no previous instance, so the
    // window classes are registered.
    return game_main(nullptr, nullptr, command_line.c_str(), GX_SHOW_NORMAL);
}
