#!/usr/bin/env bash
# Prints the instructions one normal and one squashed game frame take, counted by
# callgrind with collection on for the frame alone. Usage: bench/figures.sh BUILD_DIR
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
