#!/usr/bin/env bash
# The unattended run of a program linked with the headless library: TOVIK_PLAY plays a
# script from the first wait and ends with a quit, TOVIK_LAST_FRAME saves the last frame,
# the user's TOVIK.SCR is never read nor written, no private copy stays behind (a
# termination signal or a crash included), a playback that stops early says where, and
# every bad value, or a last frame that cannot be written at the end, is one line on
# stderr and exit status 1.
#   unattended_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
. "$(dirname "$0")/common.sh"
example=$build_dir/tovik-example-headless   # examples/event_log.c: one EVENT line per event

mkdir -p "$work/run"
private_tmp
printf 'TOVIK_PERIODIC(2);\r\nTOVIK_MOUSE(-120, 45);\r\n\r\nTOVIK_KBD(-56);\r\nTOVIK_PERIODIC(1);\r\n' >"$work/moves.scr"
printf 'TOVIK_MOUSE(1, 1);\r\n' >"$work/run/TOVIK.SCR"   # the user's own script file
cp "$work/run/TOVIK.SCR" "$work/user.scr"

# ---- A script plays to its end, then the program gets its quit -----------------
(cd "$work/run" && TOVIK_PLAY=../moves.scr TOVIK_LAST_FRAME=last.png "$example" \
   >"$work/events.txt" 2>"$work/stderr.txt")
rc=$?
[ "$rc" -eq 0 ] || fail "the played program exited with $rc, expected 0; stderr: $(cat "$work/stderr.txt")"
expected='EVENT 3 0 0 0
EVENT 3 0 0 0
EVENT 1 -120 45 0
EVENT 2 0 0 200
EVENT 3 0 0 0
EVENT 4 0 0 0'
[ "$(cat "$work/events.txt")" = "$expected" ] ||
  fail "the program received $(tr '\n' '|' <"$work/events.txt"), expected $(tr '\n' '|' <<<"$expected")"
cmp -s "$work/run/TOVIK.SCR" "$work/user.scr" || fail "the user's TOVIK.SCR was changed"
[ -z "$(ls -A "$work/tmp")" ] || fail "the private copy stayed behind: $(ls -A "$work/tmp")"
[ "$(pixels_hash "$work/run/last.png")" != missing ] || fail "no last frame in run/last.png"
# The frame shows the click's red mark at library (-120, 45): device (180, 205).
pixel=$(convert "$work/run/last.png" -format '%[pixel:p{180,205}]' info: 2>/dev/null)
[ "$pixel" = "srgb(255,0,0)" ] || fail "the last frame at device (180, 205) is $pixel, expected the red mark"

# ---- Bad values: one line on stderr, exit status 1, nothing run or left -------
mkdir -p "$work/frames_in" "$work/empty"
printf 'tovik-replay frame hashes 1\nfnv1a64x8:0000000000000000\n' >"$work/list.hashes"
: >"$work/frames_in/frame_000001.png"
bad_case() {  # LABEL EXPECTED_LINE ENVIRONMENT...
  local label=$1 line=$2; shift 2
  (cd "$work/run" && env "$@" "$example" >"$work/bad.out" 2>"$work/bad.err")
  local rc=$?
  [ "$rc" -eq 1 ] || fail "$label: exit status $rc, expected 1"
  [ "$(cat "$work/bad.err")" = "$line" ] ||
    fail "$label: stderr says '$(cat "$work/bad.err")', expected '$line'"
  [ ! -s "$work/bad.out" ] || fail "$label: the program ran: $(head -n 1 "$work/bad.out")"
}
# LABEL | the line after "tovik headless: " | the environment, NAME=VALUE separated by spaces
while IFS='|' read -r label line vars; do
  [ -z "$label" ] && continue
  # shellcheck disable=SC2086  # the variables are words
  bad_case "$label" "tovik headless: $line" $vars
