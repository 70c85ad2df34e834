#!/usr/bin/env bash
# Prints what the game costs on the desktop, under one private Xvfb, against the
# least an X client can cost (x11_idle_client: a window and 10 wakes a second):
#   the CPU of the idle client, of the game at the title screen and of the game in
#   play, each with the X server's CPU over the same seconds, and the game in
#   play over the idle client (goal: at most 2);
#   from the game's own count (TOVIK_PRESENT_STATS), the X requests a present of
#   an unchanged frame makes at the title screen (goal: 0), the CPU a present
#   takes at the title screen and in play, and in play the X requests and the
#   pixels a present sends.
# Each figure is measured RUNS times, the runs' parts interleaved so that a change
# of the machine's load falls on all of them; best and median are printed, with
# the load average, since a busy machine makes every figure larger. CPU is the
# kernel's count of time on a processor (schedstat), all threads.
#   bench/desktop_figures.sh BUILD_DIR
# TOVIK_DESKTOP_BENCH_RUNS (3) and TOVIK_DESKTOP_BENCH_SECONDS (6) set the runs and
# the seconds of each measurement.
set -uo pipefail
. "$(dirname "$0")/../tests/e2e/common.sh"  # wait_until, has_window, window_of, pid_gone
build=$(cd "${1:-build/bench}" && pwd)
beetles=$build/beetles
client=$build/x11_idle_client
runs=${TOVIK_DESKTOP_BENCH_RUNS:-3}
seconds=${TOVIK_DESKTOP_BENCH_SECONDS:-6}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "desktop figures: $tool is not installed"; exit 0; }
done
[ -x "$beetles" ] && [ -x "$client" ] || { echo "desktop figures: $beetles or $client is not built"; exit 0; }

