#!/usr/bin/env bash
# TOVIK inside a parent project, where GoogleTest cannot be found: through
# add_subdirectory and through FetchContent from a local path it configures, builds its
# two libraries and nothing else, and the parent's program links them and runs.
#   subproject_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
. "$(dirname "$0")/common.sh"

# The parent: hello.c linked to the headless and to the desktop library.
parent() {  # DIR HOW_TOVIK_IS_ADDED
  mkdir -p "$1"
  cat >"$1/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.21)
project(parent LANGUAGES C)
$2
add_executable(hello_headless "$source_dir/examples/hello.c")
target_link_libraries(hello_headless PRIVATE tovik::headless)
add_executable(hello_desktop "$source_dir/examples/hello.c")
target_link_libraries(hello_desktop PRIVATE tovik::tovik)
CMAKE
}
parent "$work/add_subdirectory" "add_subdirectory(\"$source_dir\" tovik)"
parent "$work/fetchcontent" "include(FetchContent)
FetchContent_Declare(tovik SOURCE_DIR \"$source_dir\")
FetchContent_MakeAvailable(tovik)"

for how in add_subdirectory fetchcontent; do
  dir=$work/$how/build
  # GoogleTest is hidden from the parent: TOVIK must not look for it.
  step "$how-configure.log" cmake -S "$work/$how" -B "$dir" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON || continue
  # Only the libraries and their parts (tovik-atlas, which renders their glyph atlases,
  # among them): no game, other tools, examples, tests, benchmarks or shared libraries.
  extra=$(cmake --build "$dir" --target help | grep -owE \
          'beetles|beetle_game|tovik-replay(-freetype)?|tovik-example(-headless)?|tovik(_atlas|_freetype)?_tests|x11_probe|bench_[a-z_]+|[a-z_]+_shared' |
          sort -u | tr '\n' ' ')
  [ -z "$extra" ] || fail "$how: the parent's build holds TOVIK targets beyond its libraries: $extra"
  step "$how-build.log" cmake --build "$dir" -j "$jobs" || continue
  [ -z "$(find "$dir" -name 'libtovik*.so*' -o -name 'tovik_tests' -o -name 'beetles')" ] ||
    fail "$how: built more than the static libraries: $(find "$dir" -name 'libtovik*.so*' -o -name tovik_tests -o -name beetles)"
  check_unattended "$how-hello" "$dir/hello_headless" hello
done

finish subproject_test
