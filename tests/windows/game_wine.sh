#!/usr/bin/env bash
# The game, beetles.exe, under Wine (wine_session.sh):
#  1. the windows' titles, classes, styles, positions and sizes as Windows has them;
#     the Run menu's items as the game's process has them (win_probe --menu); the
#     title screen pixel for pixel as the headless replayer draws it; the Logging
#     check mark follows Ctrl+L; minimised and restored, by Windows and by the window
#     manager, the window shows the same frame again; Alt+R opens the Run menu and R
#     there starts a recording; a click and a key are recorded in TOVIK.SCR with CR LF
#     line ends, and the replayer draws from it the frame the screen shows at the end;
#     Ctrl+Q ends the game with status 0;
#  2. the demo (examples/demo.scr as TOVIK.SCR) played with Ctrl+P ends on the frame
#     that the replayer's last is; the close box ends the game with status 0;
#  3. on a screen of 192 dpi every pixel is 2 x 2: the title screen is the replayer's,
#     enlarged, and a click on any screen pixel of a block is recorded at its pixel.
# Prints the time from the start of the program to its first frame, and the demo's.
set -uo pipefail

. "$(dirname "$0")/wine_common.sh"
beetles=$TOVIK_WIN_BUILD/beetles.exe

# Starts the game in the current directory.
start_game() { start_program "$beetles"; }

# The Run menu's items as the game's process has them: ID STATE TYPE TEXT (win_probe.c).
menu_items() { wine "$win_probe" 'TOVIK Graphics' --menu </dev/null 2>menu.err | tr -d '\r'; }
# Whether the item of command ID carries a check mark: on, off, or nothing (no menu).
check_mark() {
  local id state rest
  while read -r id state rest; do
    [ "$id" = "$1" ] && { (( 0x$state & 0x8 )) && echo on || echo off; return; }
  done < <(menu_items)
}
# The menu as the table of the Run menu has it: ID TEXT, a separator as "0 -", and
# after each text what marks it (grayed, checked).
menu_table() {
  local id state type text marks
  while IFS=' ' read -r id state type text; do
    if (( 0x$type & 0x800 )); then echo "0 -"; continue; fi
    marks=""
    (( 0x$state & 0x3 )) && marks+=" [grayed]"
    (( 0x$state & 0x8 )) && marks+=" [checked]"
    echo "$id ${text//$'\t'/ TAB }$marks"
  done < <(menu_items)
}

# The drawing area as a picture.
shoot() { import -window root -crop "$((601 * n))x$((501 * n))+$C_X+$C_Y" +repage "$1"; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }

crlf_only() {  # every line of the file ends in CR LF, the last one too
  [ -s "$1" ] && [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] &&
    [ "$(grep -c $'\r$' "$1")" -eq "$(wc -l <"$1")" ]
}

read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
printf 'TOVIK_PERIODIC(1);\r\n' >title.scr
"$TOVIK_REPLAY" title.scr --png title_ref.png --quiet || fail "tovik-replay could not draw the title screen"

# ---- 1. Windows, title screen, menu, recording, Ctrl+Q --------------------------
mkdir -p run1 && cd run1
start_game
if wait_until 30 title_shown; then
  echo "game_wine: first frame $(( $(now_ms) - started )) ms after the start"
else
  fail "the title screen did not appear; stderr: $(cat program.err)"
  finish game_wine
fi

probe 'TOVIK Graphics'
[ "$W_CLASS $W_CLASS_STYLE" = "DrawWndClass 3" ] || fail "graphics window class: $W_CLASS, style $W_CLASS_STYLE"
(( (0x$W_STYLE & 0xC80000) == 0xC80000 && (0x$W_STYLE & 0x70000) == 0 )) ||
  fail "graphics window style $W_STYLE: not WS_CAPTION | WS_SYSMENU alone"
[ "$W_X $W_Y" = "0 0" ] || fail "graphics window at ($W_X, $W_Y), not (0, 0)"
[ "$C_W $C_H" = "601 501" ] || fail "graphics drawing area $C_W x $C_H, not 601 x 501"
gx=$C_X gy=$C_Y
if probe 'TOVIK Text'; then
  [ "$W_CLASS $W_CLASS_STYLE" = "TextWndClass 3" ] || fail "log window class: $W_CLASS, style $W_CLASS_STYLE"
  (( (0x$W_STYLE & 0xCF0000) == 0xCF0000 )) || fail "log window style $W_STYLE: not WS_OVERLAPPEDWINDOW"
  # The window manager's frame is not Windows' own: it may move the window by a few rows.
  want_y=$(( 2 * screen_h / 3 + 1 ))
  [ "$W_X" -eq 0 ] && [ "$W_Y" -ge $((want_y - 4)) ] && [ "$W_Y" -le $((want_y + 4)) ] ||
    fail "log window at ($W_X, $W_Y), not (0, $want_y)"
  [ "$W_W $W_H" = "$screen_w $((screen_h / 3))" ] ||
    fail "log window $W_W x $W_H, not $screen_w x $((screen_h / 3))"