done <<EOF2
missing script|TOVIK_PLAY=no-such.scr: cannot read the script: No such file or directory|TOVIK_PLAY=no-such.scr
a directory as script|TOVIK_PLAY=$work: the script is not a file|TOVIK_PLAY=$work
last frame nowhere|TOVIK_LAST_FRAME=$work/none/last.png: cannot write: No such file or directory|TOVIK_PLAY=../moves.scr TOVIK_LAST_FRAME=$work/none/last.png
hashes nowhere|TOVIK_HASHES=$work/none/h: cannot write: No such file or directory|TOVIK_HASHES=$work/none/h
check list missing|TOVIK_CHECK=no.hashes: cannot read: No such file or directory|TOVIK_CHECK=no.hashes
check of a script|TOVIK_CHECK=../moves.scr: neither a list of frame hashes nor a directory of frames|TOVIK_CHECK=../moves.scr
check of no frames|TOVIK_CHECK=$work/empty: a directory that holds no frame_NNNNNN.png|TOVIK_CHECK=$work/empty
diff alone|TOVIK_DIFF=d: needs TOVIK_CHECK|TOVIK_DIFF=d
diff on a file|TOVIK_DIFF=../moves.scr: not a directory|TOVIK_CHECK=$work/list.hashes TOVIK_DIFF=../moves.scr
tolerance alone|TOVIK_TOLERANCE=1,2: needs TOVIK_CHECK|TOVIK_TOLERANCE=1,2
tolerance of a list|TOVIK_TOLERANCE=1,2: needs TOVIK_CHECK to name a directory of frames (a hash list is exact)|TOVIK_CHECK=$work/list.hashes TOVIK_TOLERANCE=1,2
tolerance too far|TOVIK_TOLERANCE=256,0: not DISTANCE,PIXELS: two whole numbers, DISTANCE at most 255|TOVIK_CHECK=$work/frames_in TOVIK_TOLERANCE=256,0
tolerance of one number|TOVIK_TOLERANCE=3: not DISTANCE,PIXELS: two whole numbers, DISTANCE at most 255|TOVIK_CHECK=$work/frames_in TOVIK_TOLERANCE=3
tolerance below zero|TOVIK_TOLERANCE=-1,3: not DISTANCE,PIXELS: two whole numbers, DISTANCE at most 255|TOVIK_CHECK=$work/frames_in TOVIK_TOLERANCE=-1,3
frames already there|TOVIK_FRAMES=$work/frames_in: holds frames already|TOVIK_FRAMES=$work/frames_in
frames nowhere|TOVIK_FRAMES=$work/none/f: cannot make it: No such file or directory|TOVIK_FRAMES=$work/none/f
log on a directory|TOVIK_LOG=$work: cannot write: Is a directory|TOVIK_LOG=$work
calls nowhere|TOVIK_CALLS=$work/none/c: cannot write: No such file or directory|TOVIK_CALLS=$work/none/c
no events|TOVIK_MAX_EVENTS=0: not a positive whole number|TOVIK_MAX_EVENTS=0
events below zero|TOVIK_MAX_EVENTS=-3: not a positive whole number|TOVIK_MAX_EVENTS=-3
a fraction of events|TOVIK_MAX_EVENTS=1.5: not a positive whole number|TOVIK_MAX_EVENTS=1.5
no time|TOVIK_TIMEOUT=0: not a positive number of seconds|TOVIK_TIMEOUT=0
time in words|TOVIK_TIMEOUT=ten: not a positive number of seconds|TOVIK_TIMEOUT=ten
time below zero|TOVIK_TIMEOUT=-1: not a positive number of seconds|TOVIK_TIMEOUT=-1
recording nowhere|TOVIK_RECORD=$work/none/r.scr: cannot write: No such file or directory|TOVIK_RECORD=$work/none/r.scr
EOF2
[ ! -e "$work/none" ] || fail "the checks of the paths made $work/none"
[ ! -e "$work/run/d" ] || fail "a refused TOVIK_DIFF was made"
cmp -s "$work/run/TOVIK.SCR" "$work/user.scr" || fail "a bad run changed the user's TOVIK.SCR"
[ -z "$(ls -A "$work/tmp")" ] || fail "a bad run left a private copy: $(ls -A "$work/tmp")"
# ---- An output that cannot be written at the end: the status says so -----------
(cd "$work/run" && TOVIK_PLAY=../moves.scr TOVIK_LAST_FRAME=/dev/full "$example" \
   >"$work/full.out" 2>"$work/full.err")
rc=$?
[ "$rc" -eq 1 ] || fail "a last frame on /dev/full: exit status $rc, expected 1"
[ "$(cat "$work/full.err")" = "tovik headless: TOVIK_LAST_FRAME=/dev/full: cannot write the last frame" ] ||
  fail "a last frame on /dev/full: stderr says '$(cat "$work/full.err")'"
[ "$(cat "$work/full.out")" = "$expected" ] || fail "a last frame on /dev/full: the program did not run to its quit"
[ -z "$(ls -A "$work/tmp")" ] || fail "a failed last frame left a private copy: $(ls -A "$work/tmp")"

