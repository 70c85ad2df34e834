#!/usr/bin/env bash
# TOVIK installed into a prefix exactly as the README and the guide say (their blocks
# marked install-test), and programs built on it as they say; then the examples through
# pkg-config and through find_package(tovik), linked to the desktop and to the headless
# library, shared and static; the headless ones run unattended through their scripts to
# the expected last frame.
#   install_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
. "$(dirname "$0")/common.sh"
examples=(hello bounce notes)

# ---- Install and build as the README and the guide say --------------------------
# Their blocks marked install-test, each document in a session of its own: an install
# into $HOME/tovik, configured for the default prefix (so the install, its pkg-config
# files and its CMake package work wherever they are put), programs built on it.
tree=$(doc_tree)
follow_doc readme.log README.md install-test "$tree" "$work/home-readme" || finish install_test
follow_doc guide.log docs/using-tovik.md install-test "$tree" "$work/home-guide" || finish install_test
prefix=$work/home-guide/tovik
# What the documents built runs with no variable set: the library directory is in it.
for program in "$tree/build/hello" "$tree/build/examples/hello" "$work/home-guide/hello/hello" \
               "$work/home-guide/hello/examples-build/hello"; do
  found=$(readlink -f "$(ldd "$program" 2>&1 | awk '$1 == "libtovik.so.1" {print $3}')")
  case $found in
    "$work"/home-*/tovik/lib/libtovik.so.1*) ;;
    *) fail "$program finds libtovik.so.1 at '${found:-nowhere}', not in its prefix: $(ldd "$program" 2>&1 | grep libtovik)" ;;
  esac
done
[ "$(pixels_hash "$work/home-guide/hello/last.png")" = "$(expected_hash hello)" ] ||
  fail "the guide's unattended hello-headless saved a last frame with the hash $(pixels_hash "$work/home-guide/hello/last.png"), expected $(expected_hash hello)"
grep -q "^$work/home-readme/tovik/share/man/man3/gx_circle.3" "$work/readme.log" ||
  fail "the README's man -w gx_circle named no page in the prefix: $(tail -n 2 "$work/readme.log")"
grep -q 'gx_circle \(3\)\|GX_CIRCLE(3)' "$work/guide.log" || fail "the guide's man gx_circle showed no page"

for f in include/tovik.h include/tovik_headless.h lib/libtovik.so.1 lib/libtovik.a \
         lib/libtovik-headless.so.1 lib/libtovik-headless.a lib/pkgconfig/tovik.pc \
         lib/pkgconfig/tovik-headless.pc lib/cmake/tovik/tovikConfig.cmake \
         lib/cmake/tovik/tovikConfigVersion.cmake bin/tovik-replay bin/beetles bin/beetles-headless \
         bin/tovik-check bin/tovik-atlas share/man/man3/tovik.3 share/man/man3/gx_circle.3 \
         share/man/man1/tovik-replay.1 share/man/man1/tovik-check.1 share/man/man6/beetles-headless.6 \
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
# The game, linked to the shared library, finds it from where it is installed.
[ "$(readlink -f "$(ldd "$prefix/bin/beetles" | awk '$1 == "libtovik.so.1" {print $3}')")" = "$prefix/lib/libtovik.so.1.0.0" ] ||
  fail "the installed beetles does not find libtovik.so.1 in $prefix/lib: $(ldd "$prefix/bin/beetles" | grep libtovik)"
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
