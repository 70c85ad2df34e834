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
