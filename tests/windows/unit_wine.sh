#!/usr/bin/env bash
# The unit tests of the Windows files and backend (tovik_win32_tests.exe) under Wine
# (wine_session.sh), once as the screen gives the scale and once at TOVIK_SCALE=2.
set -uo pipefail
. "$(dirname "$0")/../e2e/common.sh"

tests=$TOVIK_WIN_BUILD/tests/windows/tovik_win32_tests.exe
for scale in "" 2; do
  log=unit${scale:+-scale$scale}.log
  TOVIK_SCALE=$scale timeout 120 wine "$tests" --gtest_color=no </dev/null >"$log" 2>&1
  rc=$?
  tr -d '\r' <"$log" | grep -E '^\[  (PASSED|FAILED) ' | sed "s/^/${scale:+scale $scale: }/"
  [ "$rc" -eq 0 ] || fail "tovik_win32_tests.exe${scale:+ at scale $scale} exited with $rc: $(tr -d '\r' <"$log" | grep -A6 'Failure' | head -n 30)"
done

finish unit_wine
