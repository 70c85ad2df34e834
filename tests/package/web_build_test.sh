#!/usr/bin/env bash
# A program built for the web exactly as the README says (its blocks marked web-test),
# with no NODE_PATH of the caller's: the page, its script and WebAssembly, and the glyph
# atlases beside them.
#   web_build_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
. "$(dirname "$0")/common.sh"
if ! command -v emcc >/dev/null 2>&1; then
  echo "web_build_test: skipped: emscripten is not installed (./dev web installs it)"
  exit 77
fi
tree=$(doc_tree)
# The README builds the page after the native build of its Installing section, whose
# tovik-atlas renders the atlases.
step atlas-configure.log cmake -S "$tree" -B "$tree/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOVIK_TESTS=OFF || finish web_build_test
step atlas-build.log cmake --build "$tree/build/release" --target tovik-atlas || finish web_build_test
follow_doc readme.log README.md web-test "$tree" "$work/home" || finish web_build_test
for f in hello.html hello.js hello.wasm sans-14.atlas mono-12.atlas atlases.txt; do
  [ -s "$tree/build/hello-web/$f" ] || fail "the README's web build made no build/hello-web/$f"
done
grep -q 'tovik-canvas' "$tree/build/hello-web/hello.html" ||
  fail "build/hello-web/hello.html is not the TOVIK page (no tovik-canvas)"
finish web_build_test
