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
mkdir -p "$work/frames_in" "$work/empty" "$work/frames_new"
printf 'tovik-replay frame hashes 1\nfnv1a64x8:0000000000000000\n' >"$work/list.hashes"
: >"$work/frames_in/frame_000001.png"
# The inputs that no output may write over: by their names, a hard link and a symlink.
cp "$work/moves.scr" "$work/moves.kept"
cp "$work/list.hashes" "$work/list.kept"
ln -f "$work/moves.scr" "$work/hard.scr"
ln -sf moves.scr "$work/link.scr"
mkfifo "$work/fifo"
bad_case() {  # LABEL EXPECTED_LINE ENVIRONMENT...
  local label=$1 line=$2; shift 2
  # A run that waits (on a FIFO) is ended: the check must never wait.
  (cd "$work/run" && timeout -s KILL 20 env "$@" "$example" >"$work/bad.out" 2>"$work/bad.err")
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
an empty script|TOVIK_PLAY=: an empty value|TOVIK_PLAY=
an empty last frame|TOVIK_LAST_FRAME=: an empty value|TOVIK_PLAY=../moves.scr TOVIK_LAST_FRAME=
an empty list|TOVIK_CHECK=: an empty value|TOVIK_CHECK=
an empty recording|TOVIK_RECORD=: an empty value|TOVIK_PLAY=../moves.scr TOVIK_RECORD=
an unreadable script|TOVIK_PLAY=/proc/self/mem: cannot read the script: Input/output error|TOVIK_PLAY=/proc/self/mem
last frame on a FIFO|TOVIK_LAST_FRAME=$work/fifo: not a regular file|TOVIK_PLAY=../moves.scr TOVIK_LAST_FRAME=$work/fifo
hashes on a FIFO|TOVIK_HASHES=$work/fifo: not a regular file|TOVIK_HASHES=$work/fifo
calls on a FIFO|TOVIK_CALLS=$work/fifo: not a regular file|TOVIK_CALLS=$work/fifo
recording on a FIFO|TOVIK_RECORD=$work/fifo: not a regular file|TOVIK_RECORD=$work/fifo
last frame over the script|TOVIK_LAST_FRAME=../moves.scr: would overwrite TOVIK_PLAY|TOVIK_PLAY=../moves.scr TOVIK_LAST_FRAME=../moves.scr
hashes over a hard link of the script|TOVIK_HASHES=../hard.scr: would overwrite TOVIK_PLAY|TOVIK_PLAY=../moves.scr TOVIK_HASHES=../hard.scr
log over a symlink to the script|TOVIK_LOG=../link.scr: would overwrite TOVIK_PLAY|TOVIK_PLAY=../moves.scr TOVIK_LOG=../link.scr
recording over the script|TOVIK_RECORD=../moves.scr: would overwrite TOVIK_PLAY|TOVIK_PLAY=../moves.scr TOVIK_RECORD=../moves.scr
calls over the list|TOVIK_CALLS=$work/list.hashes: would overwrite TOVIK_CHECK|TOVIK_CHECK=$work/list.hashes TOVIK_CALLS=$work/list.hashes
last frame over a frame checked|TOVIK_LAST_FRAME=$work/frames_in/frame_000001.png: would overwrite TOVIK_CHECK|TOVIK_CHECK=$work/frames_in TOVIK_LAST_FRAME=$work/frames_in/frame_000001.png
diff into the frames checked|TOVIK_DIFF=$work/frames_in: is TOVIK_CHECK's directory|TOVIK_CHECK=$work/frames_in TOVIK_DIFF=$work/frames_in
last frame over a frame saved|TOVIK_LAST_FRAME=$work/frames_new/frame_000001.png: is also written by TOVIK_FRAMES|TOVIK_FRAMES=$work/frames_new TOVIK_LAST_FRAME=$work/frames_new/frame_000001.png
EOF2
cmp -s "$work/moves.scr" "$work/moves.kept" || fail "a refused output changed the script"
cmp -s "$work/list.hashes" "$work/list.kept" || fail "a refused output changed the list"
[ ! -s "$work/frames_in/frame_000001.png" ] || fail "a refused output wrote the frame checked"
[ -z "$(ls -A "$work/frames_new")" ] || fail "a refused output wrote $(ls -A "$work/frames_new")"
[ -p "$work/fifo" ] || fail "the FIFO is gone"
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

# ---- A disk that fills: the output that fails goes, its path keeps what it held ----
# A file size limit of 512 bytes stands in for the full disk: every write past it fails.
# (The probe's first frame, a cleared canvas, fits; the frames after it do not.)
printf 'TOVIK_PERIODIC(300);\r\n' >"$work/ticks.scr"
head -c 3000 /dev/zero | tr '\0' '\n' >"$work/long.scr"
full="$work/full"
while IFS='|' read -r label line kept vars; do
  rm -rf "$full" && mkdir -p "$full" && echo old >"$full/last.png" && echo old >"$full/h"
  # shellcheck disable=SC2086  # the variables are words
  (cd "$work/run" && ulimit -f 1 && trap '' XFSZ && exec env $vars "$probe" animate >/dev/null 2>"$work/full.err")
  rc=$?
  [ "$rc" -eq 1 ] || fail "$label: exit status $rc, expected 1"
  [ "$(cat "$work/full.err")" = "tovik headless: $line" ] ||
    fail "$label: stderr says '$(cat "$work/full.err")', expected 'tovik headless: $line'"
  [ "$(cat "$full/last.png")$(cat "$full/h")" = oldold ] || fail "$label: an output's old file was changed"
  [ "$(cd "$full" && ls -A | tr '\n' ' ')" = "$kept" ] || fail "$label: left $(cd "$full" && ls -A)"
  [ -z "$(ls -A "$work/tmp")" ] || fail "$label: left a private copy: $(ls -A "$work/tmp")"
done <<EOF2
the last frame|TOVIK_LAST_FRAME=$full/last.png: cannot write the last frame|h last.png |TOVIK_PLAY=../moves.scr TOVIK_LAST_FRAME=$full/last.png
a frame|TOVIK_FRAMES=$full: cannot write frame_000002.png: File too large|frame_000001.png h last.png |TOVIK_PLAY=../moves.scr TOVIK_FRAMES=$full
the hash list|TOVIK_HASHES=$full/h: cannot write: File too large|h last.png |TOVIK_PLAY=../ticks.scr TOVIK_HASHES=$full/h
the private copy|TOVIK_PLAY=../long.scr: cannot copy the script into a private directory: File too large|h last.png |TOVIK_PLAY=../long.scr
EOF2

# ---- A fatal signal mid-script ends the program and removes the copy -------------
# (The logs stay, holding everything up to the signal.) An interrupt that the run
# inherits ignored, as a shell's background job does, is left ignored.
printf 'TOVIK_PERIODIC(100000000);\r\n' >"$work/endless.scr"
endless() {  # ENV_OPTIONS...: the endless run in the background, $pid once its copy is made
  (cd "$work/run" && exec env "$@" TOVIK_PLAY=../endless.scr TOVIK_LOG=../endless.log "$example" \
     >/dev/null 2>"$work/term.err") &
  pid=$!
  for _ in $(seq 200); do [ -n "$(ls -A "$work/tmp")" ] && return; sleep 0.05; done
  fail "the endless run never made its private copy"
}
for sig in TERM HUP INT; do
  rm -f "$work/endless.log"
  endless --default-signal=INT
  kill -"$sig" "$pid"
  wait "$pid"
  rc=$?
  [ "$rc" -eq $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig: the endless run ended with status $rc, expected by the signal"
  [ -z "$(ls -A "$work/tmp")" ] || fail "SIG$sig left a private copy: $(ls -A "$work/tmp")"
  [ -e "$work/endless.log" ] || fail "SIG$sig: the log was not put in place"
done
endless --ignore-signal=INT
kill -INT "$pid"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "an ignored interrupt ended the run"
kill -TERM "$pid"
wait "$pid"
# Killed outright, a run leaves its copy: the next run removes it.
endless
kill -KILL "$pid"
wait "$pid"
[ -n "$(ls -A "$work/tmp")" ] || fail "a run killed outright had no private copy left to remove"
(cd "$work/run" && TOVIK_PLAY=../moves.scr "$example" >/dev/null 2>&1)
[ -z "$(ls -A "$work/tmp")" ] || fail "the next run left the copy of one killed outright: $(ls -A "$work/tmp")"

# ---- A signal at the worst moment leaves nothing behind ---------------------------
# A termination signal right after the private directory is made, right before it is
# removed, and right after an output's temporary file is made, in the unattended run
# and in tovik-replay: each still ends the process, with nothing left in tmp or beside
# the outputs.
preload=(env LD_PRELOAD="$build_dir/tests/package/libsignal_at.so"
         ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
mkdir -p "$work/moment"
for at in mkdtemp remove output; do
  for program in unattended replay; do
    rm -rf "$work/moment"/* "$work/moment"/.[!.]*
    if [ "$program" = unattended ]; then
      (cd "$work/run" && "${preload[@]}" SIGNAL_AT=$at TOVIK_PLAY=../moves.scr \
         TOVIK_LAST_FRAME=../moment/last.png TOVIK_HASHES=../moment/h "$example" >/dev/null 2>&1)
    else
      (cd "$work/run" && "${preload[@]}" SIGNAL_AT=$at "$build_dir/tovik-replay" ../moves.scr \
         --png ../moment/last.png --hashes ../moment/h >/dev/null 2>&1)
    fi
    rc=$?
    [ "$rc" -eq 143 ] || fail "$program, SIGTERM at $at: status $rc, expected 143 (by the signal)"
    [ -z "$(ls -A "$work/tmp")" ] || fail "$program, SIGTERM at $at: left $(ls -A "$work/tmp")"
    leftover=$(cd "$work/moment" && ls -A | grep '\.tmp$')
    [ -z "$leftover" ] || fail "$program, SIGTERM at $at: left $leftover"
  done
done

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
