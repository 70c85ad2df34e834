#!/usr/bin/env bash
# How the example program's pictures reach the screen (run by xvfb_session.sh):
# through shared memory and through the socket (TOVIK_NO_SHM=1) the drawing area
# is the same; at TOVIK_SCALE=2 the window is twice the size, its drawing area is
# the 1 x picture enlarged by pixel replication, the log window's text too, and a
# click anywhere in an enlarged pixel gives that pixel's library coordinates.
# e2e-screen: 1920x1620
set -uo pipefail

. "$(dirname "$0")/common.sh"
has_line() { grep -qx -- "$1" events.txt; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }
size_of() { xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
# Shared-memory segments the process has attached.
shm_segments() { ipcs -m -p 2>/dev/null | awk -v p="$1" '$3 == p || $4 == p' | wc -l; }

# Drawing-area points (1 x) clicked in every run, and the library point each gives.
points=("310 230" "0 0" "600 500" "150 400")
expected=("10 20" "-300 250" "300 -250" "-150 -150")

# run TAG SCALE NO_SHM: starts the example, clicks the points, saves TAG.png (the
# drawing area) and TAG_log.png (the lowest 200 x 960 library pixels of the log
# window), and closes it.
run() {
  local tag=$1 n=$2 no_shm=$3 pid graphics text i x y ox oy
  TOVIK_SCALE=$n TOVIK_NO_SHM=$no_shm "$TOVIK_EXAMPLE" >events.txt 2>"$tag.err" &
  pid=$!
  both_open() { [ -n "$(window_of 'TOVIK Text')" ] && [ -n "$(window_of 'TOVIK Graphics')" ]; }
  if ! wait_until 20 both_open; then
    fail "$tag: the windows did not open; stderr: $(tail -n 5 "$tag.err")"
    kill "$pid"
    return
  fi
  graphics=$(window_of 'TOVIK Graphics')
  text=$(window_of 'TOVIK Text')
  track_graphics "$graphics"
  field_shown() { [ "$("$E2E_PROBE" pixel "$(screen_x $((100 * n)))" "$(screen_y $((289 * n)))")" = "006633" ]; }
  wait_until 20 field_shown || fail "$tag: no frame in the graphics window"
  [ "$(size_of "$graphics")" = "$((601 * n))x$((540 * n))" ] ||
    fail "$tag: expected a $((601 * n)) x $((540 * n)) graphics window, got $(size_of "$graphics")"
  # The menu bar is n times as high: the last row above the drawing area is the bar's.
  [ "$("$E2E_PROBE" pixel "$(screen_x 2)" "$(screen_y $((39 * n - 1)))")" != "006633" ] &&
    [ "$("$E2E_PROBE" pixel "$(screen_x 2)" "$(screen_y $((39 * n)))")" = "006633" ] ||
    fail "$tag: the drawing area does not start at window row $((39 * n))"
  if [ "$no_shm" = 1 ]; then
    [ "$(shm_segments "$pid")" -eq 0 ] || fail "$tag: TOVIK_NO_SHM=1, yet the program attached shared memory"
  else
    [ "$(shm_segments "$pid")" -gt 0 ] || fail "$tag: the server offers MIT-SHM, yet the program attached no shared memory"
  fi
  for i in "${!points[@]}"; do
    read -r x y <<<"${points[$i]}"
    # Any screen pixel of an enlarged pixel: alternately its first and its last.
    ox=$(( i % 2 ? n - 1 : 0 )) oy=$(( i % 2 ? n - 1 : 0 ))
    xdotool mousemove "$(screen_x $((n * x + ox)))" "$(screen_y $((n * (39 + y) + oy)))" click 1
    wait_until 5 has_line "EVENT 1 ${expected[$i]} 0" ||
      fail "$tag: a click at drawing-area pixel ($x, $y) + ($ox, $oy) of $n x $n gave $(grep '^EVENT 1' events.txt | tail -n 1), expected EVENT 1 ${expected[$i]} 0"
  done
  sleep 0.5
  import -window root -crop "$((601 * n))x$((501 * n))+$(screen_x 0)+$(screen_y $((39 * n)))" +repage "$tag.png"
  read -r ox oy <<<"$("$E2E_PROBE" origin "$text")"
  local lh
  lh=$(size_of "$text" | cut -dx -f2)
  import -window root -crop "$((960 * n))x$((200 * n))+$ox+$((oy + lh - 200 * n))" +repage "$tag"_log.png
  "$E2E_PROBE" close "$graphics"
  ends_cleanly "$pid" "its window was closed ($tag)" "$tag.err"
  wait_until 5 bash -c "[ -z \"\$(xdotool search --name '^TOVIK' 2>/dev/null)\" ]"
}

run shm1 1 0
run socket1 1 1
run shm2 2 0
run socket2 2 1

same_picture shm1.png socket1.png ||
  fail "1 x: the drawing area through shared memory and through the socket differ in $(compare -metric AE shm1.png socket1.png null: 2>&1) pixels"
same_picture shm2.png socket2.png ||
  fail "2 x: the drawing area through shared memory and through the socket differ in $(compare -metric AE shm2.png socket2.png null: 2>&1) pixels"
convert shm1.png -sample 200% shm1_enlarged.png
same_picture shm1_enlarged.png shm2.png ||
  fail "2 x: the drawing area is not the 1 x picture enlarged: $(compare -metric AE shm1_enlarged.png shm2.png null: 2>&1) pixels differ (shm1_enlarged.png, shm2.png)"
convert shm1_log.png -sample 200% shm1_log_enlarged.png
same_picture shm1_log_enlarged.png shm2_log.png ||
  fail "2 x: the log window's text is not the 1 x text enlarged: $(compare -metric AE shm1_log_enlarged.png shm2_log.png null: 2>&1) pixels differ"

finish presentation
