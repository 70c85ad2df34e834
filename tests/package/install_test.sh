#!/usr/bin/env bash
# TOVIK installed into a temporary prefix, and programs built on it out of the tree:
# the examples through pkg-config and through find_package(tovik), linked to the desktop
# and to the headless library, shared and static; the headless ones run unattended
# through their scripts to the expected last frame.
#   install_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
. "$(dirname "$0")/common.sh"
prefix=$work/prefix
examples=(hello bounce notes)

# ---- Install: an optimised build of the libraries and programs -----------------
# (kept in the build directory between runs, so that only changes are built again)
package_build=$build_dir/package-build
# Configured for another prefix: the install, its pkg-config files and its CMake package
# work wherever they are put.
step configure.log cmake -S "$source_dir" -B "$package_build" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
  -DTOVIK_TESTS=OFF -DTOVIK_PROGRAMS=ON -DCMAKE_INSTALL_PREFIX=/opt/tovik-configured || finish install_test
step build.log cmake --build "$package_build" -j "$jobs" || finish install_test
step install.log cmake --install "$package_build" --prefix "$prefix" || finish install_test

for f in include/tovik.h include/tovik_headless.h lib/libtovik.so.1 lib/libtovik.a \
         lib/libtovik-headless.so.1 lib/libtovik-headless.a lib/pkgconfig/tovik.pc \
         lib/pkgconfig/tovik-headless.pc lib/cmake/tovik/tovikConfig.cmake \
         lib/cmake/tovik/tovikConfigVersion.cmake bin/tovik-replay bin/beetles bin/beetles-headless \
         share/doc/tovik/LICENSE share/doc/tovik/examples/hello.c; do
  [ -e "$prefix/$f" ] || fail "the install has no $f"
done
cmp -s "$prefix/share/doc/tovik/examples/hello.c" "$source_dir/examples/hello.c" ||
  fail "the installed examples/hello.c differs from the source"
# The installed game, run unattended, shows the installed replayer's frames of the demo.
demo=$prefix/share/doc/tovik/examples/demo.scr
if "$prefix/bin/tovik-replay" "$demo" --hashes "$work/demo.hashes"; then
  TOVIK_PLAY=$demo TOVIK_CHECK=$work/demo.hashes "$prefix/bin/beetles-headless" 2>"$work/game.err" ||
    fail "the installed beetles-headless under TOVIK_CHECK: $(cat "$work/game.err")"
else
  fail "the installed tovik-replay could not hash the demo"
fi
# The header stands alone, in C and C++.
for compiler in "$cc -std=c99" "c++ -std=c++11 -x c++"; do
  echo '#include "tovik.h"
int main(void) { return gx_open(NULL, NULL, "", GX_SHOW_NORMAL) == 0; }' >"$work/alone.c"
  $compiler -Wall -Wextra -Wpedantic -Werror -I"$prefix/include" -c "$work/alone.c" -o "$work/alone.o" \
    2>"$work/alone.log" || fail "tovik.h does not compile alone with $compiler: $(head -n 3 "$work/alone.log")"
done

# ---- pkg-config: shared, and static from a copy of the prefix without the shared libraries
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
[ "$(pkg-config --variable=libdir tovik 2>/dev/null)" -ef "$prefix/lib" ] ||
  fail "tovik.pc gives the library directory $(pkg-config --variable=libdir tovik), expected $prefix/lib"
static_prefix=$work/static-prefix
cp -a "$prefix" "$static_prefix" && rm -f "$static_prefix"/lib/*.so*
for e in "${examples[@]}"; do
  src=$source_dir/examples/$e.c
  # shellcheck disable=SC2046
  step "pc-$e.log" $cc "$src" -o "$work/pc-$e" $(pkg-config --cflags --libs tovik)
  # shellcheck disable=SC2046
  step "pc-headless-$e.log" $cc "$src" -o "$work/pc-headless-$e" $(pkg-config --cflags --libs tovik-headless) &&
    LD_LIBRARY_PATH=$prefix/lib check_unattended "pkg-config-headless-$e" "$work/pc-headless-$e" "$e"
  # shellcheck disable=SC2046
  step "pc-static-$e.log" $cc "$src" -o "$work/pc-static-$e" \
    $(PKG_CONFIG_PATH=$static_prefix/lib/pkgconfig pkg-config --static --cflags --libs tovik)
  # shellcheck disable=SC2046
  step "pc-static-headless-$e.log" $cc "$src" -o "$work/pc-static-headless-$e" \
    $(PKG_CONFIG_PATH=$static_prefix/lib/pkgconfig pkg-config --static --cflags --libs tovik-headless) &&
    check_unattended "pkg-config-static-headless-$e" "$work/pc-static-headless-$e" "$e"
done
for p in "$work"/pc-static-*; do
  [ -x "$p" ] && readelf -d "$p" | grep -q 'NEEDED.*libtovik' && fail "$p links a shared TOVIK library"
done

# ---- find_package(tovik): the examples' own CMakeLists.txt, each library --------
for backend in tovik headless tovik-static headless-static; do
  dir=$work/cmake-$backend
  step "cmake-$backend.log" cmake -S "$source_dir/examples" -B "$dir" -G "$generator" \
    -DCMAKE_PREFIX_PATH="$prefix" -DTOVIK_BACKEND="$backend" || continue
  step "cmake-build-$backend.log" cmake --build "$dir" || continue
  case $backend in headless*)
    for e in "${examples[@]}"; do
      LD_LIBRARY_PATH=$prefix/lib check_unattended "cmake-$backend-$e" "$dir/$e" "$e"
    done ;;
  esac
done

# The package's version file: 1.0 is accepted, 2.0 is not.
mkdir -p "$work/version"
echo 'cmake_minimum_required(VERSION 3.21)
project(version_check LANGUAGES C)
find_package(tovik ${WANT} REQUIRED)' >"$work/version/CMakeLists.txt"
step version-1.log cmake -S "$work/version" -B "$work/version/1" -DWANT=1.0 -DCMAKE_PREFIX_PATH="$prefix"
cmake -S "$work/version" -B "$work/version/2" -DWANT=2.0 -DCMAKE_PREFIX_PATH="$prefix" >"$work/version-2.log" 2>&1 &&
  fail "find_package(tovik 2.0) was satisfied by $(grep -o 'VERSION [0-9.]*' "$prefix/lib/cmake/tovik/tovikConfigVersion.cmake" | head -n 1)"

finish install_test
