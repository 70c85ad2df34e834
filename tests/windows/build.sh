#!/usr/bin/env bash
# The Windows build's zip, as ./dev windows makes it after building build/windows:
#   tests/windows/build.sh [BUILD]   install BUILD (build/windows) into the zip
#                                    BUILD/tovik-VERSION-win64.zip
# Prints the sizes of the zip, tovik.dll and beetles.exe, and the DLLs beetles.exe imports.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/windows}" && pwd)
say() { printf 'windows: %s\n' "$*" >&2; }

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
