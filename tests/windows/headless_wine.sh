#!/usr/bin/env bash
# The Windows headless library under Wine (wine_session.sh):
#  1. the demo played by beetles-headless.exe (TOVIK_PLAY, TOVIK_HASHES) shows, frame for
#     frame, the frames whose hashes tovik-replay lists on Linux, and TOVIK_CHECK finds
#     them the same as that list and as the frames tovik-replay saves;
#  2. the unattended run of examples/event_log.c (event_log_headless.exe): TOVIK_PLAY
#     plays a script to its end and then quits, TOVIK_LAST_FRAME saves the last frame
#     (pixel for pixel the Linux one), the user's TOVIK.SCR is never touched, a bad
#     value is one line on stderr and status 1;
#  3. the private copy's guards: Ctrl+C mid-script (Wine turns SIGINT into the
#     console's Ctrl+C) removes it; one killed outright leaves it, and the next run
#     removes it, but never the copy of a run still going.
# The private copies live in the Windows user's temporary directory, which the
# session's prefix has to itself.
set -uo pipefail
. "$(dirname "$0")/wine_common.sh"

win_temp=$(winepath -u "$(wine cmd /c 'echo %TEMP%' </dev/null 2>/dev/null | tr -d '\r')" 2>/dev/null)
[ -d "$win_temp" ] || { fail "no Windows temporary directory ($win_temp)"; finish headless_wine; }
copies() { find "$win_temp" -mindepth 1 -maxdepth 1 -name 'tovik-play-*' -printf '%f\n' | sort; }

# ---- 1. The demo's frames ------------------------------------------------------
"$TOVIK_REPLAY" "$src/examples/demo.scr" --hashes linux.txt --quiet ||
  fail "tovik-replay could not list the demo's frames"
if TOVIK_PLAY="$src/examples/demo.scr" TOVIK_HASHES=windows.txt \
     wine "$TOVIK_WIN_BUILD/beetles-headless.exe" </dev/null >demo.out 2>&1; then
  if cmp -s linux.txt windows.txt; then
    echo "headless_wine: the demo's $(($(wc -l <linux.txt) - 1)) frames are the same as on Linux"
  else
    first=$(diff <(tail -n +2 linux.txt) <(tail -n +2 windows.txt) | sed -n '1s/[^0-9].*//p')
    fail "the demo's frames differ from Linux's from frame ${first:-?} on ($(wc -l <windows.txt) lines against $(wc -l <linux.txt))"
  fi
else
  fail "beetles-headless.exe could not play the demo: $(tr -d '\r' <demo.out | head -n 5)"
fi

# The same run checked as it goes (TOVIK_CHECK) against that list, and against every
# frame of it that tovik-replay saves on Linux, read by the Windows headless library.
"$TOVIK_REPLAY" "$src/examples/demo.scr" --frames linux-frames --quiet ||
  fail "tovik-replay could not save the demo's frames"
for list in linux.txt linux-frames; do
  TOVIK_PLAY="$src/examples/demo.scr" TOVIK_CHECK=$list \
    wine "$TOVIK_WIN_BUILD/beetles-headless.exe" </dev/null >check.out 2>&1 ||
    fail "TOVIK_CHECK=$list: the Windows run of the demo did not pass: $(tr -d '\r' <check.out | head -n 3)"
done

# ---- 2. The unattended run ---------------------------------------------------------
example=$TOVIK_WIN_BUILD/tests/windows/event_log_headless.exe
native=$(dirname "$TOVIK_REPLAY")/tovik-example-headless
mkdir -p run
printf 'TOVIK_MOUSE(50, -75);\r\n\r\nTOVIK_KBD(-56);\r\nTOVIK_PERIODIC(3);\r\n' >moves.scr
printf 'TOVIK_MOUSE(1, 1);\r\n' >run/TOVIK.SCR   # the user's own script file
cp run/TOVIK.SCR user.scr
(cd run && TOVIK_PLAY=../moves.scr TOVIK_LAST_FRAME=last.png wine "$example" </dev/null >../events.txt 2>../stderr.txt)
rc=$?
[ "$rc" -eq 0 ] || fail "the played program exited with $rc, expected 0; stderr: $(cat stderr.txt)"
# Each event as event_log.c prints it (the key as an unsigned byte), the quit last.
played=$(printf 'EVENT %s\n' '1 50 -75 0' '2 0 0 200' '3 0 0 0' '3 0 0 0' '3 0 0 0' '4 0 0 0')
[ "$(tr -d '\r' <events.txt)" = "$played" ] ||
  fail "the program received $(tr -d '\r' <events.txt | tr '\n' '|'), expected $(tr '\n' '|' <<<"$played")"
