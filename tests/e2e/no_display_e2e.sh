#!/usr/bin/env bash
# A desktop program that cannot open its display (run by xvfb_session.sh, working
# directory $E2E_OUT): gx_open says so in one line on stderr and ends the program with
# exit status 1, before it runs any further; it does not run on as if it had worked.
set -uo pipefail

. "$(dirname "$0")/common.sh"

why='the desktop library needs an X display (the headless library, tovik-headless, runs a program without one)'
# LABEL | the display named in the line | the environment of the run
while IFS='|' read -r label display environment; do
  [ -z "$label" ] && continue
  # shellcheck disable=SC2086  # the environment is words
  env $environment "$TOVIK_EXAMPLE" >out.txt 2>err.txt
  rc=$?
  [ "$rc" -eq 1 ] || fail "$label: exit status $rc, expected 1"
  expected="tovik: cannot open the display $display: $why"
  [ "$(cat err.txt)" = "$expected" ] || fail "$label: stderr says '$(cat err.txt)', expected '$expected'"
  [ ! -s out.txt ] || fail "$label: the program went on to its events: $(head -n 2 out.txt | tr '\n' '|')"
done <<EOF2
DISPLAY unset|(DISPLAY is not set)|-u DISPLAY
DISPLAY empty|(DISPLAY is not set)|DISPLAY=
no server there|:5917|DISPLAY=:5917
EOF2

finish no_display
