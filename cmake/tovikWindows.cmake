# The Windows build, included by the top-level CMakeLists.txt under the mingw-w64
# toolchain (cmake/mingw-w64-x86_64.cmake):
#
#   cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DTOVIK_ATLAS_TOOL=$PWD/build/release/tovik-atlas
#   cmake --build build/windows
#
# makes the static library tovik_win32 (tovik::win32): the platform's shared code, the
# Windows files (files_win32.cpp), PNG output on zlib, the atlas glyph source, the
# library and the Windows backend (library/platform/win32/); and beetles.exe, the game as a GUI program, with
# the glyph atlases it reads in atlas/ beside it, rendered by the native tovik-atlas
# that TOVIK_ATLAS_TOOL names. With the tests (TOVIK_TESTS) and GoogleTest's sources
# (Debian's libgtest-dev, /usr/src/googletest) it also makes tovik_win32_tests.exe,
# which runs under Wine (tests/windows/). Nothing else of the native build is made:
# Debian has no FreeType, fontconfig, libpng or FLTK for mingw-w64.
set(tovik_win32_dir ${CMAKE_CURRENT_SOURCE_DIR}/library/platform/win32)
set(TOVIK_WIN32_BACKEND_SOURCES
  ${tovik_win32_dir}/win32_backend.cpp
  ${tovik_win32_dir}/win32_menu.cpp
  ${tovik_win32_dir}/win32_pixels.cpp
  ${tovik_win32_dir}/win32_scale.cpp
  ${tovik_win32_dir}/win32_atlas.cpp)

# The library, with the desktop libraries' run from the environment (which reads
# nothing) where the source list has one.
set(tovik_win32_library_sources ${TOVIK_LIBRARY_SOURCES} ${TOVIK_NO_ENVIRONMENT_RUN_SOURCES})

# The script module reaches files through files.h. A script.cpp that still makes
# the POSIX calls itself is compiled from a copy in this build directory that makes
# them through files.h; the source tree is left as it is.
set(tovik_script_source ${CMAKE_CURRENT_SOURCE_DIR}/library/src/script.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tovik_script_source})
file(READ ${tovik_script_source} tovik_script)
if(tovik_script MATCHES "O_NONBLOCK")
  # Replaces the text from the line starting with BEGIN up to, not including, the
  # line starting with END.
  macro(tovik_script_replace_lines begin end replacement)
    string(FIND "${tovik_script}" "${begin}" tovik_at)
    string(FIND "${tovik_script}" "${end}" tovik_to)
    if(tovik_at LESS 0 OR tovik_to LESS tovik_at)
      message(FATAL_ERROR "library/src/script.cpp changed: its Windows copy cannot be made "
                          "(cmake/tovikWindows.cmake looks for \"${begin}\")")
    endif()
    string(SUBSTRING "${tovik_script}" 0 ${tovik_at} tovik_head)
    string(SUBSTRING "${tovik_script}" ${tovik_to} -1 tovik_tail)
    set(tovik_script "${tovik_head}${replacement}${tovik_tail}")
  endmacro()
  macro(tovik_script_replace from to)
    string(FIND "${tovik_script}" "${from}" tovik_at)
    if(tovik_at LESS 0)
      message(FATAL_ERROR "library/src/script.cpp changed: its Windows copy cannot be made "
                          "(cmake/tovikWindows.cmake looks for \"${from}\")")
    endif()
    string(REPLACE "${from}" "${to}" tovik_script "${tovik_script}")
  endmacro()
  tovik_script_replace("#include <fcntl.h>\n#include <sys/stat.h>\n#include <unistd.h>\n" "")
  tovik_script_replace("#include \"library_state.h\"\n" "#include \"files.h\"\n#include \"library_state.h\"\n")
  tovik_script_replace_lines("int open_script_file(int flags) {" "bool same_file(int a, int b) {"
    "int open_script_file(plat::files::Access access) {\n    return plat::files::open_regular(g_script_path, access);\n}\n\n")
  tovik_script_replace_lines("bool same_file(int a, int b) {" "// Moves the reader to a private copy"
    "bool same_file(int a, int b) { return plat::files::same_file(a, b); }\n\n")
  tovik_script_replace_lines("bool write_all(int fd, const char* data, size_t size) {" "bool open_reader() {"
    "bool write_all(int fd, const char* data, size_t size) {\n    return plat::files::write_all(fd, data, size);\n}\n\n")
  tovik_script_replace("open_script_file(O_WRONLY | O_CREAT)" "open_script_file(plat::files::Access::Write)")
  tovik_script_replace("open_script_file(O_RDONLY)" "open_script_file(plat::files::Access::Read)")
  tovik_script_replace("std::tmpfile()" "plat::files::temporary_file()")
  tovik_script_replace("::ftruncate(g_script.writer, 0) == 0" "plat::files::truncate(g_script.writer, 0)")
  tovik_script_replace("(void)!::ftruncate(" "(void)plat::files::truncate(")
  tovik_script_replace("::close(fd) != 0 && errno != EINTR" "!tovik_files_close(fd)")
  tovik_script_replace("::close(" "tovik_files_close(")
  tovik_script_replace("tovik_files_close(" "plat::files::close(")
  tovik_script_replace("::fdopen(" "_fdopen(")
  tovik_script_replace("getc_unlocked(" "std::getc(")  # msvcrt has no unlocked getc
  set(tovik_script_copy ${CMAKE_CURRENT_BINARY_DIR}/windows-sources/script.cpp)
  # Written only when it changed, so that a reconfigure does not rebuild it.
  file(WRITE ${tovik_script_copy}.new "${tovik_script}")
  configure_file(${tovik_script_copy}.new ${tovik_script_copy} COPYONLY)
  list(REMOVE_ITEM tovik_win32_library_sources library/src/script.cpp)
  list(APPEND tovik_win32_library_sources ${tovik_script_copy})
