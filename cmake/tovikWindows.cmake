# The Windows build, included by the top-level CMakeLists.txt under the mingw-w64
# toolchain (cmake/mingw-w64-x86_64.cmake):
#
#   cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DTOVIK_ATLAS_TOOL=$PWD/build/release/tovik-atlas
#   cmake --build build/windows
#
# makes, from the sources of every build with the Windows files (files_win32.cpp), PNG
# output on zlib and the glyph atlases built in (rendered by the native tovik-atlas
# that TOVIK_ATLAS_TOOL names):
#   tovik_win32 (tovik::win32)   libtovik.a, the library on the Windows backend
#                                (library/platform/win32/)
#   tovik_win32_shared           tovik.dll and its import library libtovik.dll.a: the
#                                same, exporting the gx_ calls alone
#   tovik_win_headless           libtovik-headless.a, the library on the headless backend
#                                with its test interface and unattended run
# The static libraries carry zlib, and the DLL carries zlib and the compiler's
# runtime, so that a program needs nothing beside them but the system's DLLs.
# With TOVIK_PROGRAMS, beetles.exe and the examples (hello.exe, ...) as GUI programs,
# and beetles-headless.exe, the game on the headless library, a console program, all
# linked to the static libraries, so that each runs alone; with TOVIK_TESTS and
# GoogleTest's sources
# (Debian's libgtest-dev, /usr/src/googletest), the tests that run under Wine
# (tests/windows/). cmake --install puts it all in the layout of the Windows zip
# (cmake/tovikWindowsInstall.cmake). Nothing else of the native build is made: Debian
# has no FreeType, fontconfig, libpng or FLTK for mingw-w64.
set(tovik_win32_dir ${CMAKE_CURRENT_SOURCE_DIR}/library/platform/win32)
set(TOVIK_WIN32_BACKEND_SOURCES
  ${tovik_win32_dir}/win32_backend.cpp
  ${tovik_win32_dir}/win32_menu.cpp
  ${tovik_win32_dir}/win32_pixels.cpp
  ${tovik_win32_dir}/win32_scale.cpp)

# zlib as a static library, whichever form find_package(ZLIB) would take: Debian's
# libz-mingw-w64-dev has both, and the import library would make the programs
# need zlib1.dll.
find_library(TOVIK_ZLIB_STATIC NAMES libz.a)
find_path(TOVIK_ZLIB_INCLUDE zlib.h)
if(NOT TOVIK_ZLIB_STATIC OR NOT TOVIK_ZLIB_INCLUDE)
  message(FATAL_ERROR "TOVIK's Windows build needs zlib for mingw-w64 (libz-mingw-w64-dev)")
endif()
# Its objects, for the static libraries to carry.
set(tovik_zlib_objects_dir ${CMAKE_CURRENT_BINARY_DIR}/zlib-objects)
if(NOT EXISTS ${tovik_zlib_objects_dir}/.from OR NOT ${TOVIK_ZLIB_STATIC} IS_NEWER_THAN ${tovik_zlib_objects_dir}/.from)
  file(REMOVE_RECURSE ${tovik_zlib_objects_dir})
  file(MAKE_DIRECTORY ${tovik_zlib_objects_dir})
  execute_process(COMMAND ${CMAKE_AR} x ${TOVIK_ZLIB_STATIC}
                  WORKING_DIRECTORY ${tovik_zlib_objects_dir} RESULT_VARIABLE tovik_ar_status)
  if(NOT tovik_ar_status EQUAL 0)
    message(FATAL_ERROR "cannot take the objects out of ${TOVIK_ZLIB_STATIC}")
  endif()
  file(WRITE ${tovik_zlib_objects_dir}/.from "${TOVIK_ZLIB_STATIC}\n")