else
  fail "no window titled \"TOVIK Text\""
fi
C_X=$gx C_Y=$gy

import -window root -crop "601x501+$C_X+$C_Y" +repage title.png
diff=$(compare -metric AE title.png ../title_ref.png title_diff.png 2>&1 >/dev/null)
[ "$diff" = "0" ] || fail "the title screen differs from the replayer's in $diff pixels (run1/title_diff.png)"

expected_menu="1 &Animate TAB Ctrl+A
2 &Halt animation TAB Ctrl+H
3 Advance one &frame TAB Ctrl+F
0 -
4 &Logging TAB Ctrl+L
0 -
5 &Record Script TAB Ctrl+R
6 &Playback Script TAB Ctrl+P
7 Play &One Script TAB Ctrl+O
0 -
8 &Quit TAB Ctrl+Q
0 -"
menu=$(menu_table)
[ "$(head -n 12 <<<"$menu")" = "$expected_menu" ] ||
  fail "the Run menu's first 12 items are
$(head -n 12 <<<"$menu")
expected
$expected_menu"
# Then the four information lines, which cannot be chosen: the version first.
info=$(tail -n +13 <<<"$menu")
[ "$(grep -c '^9 .* \[grayed\]$' <<<"$info")" -eq 4 ] && [ "$(wc -l <<<"$info")" -eq 4 ] ||
  fail "the Run menu's last items are not four grayed lines of command 9: $info"
grep -q "^9 TOVIK $version" <<<"$info" || fail "no information line names the version $version: $info"
grep -q "^9 WINDOWS: .*tovik-$version-win64.zip" <<<"$info" || fail "the WINDOWS line does not name the zip: $info"

focus_graphics
# The game switches logging off at its start; Ctrl+L switches it on and off again.
marks=$(check_mark 4)
xdotool key ctrl+l
sleep 0.3
marks+=" $(check_mark 4)"
xdotool key ctrl+l
sleep 0.3
marks+=" $(check_mark 4)"
[ "$marks" = "off on off" ] || fail "the Logging check mark at the start and after each Ctrl+L: $marks, expected off on off"

# Minimised and restored by Windows (as the system does for any window) and by the
# window manager (the X window unmapped), the window shows the same frame again.
shoot before.png
wine "$win_probe" 'TOVIK Graphics' --minimise </dev/null
minimised() { probe 'TOVIK Graphics' && [ "$C_W $C_H" = "0 0" ]; }
wait_until 5 minimised || fail "minimised, the client area is $C_W x $C_H, not empty"
wine "$win_probe" 'TOVIK Graphics' --restore </dev/null
restored_shown() { probe 'TOVIK Graphics' && shoot restored.png && same_picture before.png restored.png; }
wait_until 5 restored_shown ||
  fail "minimised and restored, the window differs from its frame in $(compare -metric AE before.png restored.png null: 2>&1) pixels (run1/restored.png)"
g=$(window_of 'TOVIK Graphics')
xdotool windowminimize "$g"
wait_until 5 bash -c "xprop -id $g WM_STATE | grep -q Iconic" || fail "the window manager did not iconify the window"
xdotool windowactivate --sync "$g" 2>/dev/null || xdotool windowmap "$g"
wait_until 5 restored_shown ||
  fail "iconified and mapped again, the window differs from its frame in $(compare -metric AE before.png restored.png null: 2>&1) pixels (run1/restored.png)"

focus_graphics
xdotool key alt+r
sleep 0.4
import -window root menu.png
xdotool key r  # Record Script
sleep 0.3
click_library 10 20  # leaves the title screen and seeds the game
sleep 0.4
xdotool type --delay 40 'k'
for p in "-120 40" "150 -60" "0 0"; do
  click_library $p
