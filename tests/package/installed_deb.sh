#!/usr/bin/env bash
# Inside ./dev fresh, after ./dev package: the Debian package installs with apt-get, and
# examples/hello.c builds against it with pkg-config and runs unattended to the expected
# last frame. Run from the source tree, as root, on a machine that may be changed.
set -euo pipefail
deb=$(ls build/package/tovik_*.deb)
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "./$deb"
dpkg -L tovik
# Debian's places: the multiarch library directory, named by the pkg-config files.
libdir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for pc in tovik tovik-headless; do
  if [ "$(pkg-config --variable=libdir "$pc")" != "$libdir" ] || [ ! -e "$libdir/lib$pc.so.1" ]; then
    echo "installed_deb: $pc.pc names $(pkg-config --variable=libdir "$pc"), expected $libdir with lib$pc.so.1"
    exit 1
  fi
done
src=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
cc examples/hello.c -o "$work/hello" $(pkg-config --cflags --libs tovik)
# shellcheck disable=SC2046
cc examples/hello.c -o "$work/hello-headless" $(pkg-config --cflags --libs tovik-headless)
(cd "$work" && TOVIK_PLAY="$src/examples/hello.scr" TOVIK_LAST_FRAME=last.png ./hello-headless)
got=$(identify -format '%#' "$work/last.png")
expected=$(awk '$1 == "hello" {print $2}' tests/package/frames.txt)
if [ "$got" != "$expected" ]; then
  echo "installed_deb: hello's last frame has the pixel hash $got, expected $expected"
  exit 1
fi
tovik-replay examples/demo.scr
echo "installed_deb: the package installs, and hello.c builds against it and runs"
