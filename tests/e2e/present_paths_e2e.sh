#!/usr/bin/env bash
# The game's changing frames on each way to the X server (run by xvfb_session.sh):
# through shared memory and through the socket (TOVIK_NO_SHM=1), at scales 1, 2
# and 3, the recorded demo played with Ctrl+P ends with the drawing area showing
# exactly the replayer's last frame, enlarged by the scale (demo_playback.sh). At
# the title screen, where every frame is the one before, a present makes no X
# request at all (the game's own count, TOVIK_PRESENT_STATS).
# e2e-screen: 1920x1620
set -uo pipefail

. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/demo_playback.sh"

# The stats file has a line "REQUESTS CPU_NS PIXELS" per present.
title_ready() {
  local before after
  before=$(wc -l <"$stats")
  sleep 1.5
  after=$(wc -l <"$stats")
  [ $((after - before)) -ge 5 ] ||
    fail "at the title screen the game presented $((after - before)) frames in 1.5 s, expected a frame a tick"
  awk -v from="$before" -v to="$after" 'NR > from && NR <= to && $1 != 0 { bad++ } END { exit bad > 0 }' "$stats" ||
    fail "at the title screen presents of the same frame made X requests: $(sed -n "$((before + 1)),${after}p" "$stats" | cut -d' ' -f1 | tr '\n' ' ')"
}
stats=$PWD/shm1_presents.txt
demo_playback shm1 1 0 0 TOVIK_PRESENT_STATS="$stats"
title_ready() { :; }

for n in 1 2 3; do
  [ "$n" = 1 ] || demo_playback "shm$n" "$n" 0 0
  demo_playback "socket$n" "$n" 1 0
done

finish present_paths
