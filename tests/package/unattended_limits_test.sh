#!/usr/bin/env bash
# The limits of an unattended run: TOVIK_TIMEOUT on the wall clock ends a program that
# never waits (one that computes, one that draws forever), TOVIK_MAX_EVENTS one that
# ignores its quit; each ends with exit status 3 and one line naming the limit, after
# everything so far is written, and no private copy stays behind.
#   unattended_limits_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
. "$(dirname "$0")/common.sh"
private_tmp
cd "$work" || exit 1

printf 'TOVIK_PERIODIC(3);\r\nTOVIK_MOUSE(-120, 45);\r\n' >moves.scr

# ---- A program that never calls the library again ---------------------------------
run env TOVIK_TIMEOUT=1 TOVIK_LOG=computes.log TOVIK_LAST_FRAME=computes.png "$probe" never-waits
[ "$rc" -eq 3 ] || fail "the computing program: status $rc, expected 3"
[ "$err" = "tovik headless: TOVIK_TIMEOUT=1: the program was still running after 1 s and was ended, before any event" ] ||
  fail "the computing program: stderr '$err'"
[ "$(cat computes.log)" = $'0\tcomputing' ] || fail "computes.log holds '$(cat computes.log)'"
[ "$(pixels_hash computes.png)" != missing ] || fail "no last frame of the computing program"

# ---- A program that draws forever without waiting ---------------------------------
run env TOVIK_TIMEOUT=0.5 TOVIK_CALLS=draws.calls "$probe" draws-forever
[ "$rc" -eq 3 ] || fail "the drawing program: status $rc, expected 3"
[ "$err" = "tovik headless: TOVIK_TIMEOUT=0.5: the program was still running after 0.5 s and was ended, before any event" ] ||
  fail "the drawing program: stderr '$err'"
# Its call log ends with a whole line: the run ended between two calls (after the
# clear and the rectangle, the one circle again and again).
[ "$(tail -c 1 draws.calls | od -An -c | tr -d ' ')" = '\n' ] &&
  [ "$(tail -n +3 draws.calls | sort -u)" = $'0\tred circle at (0,0), radius 10' ] ||
  fail "draws.calls does not hold whole lines of the circle: $(tail -n +3 draws.calls | sort -u | head -c 200)"

# ---- A program that ignores its quit, after its script ------------------------------
run env TOVIK_PLAY=moves.scr TOVIK_MAX_EVENTS=40 TOVIK_HASHES=ignores.hashes "$probe" ignores-quit
[ "$rc" -eq 3 ] || fail "the program ignoring its quit: status $rc, expected 3"
[ "$err" = "tovik headless: TOVIK_MAX_EVENTS=40: the program asked for more than 40 events and was ended, after event 40 (quit)" ] ||
  fail "the program ignoring its quit: stderr '$err'"
[ "$(head -n 1 ignores.hashes)" = "tovik-replay frame hashes 1" ] || fail "ignores.hashes was not written"
[ -z "$(ls -A tmp)" ] || fail "the event limit left a private copy: $(ls -A tmp)"

run env TOVIK_PLAY=moves.scr TOVIK_TIMEOUT=0.5 "$probe" ignores-quit
[ "$rc" -eq 3 ] && [[ "$err" == "tovik headless: TOVIK_TIMEOUT=0.5: the program was still running after 0.5 s and was ended, after event "*" (quit)" ]] ||
  fail "the program ignoring its quit, timed: status $rc, stderr '$err'"
[ -z "$(ls -A tmp)" ] || fail "the time limit left a private copy: $(ls -A tmp)"

# ---- A limit never reached changes nothing -----------------------------------------
run env TOVIK_PLAY=moves.scr TOVIK_TIMEOUT=60 TOVIK_MAX_EVENTS=5 "$probe" animate
[ "$rc" -eq 0 ] && [ -z "$err" ] || fail "a run of 5 events under a limit of 5: status $rc, stderr '$err'"

finish unattended_limits_test
