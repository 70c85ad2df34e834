#!/usr/bin/env bash
# Prints what checking a class costs: tovik-check on 30 submissions (copies of the
# checking example's reference) x 3 scripts of about 500 events, -j the number of
# cores, against the same runs made plainly (TOVIK_PLAY alone, as many at once):
#   the CPU time per run, checked and plain (goal: the checking adds at most 30 %);
#   the class's wall time, checked and plain; one plain run alone.
#   bench/check_figures.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build/bench}" && pwd)
check=$build/tovik-check reference=$build/checking/reference
for p in "$check" "$reference"; do
  [ -x "$p" ] || { echo "check figures: $p is not built"; exit 0; }
done
[ -x /usr/bin/time ] || { echo "check figures: /usr/bin/time is missing (Debian package time)"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc)
students=30

# Three scripts of about 500 events: runs of ticks, clicks on and beside the ball, keys.
mkdir -p "$work/scripts"
for seed in 1 2 3; do
  awk -v seed="$seed" 'BEGIN {
    srand(seed); n = 0
    while (n < 500) {
      k = 1 + int(rand() * 12)
      printf "TOVIK_PERIODIC(%d);\r\n", k; n += k
      r = rand()
      if (r < 0.6) printf "TOVIK_MOUSE(%d, %d);\r\n", int(rand() * 561) - 280, int(rand() * 441) - 220
      else if (r < 0.8) printf "TOVIK_KBD(%d);\r\n", 97 + int(rand() * 26)
      n += 1
    }
  }' >"$work/scripts/class$seed.scr"
done
mkdir -p "$work/class"
subs=()
for i in $(seq -w 1 "$students"); do
  mkdir -p "$work/class/student$i"
  cp "$reference" "$work/class/student$i/catch"
  subs+=("$work/class/student$i/catch")
done

# Seconds of wall, user and system time of a command (children included).
timed() {  # output file, command...
  local out=$1; shift
  /usr/bin/time -f '%e %U %S' -o "$out" "$@"
}

# The plain runs: every submission on every script, unattended, as many at once,
# each in a directory of its own (env -C, which starts no shell).
for s in "$work"/scripts/*.scr; do
  for p in "${subs[@]}"; do
    d=$work/plain/$(basename "$(dirname "$p")")-$(basename "$s" .scr)
    mkdir -p "$d"
    printf -- '-C\0%s\0TOVIK_PLAY=%s\0%s\0' "$d" "$s" "$p"
  done
done >"$work/plain.list"
plain_runs=$((students * 3))
timed "$work/plain.time" xargs -0 -n 4 -P "$jobs" env <"$work/plain.list" >/dev/null 2>&1

# The check, with a cold cache: the reference's three runs are made too.
set +e
timed "$work/check.time" "$check" --reference "$reference" --scripts "$work/scripts" --quiet \
  -j "$jobs" "${subs[@]}" >"$work/check.out" 2>&1
status=$?
set -e
if [ "$status" -ne 0 ]; then
  echo "check figures: tovik-check exited with $status:"; tail -n 5 "$work/check.out"; exit 1
fi
check_runs=$(sed -n 's/.* \([0-9]*\) runs in .*/\1/p' "$work/check.out" | head -1)

# One plain run alone, the best of five.
alone=
for _ in 1 2 3 4 5; do
  (cd "$work" && timed "$work/alone.time" env TOVIK_PLAY="$work/scripts/class1.scr" "$reference" >/dev/null 2>&1)
  t=$(awk '{ print $1 }' "$work/alone.time")
  alone=$(awk -v a="$alone" -v t="$t" 'BEGIN { print (a == "" || t < a) ? t : a }')
done

events=$(for s in "$work"/scripts/*.scr; do tr -d '\r' <"$s"; done |
         awk -F'[()]' '/PERIODIC/ { n += $2; next } { n += 1 } END { print n }')
echo "== tovik-check ($students submissions x 3 scripts, $((events / 3)) events each on average, -j $jobs)"
awk -v p="$(cat "$work/plain.time")" -v c="$(cat "$work/check.time")" -v pr="$plain_runs" \
    -v cr="${check_runs:-0}" -v alone="$alone" 'BEGIN {
  split(p, pt, " "); split(c, ct, " ")
  plain_cpu = (pt[2] + pt[3]) / pr * 1000; check_cpu = (ct[2] + ct[3]) / cr * 1000
  printf "%-34s %8.1f ms\n", "one plain run alone (best of 5)", alone * 1000
  printf "%-34s %8.1f ms plain, %6.1f ms checked: %+.0f %% (goal: at most +30 %%)\n",
         "CPU per run", plain_cpu, check_cpu, (check_cpu / plain_cpu - 1) * 100
  printf "%-34s %8.2f s plain, %6.2f s checked: %+.0f %% (%d and %d runs)\n",
         "the class, wall", pt[1], ct[1], (ct[1] / pt[1] - 1) * 100, pr, cr
}'