cmp -s run/TOVIK.SCR user.scr || fail "the user's TOVIK.SCR was changed"
[ -z "$(copies)" ] || fail "the private copy stayed behind: $(copies)"
if [ -x "$native" ]; then
  (cd run && TOVIK_PLAY=../moves.scr TOVIK_LAST_FRAME=linux.png "$native" >/dev/null 2>&1) ||
    fail "the Linux run of the same script failed"
  diff=$(compare -metric AE run/last.png run/linux.png run/last_diff.png 2>&1 >/dev/null)
  [ "$diff" = "0" ] || fail "the last frame differs from Linux's in $diff pixels (run/last_diff.png)"
else
  fail "no native tovik-example-headless beside $TOVIK_REPLAY to compare with"
fi

bad_case() {  # LABEL EXPECTED_TEXT ENVIRONMENT...
  local label=$1 text=$2; shift 2
  (cd run && env "$@" wine "$example" </dev/null >../bad.out 2>../bad.err)
  local rc=$?
  [ "$rc" -eq 1 ] || fail "$label: exit status $rc, expected 1"
  [ "$(tr -d '\r' <bad.err | wc -l)" -eq 1 ] || fail "$label: stderr is not one line: $(cat bad.err)"
  grep -q -- "$text" bad.err || fail "$label: stderr says '$(cat bad.err)', expected it to name '$text'"
  [ ! -s bad.out ] || fail "$label: the program ran: $(head -n 1 bad.out)"
}
bad_case "missing script" "TOVIK_PLAY=no-such.scr" TOVIK_PLAY=no-such.scr
bad_case "a directory as script" "TOVIK_PLAY=..: the script is not a file" TOVIK_PLAY=..
bad_case "unwritable last frame" "TOVIK_LAST_FRAME=none/last.png" TOVIK_PLAY=../moves.scr \
  TOVIK_LAST_FRAME=none/last.png
cmp -s run/TOVIK.SCR user.scr || fail "a bad run changed the user's TOVIK.SCR"
[ -z "$(copies)" ] || fail "a bad run left a private copy: $(copies)"

# ---- 3. The guards of the private copy ------------------------------------------
printf 'TOVIK_PERIODIC(100000000);\r\n' >endless.scr
start_endless() {  # sets pid, once the run's copy is made
  local before
  before=$(copies)
  (cd run && exec env TOVIK_PLAY=../endless.scr wine "$example" </dev/null >/dev/null 2>>../endless.err) &
  pid=$!
  new_copy() { [ -n "$(comm -13 <(echo "$before") <(copies))" ]; }
  wait_until 20 new_copy || fail "the endless run never made its private copy"
}
start_endless
kill -INT "$pid"
wait_until 10 bash -c "! kill -0 $pid 2>/dev/null" || fail "Ctrl+C did not end the endless run"
wait "$pid" 2>/dev/null
wait_until 5 test -z "$(copies)" || fail "Ctrl+C left the private copy: $(copies)"

start_endless
kept=$(copies)
kill -KILL "$pid"
wait "$pid" 2>/dev/null
[ "$(copies)" = "$kept" ] || fail "a run killed outright left $(copies), expected its copy $kept"
start_endless  # a run still going, whose copy the next run keeps
going=$(comm -13 <(echo "$kept") <(copies))
(cd run && TOVIK_PLAY=../moves.scr wine "$example" </dev/null >/dev/null 2>&1) || fail "a third run failed"
[ "$(copies)" = "$going" ] ||
  fail "after a run, the copies are '$(copies)'; expected the killed run's '$kept' gone and the live run's '$going' kept"
kill -INT "$pid"
wait "$pid" 2>/dev/null

finish headless_wine
