#!/usr/bin/env bash
# The real game on a real X server (run by xvfb_session.sh, 1024x768 screen):
# record a short game with Ctrl+R ... Ctrl+R (title click, clicks on the field,
# the pause button twice, typed keys), quit with Ctrl+Q, then replay the file
# with tovik-replay and check that its last frame equals the screen's drawing
# area at the end of the live game, pixel for pixel.
# e2e-modes: bare openbox
set -uo pipefail

. "$(dirname "$0")/common.sh"
tap() { click_at "$@"; sleep 0.15; }
pixel_is_field() {
  local g
  g=$(window_of 'TOVIK Graphics')
  [ -n "$g" ] && track_graphics "$g" &&
    [ "$("$E2E_PROBE" pixel "$(screen_x 100)" "$(screen_y 289)" 2>/dev/null)" = "006633" ]
}

replay=$(dirname "$TOVIK_BEETLES")/tovik-replay
rm -f TOVIK.SCR
"$TOVIK_BEETLES" >game.out 2>game.err &
pid=$!
trap 'kill "$pid" 2>/dev/null' EXIT

wait_until 20 pixel_is_field || fail "the title screen's field did not appear"
graphics=$(window_of 'TOVIK Graphics')
[ -n "$graphics" ] || { fail "no window titled \"TOVIK Graphics\"; stderr: $(cat game.err)"; exit 1; }
xdotool mousemove "$(screen_x 300)" "$(screen_y 300)"
xdotool windowactivate --sync "$graphics" 2>/dev/null || xdotool windowfocus --sync "$graphics"
sleep 0.3
import -window root title.png

xdotool key ctrl+r
sleep 0.3
tap -50 80          # leaves the title screen and seeds the game
sleep 0.5
for p in "0 0" "-120 40" "150 -60" "80 120" "-200 -150"; do
  tap $p
  sleep 0.2
done
tap -270 -232       # pause
xdotool type --delay 40 'go'
tap 10 10           # no hit while paused
tap -270 -232       # resume
sleep 0.5
tap 40 -20
xdotool key ctrl+h       # halt the ticks so the screen holds the last recorded frame
sleep 0.5
xdotool key ctrl+r
sleep 0.5
import -window root -crop "601x501+$(screen_x 0)+$(screen_y 39)" +repage live.png

xdotool key ctrl+q
ends_cleanly "$pid" Ctrl+Q game.err

if [ ! -s TOVIK.SCR ]; then
  fail "Ctrl+R ... Ctrl+R wrote no TOVIK.SCR"
else
  grep -c MOUSE TOVIK.SCR | grep -qx 10 ||
    fail "the script should hold 10 clicks: $(tr '\r\n' ' ;' <TOVIK.SCR)"
  grep -q '^TOVIK_KBD(103);' TOVIK.SCR && grep -q '^TOVIK_KBD(111);' TOVIK.SCR ||
    fail "the typed g and o are not in the script"
  mkdir -p replay && cp TOVIK.SCR replay/input.scr
  "$replay" replay/input.scr --png replay.png --state >replay.out 2>replay.err ||
    fail "tovik-replay failed: $(tail -n 5 replay.err)"
  cat replay.out
  diff=$(compare -metric AE live.png replay.png diff.png 2>&1 >/dev/null)
  [ "$diff" = "0" ] || fail "the replay's last frame differs from the live screen in $diff pixels (diff.png)"
  [ -s TOVIK.SCR ] || fail "the replay touched the recorded file"
fi

finish game
