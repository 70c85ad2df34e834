#!/usr/bin/env bash
# What an unattended run writes, each variable on its main path: TOVIK_HASHES and
# TOVIK_FRAMES (a line and a picture for every frame shown), TOVIK_CHECK against either
# (a run passes its own; with one script event moved it stops at the first frame that
# changed, naming it), TOVIK_DIFF's pictures, TOVIK_TOLERANCE, TOVIK_LOG and TOVIK_CALLS,
# TOVIK_LAST_FRAME of a program that draws once and waits, and TOVIK_RECORD headless.
#   unattended_outputs_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
. "$(dirname "$0")/common.sh"
private_tmp
cd "$work" || exit 1

pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null; }

# The probe animates from its start, so frame 1 is shown before any event and frame
# k + 1 after event k: nine events, then the quit, make ten frames.
printf 'TOVIK_PERIODIC(3);\r\nTOVIK_MOUSE(-120, 45);\r\nTOVIK_PERIODIC(2);\r\nTOVIK_MOUSE(50, -30);\r\nTOVIK_PERIODIC(2);\r\n' >moves.scr
# The first click one tick later: event 4 is a tick, frame 5 the first that changes.
printf 'TOVIK_PERIODIC(3);\r\nTOVIK_PERIODIC(1);\r\nTOVIK_MOUSE(-120, 45);\r\nTOVIK_PERIODIC(1);\r\nTOVIK_MOUSE(50, -30);\r\nTOVIK_PERIODIC(2);\r\n' >moved.scr

# ---- Every frame as a hash and as a picture --------------------------------------
run env TOVIK_PLAY=moves.scr TOVIK_HASHES=ref.hashes TOVIK_FRAMES=ref_frames "$probe" animate
[ "$rc" -eq 0 ] && [ -z "$err" ] || fail "the reference run: status $rc, stderr '$err'"
[ "$(head -n 1 ref.hashes)" = "tovik-replay frame hashes 1" ] || fail "ref.hashes starts '$(head -n 1 ref.hashes)'"
[ "$(($(wc -l <ref.hashes) - 1))" -eq 10 ] || fail "ref.hashes holds $(($(wc -l <ref.hashes) - 1)) frames, expected 10"
[ "$(ls ref_frames | tr '\n' ' ')" = "$(printf 'frame_%06d.png ' $(seq 10))" ] ||
  fail "ref_frames holds $(ls ref_frames | tr '\n' ' ')"
# Frame 5, after the click, shows its red mark at library (-120, 45): device (180, 205).
[ "$(pixel ref_frames/frame_000005.png 180 205)" = "srgb(255,0,0)" ] || fail "frame 5 has no red mark at (180, 205)"
[ -z "$(ls -A tmp)" ] || fail "the reference run left $(ls -A tmp)"

# ---- A run passes its own frames, as hashes and as pictures ----------------------
for ref in ref.hashes ref_frames; do
  run env TOVIK_PLAY=moves.scr TOVIK_CHECK=$ref "$probe" animate
  [ "$rc" -eq 0 ] && [ -z "$err" ] || fail "checked against its own $ref: status $rc, stderr '$err'"
done

# A list through a pipe, which can be read only once, from its start to its end.
cat ref.hashes | env TOVIK_PLAY=moves.scr TOVIK_CHECK=/dev/stdin "$probe" animate >out.txt 2>err.txt
rc=$?
[ "$rc" -eq 0 ] && [ ! -s err.txt ] || fail "checked against its own list through a pipe: status $rc, stderr '$(cat err.txt)'"

# ---- One event moved: the first frame it changed, with its event and script line --
run env TOVIK_PLAY=moved.scr TOVIK_FRAMES=moved_frames "$probe" animate
run env TOVIK_PLAY=moved.scr TOVIK_CHECK=ref.hashes TOVIK_DIFF=diff_list "$probe" animate
[ "$rc" -eq 1 ] || fail "the moved run against ref.hashes: status $rc, expected 1"
[ "$err" = "tovik headless: TOVIK_CHECK: frame 5 differs from line 6 of ref.hashes, after event 4 (periodic) from line 2 of moved.scr" ] ||
  fail "the moved run against ref.hashes says '$err'"
[ "$(ls diff_list | tr '\n' ' ')" = "actual.png " ] || fail "TOVIK_DIFF with a hash list holds $(ls diff_list | tr '\n' ' ')"
[ "$(pixels_hash diff_list/actual.png)" = "$(pixels_hash moved_frames/frame_000005.png)" ] ||
  fail "diff_list/actual.png is not the moved run's frame 5"

run env TOVIK_PLAY=moved.scr TOVIK_CHECK=ref_frames TOVIK_DIFF=diff_frames "$probe" animate
[ "$rc" -eq 1 ] || fail "the moved run against ref_frames: status $rc, expected 1"
pattern='^tovik headless: TOVIK_CHECK: frame 5 differs from ref_frames/frame_000005.png in ([0-9]+) pixels, after event 4 \(periodic\) from line 2 of moved.scr$'
[[ "$err" =~ $pattern ]] || fail "the moved run against ref_frames says '$err'"
differing=${BASH_REMATCH[1]:-0}
[ "$(ls diff_frames | tr '\n' ' ')" = "actual.png difference.png expected.png " ] ||
  fail "TOVIK_DIFF with frames holds $(ls diff_frames | tr '\n' ' ')"
