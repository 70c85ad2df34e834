#!/usr/bin/env bash
# The unattended run of a program linked with the headless library: TOVIK_PLAY plays a
# script from the first wait and ends with a quit, TOVIK_LAST_FRAME saves the last frame,
# the user's TOVIK.SCR is never read nor written, no private copy stays behind (a
# termination signal included), and a bad value, or a last frame that cannot be written
# at the end, is one line on stderr and exit status 1.
#   unattended_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
. "$(dirname "$0")/common.sh"
example=$build_dir/tovik-example-headless   # examples/event_log.c: one EVENT line per event

mkdir -p "$work/run" "$work/tmp"
export TMPDIR=$work/tmp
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

# ---- Bad values: one line on stderr, exit status 1, nothing run ----------------
bad_case() {  # LABEL EXPECTED_TEXT ENVIRONMENT...
  local label=$1 text=$2; shift 2
  (cd "$work/run" && env "$@" "$example" >"$work/bad.out" 2>"$work/bad.err")
  local rc=$? lines
  lines=$(wc -l <"$work/bad.err")
  [ "$rc" -eq 1 ] || fail "$label: exit status $rc, expected 1"
  [ "$lines" -eq 1 ] || fail "$label: $lines lines on stderr, expected 1: $(cat "$work/bad.err")"
  grep -q -- "$text" "$work/bad.err" || fail "$label: stderr says '$(cat "$work/bad.err")', expected it to name '$text'"
  [ ! -s "$work/bad.out" ] || fail "$label: the program ran: $(head -n 1 "$work/bad.out")"
}
bad_case "missing script" "TOVIK_PLAY=no-such.scr" TOVIK_PLAY=no-such.scr
bad_case "a directory as script" "TOVIK_PLAY=$work" TOVIK_PLAY="$work"
bad_case "unwritable last frame" "TOVIK_LAST_FRAME=$work/none/last.png" \
  TOVIK_PLAY=../moves.scr TOVIK_LAST_FRAME="$work/none/last.png"
[ ! -e "$work/none" ] || fail "the check of the last frame's path made $work/none"
cmp -s "$work/run/TOVIK.SCR" "$work/user.scr" || fail "a bad run changed the user's TOVIK.SCR"
[ -z "$(ls -A "$work/tmp")" ] || fail "a bad run left a private copy: $(ls -A "$work/tmp")"

# ---- A last frame that cannot be written at the end: the status says so ---------
(cd "$work/run" && TOVIK_PLAY=../moves.scr TOVIK_LAST_FRAME=/dev/full "$example" \
   >"$work/full.out" 2>"$work/full.err")
rc=$?
[ "$rc" -eq 1 ] || fail "a last frame on /dev/full: exit status $rc, expected 1"
[ "$(cat "$work/full.err")" = "tovik headless: TOVIK_LAST_FRAME=/dev/full: cannot write the last frame" ] ||
  fail "a last frame on /dev/full: stderr says '$(cat "$work/full.err")'"
[ "$(cat "$work/full.out")" = "$expected" ] || fail "a last frame on /dev/full: the program did not run to its quit"
[ -z "$(ls -A "$work/tmp")" ] || fail "a failed last frame left a private copy: $(ls -A "$work/tmp")"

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

finish unattended_test
