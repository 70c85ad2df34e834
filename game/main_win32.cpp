// The beetle game's process entry on Windows: a GUI program (no console window),
// whose entry hands the main sequence the four start-up values unchanged.
#include <windows.h>

#include "game_flow.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR command_line,
                   int show_command) {
    return game_main(instance, previous_instance, command_line, show_command);
}
