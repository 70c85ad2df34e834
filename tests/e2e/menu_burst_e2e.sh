#!/usr/bin/env bash
# Input bursts at the Run menu through the X test extension (run by
# xvfb_session.sh, without a window manager and under openbox): a click on the
# menu title, a click in the drawing area and a key that moves backwards in a
# menu, with no pause between them, and the same with the program stopped while
# they arrive; also with the pointer moved away from the open menu. The game must
# never die and Ctrl+Q must still end it with exit code 0. Then the example
# program shows that a key arriving while the menu closes reaches the program.
# (Under openbox FLTK's menu often closes already on the title's release, when
# the release comes at once; the drawing-area click then reaches the program.)
# e2e-modes: bare openbox
set -uo pipefail

. "$(dirname "$0")/common.sh"
burst="$(dirname "$E2E_PROBE")/x11_burst"
has_line() { grep -qx -- "$1" events.txt; }
title() { echo "click:$(screen_x 20),$(screen_y 19)"; }
field() { echo "click:$(screen_x 300),$(screen_y 300)"; }
away() { echo "move:$(screen_x 900),$(screen_y 700)"; }
# An open popup: a visible window without a name, taller than the menu title.
menu_open() {
  local w
  for w in $(xdotool search --onlyvisible --name '^$' 2>/dev/null); do
    [ "$(xwininfo -id "$w" 2>/dev/null | awk '/Height:/ {print $2}')" -gt 100 ] 2>/dev/null && return 0
  done
  return 1
}
close_any_menu() { menu_open && xdotool key Escape; sleep 0.1; }
field_shown() {
  local g
  g=$(window_of 'TOVIK Graphics')
  [ -n "$g" ] && track_graphics "$g" &&
    [ "$("$E2E_PROBE" pixel "$(screen_x 100)" "$(screen_y 289)" 2>/dev/null)" = "006633" ]
}

# ---- The game, 20 rounds ------------------------------------------------------
"$TOVIK_BEETLES" >game.out 2>game.err &
pid=$!
trap 'kill -CONT "$pid" 2>/dev/null; kill "$pid" 2>/dev/null' EXIT
wait_until 20 field_shown || { fail "the game's title screen did not appear; stderr: $(tail -n 5 game.err)"; exit 1; }
keys=(BackSpace Up shift+Tab)
survived=0
for round in $(seq 20); do
  key=${keys[$((round % 3))]}
  "$burst" "$(title)" "$(field)" "key:$key" || fail "x11_burst failed"
  "$burst" --stop "$pid" --gap 40 "$(title)" "$(field)" "key:$key" || fail "x11_burst --stop failed"
  "$burst" "$(title)" "$(away)" "key:$key" "key:$key" "key:Escape" || fail "x11_burst failed"
  sleep 0.2
  if ! kill -0 "$pid" 2>/dev/null; then
    fail "the game died in round $round (key $key); stderr: $(grep -m 3 -E 'ERROR|SEGV|#[0-5] ' game.err | tr '\n' ' ')"
    break
  fi
  survived=$((survived + 3))
  close_any_menu
done
echo "FIGURE menu bursts survived: $survived of 60 (20 rounds of 3)"
if kill -0 "$pid" 2>/dev/null; then
  close_any_menu
  xdotool key ctrl+q
  ends_cleanly "$pid" "the bursts and Ctrl+Q" game.err
fi

# ---- A key that arrives while the menu closes is the program's ------------------
"$TOVIK_EXAMPLE" >events.txt 2>stderr.txt &
pid=$!
wait_until 20 field_shown || { fail "the example did not start; stderr: $(tail -n 5 stderr.txt)"; exit 1; }
for round in 1 2 3; do
  "$burst" "$(title)" "$(field)" "key:BackSpace"
  "$burst" --stop "$pid" --gap 40 "$(title)" "$(field)" "key:BackSpace"
done
backspaces() { [ "$(grep -c '^EVENT 2 0 0 8$' events.txt)" -ge 6 ]; }
wait_until 5 backspaces ||
  fail "6 bursts ending in BackSpace delivered $(grep -c '^EVENT 2 0 0 8$' events.txt) BackSpace characters, expected 6"
# A drawing-area click either closed the open menu (and is the menu's) or came
# after the menu had already closed on the title's release (and is the program's).
grep '^EVENT 1 ' events.txt | grep -vqx 'EVENT 1 0 -11 0' &&
  fail "clicks at library (0, -11) arrived elsewhere: $(grep '^EVENT 1 ' events.txt | tr '\n' ';')"
close_any_menu
xdotool key ctrl+q
ends_cleanly "$pid" Ctrl+Q stderr.txt

finish menu_burst
