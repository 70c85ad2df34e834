#!/usr/bin/env bash
# Inside ./dev fresh, after ./dev package: the Debian packages install with apt-get as
# the README says, and examples/hello.c builds against libtovik-dev with pkg-config and
# with find_package(tovik) and runs unattended to the expected last frame; its manual
# pages are found; the game and the replayer run from tovik; a page builds against
# libtovik-web-dev. Run from the source tree, as root, on a machine that may be changed.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt_install() { apt-get install -y -q --no-install-recommends "$@"; }
say() { echo "installed_deb: $*"; }
src=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expected=$(awk '$1 == "hello" {print $2}' tests/package/frames.txt)
# Runs a headless hello unattended through its script; checks its last frame.
check_hello() {  # PROGRAM
  (cd "$work" && rm -f last.png && TOVIK_PLAY="$src/examples/hello.scr" TOVIK_LAST_FRAME=last.png "$1")
  local got
  got=$(identify -format '%#' "$work/last.png")
  if [ "$got" != "$expected" ]; then
    say "$1: the last frame has the pixel hash $got, expected $expected"
    exit 1
  fi
}

# ---- libtovik-dev, with libtovik1 beside it (no archive holds it) -------------------
apt_install ./build/package/libtovik1_*.deb ./build/package/libtovik-dev_*.deb
dpkg -L libtovik-dev >/dev/null
# Debian's places: the multiarch library directory, named by the pkg-config files.
libdir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for pc in tovik tovik-headless; do
  if [ "$(pkg-config --variable=libdir "$pc")" != "$libdir" ] || [ ! -e "$libdir/lib$pc.so.1" ]; then
    say "$pc.pc names $(pkg-config --variable=libdir "$pc"), expected $libdir with lib$pc.so.1"
    exit 1
  fi
done
# shellcheck disable=SC2046
cc examples/hello.c -o "$work/hello" $(pkg-config --cflags --libs tovik)
# shellcheck disable=SC2046
cc examples/hello.c -o "$work/hello-headless" $(pkg-config --cflags --libs tovik-headless)
check_hello "$work/hello-headless"
# The examples' own CMakeLists.txt, as installed, through find_package(tovik).
examples=/usr/share/doc/libtovik-dev/examples
cmake -S "$examples" -B "$work/cmake" -DTOVIK_BACKEND=headless >/dev/null
cmake --build "$work/cmake" >/dev/null
check_hello "$work/cmake/hello"
cmake -S "$examples" -B "$work/cmake-desktop" >/dev/null && cmake --build "$work/cmake-desktop" >/dev/null
# The manual pages, where man looks.
for page in tovik gx_circle gx_wait_event; do
  man -w "$page" >/dev/null || { say "man finds no page $page"; exit 1; }
done
man gx_circle | grep 'gx_circle' >/dev/null || { say "man gx_circle shows no gx_circle"; exit 1; }

# ---- tovik: the game and the replayer ----------------------------------------------
apt_install ./build/package/tovik_*.deb
tovik-replay examples/demo.scr
if ldd /usr/bin/beetles | grep -q 'not found'; then
  say "beetles misses libraries: $(ldd /usr/bin/beetles | grep 'not found')"
  exit 1
fi

# ---- libtovik-web-dev: a page against the installed browser library ----------------
apt_install ./build/package/libtovik-web-dev_*.deb
web=/usr/share/tovik/web
(cd "$work" && NODE_PATH=/usr/share/nodejs emcc -O2 "$src/examples/hello.c" -I$web/include $web/libtovik_web.a \
   @$web/tovik-web.rsp -o hello.html && cp $web/*.atlas $web/atlases.txt .)
for f in hello.html hello.js hello.wasm sans-14.atlas; do
  [ -s "$work/$f" ] || { say "the web page against libtovik-web-dev has no $f"; exit 1; }
done
tovik-atlas "$work/atlases" && cmp "$work/atlases/sans-14.atlas" $web/sans-14.atlas

say "the packages install; hello.c builds against them and runs; its manual pages, the game and a web page work"