done
sleep 0.4
xdotool key ctrl+h  # the ticks halt, so that the screen keeps the last recorded frame
sleep 0.5
xdotool key ctrl+r
sleep 0.3
import -window root -crop "601x501+$C_X+$C_Y" +repage live.png
xdotool key ctrl+q
ends_cleanly "$pid" "Ctrl+Q" program.err

if [ ! -s TOVIK.SCR ]; then
  fail "Alt+R, R ... Ctrl+R wrote no TOVIK.SCR (the menu as it was: run1/menu.png)"
else
  grep -q $'^TOVIK_MOUSE(10, 20);\r$' TOVIK.SCR || fail "the click is not in the script: $(tr '\r\n' ' ;' <TOVIK.SCR)"
  grep -q $'^TOVIK_KBD(107);\r$' TOVIK.SCR || fail "the typed k is not in the script: $(tr '\r\n' ' ;' <TOVIK.SCR)"
  crlf_only TOVIK.SCR || fail "a line of TOVIK.SCR does not end in CR LF: $(od -c TOVIK.SCR | head -n 5)"
  "$TOVIK_REPLAY" TOVIK.SCR --png replay.png --quiet || fail "tovik-replay could not play TOVIK.SCR"
  diff=$(compare -metric AE live.png replay.png replay_diff.png 2>&1 >/dev/null)
  [ "$diff" = "0" ] || fail "the replay's last frame differs from the screen in $diff pixels (run1/replay_diff.png)"
fi
cd ..

# ---- 2. The demo with Ctrl+P, the close box ---------------------------------------
mkdir -p run2 && cd run2
cp "$src/examples/demo.scr" TOVIK.SCR
"$TOVIK_REPLAY" TOVIK.SCR --png demo_ref.png --quiet || fail "tovik-replay could not play the demo"
start_game
if wait_until 30 title_shown; then
  focus_graphics
  played=$(now_ms)
  xdotool key ctrl+p
  demo_shown() { shoot demo.png && same_picture demo.png demo_ref.png; }
  if wait_until 60 demo_shown; then
    echo "game_wine: the demo played to its last frame in $(( $(now_ms) - played )) ms"
  else
    fail "60 s after Ctrl+P the window differs from the demo's last frame in $(compare -metric AE demo.png demo_ref.png null: 2>&1) pixels (run2/demo.png)"
  fi
  [ "$(check_mark 6)" = off ] || fail "the Playback check mark stayed after the demo's end"
  "$X11_PROBE" wmclose "$(window_of 'TOVIK Graphics')"
  ends_cleanly "$pid" "the close box" program.err
else
  fail "the second start showed no title screen; stderr: $(cat program.err)"
  kill "$pid" 2>/dev/null
fi
cd ..

# ---- 3. A screen of 192 dpi --------------------------------------------------------
mkdir -p run3 && cd run3
dpi_key='HKCU\Control Panel\Desktop'
wine reg add "$dpi_key" /v LogPixels /t REG_DWORD /d 192 /f </dev/null >/dev/null 2>&1
n=2
start_game
if wait_until 30 title_shown; then
  [ "$C_W $C_H" = "1202 1002" ] || fail "at 192 dpi the drawing area is $C_W x $C_H, not 1202 x 1002"
  convert ../title_ref.png -sample 200% title_ref2.png
  import -window root -crop "1202x1002+$C_X+$C_Y" +repage title.png
  diff=$(compare -metric AE title.png title_ref2.png title_diff.png 2>&1 >/dev/null)
  [ "$diff" = "0" ] || fail "at 192 dpi the title screen differs from the replayer's, enlarged, in $diff pixels"
  focus_graphics
  xdotool key ctrl+r
  sleep 0.3
  click_library 10 20 1 1  # the bottom-right screen pixel of (10, 20)'s block
  sleep 0.3
  xdotool key ctrl+r
  sleep 0.3
  xdotool key ctrl+q
  ends_cleanly "$pid" "Ctrl+Q at 192 dpi" program.err
  grep -q $'^TOVIK_MOUSE(10, 20);\r$' TOVIK.SCR 2>/dev/null ||
    fail "at 192 dpi the click was not recorded at (10, 20): $(tr '\r\n' ' ;' <TOVIK.SCR 2>/dev/null)"
else
  fail "at 192 dpi no title screen; stderr: $(cat program.err)"
  kill "$pid" 2>/dev/null
fi
wine reg delete "$dpi_key" /v LogPixels /f </dev/null >/dev/null 2>&1
cd ..

finish game_wine
