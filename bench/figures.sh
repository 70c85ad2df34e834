#!/usr/bin/env bash
# Prints the instructions one normal and one squashed game frame take, counted by
# callgrind with collection on for the frame alone, and those of a program's
# start-up: a 1-event replay, the whole process, beside the reference of the same
# program that only prints its version (the process without the library's work).
# Usage: bench/figures.sh BUILD_DIR
set -euo pipefail
build=${1:-build/bench}
prog=$build/frame_instructions
if [ ! -x "$prog" ]; then
  echo "figures: $prog is missing (build with -DTOVIK_BENCH=ON)" >&2
  exit 1
fi
if ! command -v valgrind >/dev/null 2>&1; then
  echo "figures: valgrind is not installed (Debian package valgrind)" >&2
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "== instructions per frame (callgrind)"
for frame in normal squashed; do
  valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no \
    --callgrind-out-file="$out/$frame.out" "$prog" "$frame" 2>"$out/$frame.log" >/dev/null
  count=$(sed -n 's/^==[0-9]*== Collected : *\([0-9]*\).*/\1/p' "$out/$frame.log" | tail -1)
  printf '%-9s frame: %10s instructions' "$frame" "${count:-?}"
  [ "$frame" = normal ] && printf '   (goal: at most 400000)'
  printf '\n'
done

# Start-up: the game opened, its first frame drawn and presented with its text, and
# closed again, against the process alone (loading, the C++ runtime).
replay=$build/tovik-replay
if [ -x "$replay" ]; then
  printf 'TOVIK_PERIODIC(1);\r\n' >"$out/one.scr"
  instructions() {  # name, command...: the whole run's count
    local name=$1; shift
    valgrind --tool=callgrind --callgrind-out-file="$out/$name.out" "$@" 2>"$out/$name.log" >/dev/null
    sed -n 's/^==[0-9]*== Collected : *\([0-9]*\).*/\1/p' "$out/$name.log" | tail -1
  }
  startup=$(instructions startup "$replay" "$out/one.scr")
  reference=$(instructions reference "$replay" --version)
  printf '%-17s %10s instructions   (goal: at most 8000000)\n' "start-up, 1 event" "${startup:-?}"
  printf '%-17s %10s instructions   (reference: tovik-replay --version)\n' "process alone" "${reference:-?}"
fi
