#!/usr/bin/env bash
# The Debian packages that ./dev package made, as built (./dev package runs this after
# lintian): each holds what it should, with its copyright and changelog.Debian.gz;
# libtovik-dev depends on exactly the packages that hold what its pkg-config files and
# CMake package name (as this machine's packages say), and on libtovik1 of its version;
# libtovik1's symbols file names every call of the headers.
#   debian_packages.sh PACKAGE_DIR
set -uo pipefail
dir=$1
failures=0
fail() { echo "debian_packages: FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A deb
for name in libtovik1 libtovik-dev tovik libtovik-web-dev; do
  deb[$name]=$(ls "$dir/${name}"_*.deb 2>/dev/null | head -n 1)
  if [ -z "${deb[$name]}" ]; then
    fail "no package $name in $dir"
    continue
  fi
  dpkg-deb -x "${deb[$name]}" "$work/$name"
  for f in copyright changelog.Debian.gz; do
    [ -f "$work/$name/usr/share/doc/$name/$f" ] || fail "$name has no /usr/share/doc/$name/$f"
  done
done
[ "$failures" -eq 0 ] || exit 1
version=$(dpkg-deb -f "${deb[libtovik1]}" Version)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

# What each package holds, by a file of each kind.
has() {  # PACKAGE FILE...
  local name=$1 f; shift
  for f in "$@"; do
    [ -e "$work/$name/$f" ] || [ -L "$work/$name/$f" ] || fail "$name has no $f"
  done
}
lib=usr/lib/$multiarch
has libtovik1 "$lib/libtovik.so.1" "$lib/libtovik-headless.so.1"
has libtovik-dev usr/include/tovik.h usr/include/tovik_headless.h "$lib/libtovik.so" "$lib/libtovik.a" \
  "$lib/libtovik-headless.a" "$lib/pkgconfig/tovik.pc" "$lib/pkgconfig/tovik-headless.pc" \
  "$lib/cmake/tovik/tovikConfig.cmake" usr/share/man/man3/tovik.3.gz usr/share/man/man3/gx_circle.3.gz \
  usr/share/doc/libtovik-dev/examples/hello.c
has tovik usr/bin/beetles usr/bin/tovik-replay usr/share/man/man6/beetles.6.gz \
  usr/share/man/man1/tovik-replay.1.gz
has libtovik-web-dev usr/bin/tovik-atlas usr/share/man/man1/tovik-atlas.1.gz \
  usr/share/tovik/web/libtovik_web.a usr/share/tovik/web/tovik-web.rsp usr/share/tovik/web/shell.html \
  usr/share/tovik/web/include/tovik.h usr/share/tovik/web/sans-14.atlas
# No file is in two packages.
dupes=$(cd "$work" && find . -type f | cut -d/ -f3- | sort | uniq -d)
[ -z "$dupes" ] || fail "files in more than one package: $dupes"
# The web page's flags name the installed files.
for f in $(sed -n 's/^--\(pre-js\|shell-file\)=//p' "$work/libtovik-web-dev/usr/share/tovik/web/tovik-web.rsp"); do
  [ -e "$work/libtovik-web-dev$f" ] || fail "tovik-web.rsp names $f, which libtovik-web-dev does not hold"
done

# ---- libtovik-dev's Depends: the packages of what its files name ------------------
# Requires.private's modules, by the package of each module's .pc file; -lfltk and
# the CMake package's FLTK header by theirs; pkg-config, which the CMake package finds.
package_of() { dpkg -S "$1" 2>/dev/null | head -n 1 | cut -d: -f1; }
expected=("libtovik1 (= $version)" pkg-config)
modules=$(sed -n 's/^Requires.private://p' "$work/libtovik-dev/$lib"/pkgconfig/*.pc | tr ' ,' '\n\n' | sort -u)
for module in $modules; do
  pc=$(pkg-config --path "$module" 2>/dev/null)
  p=$(package_of "$(readlink -f "$pc")")
  [ -n "$p" ] || fail "no installed package holds the pkg-config module $module, which tovik.pc names"
  expected+=("$p")
done
expected+=("$(package_of /usr/include/FL/Fl.H)")
got=$(dpkg-deb -f "${deb[libtovik-dev]}" Depends | sed 's/, /\n/g' | sort)
want=$(printf '%s\n' "${expected[@]}" | sort -u)
[ "$got" = "$want" ] ||
  fail "libtovik-dev depends on $(echo $got | tr '\n' ' '); what its files name is in $(echo $want | tr '\n' ' ')"
dpkg-deb -f "${deb[tovik]}" Depends | grep -qF "libtovik1 (= $version)" ||
  fail "tovik does not depend on libtovik1 (= $version): $(dpkg-deb -f "${deb[tovik]}" Depends)"

# ---- libtovik1's symbols: every call of the headers, in both libraries ------------
dpkg-deb -e "${deb[libtovik1]}" "$work/control"
grep -qx 'activate-noawait ldconfig' "$work/control/triggers" 2>/dev/null || fail "libtovik1 activates no ldconfig trigger"
calls=$(grep -ohE '^[a-zA-Z_][a-zA-Z0-9_* ]* \**((gx|tvh)_[a-z_]+)\(' "$work/libtovik-dev"/usr/include/tovik*.h |
        grep -oE '(gx|tvh)_[a-z_]+\($' | tr -d '(' | sort -u)
for library in libtovik.so.1 libtovik-headless.so.1; do
  listed=$(awk -v l="$library" '/^[^ *]/ {on = ($1 == l)} on && /^ / {sub(/@.*/, "", $1); print $1}' \
           "$work/control/symbols")
  for call in $calls; do
    case $call in tvh_*) [ "$library" = libtovik.so.1 ] && continue ;; esac
    grep -qx "$call" <<<"$listed" || fail "the symbols file lists no $call in $library"
  done
done

if [ "$failures" -eq 0 ]; then
  echo "debian_packages: the packages hold what they should, and libtovik-dev depends on what its files name"
  exit 0
fi
echo "debian_packages: $failures check(s) failed"
exit 1
