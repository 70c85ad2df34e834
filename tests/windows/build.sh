#!/usr/bin/env bash
# The Windows build, its zip, and its tests under Wine: what ./dev windows and ./dev test
# run.
#   tests/windows/build.sh          build build/windows (the libraries, tovik.dll, the
#                                   programs, the tests) and make the zip
#                                   build/windows/tovik-VERSION-win64.zip
#   tests/windows/build.sh test     ...and run the tests under Wine (ctest: windows_wine)
# The cross build takes its glyph atlases from the native tovik-atlas, and the tests
# compare with the native tovik-replay and tovik-example-headless, all of build/release
# (./dev build makes them; TOVIK_NATIVE_TOOLS names another directory). Prints the
# sizes of the zip, tovik.dll and beetles.exe, and the DLLs beetles.exe imports. The
# packages are those of ./dev's windows_pkgs and test_pkgs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
native=${TOVIK_NATIVE_TOOLS:-$root/build/release}
build=${TOVIK_WINDOWS_BUILD:-$root/build/windows}
say() { printf 'windows: %s\n' "$*" >&2; }

for tool in tovik-atlas tovik-replay; do
  if [ ! -x "$native/$tool" ]; then
    say "no native $tool in $native: run ./dev build first (or set TOVIK_NATIVE_TOOLS)"
    exit 1
  fi
done
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
options=(-DCMAKE_BUILD_TYPE=Release -DTOVIK_ATLAS_TOOL="$native/tovik-atlas"
         -DTOVIK_NATIVE_TOOLS="$native" -DTOVIK_WERROR=$werror)
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "${options[@]}" >/dev/null
else
  cmake "$build" "${options[@]}" >/dev/null
fi
cmake --build "$build"

# The zip: the install, in a folder of the zip's name.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=tovik-$version-win64
stage=$build/zip-stage
rm -rf "$stage" "$build/$name.zip"
cmake --install "$build" --prefix "$stage/$name" >/dev/null
(cd "$stage" && zip -q -r -X "$build/$name.zip" "$name")
rm -rf "$stage"
exe=$build/beetles.exe
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')
say "$name.zip: $(stat -c %s "$build/$name.zip") bytes; tovik.dll $(stat -c %s "$build/tovik.dll") bytes; beetles.exe $(stat -c %s "$exe") bytes, importing ${dlls% }"

if [ "${1:-}" = "test" ]; then
  ctest --test-dir "$build" --output-on-failure
fi