[ "$(pixels_hash diff_frames/expected.png)" = "$(pixels_hash ref_frames/frame_000005.png)" ] &&
  [ "$(pixels_hash diff_frames/actual.png)" = "$(pixels_hash moved_frames/frame_000005.png)" ] ||
  fail "diff_frames/expected.png and actual.png are not the two frames 5"
# The mark only the expected frame has is red; the white field, faded, stays white.
[ "$(pixel diff_frames/difference.png 180 205)" = "srgb(255,0,0)" ] &&
  [ "$(pixel diff_frames/difference.png 500 400)" = "srgb(255,255,255)" ] ||
  fail "difference.png: $(pixel diff_frames/difference.png 180 205) at the mark, $(pixel diff_frames/difference.png 500 400) on the field"

# ---- The tolerance: more than PIXELS pixels beyond DISTANCE -------------------------
run env TOVIK_PLAY=moved.scr TOVIK_CHECK=ref_frames TOVIK_TOLERANCE=0,$((differing - 1)) "$probe" animate
[[ "$err" == *"TOVIK_CHECK: frame 5 differs"* ]] || fail "$((differing - 1)) pixels admitted: '$err', expected frame 5 to differ"
run env TOVIK_PLAY=moved.scr TOVIK_CHECK=ref_frames TOVIK_TOLERANCE=0,$differing "$probe" animate
[[ "$err" != *"frame 5 differs"* ]] || fail "$differing pixels admitted, frame 5 still differs: '$err'"
# Navy blue (0, 51, 153) for blue (0, 0, 255): the dot's pixels differ by 102.
run env TOVIK_PLAY=moves.scr TOVIK_CHECK=ref_frames TOVIK_TOLERANCE=101,0 "$probe" animate-navy
[[ "$err" == "tovik headless: TOVIK_CHECK: frame 1 differs from ref_frames/frame_000001.png in "*" pixels, before any event" ]] ||
  fail "a distance of 102 with 101 admitted: '$err'"
run env TOVIK_PLAY=moves.scr TOVIK_CHECK=ref_frames TOVIK_TOLERANCE=102,0 "$probe" animate-navy
[ "$rc" -eq 0 ] && [ -z "$err" ] || fail "a distance of 102 admitted: status $rc, '$err'"

# ---- The message log and the call log ---------------------------------------------
printf 'TOVIK_PERIODIC(2);\r\nTOVIK_MOUSE(10, 20);\r\n' >logs.scr
run env TOVIK_PLAY=logs.scr TOVIK_LOG=log.txt TOVIK_CALLS=calls.txt "$probe" logs
[ "$rc" -eq 0 ] || fail "the logging program: status $rc, '$err'"
each='\tIllegal color 99; using RED.\n%d\ttwo\\nlines, a \\\\ and no newline\n'
expected_log=$(printf "0\tbefore any event\n"
  for e in 1 2 3; do printf "%d\tevent %d\n%d$each" "$e" $((e == 3 ? 1 : 3)) "$e" "$e"; done
  printf '3\tEOF encountered in script file TOVIK.SCR\n4\tevent 4\n')
[ "$(cat log.txt)" = "$expected_log" ] || fail "log.txt holds:
$(cat log.txt)
expected:
$expected_log"
expected_calls=$(printf '1\tred circle at (0,0), radius 3\n1\tblue line from (0,0) to (0,0), width 1\n'
  printf '2\tred circle at (0,0), radius 3\n2\tblue line from (0,0) to (0,0), width 1\n'
  printf '3\tred circle at (10,20), radius 3\n3\tblue line from (0,0) to (10,20), width 1\n')
[ "$(cat calls.txt)" = "$expected_calls" ] || fail "calls.txt (the call log off) holds:
$(cat calls.txt)"

# ---- A program that draws once and waits: its picture, with no script -----------
run env TOVIK_LAST_FRAME=static.png "$probe" static
[ "$rc" -eq 0 ] && [ -z "$err" ] || fail "the static program: status $rc, stderr '$err'"
[ "$(pixel static.png 300 250)" = "srgb(0,102,51)" ] || fail "static.png shows $(pixel static.png 300 250) at its centre, expected forest green"

# ---- TOVIK_RECORD: every delivered event from the first wait ----------------------
run env TOVIK_PLAY=moves.scr TOVIK_RECORD=again.scr "$probe" animate
cmp -s again.scr moves.scr || fail "recording the played moves.scr wrote $(tr '\r\n' '  ' <again.scr)"
# A program that animates from its start, recorded until a limit ends it, replays to
# the same frame.
run env TOVIK_RECORD=start.scr TOVIK_MAX_EVENTS=25 TOVIK_LAST_FRAME=recorded.png "$probe" animate
[ "$rc" -eq 3 ] || fail "the recorded run: status $rc, expected 3 (the limit): '$err'"
[ "$(cat start.scr)" = $'TOVIK_PERIODIC(25);\r' ] || fail "start.scr holds $(tr '\r\n' '  ' <start.scr)"
run env TOVIK_PLAY=start.scr TOVIK_LAST_FRAME=replayed.png "$probe" animate
[ "$rc" -eq 0 ] && [ "$(pixels_hash replayed.png)" = "$(pixels_hash recorded.png)" ] ||
  fail "start.scr replays to another last frame (status $rc, '$err')"
[ ! -e TOVIK.SCR ] || fail "a TOVIK_RECORD run wrote TOVIK.SCR"

# Every output was written beside its name and renamed into place: no part stays.
leftover=$(find . -name '.*.tmp')
[ -z "$leftover" ] || fail "outputs left their temporary files: $leftover"

finish unattended_outputs_test
