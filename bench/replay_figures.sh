#!/usr/bin/env bash
# Prints the replayer's figures on made-up scripts (runs of ticks with a click
# after each, the game redrawing everything after each event):
#   events/s with --hashes (10^5 events), --gif and --frames (10^4 events), each
#   beside a plain replay of the same script run right before it, over ROUNDS
#   rounds (REPLAY_ROUNDS, 3): the best and the median of each, and the median of
#   --hashes / plain; the CPU time of a 1-event replay; the peak memory on 10^5
#   and 10^6 events (flat when they agree). The machine may be busy with other
#   work: the load average is printed first, and a ratio to the plain replay of
#   the same round stands firmer than a figure alone.
#   bench/replay_figures.sh BUILD_DIR
set -euo pipefail
build=${1:-build/bench}
replay=$build/tovik-replay
[ -x "$replay" ] || { echo "replay figures: $replay is not built"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_script() {  # events file
  awk -v total="$1" 'BEGIN {
    srand(7); n = 0
    printf "TOVIK_PERIODIC(3);\r\nTOVIK_MOUSE(-40, 60);\r\n"; n = 4
    while (n < total) {
      k = 1 + int(rand() * 8); if (n + k + 1 > total) k = total - n - 1
      if (k > 0) printf "TOVIK_PERIODIC(%d);\r\n", k
      printf "TOVIK_MOUSE(%d, %d);\r\n", int(rand() * 581) - 290, int(rand() * 441) - 200
      n += k + 1
    }
  }' >"$2"
}
make_script 100000 "$work/e5.scr"
make_script 10000 "$work/e4.scr"
make_script 1000000 "$work/e6.scr"
printf 'TOVIK_PERIODIC(1);\r\n' >"$work/one.scr"

# events/s as the replayer counts them (start-up not counted).
rate() {  # arguments...
  "$replay" "$@" --stats --quiet 2>&1 >/dev/null | sed -n 's/^events\/s //p'
}
# The best and the median of numbers, one a line.
best_median() { sort -n | awk '{ v[NR] = $1 } END { printf "%s %s\n", v[NR], v[int((NR + 1) / 2)] }'; }

rounds=${REPLAY_ROUNDS:-3}
echo "== tovik-replay ($rounds rounds; load average $(cut -d' ' -f1-3 /proc/loadavg))"
declare -A figures
for _ in $(seq "$rounds"); do
  for output in hashes gif frames; do
    case $output in
      hashes) script=$work/e5.scr; args=(--hashes "$work/h") ;;
      gif) script=$work/e4.scr; args=(--gif "$work/g.gif") ;;
      frames) script=$work/e4.scr; args=(--frames "$work/frames" --force) ;;
    esac
    plain=$(rate "$script")
    with=$(rate "$script" "${args[@]}")
    figures[$output.plain]+="$plain "
    figures[$output]+="$with "
    figures[$output.ratio]+="$(awk -v a="$with" -v b="$plain" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }') "
  done
done
rm -rf "$work/frames"
printf '%-24s %9s %9s %15s\n' "events/s" best median "plain (median)"
for output in hashes gif frames; do
  read -r best median < <(tr ' ' '\n' <<<"${figures[$output]}" | sed '/^$/d' | best_median)
  read -r _ plain < <(tr ' ' '\n' <<<"${figures[$output.plain]}" | sed '/^$/d' | best_median)
  case $output in
    hashes) label="--hashes, 10^5 events"; goal="goal: --hashes / plain >= 0.7" ;;
    gif) label="--gif, 10^4 events"; goal="goal: >= 3000 events/s" ;;
    frames) label="--frames, 10^4 events"; goal="goal: >= 600 frames/s" ;;
  esac
  printf '%-24s %9s %9s %15s   (%s)\n' "$label" "$best" "$median" "$plain" "$goal"
done
read -r best median < <(tr ' ' '\n' <<<"${figures[hashes.ratio]}" | sed '/^$/d' | best_median)
printf '%-24s %9s %9s\n' "--hashes / plain" "$best" "$median"
echo "   (one frame per event: events/s with --frames are frames/s)"
if [ -x /usr/bin/time ]; then
  # CPU time of 20 runs in a row, per run (the clock's 10 ms steps shrink 20-fold).
  best=
  for _ in 1 2 3; do
    us=$(/usr/bin/time -f '%U %S' sh -c 'for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
           "$0" "$1" >/dev/null; done' "$replay" "$work/one.scr" 2>&1 | tail -1 |
         awk '{ printf "%d", ($1 + $2) * 1000000 / 20 }')
    if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  printf '%-28s %8s ms CPU (best of 3 x 20 runs)\n' "start-up, 1 event" "$(awk -v u="$best" 'BEGIN { printf "%.1f", u / 1000 }')"
  for s in e5 e6; do
    kb=$(/usr/bin/time -f '%M' "$replay" "$work/$s.scr" 2>&1 >/dev/null | tail -1)
    printf '%-28s %8s kB\n' "peak memory, ${s/e/10^} events" "$kb"
  done
fi
