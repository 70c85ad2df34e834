#!/usr/bin/env bash
# TOVIK_PLAY and TOVIK_PACE on the desktop (run by xvfb_session.sh, working directory
# $E2E_OUT): a program plays the named script from its first wait, never touching
# TOVIK.SCR, and then goes on with live input; paced, each played tick waits for the
# timer, so the script takes as long as its ticks, and the game ends on the frame the
# headless library shows for the same script; paced headless, the frames are those of a
# playback at full speed. A bad value stops the program at the start.
set -uo pipefail

. "$(dirname "$0")/common.sh"
build=$(dirname "$TOVIK_EXAMPLE")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

# The example's events, each line led by the milliseconds it came at.
stamped() { while IFS= read -r line; do echo "$(now_ms) $line"; done; }
# Starts the example with the environment given, its stamped events in events.txt
# (pid is the stamper's, which ends with the program).
start() {
  : >events.txt
  env "$@" "$TOVIK_EXAMPLE" 2>stderr.txt | stamped >events.txt &
  pid=$!
}
# Closes its window; the events without their times are then in got.txt.
stop() {
  "$E2E_PROBE" close "$(window_of 'TOVIK Graphics')"
  ends_cleanly "$pid" "its window was closed" stderr.txt
  pid=
  cut -d' ' -f2- events.txt >got.txt
}
trap '[ -n "${pid:-}" ] && kill "$pid" 2>/dev/null' EXIT
lines() { [ "$(count)" -ge "$1" ]; }

# ---- The script plays from the first wait, then live input ------------------------
printf 'TOVIK_PERIODIC(2);\r\nTOVIK_MOUSE(-120, 45);\r\nTOVIK_KBD(-56);\r\nTOVIK_PERIODIC(1);\r\n' >moves.scr
printf 'TOVIK_MOUSE(1, 1);\r\n' >TOVIK.SCR
cp TOVIK.SCR user.scr
start TOVIK_PLAY=moves.scr
take_graphics_window || exit 1
wait_until 10 lines 5 || fail "the script's five events did not come: $(tr '\n' '|' <events.txt)"
track_graphics "$graphics"
click_at 10 20
wait_until 10 lines 6 || fail "no live click came after the script"
settle
stop
expected='EVENT 3 0 0 0
EVENT 3 0 0 0
EVENT 1 -120 45 0
EVENT 2 0 0 200
EVENT 3 0 0 0
EVENT 1 10 20 0
EVENT 4 0 0 0'
[ "$(cat got.txt)" = "$expected" ] ||
  fail "the program received $(tr '\n' '|' <got.txt), expected $(tr '\n' '|' <<<"$expected")"
cmp -s TOVIK.SCR user.scr || fail "TOVIK.SCR was changed"

# ---- Paced, the ticks come at the timer's pace, the click right after its tick -----
printf 'TOVIK_PERIODIC(20);\r\nTOVIK_MOUSE(1, 2);\r\nTOVIK_PERIODIC(10);\r\n' >ticks.scr
declare -A took
pace_of() { [ "$1" = full ] || echo "TOVIK_PACE=$1"; }  # full speed: no TOVIK_PACE at all
for pace in full recorded; do
  # shellcheck disable=SC2046  # one word or none
  start TOVIK_PLAY=ticks.scr $(pace_of "$pace")
  wait_until 30 lines 31 || fail "$pace: the script's 31 events did not come: $(count)"
  first=$(head -n 1 events.txt | cut -d' ' -f1)
  last=$(sed -n 31p events.txt | cut -d' ' -f1)
  took[$pace]=$((last - first))
  stop
  [ "$(sed -n 21p got.txt)" = "EVENT 1 1 2 0" ] || fail "$pace: the 21st event is $(sed -n 21p got.txt)"
done
# 29 timer periods lie between the first tick and the last; the timer keeps its period
# on the monotonic clock, so a busy machine delays a tick without moving the next.
echo "play_env: 31 events over ${took[full]} ms at full speed, ${took[recorded]} ms paced"
[ "${took[recorded]}" -ge 2700 ] && [ "${took[recorded]}" -le 6000 ] ||
  fail "paced, the 30 ticks took ${took[recorded]} ms, expected about 2900"
[ "${took[full]}" -le 1500 ] || fail "at full speed the 30 ticks took ${took[full]} ms"

