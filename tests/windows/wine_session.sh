#!/usr/bin/env bash
# Runs the tests of the Windows build under Wine.
#   wine_session.sh WIN_BUILD_DIR OUT_DIR SCRIPT...
# Makes a Wine prefix of its own for the run (wineboot -i, with no display), then in
# one private X server with openbox (tests/e2e/xvfb_session.sh; 1920x1200, or
# E2E_SCREEN=WxH) keeps the Wine server up while it runs each SCRIPT in turn
# (wine_scripts.sh), and always stops the server and removes the prefix at the end.
# A SCRIPT runs in OUT_DIR/NAME with the helpers of tests/e2e/common.sh and sees
#   TOVIK_WIN_BUILD  WIN_BUILD_DIR (beetles.exe, tests/windows/*.exe)
#   TOVIK_REPLAY     the native tovik-replay in TOVIK_NATIVE_TOOLS (build/release)
#   X11_PROBE        tests/e2e/x11_probe built for this machine
#   WINEPREFIX, WINEDEBUG (-all) and WINEDLLOVERRIDES (no Mono or Gecko installer)
# Exit code: 0 when every script passed; 77 (skipped) when Wine or a tool is missing.
set -uo pipefail

win_build=$(cd "$1" && pwd) out_dir=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
for tool in wine wineboot wineserver cc; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "wine: $tool is not installed (./dev windows installs it): skipping"
    exit 77
  fi
done
native=${TOVIK_NATIVE_TOOLS:-$here/../../build/release}
if [ ! -x "$native/tovik-replay" ]; then
  echo "wine: no native tovik-replay in $native (TOVIK_NATIVE_TOOLS; ./dev build makes it)"
  exit 1
fi

session=$(mktemp -d)
export WINEPREFIX=$session/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stop() {
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
  rm -rf "$session"
}
trap stop EXIT
trap 'exit 1' INT TERM

if ! cc -O2 "$here/../e2e/x11_probe.c" -lX11 -o "$session/x11_probe" 2>"$session/cc.log"; then
  echo "wine: cannot build x11_probe: $(cat "$session/cc.log")"
  exit 1
fi
started=$(date +%s%N)
if ! env -u DISPLAY wineboot -i >"$session/wineboot.log" 2>&1 || ! wineserver -w; then
  echo "wine: wineboot -i failed: $(tail -n 5 "$session/wineboot.log")"
  exit 1
fi
echo "wine: prefix made in $(( ($(date +%s%N) - started) / 1000000 )) ms"

export TOVIK_WIN_BUILD=$win_build TOVIK_REPLAY=$native/tovik-replay X11_PROBE=$session/x11_probe
export WINE_SCRIPTS="$*"
E2E_SCREEN=${E2E_SCREEN:-1920x1200} E2E_TIME_LIMIT=${E2E_TIME_LIMIT:-600} \
  bash "$here/../e2e/xvfb_session.sh" "$win_build" "$here/wine_scripts.sh" "$out_dir" openbox
