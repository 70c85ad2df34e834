#!/usr/bin/env bash
# Runs the scripts of WINE_SCRIPTS one after another under the X session and the Wine
# prefix that wine_session.sh made: the Wine server and its services start first,
# on this display and with their output away from ours (they outlive the program
# that starts them, and would keep a pipe of a script's open), and stop at the end.
# Each script runs in a directory of its own, named after it. Exit code: 0 when
# every script passed, else the last failing script's.
set -uo pipefail

wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1
status=0
for script in $WINE_SCRIPTS; do
  name=$(basename "$script" .sh)
  mkdir -p "$name"
  echo "wine: $name"
  (cd "$name" && E2E_OUT=$PWD bash "$script")
  rc=$?
  [ "$rc" -eq 0 ] || status=$rc
done
wineserver -k
exit "$status"
