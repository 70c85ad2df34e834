#!/usr/bin/env bash
# Script recording and playback in the example program on a real X server (run
# by xvfb_session.sh, 1024x768 screen, working directory $E2E_OUT): Ctrl+R, clicks,
# characters and periodic events, Ctrl+R; the file holds exactly those events;
# Ctrl+P replays them and the program receives the same sequence, and a second
# Ctrl+P once more. A second program started in the same directory cannot record
# into the file while the first records: the first one's file stays whole. Prints
# (never checks) how long the playback took.
set -uo pipefail

. "$(dirname "$0")/common.sh"

last_event_is() { [ "$(tail -n 1 events.txt)" = "$1" ]; }

rm -f TOVIK.SCR
"$TOVIK_EXAMPLE" >events.txt 2>stderr.txt &
pid=$!
trap 'kill "$pid" 2>/dev/null' EXIT

take_graphics_window || exit 1

# ---- Record ---------------------------------------------------------------
n0=$(count)
xdotool key ctrl+r
[ -e TOVIK.SCR ] && fail "starting a recording created the file before any event"
click_at 10 20
click_at -200 189
click_at 290 -231
xdotool type --delay 30 'aZ'
xdotool key --delay 30 Return Escape
xdotool key ctrl+a; sleep 0.6; xdotool key ctrl+h; sleep 0.4
click_at 100 -11
xdotool key ctrl+a; sleep 0.4; xdotool key ctrl+h; sleep 0.4
xdotool key ctrl+r
settle
n1=$(count)
sed -n "$((n0 + 1)),${n1}p" events.txt >recorded.txt
cp TOVIK.SCR recorded.scr 2>/dev/null

expected_input="1 10 20 0;1 -200 189 0;1 290 -231 0;2 0 0 97;2 0 0 90;2 0 0 13;2 0 0 27;1 100 -11 0;"
got_input=$(grep -v '^EVENT 3 ' recorded.txt | sed 's/^EVENT //' | tr '\n' ';')
[ "$got_input" = "$expected_input" ] ||
  fail "events while recording: expected clicks and keys $expected_input got $got_input"
ticks=$(grep -c '^EVENT 3 0 0 0$' recorded.txt)
[ "$ticks" -ge 4 ] || fail "only $ticks periodic events while recording, expected some from each animated span"

# ---- The file holds those events, one CRLF line each -------------------------
if [ ! -f recorded.scr ]; then
  fail "no TOVIK.SCR after the recording"
else
  as_statements recorded.txt >expected.scr
  tr -d '\r' <recorded.scr >recorded_lf.scr
  cmp -s expected.scr recorded_lf.scr ||
    fail "TOVIK.SCR does not hold the recorded events: expected $(tr '\n' ' ' <expected.scr) got $(tr '\n' ' ' <recorded_lf.scr)"
  lines=$(wc -l <recorded.scr)
  crlf=$(grep -c $'\r$' recorded.scr)
  [ "$lines" -eq "$crlf" ] && [ "$(tail -c 2 recorded.scr | od -An -tx1 | tr -d ' ')" = "0d0a" ] ||
    fail "TOVIK.SCR lines do not all end in CR LF ($crlf of $lines)"
fi

# ---- Play it back ---------------------------------------------------------------
want=$(wc -l <recorded.txt)
start=$(now_ms)
xdotool key ctrl+p
played_all() { [ "$(count)" -ge $((n1 + want)) ]; }
if wait_until 20 played_all; then
  echo "FIGURE playback of $want events: $(( $(now_ms) - start )) ms from Ctrl+P"
else
  fail "the playback delivered $(( $(count) - n1 )) of $want events"
fi
settle
sed -n "$((n1 + 1)),\$p" events.txt >replayed.txt
cmp -s recorded.txt replayed.txt ||
  fail "the playback delivered a different sequence: $(diff recorded.txt replayed.txt | head -n 10 | tr '\n' ' ')"
cmp -s recorded.scr TOVIK.SCR || fail "the playback changed TOVIK.SCR"

# After the end the program is halted and takes live input again.
click_at 0 0
wait_until 5 last_event_is "EVENT 1 0 0 0" || fail "no live click after the playback ended"

# ---- A script played to its end plays again --------------------------------------
n2=$(count)
xdotool key ctrl+p
played_again() { [ "$(count)" -ge $((n2 + want)) ]; }
wait_until 20 played_again || fail "the second playback delivered $(( $(count) - n2 )) of $want events"
settle
sed -n "$((n2 + 1)),\$p" events.txt >replayed_again.txt
cmp -s recorded.txt replayed_again.txt ||
  fail "the second playback delivered a different sequence: $(diff recorded.txt replayed_again.txt | head -n 10 | tr '\n' ' ')"

# ---- Two programs recording in one directory -------------------------------------
# The first records a click; a second program started here records a click of its
# own, which is refused; closed, it leaves the first to record one more.
xdotool key ctrl+r
click_at 11 12
second_window() { xdotool search --name '^TOVIK Graphics$' 2>/dev/null | grep -vx "$graphics" | head -n 1; }
has_second() { [ -n "$(second_window)" ]; }
"$TOVIK_EXAMPLE" >events2.txt 2>stderr2.txt &
pid2=$!
trap 'kill "$pid" "$pid2" 2>/dev/null' EXIT
if wait_until 20 has_second; then
  second=$(second_window)
  sleep 0.5
  xdotool windowfocus --sync "$second"
  xdotool key ctrl+r
  click_at -21 22
  got_click() { grep -qx 'EVENT 1 -21 22 0' events2.txt; }
  wait_until 5 got_click || fail "the second program did not get its click"
  "$E2E_PROBE" close "$second"
  ends_cleanly "$pid2" "the second program's window was closed" stderr2.txt
else
  fail "no window of the second program; stderr: $(cat stderr2.txt)"
fi
xdotool windowfocus --sync "$graphics"
click_at 31 -32
xdotool key ctrl+r
settle
printf 'TOVIK_MOUSE(11, 12);\r\nTOVIK_MOUSE(31, -32);\r\n' >both.scr
cmp -s both.scr TOVIK.SCR ||
  fail "with two programs recording, TOVIK.SCR holds $(tr '\r\n' ' ;' <TOVIK.SCR | head -c 300) instead of the first one's two clicks"
cp TOVIK.SCR recorded.scr

"$E2E_PROBE" close "$graphics"
ends_cleanly "$pid" "its window was closed" stderr.txt
cmp -s recorded.scr TOVIK.SCR || fail "quitting changed TOVIK.SCR"

finish script
