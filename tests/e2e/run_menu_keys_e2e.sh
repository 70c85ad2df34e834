#!/usr/bin/env bash
# The Run menu from the keyboard on the desktop (run by xvfb_session.sh, working
# directory $E2E_OUT): Alt+R opens it, as its underlined R says, and a mnemonic letter
# then chooses an item; Escape closes it with nothing chosen; the program never gets
# those keys, while Alt with another letter still types it.
set -uo pipefail

. "$(dirname "$0")/common.sh"

"$TOVIK_EXAMPLE" >events.txt 2>stderr.txt &
pid=$!
trap 'kill "$pid" 2>/dev/null' EXIT
take_graphics_window || exit 1
track_graphics "$graphics"

# A point of the drawing area that the open popup covers: the field's green, or the menu.
covered() { "$E2E_PROBE" pixel "$(screen_x 100)" "$(screen_y 60)"; }
menu_open() { [ "$(covered)" != "006633" ]; }
menu_shut() { [ "$(covered)" = "006633" ]; }
ticks() { grep -c '^EVENT 3 ' events.txt; }
keys() { grep '^EVENT 2 ' events.txt | awk '{print $5}' | tr '\n' ' '; }

menu_shut || fail "the field is not shown before the menu opens: $(covered)"
xdotool key alt+r
wait_until 5 menu_open || fail "Alt+R did not open the Run menu"
import -window root menu.png
xdotool key a  # Animate
wait_until 5 menu_shut || fail "choosing Animate with its letter did not close the menu"
sleep 1
[ "$(ticks)" -ge 3 ] || fail "Alt+R then A did not start the ticks: $(ticks) ticks in a second"

xdotool key alt+r
wait_until 5 menu_open || fail "Alt+R did not open the Run menu while it animates"
xdotool key h  # Halt animation
wait_until 5 menu_shut || fail "choosing Halt with its letter did not close the menu"
settle
halted=$(ticks)
sleep 0.6
[ "$(ticks)" -eq "$halted" ] || fail "Alt+R then H did not halt the ticks"

xdotool key alt+r
wait_until 5 menu_open || fail "Alt+R did not open the Run menu again"
xdotool key Escape
wait_until 5 menu_shut || fail "Escape did not close the menu"
xdotool key alt+x
xdotool type --delay 40 'k'
settle
[ "$(keys)" = "120 107 " ] ||
  fail "the program got the keys $(keys), expected only x (Alt+X) and k: the menu's keys are its own"

xdotool key alt+r
wait_until 5 menu_open || fail "Alt+R did not open the Run menu for Quit"
xdotool key q
ends_cleanly "$pid" "Alt+R then Q" stderr.txt
[ "$(tail -n 1 events.txt)" = "EVENT 4 0 0 0" ] || fail "the last event is not the quit: $(tail -n 1 events.txt)"
pid=

finish run_menu_keys
