#!/usr/bin/env bash
# The beetle game checked unattended (beetles-headless) against tovik-replay: the same
# frames for the demo, and with one script event moved, TOVIK_CHECK stops at the frame
# that tovik-replay --check names.
#   unattended_game_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
. "$(dirname "$0")/common.sh"
game=$build_dir/beetles-headless replay=$build_dir/tovik-replay
private_tmp
cd "$work" || exit 1
demo=$source_dir/examples/demo.scr

"$replay" "$demo" --hashes replay.hashes || fail "tovik-replay --hashes of the demo failed"
TOVIK_PLAY=$demo TOVIK_HASHES=game.hashes "$game" 2>game.err ||
  fail "the game played the demo with status $?: $(cat game.err)"
cmp -s replay.hashes game.hashes ||
  fail "the game's frames are not the replayer's: $(diff replay.hashes game.hashes | head -n 4 | tr '\n' ' ')"
TOVIK_PLAY=$demo TOVIK_CHECK=replay.hashes "$game" 2>check.err ||
  fail "the game checked against the replayer's demo: status $?, $(cat check.err)"

# The first click one line later.
awk 'NR == 2 { click = $0; next } NR == 3 { print; print click; next } { print }' "$demo" >moved.scr
"$replay" moved.scr --check replay.hashes 2>replay.err
[[ "$(cat replay.err)" =~ ^tovik-replay:\ frame\ ([0-9]+)\ differs ]] ||
  fail "tovik-replay --check of moved.scr says '$(cat replay.err)'"
frame=${BASH_REMATCH[1]:-none}
TOVIK_PLAY=moved.scr TOVIK_CHECK=replay.hashes "$game" 2>game_check.err
rc=$?
[ "$rc" -eq 1 ] || fail "the game checked with moved.scr: status $rc, expected 1"
[[ "$(cat game_check.err)" == "tovik headless: TOVIK_CHECK: frame $frame differs from line $((frame + 1)) of replay.hashes, after event "* ]] ||
  fail "the game checked with moved.scr says '$(cat game_check.err)', expected frame $frame as tovik-replay names it"
[ -z "$(ls -A tmp)" ] || fail "a private copy stayed behind: $(ls -A tmp)"

finish unattended_game_test
