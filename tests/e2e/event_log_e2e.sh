#!/usr/bin/env bash
# The example program on a real X server (run by xvfb_session.sh, 1024x768 screen):
# its two windows, a click and typed characters as events, the Run menu, the
# close box. Prints (never checks) its CPU time halted and animating and the time
# from start to the first frame on screen.
set -uo pipefail

. "$(dirname "$0")/common.sh"
note() { echo "  $*"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
events() { grep -c "^EVENT $1 " events.txt || true; }

has_line() { grep -qx -- "$1" events.txt; }

# The window's outer geometry as "x y width height".
geometry() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

start=$(now_ms)
"$TOVIK_EXAMPLE" >events.txt 2>stderr.txt &
pid=$!
trap 'kill "$pid" 2>/dev/null' EXIT

# ---- The first frame: the playfield's green at drawing-area (100, 250) ------
# (the window's drawing area starts below the 39-row menu bar).
first_frame() {
  local p
  p=$("$E2E_PROBE" pixel 100 289 2>/dev/null) || return 1
  [ "$p" != "000000" ] && [ "$p" != "FFFFFF" ] && [ -n "$p" ]
}
if wait_until 20 first_frame; then
  echo "FIGURE start to first frame shown: $(( $(now_ms) - start )) ms"
else
  fail "no frame on screen 20 s after start (pixel at (100, 289): $("$E2E_PROBE" pixel 100 289))"
fi

# ---- The two windows ---------------------------------------------------------
wait_until 10 test -n "$(window_of 'TOVIK Text')" || fail "no window titled \"TOVIK Text\""
graphics=$(window_of 'TOVIK Graphics')
text=$(window_of 'TOVIK Text')
if [ -z "$graphics" ] || [ -z "$text" ]; then
  fail "the windows did not open; stderr: $(cat stderr.txt)"
  exit 1
fi
# Graphics: (0, 0), 601 x 540. Text: x 0, y 2H/3 + 1, W x H/3 for 1024 x 768.
[ "$(geometry "$graphics")" = "0 0 601 540" ] ||
  fail "graphics window: expected x y w h = 0 0 601 540, got $(geometry "$graphics")"
[ "$(geometry "$text")" = "0 513 1024 256" ] ||
  fail "log window: expected x y w h = 0 513 1024 256, got $(geometry "$text")"
sleep 0.3
import -window root windows.png

# ---- Halted: no events, and (printed) no CPU ---------------------------------
a=$(cpu_ticks "$pid")
sleep 10
b=$(cpu_ticks "$pid")
echo "FIGURE CPU time over 10 s halted: $(( (b - a) * 10 )) ms"
[ "$(events 3)" -eq 0 ] || fail "periodic events while halted: $(events 3)"

# ---- A click: device (cx + 10, cy - 20) is library (10, 20) ------------------
# cx = 300, cy = 250 in the 601 x 501 drawing area, which starts at screen row 39.
xdotool mousemove 310 269 click 1
xdotool mousemove 1 40 click 1  # drawing-area (1, 1): library (-299, 249)
wait_until 5 has_line "EVENT 1 -299 249 0" ||
  fail "clicks at screen (310, 269) and (1, 40): expected EVENT 1 10 20 0 then EVENT 1 -299 249 0, got: $(grep '^EVENT 1' events.txt | tr '\n' ';')"
has_line "EVENT 1 10 20 0" || fail "click at screen (310, 269): no EVENT 1 10 20 0"

# ---- Typed characters, in either window --------------------------------------
xdotool mousemove 300 300
xdotool windowfocus --sync "$graphics"
xdotool type --delay 30 'aZ!'
xdotool key --delay 30 Return BackSpace Tab Escape space Delete
xdotool mousemove 500 700
xdotool windowfocus --sync "$text"
xdotool type --delay 30 'q'
for expect in 97 90 33 13 8 9 27 32 113; do
  wait_until 5 has_line "EVENT 2 0 0 $expect" ||
    fail "typed a Z ! Enter Backspace Tab Escape space (graphics) and q (log window): no EVENT 2 0 0 $expect; got: $(grep '^EVENT 2' events.txt | tr '\n' ';')"
done
keys=$(grep '^EVENT 2' events.txt | awk '{print $5}' | tr '\n' ' ')
[ "$keys" = "97 90 33 13 8 9 27 32 113 " ] ||
  fail "characters in order: expected 97 90 33 13 8 9 27 32 113 (Delete types nothing), got $keys"
# Control held drops characters: Ctrl+Z types nothing and runs no command.
xdotool key ctrl+z
xdotool type 'w'
wait_until 5 has_line "EVENT 2 0 0 119" || fail "the w typed after Ctrl+Z did not arrive"
[ "$(events 2)" -eq 10 ] || fail "Ctrl+Z gave a character event: $(grep '^EVENT 2' events.txt | tail -n 2 | tr '\n' ';')"

# A held key repeats its character; Control held for a while is still held when
# a letter is typed at its end, so that letter is dropped.
xdotool keydown x; sleep 1.2; xdotool keyup x
wait_until 5 test "$(grep -c '^EVENT 2 0 0 120$' events.txt)" -ge 3 ||
  fail "holding x for 1.2 s gave $(grep -c '^EVENT 2 0 0 120$' events.txt) characters, expected repeats"
xdotool keydown ctrl; sleep 1.2; xdotool key z; xdotool keyup ctrl
xdotool type 'v'
wait_until 5 has_line "EVENT 2 0 0 118" || fail "the v typed after Control was released did not arrive"
grep -q '^EVENT 2 0 0 \(26\|122\)$' events.txt && fail "z typed at the end of a held Control reached the program"

# ---- The Run menu -------------------------------------------------------------
# FLTK opens two windows: the highlighted title over the bar and the popup below
# it; the popup is the taller one. open_menu sets popup, px, py, pw, ph.
popup= px=0 py=0 pw=0 ph=0
find_popup() {
  local w best=0 g
  popup=
  for w in $(comm -13 <(echo "$before") <(xdotool search --onlyvisible '' 2>/dev/null | sort)); do
    read -r _ _ _ g <<<"$(geometry "$w")"
    if [ "${g:-0}" -gt "$best" ]; then best=$g popup=$w; fi
  done
  [ "$best" -gt 100 ]
}
open_menu() {
  xdotool mousemove 300 300
  xdotool windowfocus --sync "$graphics"
  before=$(xdotool search --onlyvisible '' 2>/dev/null | sort)
  xdotool mousemove 20 19 click 1
  wait_until 5 find_popup || return 1
  sleep 0.3
  read -r px py pw ph <<<"$(geometry "$popup")"
}
# The fraction of dark pixels in the column left of the item texts, where check
# marks are drawn.
check_column() {
  import -window root -crop "14x$((ph - 8))+$((px + 4))+$((py + 4))" png:- |
    convert png:- -colorspace gray -threshold 50% -format '%[fx:1-mean]' info:
}
# The separators cross that column too: compare with the column of a menu whose
# items are all unchecked.
unchecked_column=
has_check() { awk -v f="$(check_column)" -v u="$unchecked_column" 'BEGIN { exit !(f > u + 0.005) }'; }

if open_menu; then
  note "Run menu popup at ($px, $py), $pw x $ph"
  import -window root -crop "$((px + pw + 20))x$((py + ph + 20))+0+0" menu.png
  # Sixteen items: 12 rows of text (4 are separators), each at least 15 rows high.
  [ "$ph" -ge 180 ] || fail "the Run menu is $ph rows high: too low for its 12 text rows"
  [ "$py" -ge 30 ] && [ "$py" -le 45 ] || fail "the Run menu opens at row $py, not below the menu bar"
  # The program switched logging off: no item is checked.
  unchecked_column=$(check_column)
  # The first item, Animate, starts the periodic events.
  xdotool mousemove $((px + 40)) $((py + 10)) click 1
  wait_until 5 test "$(events 3)" -gt 0 || fail "choosing Animate in the Run menu started no periodic events"
else
  fail "clicking Run in the menu bar opened no popup"
  import -window root menu.png
  xdotool key Escape ctrl+a
fi

# ---- Animating: ticks every 100 ms, and (printed) little CPU ------------------
n0=$(events 3)
a=$(cpu_ticks "$pid")
sleep 10
b=$(cpu_ticks "$pid")
n1=$(events 3)
echo "FIGURE CPU time over 10 s animating: $(( (b - a) * 10 )) ms ($((n1 - n0)) periodic events)"
[ $((n1 - n0)) -ge 50 ] || fail "animating: only $((n1 - n0)) periodic events in 10 s (one per 100 ms expected)"
grep '^EVENT 3 ' events.txt | grep -qv '^EVENT 3 0 0 0$' && fail "a periodic event with x, y or key set"

# Ctrl+H halts: at most one more tick after it.
xdotool windowfocus --sync "$graphics"
xdotool key ctrl+h
sleep 0.5
h0=$(events 3)
sleep 1
[ "$(events 3)" -le $((h0 + 1)) ] || fail "Ctrl+H did not halt the periodic events"

# The mnemonic L in the open menu chooses Logging, which then shows its check mark.
if open_menu; then
  xdotool key l
  sleep 0.3
  if open_menu; then
    import -window root -crop "$((px + pw + 20))x$((py + ph + 20))+0+0" menu_checked.png
    has_check || fail "no check mark in the Run menu after choosing Logging (dark fraction $(check_column), unchecked $unchecked_column)"
    xdotool key Escape
    sleep 0.2
  else
    fail "the Run menu did not open a second time"
  fi
fi

# ---- The log window: a resize lays the stored lines out from its new bottom ---
xdotool windowsize --sync "$text" 800 200 2>/dev/null || xdotool windowsize "$text" 800 200
wait_until 5 test "$(geometry "$text")" = "0 513 800 200" ||
  fail "log window after resizing to 800 x 200: got $(geometry "$text")"
sleep 0.5
import -window root log_resized.png
# The bottom 15 rows of the resized window hold the newest line: dark text on white.
strip=$(import -window root -crop 400x15+0+698 -colorspace gray -format '%[fx:minima] %[fx:maxima]' info:)
read -r darkest lightest <<<"$strip"
awk -v d="$darkest" -v l="$lightest" 'BEGIN { exit !(d < 0.4 && l > 0.9) }' ||
  fail "no text in the bottom strip of the resized log window (darkest $darkest, lightest $lightest)"

# ---- Closing the log window leaves the program running --------------------------
"$E2E_PROBE" close "$text"
wait_until 5 test -z "$(xdotool search --onlyvisible --name '^TOVIK Text$' 2>/dev/null)" ||
  fail "the log window is still shown after its close box"
xdotool mousemove 300 289 click 1
wait_until 5 has_line "EVENT 1 0 0 0" || fail "no click event after the log window was closed"
kill -0 "$pid" 2>/dev/null || fail "the program ended when its log window was closed"

# ---- The close box ends the program with exit code 0 --------------------------
"$E2E_PROBE" close "$graphics"
ends_cleanly "$pid" "its graphics window was closed" stderr.txt
[ "$(tail -n 1 events.txt)" = "EVENT 4 0 0 0" ] || fail "the last event was not the quit: $(tail -n 1 events.txt)"

finish event_log
