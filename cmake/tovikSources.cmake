# The sources of every build, listed once: the native libraries (CMakeLists.txt), the
# browser's (tovikWeb.cmake), the tests and tools take their lists from here.

# The platform layer's shared code: the queue, window records, surfaces, shapes, text,
# and the desktop backends' scale rule.
set(TOVIK_PLATFORM_SOURCES
  library/platform/queue.cpp
  library/platform/windows.cpp
  library/platform/surface.cpp
  library/platform/raster.cpp
  library/platform/text.cpp
  library/platform/scale.cpp)

# What is chosen by the system, like a backend, POSIX on Linux and in the browser: the
# system's files (files.h), and what the headless library's side takes from the system,
# the guards of a run's private directory (process_guard.h).
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(tovik_system win32)
else()
  set(tovik_system posix)
endif()
set(TOVIK_FILES_SOURCES library/platform/files_${tovik_system}.cpp)
set(TOVIK_HEADLESS_SYSTEM_SOURCES library/headless/process_guard_${tovik_system}.cpp)

# The glyph source of every library: the atlases, in the format that tovik-atlas writes.
set(TOVIK_ATLAS_GLYPH_SOURCES
  library/platform/glyphs_atlas.cpp
  library/platform/atlas_format.cpp)
# Where the native libraries' atlases come from: the pack built into them.
set(TOVIK_BUILTIN_ATLAS_SOURCES library/platform/atlas_builtin.cpp)
# The FreeType glyph source, which renders the atlases: tovik-atlas's and its tests' alone.
set(TOVIK_FREETYPE_GLYPH_SOURCES library/platform/glyphs_freetype.cpp)

# The library itself: one module per subsystem.
set(TOVIK_LIBRARY_SOURCES
  library/src/windows.cpp
  library/src/message_log.cpp
  library/src/drawing.cpp
  library/src/script.cpp
  library/src/script_format.cpp
  library/src/script_reader.cpp
  library/src/script_recorder.cpp
  library/src/event_wait.cpp
  library/src/run_commands.cpp
  library/src/environment_run.cpp)

# The library's side of the headless build, linked into the headless library only:
# the test interface (tovik_headless.h), the unattended run that the TOVIK_ variables
# ask for (its values, what it keeps and writes, its text files and its frame
# comparison), the outputs that appear only when whole and the run from a private copy
# of a script, which it shares with tovik-replay, and their guards. The frames a run is
# checked against are read by one PNG reader on every system, on zlib (frame_png.cpp).
set(TOVIK_HEADLESS_LIBRARY_SOURCES
  library/headless/test_interface.cpp
  library/headless/environment_run.cpp
  library/headless/unattended_settings.cpp
  library/headless/frame_names.cpp
  library/headless/unattended_run.cpp
  library/headless/output_file.cpp
  library/headless/line_file.cpp
  library/headless/frame_check.cpp
  library/headless/frame_png.cpp
  library/platform/hash_list.cpp
  library/headless/private_script_run.cpp
  ${TOVIK_HEADLESS_SYSTEM_SOURCES})

# The desktop and browser libraries' part of the run from the environment, in the place
# of the headless library's environment_run.cpp: it reads nothing (TOVIK_RECORD is the
# library's own, library/src/environment_run.cpp).
set(TOVIK_NO_ENVIRONMENT_RUN_SOURCES
  library/src/environment_run_none.cpp)

# The examples, examples/NAME.c, as the Windows build and the web pages make them (the
# installed examples/CMakeLists.txt, built against an installed TOVIK, lists them itself).
set(TOVIK_EXAMPLES hello bounce notes event_log)

# tovik-replay, but for the game and the library it links.
set(TOVIK_REPLAY_SOURCES
  tools/replay.cpp
  tools/replay_messages.cpp
  tools/replay_options.cpp
  tools/replay_run.cpp
  tools/replay_outputs.cpp
  tools/replay_report.cpp)

# The beetle game, but for its process entry (game/main.cpp).
set(TOVIK_GAME_SOURCES
  game/swarm.cpp
  game/beetle_drawing.cpp
  game/game_flow.cpp)
