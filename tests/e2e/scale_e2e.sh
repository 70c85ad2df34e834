#!/usr/bin/env bash
# The scale the example program chooses (run by xvfb_session.sh): from the
# screen's resolution as the desktop announces it, Xft.dpi in the X resources
# (192 and up: 2, 288 and up: 3), with TOVIK_SCALE over it; a TOVIK_SCALE that is
# no scale is named on stderr and the resolution decides. Each case is seen in the
# graphics window's size. (presentation_e2e.sh checks what a scale draws.)
# e2e-screen: 1920x1620
set -uo pipefail

. "$(dirname "$0")/common.sh"
size_of() { xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
graphics_open() { [ -n "$(window_of 'TOVIK Graphics')" ]; }

# Xft.dpi, TOVIK_SCALE (- for unset), the scale expected.
cases=("191 - 1" "192 - 2" "288 - 3" "192 1 1" "96 3 3" "192 5 2")
for c in "${cases[@]}"; do
  read -r dpi forced n <<<"$c"
  what="Xft.dpi $dpi, TOVIK_SCALE $forced"
  xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi"
  if [ "$forced" = - ]; then
    env -u TOVIK_SCALE "$TOVIK_EXAMPLE" >/dev/null 2>scale.err &
  else
    TOVIK_SCALE=$forced "$TOVIK_EXAMPLE" >/dev/null 2>scale.err &
  fi
  pid=$!
  if wait_until 30 graphics_open; then
    graphics=$(window_of 'TOVIK Graphics')
    [ "$(size_of "$graphics")" = "$((601 * n))x$((540 * n))" ] ||
      fail "$what: expected a $((601 * n)) x $((540 * n)) graphics window, got $(size_of "$graphics")"
    if [ "$forced" = 5 ]; then
      grep -q 'TOVIK_SCALE=5 ignored' scale.err || fail "$what: not named as ignored on stderr: $(cat scale.err)"
    fi
    "$E2E_PROBE" close "$graphics"
  else
    fail "$what: the window did not open; stderr: $(tail -n 5 scale.err)"
  fi
  wait_until 20 bash -c "! kill -0 $pid 2>/dev/null" || { fail "$what: the program did not end"; kill "$pid"; }
  wait "$pid" 2>/dev/null
  wait_until 5 bash -c "[ -z \"\$(xdotool search --name '^TOVIK' 2>/dev/null)\" ]"
done
xprop -root -remove RESOURCE_MANAGER

finish scale