(cd "$work/run" && TOVIK_PLAY=../moves.scr TOVIK_HASHES=/dev/full "$example" >/dev/null 2>"$work/full.err")
rc=$?
[ "$rc" -eq 1 ] && [ "$(cat "$work/full.err")" = "tovik headless: TOVIK_HASHES=/dev/full: cannot write: No space left on device" ] ||
  fail "a hash list on /dev/full: exit status $rc, stderr '$(cat "$work/full.err")'"

# ---- A termination signal mid-script ends the program and removes the copy -----
printf 'TOVIK_PERIODIC(100000000);\r\n' >"$work/endless.scr"
(cd "$work/run" && exec env TOVIK_PLAY=../endless.scr "$example" >/dev/null 2>"$work/term.err") &
pid=$!
for _ in $(seq 200); do [ -n "$(ls -A "$work/tmp")" ] && break; sleep 0.05; done
[ -n "$(ls -A "$work/tmp")" ] || fail "the endless run never made its private copy"
kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq 143 ] || fail "the endless run ended with status $rc, expected 143 (by the signal)"
[ -z "$(ls -A "$work/tmp")" ] || fail "the signal left a private copy: $(ls -A "$work/tmp")"

# ---- A playback that stops early warns, naming the line, and the run goes on ----
while IFS='|' read -r label bytes line events; do
  printf "$bytes" >"$work/early.scr"
  (cd "$work/run" && TOVIK_PLAY=../early.scr "$example" >"$work/early.out" 2>"$work/early.err")
  rc=$?
  [ "$rc" -eq 0 ] || fail "$label: exit status $rc, expected 0"
  [ "$(cat "$work/early.err")" = "tovik headless: TOVIK_PLAY=../early.scr:$line" ] ||
    fail "$label: stderr says '$(cat "$work/early.err")', expected the warning for line $line"
  [ "$(wc -l <"$work/early.out")" -eq "$events" ] ||
    fail "$label: the program received $(wc -l <"$work/early.out") events, expected $events"
done <<'EOF2'
not a statement|TOVIK_PERIODIC(2);\r\nTOVIK_MOUSE(1, 2);\r\nnot one\r\nTOVIK_KBD(97);\r\n|3: warning: the playback stopped here, at a line that is not a statement; 3 events were played|4
no line end|TOVIK_PERIODIC(2);\r\nTOVIK_KBD(97);|2: warning: the playback stopped here, at a last line without its line end, which was not played; 2 events were played|3
EOF2
printf 'TOVIK_PERIODIC(2);\r\n\r\n' >"$work/clean.scr"
(cd "$work/run" && TOVIK_PLAY=../clean.scr "$example" >/dev/null 2>"$work/clean.err")
[ ! -s "$work/clean.err" ] || fail "a script played to its end warned: $(cat "$work/clean.err")"

# ---- A crash mid-script: the copy is removed, the logs hold what came before ---
# The sanitizers' own handler of a bad memory access would end the process by an exit
# status; the library leaves a handler that the process has in place, so the test asks
# for the signal's default.
printf 'TOVIK_PERIODIC(5);\r\n' >"$work/five.scr"
(cd "$work/run" && ASAN_OPTIONS=handle_segv=0 TOVIK_PLAY=../five.scr TOVIK_HASHES=../crash.hashes \
   TOVIK_CALLS=../crash.calls "$probe" crash >/dev/null 2>"$work/crash.err")
rc=$?
[ "$rc" -eq 139 ] || fail "the crashing program ended with status $rc, expected 139 (SIGSEGV); stderr: $(head -c 300 "$work/crash.err")"
[ -z "$(ls -A "$work/tmp")" ] || fail "the crash left a private copy: $(ls -A "$work/tmp")"
# Crashing at its third event, it has shown three frames, and drawn its first two ticks.
[ "$(wc -l <"$work/crash.hashes")" -eq 4 ] ||
  fail "after the crash the hash list holds $(($(wc -l <"$work/crash.hashes") - 1)) frames, expected 3"
[ "$(grep -c 'ticks' "$work/crash.calls")" -eq 3 ] && [ "$(tail -n 1 "$work/crash.calls" | cut -f1)" = 2 ] ||
  fail "after the crash the call log holds: $(tr '\n' '|' <"$work/crash.calls")"

finish unattended_test