work=$(mktemp -d)
xvfb=
game=
stop() {
  [ -n "$game" ] && kill "$game" 2>/dev/null
  [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 1' INT TERM

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -br -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "desktop figures: Xvfb did not start"; exit 1; }
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"

now_ns() { date +%s%N; }
# Nanoseconds a process has run, all its threads.
cpu_ns() {
  local sum=0 run _ t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r run _ <"$t" 2>/dev/null && sum=$((sum + run))
  done
  echo "$sum"
}
# measure PID: sleeps the measurement's seconds and prints "CPU% SERVER_CPU%" of PID
# and of the X server over them.
measure() {
  local p0 x0 t0 p1 x1 t1
  p0=$(cpu_ns "$1") x0=$(cpu_ns "$xvfb") t0=$(now_ns)
  sleep "$seconds"
  p1=$(cpu_ns "$1") x1=$(cpu_ns "$xvfb") t1=$(now_ns)
  awk -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v t=$((t1 - t0)) \
    'BEGIN { printf "%.3f %.3f\n", 100 * p / t, 100 * x / t }'
}
wait_window() {  # title: waits up to 20 s for the window, prints its id
  wait_until 20 has_window "$1" && window_of "$1"
}
wait_gone() {  # pid: up to 5 s, then killed
  wait_until 5 pid_gone "$1"
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
# start_game [VAR=VALUE...]: the game in its own directory; sets game and graphics.
start_game() {
  mkdir -p "$work/game"
  (cd "$work/game" && exec env "$@" "$beetles" >/dev/null 2>"$work/game.err") &
  game=$!
  graphics=$(wait_window 'TOVIK Graphics') || { echo "desktop figures: the game did not open: $(tail -n 3 "$work/game.err")"; exit 1; }
  sleep 1
}
# Clicks the title screen away (library point (0, 0)), then lets play settle.
start_play() { xdotool mousemove --window "$graphics" 300 289 click 1; sleep 1; }
quit_game() {
  xdotool mousemove --window "$graphics" 300 289 key ctrl+q
  wait_gone "$game"
  game=
}

# An awk function: the median of v[1..n], which it sorts, smallest first.
awk_median='
  function median(v, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }'

: >"$work/figures"
for run in $(seq "$runs"); do
  "$client" >/dev/null 2>&1 &
  pid=$!
  wait_window 'idle client' >/dev/null || { echo "desktop figures: the idle client did not open"; exit 1; }
  sleep 1
  echo "idle $(measure "$pid")" >>"$work/figures"
  kill "$pid"
  wait "$pid" 2>/dev/null

  start_game
  echo "title $(measure "$game")" >>"$work/figures"
  start_play
  echo "play $(measure "$game")" >>"$work/figures"
  quit_game

  # The game's own count of each present: "REQUESTS CPU_NS", a line each.
  stats=$work/presents
  start_game TOVIK_PRESENT_STATS="$stats"
  from=$(wc -l <"$stats")
  sleep "$seconds"
  to=$(wc -l <"$stats")
  start_play
  from_play=$(wc -l <"$stats")
  sleep "$seconds"
  to_play=$(wc -l <"$stats")
  quit_game
  awk -v a="$from" -v b="$to" -v c="$from_play" -v d="$to_play" -v area=$((601 * 501)) "$awk_median"'
    NR > a && NR <= b { requests += $1; title[++nt] = $2 / 1000 }
    NR > c && NR <= d { play_requests += $1; play[++np] = $2 / 1000; pixels += $3 }
    END {
      printf "requests %.2f\n", nt ? requests / nt : -1
      printf "present_title %.1f\n", nt ? median(title, nt) : -1
      printf "play_requests %.1f\n", np ? play_requests / np : -1
      printf "present_play %.1f\n", np ? median(play, np) : -1
      printf "play_pixels %.1f\n", np ? 100 * pixels / np / area : -1
    }' "$stats" >>"$work/figures"
done

# The best (smallest) and the median of a figure's runs, field 2 or 3 of its lines,
# with DIGITS decimals.
summary() {  # name field digits
  awk -v name="$1" -v f="$2" -v digits="$3" "$awk_median"'
    $1 == name { v[++n] = $f }
    END {
      m = median(v, n)  # v sorted: v[1] is the best
      printf "%.*f %.*f", digits, v[1], digits, m
    }' "$work/figures"
}
ratio() {  # the game in play over the idle client, run by run
  awk "$awk_median"'
    $1 == "idle" { i[++ni] = $2 } $1 == "play" { p[++np] = $2 }
    END {
      for (k = 1; k <= np; k++) v[k] = i[k] > 0 ? p[k] / i[k] : 0
      m = median(v, np)  # v sorted: v[1] is the best
      printf "%.1f %.1f", v[1], m
    }' "$work/figures"
}
row() {  # label, figure name, field, digits, unit and note
  local b m
  read -r b m <<<"$(summary "$2" "$3" "$4")"
  printf '%-42s %8s %8s  %s\n' "$1" "$b" "$m" "$5"
}

echo "== desktop: one Xvfb, $runs runs of $seconds s (load average $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-42s %8s %8s\n' "" best median
row "idle X client, 10 wakes/s: CPU" idle 2 3 "%"
row "  the X server meanwhile" idle 3 3 "%"
row "game at the title screen: CPU" title 2 3 "%"
row "  the X server meanwhile" title 3 3 "%"
row "game in play: CPU" play 2 3 "%"
row "  the X server meanwhile" play 3 3 "%"
read -r b m <<<"$(ratio)"
printf '%-42s %8s %8s  %s\n' "game in play / idle client" "$b" "$m" "(goal: at most 2)"
row "X requests per unchanged frame (title)" requests 2 2 "(goal: 0)"
row "present's CPU per frame, title screen" present_title 2 1 "us (a run's median frame)"
row "present's CPU per frame, in play" present_play 2 1 "us (a run's median frame)"
row "X requests per frame in play" play_requests 2 1 ""
row "pixels sent per frame in play" play_pixels 2 1 "% of the drawing area"
