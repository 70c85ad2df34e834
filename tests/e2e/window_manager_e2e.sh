#!/usr/bin/env bash
# The example program's windows as a window manager sees them (run by
# xvfb_session.sh, without a window manager and under openbox): the outer frames
# where the program asks for them, title bars on the screen, frames that do not
# overlap; under openbox also minimising and restoring both windows, and closing
# them by the window manager's close button.
# e2e-modes: bare openbox
# e2e-screen: 1280x1024
set -uo pipefail

. "$(dirname "$0")/common.sh"
has_line() { grep -qx -- "$1" events.txt; }
frame() { "$E2E_PROBE" frame "$1"; }
# WM_STATE as the window manager sets it: Normal or Iconic.
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: *//p'; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# The drawing area of the graphics window as a picture.
shoot_drawing_area() { import -window root -crop "601x501+$(screen_x 0)+$(screen_y 39)" +repage "$1"; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }

"$TOVIK_EXAMPLE" >events.txt 2>stderr.txt &
pid=$!
trap 'kill "$pid" 2>/dev/null' EXIT
both_open() { [ -n "$(window_of 'TOVIK Text')" ] && [ -n "$(window_of 'TOVIK Graphics')" ]; }
wait_until 20 both_open || { fail "the windows did not open; stderr: $(cat stderr.txt)"; exit 1; }
graphics=$(window_of 'TOVIK Graphics')
text=$(window_of 'TOVIK Text')
track_graphics "$graphics"
field_shown() { [ "$("$E2E_PROBE" pixel "$(screen_x 100)" "$(screen_y 289)")" = "006633" ]; }
wait_until 20 field_shown || fail "no frame in the graphics window 20 s after start"

# ---- Placement: graphics frame at (0, 0); log frame at (0, 2H/3 + 1), W x H/3 ----
read -r gx gy gw gh <<<"$(frame "$graphics")"
read -r tx ty tw th <<<"$(frame "$text")"
echo "  graphics frame $gx $gy $gw x $gh, client at $GX0 $GY0; log frame $tx $ty $tw x $th"
[ "$gx $gy" = "0 0" ] || fail "graphics window: expected its frame at 0 0, got $gx $gy"
[ "$tx $ty $tw $th" = "0 683 1280 341" ] ||
  fail "log window: expected its frame at 0 683, 1280 x 341, got $tx $ty, $tw x $th"
[ $((gy + gh)) -le "$ty" ] || fail "the frames overlap: graphics rows $gy to $((gy + gh - 1)), log window from row $ty"
# The client area: 601 x 540 at the frame's top-left, below a title bar on the screen.
read -r cw ch <<<"$(xwininfo -id "$graphics" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')"
[ "$cw $ch" = "601 540" ] || fail "graphics window: expected a 601 x 540 client area, got $cw x $ch"
if [ "$E2E_WM" = none ]; then
  [ "$GX0 $GY0" = "0 0" ] || fail "without a window manager the graphics window is its own frame: client at $GX0 $GY0"
else
  [ "$GY0" -gt 0 ] && [ "$GX0" -ge 0 ] ||
    fail "under $E2E_WM the title bar should lie above the client area on the screen: client at $GX0 $GY0"
fi
import -window root windows.png

# ---- A click lands where it is aimed, wherever the frame put the client area ----
click_at 10 20
wait_until 5 has_line "EVENT 1 10 20 0" || fail "a click at library (10, 20) gave: $(grep '^EVENT 1' events.txt | tr '\n' ';')"
sleep 0.3
shoot_drawing_area before.png

if [ "$E2E_WM" != none ]; then
  # ---- Minimise and restore: the last frame comes back ------------------------
  xdotool windowminimize "$graphics"
  is_state() { [ "$(wm_state "$1")" = "$2" ]; }
