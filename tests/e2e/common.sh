# Helpers shared by the desktop test scripts (sourced; xvfb_session.sh runs them).
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Waits up to $1 seconds for the command after it to succeed.
wait_until() {
  local limit=$1; shift
  local end=$(( $(now_ms) + limit * 1000 ))
  until "$@"; do
    [ "$(now_ms)" -ge "$end" ] && return 1
    sleep 0.02
  done
}

window_of() { xdotool search --name "^$1\$" 2>/dev/null | head -n 1; }

# The graphics window's top-left pixel on the screen, inside any window manager
# frame: track_graphics WINDOW sets GX0 and GY0 (0 0 until then).
GX0=0 GY0=0
track_graphics() { read -r GX0 GY0 <<<"$("$E2E_PROBE" origin "$1")"; }

# The screen point of window point (x, y) of the graphics window.
screen_x() { echo $((GX0 + $1)); }
screen_y() { echo $((GY0 + $1)); }

# A click at library (x, y): the drawing area starts at window row 39, origin (300, 250).
click_at() { xdotool mousemove $((GX0 + 300 + $1)) $((GY0 + 39 + 250 - $2)) click 1; }

# Ends the script: 0 when no check failed.
finish() {
  if [ "$failures" -eq 0 ]; then
    echo "$1: all checks passed"
    exit 0
  fi
  echo "$1: $failures check(s) failed; see $E2E_OUT"
  exit 1
}