endif()

# PNG output on zlib (Debian's libz-mingw-w64-dev), linked only into what saves a surface.
find_package(ZLIB REQUIRED)
add_library(tovik_win32 STATIC ${TOVIK_PLATFORM_SOURCES} library/platform/files_win32.cpp
  library/platform/surface_png_zlib.cpp ${TOVIK_ATLAS_GLYPH_SOURCES}
  ${tovik_win32_library_sources} ${TOVIK_WIN32_BACKEND_SOURCES})
target_include_directories(tovik_win32
  PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/library/include>
  PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/library/src ${CMAKE_CURRENT_SOURCE_DIR}/library/platform)
# Unicode's narrow names stay off: the backend calls the UTF-16 (W) functions by name.
target_compile_definitions(tovik_win32 PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(tovik_win32 PUBLIC user32 gdi32 advapi32 ZLIB::ZLIB)
add_library(tovik::win32 ALIAS tovik_win32)

if(TOVIK_PROGRAMS OR TOVIK_TESTS)
  if(TOVIK_ATLAS_TOOL OR TARGET tovik-atlas)
    tovik_add_atlases(tovik_win32_atlases ${CMAKE_CURRENT_BINARY_DIR}/atlas)
  else()
    message(STATUS "TOVIK: no native tovik-atlas (TOVIK_ATLAS_TOOL): the programs draw no text")
  endif()
  add_library(beetle_game OBJECT ${TOVIK_GAME_SOURCES})
  target_include_directories(beetle_game PUBLIC library/include game)
  # WIN32: a GUI program, linked -mwindows, whose entry is WinMain: no console window.
  add_executable(beetles WIN32 game/main_win32.cpp $<TARGET_OBJECTS:beetle_game>)
  target_include_directories(beetles PRIVATE game)
  target_link_libraries(beetles PRIVATE tovik_win32)
  # Without its symbols in a release: a third of the size.
  target_link_options(beetles PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
  if(TARGET tovik_win32_atlases)
    add_dependencies(beetles tovik_win32_atlases)
  endif()
endif()

set(tovik_gtest_sources /usr/src/googletest)
if(TOVIK_TESTS AND EXISTS ${tovik_gtest_sources}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${tovik_gtest_sources} ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own warnings are not ours to fix.
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gtest_main PRIVATE -w)
  enable_testing()
  add_subdirectory(tests/windows)
elseif(TOVIK_TESTS)
  message(STATUS "TOVIK: no GoogleTest sources in ${tovik_gtest_sources} (libgtest-dev): no Windows tests")
endif()