# ---- The game, paced, ends on the headless last frame -----------------------------
printf 'TOVIK_PERIODIC(3);\r\nTOVIK_MOUSE(-50, 80);\r\nTOVIK_PERIODIC(12);\r\nTOVIK_MOUSE(0, 0);\r\nTOVIK_PERIODIC(8);\r\n' >game.scr
TOVIK_PLAY=game.scr TOVIK_LAST_FRAME=headless.png "$build/beetles-headless" >headless.out 2>&1 ||
  fail "the headless game did not play game.scr: $(cat headless.out)"
began=$(now_ms)
TOVIK_PLAY=game.scr TOVIK_PACE=recorded "$TOVIK_BEETLES" >game.out 2>game.err &
pid=$!
wait_until 20 has_window 'TOVIK Graphics' || fail "no game window; stderr: $(cat game.err)"
graphics=$(window_of 'TOVIK Graphics')
shown_last() {
  track_graphics "$graphics" &&
    import -window root -crop "601x501+$(screen_x 0)+$(screen_y 39)" +repage desktop.png 2>/dev/null &&
    [ "$(compare -metric AE desktop.png headless.png diff.png 2>&1 >/dev/null)" = 0 ]
}
if wait_until 40 shown_last; then
  ended=$(( $(now_ms) - began ))
  echo "play_env: the game's 23 ticks played in ${ended} ms from its start"
  [ "$ended" -ge 2200 ] || fail "the paced game reached its last frame after $ended ms, before its 23 ticks"
else
  fail "the paced game never showed the headless last frame (desktop.png, headless.png, diff.png)"
fi
"$E2E_PROBE" close "$graphics"
ends_cleanly "$pid" "its window was closed" game.err
pid=

# ---- Headless, pacing leaves every frame as it was --------------------------------
for pace in full recorded; do
  # shellcheck disable=SC2046  # one word or none
  env TOVIK_PLAY="$source_dir/examples/demo.scr" TOVIK_HASHES="demo_$pace.hashes" \
    $(pace_of "$pace") "$build/beetles-headless" >"demo_$pace.out" 2>&1 ||
    fail "the headless demo ($pace) failed: $(cat "demo_$pace.out")"
done
[ -s demo_full.hashes ] && cmp -s demo_full.hashes demo_recorded.hashes ||
  fail "paced headless, the demo's frames differ from those at full speed"

# ---- Bad values: one line, exit status 1 --------------------------------------------
mkdir -p adir
bad_case() {  # PROGRAM SPEAKER EXPECTED_LINE ENVIRONMENT...
  local program=$1 speaker=$2 line=$3; shift 3
  env "$@" "$program" >bad.out 2>bad.err
  local rc=$?
  [ "$rc" -eq 1 ] || fail "$*: exit status $rc, expected 1"
  [ "$(cat bad.err)" = "$speaker: $line" ] || fail "$*: stderr says '$(cat bad.err)', expected '$speaker: $line'"
  [ ! -s bad.out ] || fail "$*: the program ran: $(head -n 1 bad.out)"
}
pace_why='not a pace: recorded is the one (without TOVIK_PACE a script plays at full speed)'
while IFS='|' read -r line vars; do
  [ -z "$line" ] && continue
  # shellcheck disable=SC2086  # the variables are words
  bad_case "$TOVIK_EXAMPLE" tovik "$line" $vars
done <<EOF
TOVIK_PLAY=no-such.scr: cannot read the script: No such file or directory|TOVIK_PLAY=no-such.scr
TOVIK_PLAY=adir: the script is not a file|TOVIK_PLAY=adir
TOVIK_PACE=fast: $pace_why|TOVIK_PLAY=moves.scr TOVIK_PACE=fast
TOVIK_PACE=recorded: needs TOVIK_PLAY|TOVIK_PACE=recorded
EOF
bad_case "$TOVIK_EXAMPLE-headless" "tovik headless" "TOVIK_PACE=Recorded: $pace_why" TOVIK_PLAY=moves.scr TOVIK_PACE=Recorded
bad_case "$TOVIK_EXAMPLE-headless" "tovik headless" "TOVIK_PACE=recorded: needs TOVIK_PLAY" TOVIK_PACE=recorded

finish play_env
