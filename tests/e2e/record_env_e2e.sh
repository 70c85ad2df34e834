#!/usr/bin/env bash
# TOVIK_RECORD on the desktop (run by xvfb_session.sh, working directory $E2E_OUT): the
# example program records every event from its first wait into the named file, never
# into TOVIK.SCR, and the headless library plays that file back to the same events;
# Ctrl+R stops such a recording, and a later Ctrl+R records into TOVIK.SCR as usual. A
# file that cannot be written stops the program at the start.
set -uo pipefail

. "$(dirname "$0")/common.sh"
headless_example=${TOVIK_EXAMPLE}-headless

# Starts the example with the environment given; sets pid and graphics.
start() {
  env "$@" "$TOVIK_EXAMPLE" >events.txt 2>stderr.txt &
  pid=$!
  take_graphics_window
}
stop() {
  "$E2E_PROBE" close "$graphics"
  ends_cleanly "$pid" "its window was closed" stderr.txt
}
trap '[ -n "${pid:-}" ] && kill "$pid" 2>/dev/null' EXIT

# ---- Every event from the first wait goes to the named file ----------------------
rm -f TOVIK.SCR
start TOVIK_RECORD=moves.scr || exit 1
click_at 10 20
xdotool type --delay 30 'q'
xdotool key ctrl+a; sleep 0.6; xdotool key ctrl+h; sleep 0.3
click_at -200 150
settle
stop
cp events.txt recorded.txt
as_statements recorded.txt >expected.scr
tr -d '\r' <moves.scr >moves_lf.scr 2>/dev/null
cmp -s expected.scr moves_lf.scr ||
  fail "moves.scr does not hold the delivered events: expected $(tr '\n' ' ' <expected.scr) got $(tr '\n' ' ' <moves_lf.scr)"
[ ! -e TOVIK.SCR ] || fail "the recording into moves.scr wrote TOVIK.SCR"

# The headless library plays it to the same events, the quit included.
TOVIK_PLAY=moves.scr "$headless_example" >replayed.txt 2>replayed.err ||
  fail "the headless playback of moves.scr failed: $(cat replayed.err)"
cmp -s recorded.txt replayed.txt ||
  fail "moves.scr plays to other events: $(diff recorded.txt replayed.txt | head -n 6 | tr '\n' ' ')"

# ---- Ctrl+R stops it; a later Ctrl+R records into TOVIK.SCR --------------------------
start TOVIK_RECORD=stopped.scr || exit 1
click_at 1 2
xdotool key ctrl+r
click_at 3 4
xdotool key ctrl+r
click_at 5 6
xdotool key ctrl+r
settle
stop
[ "$(cat stopped.scr)" = $'TOVIK_MOUSE(1, 2);\r' ] || fail "stopped.scr holds $(tr '\r\n' '  ' <stopped.scr)"
[ "$(cat TOVIK.SCR 2>/dev/null)" = $'TOVIK_MOUSE(5, 6);\r' ] ||
  fail "the user's own recording after it wrote TOVIK.SCR as $(tr '\r\n' '  ' <TOVIK.SCR 2>/dev/null)"

# ---- A file that cannot be written ------------------------------------------------
TOVIK_RECORD=no/such/dir/r.scr "$TOVIK_EXAMPLE" >bad.out 2>bad.err
rc=$?
[ "$rc" -eq 1 ] || fail "TOVIK_RECORD=no/such/dir/r.scr: exit status $rc, expected 1"
[ "$(cat bad.err)" = "tovik: TOVIK_RECORD=no/such/dir/r.scr: cannot write: No such file or directory" ] ||
  fail "TOVIK_RECORD=no/such/dir/r.scr: stderr says '$(cat bad.err)'"
pid=

finish record_env