endif()
file(GLOB tovik_zlib_objects ${tovik_zlib_objects_dir}/*.o)

# ---- Object libraries, compiled once for the static libraries and the DLL ---------
# The platform's shared code, the Windows files, PNG output, the glyph atlases built
# in (atlas_builtin.cpp holds the pack that tovik-atlas renders), and the library.
set(tovik_atlas_pack ${CMAKE_CURRENT_BINARY_DIR}/glyph-atlases.pack)
tovik_atlas_pack(${tovik_atlas_pack})
add_library(tovik_win_common OBJECT ${TOVIK_PLATFORM_SOURCES} ${TOVIK_FILES_SOURCES}
  library/platform/surface_png.cpp ${TOVIK_ATLAS_GLYPH_SOURCES}
  ${TOVIK_BUILTIN_ATLAS_SOURCES} ${tovik_atlas_pack} ${TOVIK_LIBRARY_SOURCES})
target_compile_definitions(tovik_win_common PRIVATE TOVIK_ATLAS_PACK="${tovik_atlas_pack}")
set_source_files_properties(${TOVIK_BUILTIN_ATLAS_SOURCES} PROPERTIES OBJECT_DEPENDS ${tovik_atlas_pack})
# The Windows backend, with the desktop libraries' run from the environment (which
# reads nothing).
add_library(tovik_win_desktop OBJECT ${TOVIK_WIN32_BACKEND_SOURCES}
  ${TOVIK_NO_ENVIRONMENT_RUN_SOURCES})
# The headless backend and the library's side of it.
add_library(tovik_win_headless_side OBJECT library/platform/headless/headless_backend.cpp
  ${TOVIK_HEADLESS_LIBRARY_SOURCES})
# The frame hashes are xxh3's (frame_hash.h), compiled from the system's libxxhash
# header (libxxhash-dev) into the libraries, as the browser's are: Debian has no
# libxxhash for mingw-w64. The header is copied into this build, so that the build
# takes no other header of the system's.
find_file(TOVIK_XXHASH_HEADER xxhash.h PATHS /usr/include /usr/local/include NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH)
if(NOT TOVIK_XXHASH_HEADER)
  message(FATAL_ERROR "TOVIK's Windows build needs xxhash.h (Debian's libxxhash-dev)")
endif()
configure_file(${TOVIK_XXHASH_HEADER} ${CMAKE_CURRENT_BINARY_DIR}/xxhash/xxhash.h COPYONLY)
set(TOVIK_WIN_XXHASH_INCLUDE ${CMAKE_CURRENT_BINARY_DIR}/xxhash)

foreach(t tovik_win_common tovik_win_desktop tovik_win_headless_side)
  target_include_directories(${t} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/library/include
    ${CMAKE_CURRENT_SOURCE_DIR}/library/src ${CMAKE_CURRENT_SOURCE_DIR}/library/platform
    ${TOVIK_ZLIB_INCLUDE} ${TOVIK_WIN_XXHASH_INCLUDE})
  # Unicode's narrow names stay off: the Windows code calls the UTF-16 (W) functions by name.
  target_compile_definitions(${t} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
endforeach()

# ---- The libraries ---------------------------------------------------------------
set(tovik_win_system_libraries user32 gdi32 advapi32)
set(tovik_win_include $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/library/include>
  $<INSTALL_INTERFACE:include>)

# tovik_win_static(TARGET FILE_NAME EXPORT_NAME OBJECT_LIBRARY): a static library of the
# common objects, the backend's, and zlib's. A program that links it is linked -static
# (the compiler's runtime inside it), as the pkg-config files and README-windows.txt say.
function(tovik_win_static target file_name export_name side)
  add_library(${target} STATIC $<TARGET_OBJECTS:tovik_win_common> $<TARGET_OBJECTS:${side}>
    ${tovik_zlib_objects})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${file_name} EXPORT_NAME ${export_name})
  target_include_directories(${target} PUBLIC ${tovik_win_include})
  target_link_libraries(${target} INTERFACE stdc++ ${tovik_win_system_libraries})
  target_link_options(${target} INTERFACE -static)
endfunction()
tovik_win_static(tovik_win32 tovik tovik-static tovik_win_desktop)
tovik_win_static(tovik_win_headless tovik-headless headless-static tovik_win_headless_side)
add_library(tovik::win32 ALIAS tovik_win32)
add_library(tovik::headless ALIAS tovik_win_headless)

# tovik.dll exports what tovik.h declares, listed from the header (the Linux library's
# version script, cmake/tovik.map, exports gx_* alike).
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/library/include/tovik.h tovik_declarations REGEX "gx_[a-z_]+\\(")
set(tovik_def "LIBRARY tovik.dll\nEXPORTS\n")
set(tovik_exported "")
foreach(line ${tovik_declarations})
  string(REGEX MATCH "gx_[a-z_]+\\(" name "${line}")
  string(REPLACE "(" "" name "${name}")
  if(NOT name IN_LIST tovik_exported)
    list(APPEND tovik_exported ${name})
    string(APPEND tovik_def "    ${name}\n")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS library/include/tovik.h)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/tovik.def CONTENT "${tovik_def}")
add_library(tovik_win32_shared SHARED $<TARGET_OBJECTS:tovik_win_common>
  $<TARGET_OBJECTS:tovik_win_desktop> ${CMAKE_CURRENT_BINARY_DIR}/tovik.def)
set_target_properties(tovik_win32_shared PROPERTIES OUTPUT_NAME tovik PREFIX "" EXPORT_NAME tovik
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
target_include_directories(tovik_win32_shared PUBLIC ${tovik_win_include})
target_link_libraries(tovik_win32_shared PRIVATE ${TOVIK_ZLIB_STATIC} ${tovik_win_system_libraries})
# The compiler's runtime inside the DLL; without its symbols in a release.
target_link_options(tovik_win32_shared PRIVATE -static $<$<CONFIG:Release,MinSizeRel>:-s>)

# ---- Programs ----------------------------------------------------------------------
# GUI programs (WIN32: linked -mwindows, no console window). beetles.exe's entry is
# WinMain (game/main_win32.cpp); an example's is its main, which mingw-w64's start-up
# calls in a GUI program too.
if(TOVIK_PROGRAMS OR TOVIK_TESTS)
  add_library(beetle_game OBJECT ${TOVIK_GAME_SOURCES})
  target_include_directories(beetle_game PUBLIC library/include game)

  add_executable(beetles WIN32 game/main_win32.cpp $<TARGET_OBJECTS:beetle_game>)
  target_include_directories(beetles PRIVATE game)
  target_link_libraries(beetles PRIVATE tovik_win32)
  set(tovik_win_programs beetles)
  foreach(example ${TOVIK_EXAMPLES})
    add_executable(${example} WIN32 examples/${example}.c)
    target_link_libraries(${example} PRIVATE tovik_win32)
    set_target_properties(${example} PROPERTIES LINKER_LANGUAGE CXX)
    list(APPEND tovik_win_programs ${example})
  endforeach()
  # The game on the headless library, a console program: the unattended run's
  # variables (tovik_headless.h) play it, check its frames and save them.
  add_executable(beetles-headless game/main.cpp $<TARGET_OBJECTS:beetle_game>)
  target_include_directories(beetles-headless PRIVATE game)
  target_link_libraries(beetles-headless PRIVATE tovik_win_headless)
  list(APPEND tovik_win_programs beetles-headless)
  foreach(program ${tovik_win_programs})
    # Without their symbols in a release: a third of the size.
    target_link_options(${program} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
  endforeach()
endif()

if(TOVIK_INSTALL)
  include(cmake/tovikWindowsInstall.cmake)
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
