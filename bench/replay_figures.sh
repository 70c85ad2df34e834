#!/usr/bin/env bash
# Prints the replayer's speed and peak memory on a made-up script of more than
# 10,000 events (runs of ticks with a click after each), a full redraw after each.
#   bench/replay_figures.sh BUILD_DIR
set -euo pipefail
build=${1:-build/bench}
replay=$build/tovik-replay
[ -x "$replay" ] || { echo "replay figures: $replay is not built"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk 'BEGIN {
  srand(7); n = 0
  printf "TOVIK_PERIODIC(3);\r\nTOVIK_MOUSE(-40, 60);\r\n"
  while (n < 12000) {
    k = 1 + int(rand() * 8); n += k + 1
    printf "TOVIK_PERIODIC(%d);\r\nTOVIK_MOUSE(%d, %d);\r\n", k, int(rand() * 581) - 290, int(rand() * 441) - 200
  }
}' >"$work/long.scr"
echo "== tovik-replay on $(grep -c . "$work/long.scr") script lines"
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f "peak memory %M kB" "$replay" "$work/long.scr" 2>&1
else
  "$replay" "$work/long.scr"
fi