wait_until 5 is_state "$graphics" Iconic || fail "the graphics window was not minimised: WM_STATE $(wm_state "$graphics")"
  # The program goes on: keys typed in the log window still arrive.
  xdotool windowactivate --sync "$text" 2>/dev/null
  xdotool type --delay 30 'm'
  wait_until 5 has_line "EVENT 2 0 0 109" || fail "a key typed while the graphics window was minimised did not arrive"
  kill -0 "$pid" 2>/dev/null || fail "the program ended while its graphics window was minimised"
  xdotool windowactivate --sync "$graphics" 2>/dev/null || xdotool windowmap "$graphics"
  wait_until 5 viewable "$graphics" || fail "the graphics window was not restored"
  wait_until 5 is_state "$graphics" Normal || fail "after restoring, WM_STATE is $(wm_state "$graphics")"
  # The window manager may place and paint the restored window a moment later: the
  # drawing area is looked for where the window now stands until it shows the last
  # frame, for at most 5 s, before the click below is aimed through that place.
  restored_shown() {
    track_graphics "$graphics"
    shoot_drawing_area restored.png
    same_picture before.png restored.png
  }
  wait_until 5 restored_shown ||
    fail "after minimise and restore the drawing area differs from the last frame in $(compare -metric AE before.png restored.png null: 2>&1) pixels (before.png, restored.png)"
  # The origin is the centre again: a click still lands where it is aimed.
  click_at -100 -50
  wait_until 5 has_line "EVENT 1 -100 -50 0" || fail "no click at (-100, -50) after the restore: $(grep '^EVENT 1' events.txt | tr '\n' ';')"

  # While minimised the drawing area is empty and the origin is (0, 0): a click at
  # library (0, 0), played from a script by Ctrl+P typed in the log window, is
  # drawn at the canvas's top-left corner, and the restored window shows it there.
  printf 'TOVIK_MOUSE(0, 0);\r\n' >TOVIK.SCR
  xdotool windowminimize "$graphics"
  wait_until 5 is_state "$graphics" Iconic || fail "the graphics window was not minimised a second time"
  xdotool windowactivate --sync "$text" 2>/dev/null
  xdotool key ctrl+p
  wait_until 5 has_line "EVENT 1 0 0 0" || fail "the click played while minimised did not arrive"
  xdotool windowactivate --sync "$graphics" 2>/dev/null || xdotool windowmap "$graphics"
  wait_until 5 viewable "$graphics" || fail "the graphics window was not restored a second time"
  # The window manager may place and paint the restored window a moment later:
  # the dot is looked for until it shows, for at most 5 s.
  dot_shown() {
    track_graphics "$graphics"
    corner=$("$E2E_PROBE" pixel "$(screen_x 1)" "$(screen_y 40)")
    centre=$("$E2E_PROBE" pixel "$(screen_x 300)" "$(screen_y 289)")
    [ "$corner $centre" = "FF0000 FFFF00" ]
  }
  wait_until 5 dot_shown ||
    fail "a dot drawn at (0, 0) while minimised should be red at the top-left corner, not at the centre: corner $corner, centre $centre"

  # The log window, minimised and restored, shows its lines again.
  xdotool windowminimize "$text"
  wait_until 5 is_state "$text" Iconic || fail "the log window was not minimised"
  xdotool windowactivate --sync "$text" 2>/dev/null || xdotool windowmap "$text"
  wait_until 5 viewable "$text" || fail "the log window was not restored"
  sleep 0.5
  read -r lx ly <<<"$("$E2E_PROBE" origin "$text")"
  read -r lw lh <<<"$(xwininfo -id "$text" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')"
  strip=$(import -window root -crop "400x15+$lx+$((ly + lh - 15))" -colorspace gray -format '%[fx:minima] %[fx:maxima]' info:)
  read -r darkest lightest <<<"$strip"
  awk -v d="$darkest" -v l="$lightest" 'BEGIN { exit !(d < 0.4 && l > 0.9) }' ||
    fail "no text in the bottom strip of the restored log window (darkest $darkest, lightest $lightest)"

  # ---- Closing by the window manager's close button ---------------------------
  "$E2E_PROBE" wmclose "$text"
  log_gone() { [ -z "$(xdotool search --onlyvisible --name '^TOVIK Text$' 2>/dev/null)" ]; }
  wait_until 5 log_gone ||
    fail "the log window is still shown after the window manager closed it"
  kill -0 "$pid" 2>/dev/null || fail "the program ended when the window manager closed its log window"
  "$E2E_PROBE" wmclose "$graphics"
else
  "$E2E_PROBE" close "$graphics"
fi
ends_cleanly "$pid" "its graphics window was closed" stderr.txt
[ "$(tail -n 1 events.txt)" = "EVENT 4 0 0 0" ] || fail "the last event was not the quit: $(tail -n 1 events.txt)"

finish window_manager
