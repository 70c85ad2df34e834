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

# The example program's events, one "EVENT KIND X Y KEY" line each, in events.txt:
# how many have come, and settle, which waits until none has come for half a second.
count() { wc -l <events.txt; }
settle() {
  local n
  while :; do
    n=$(count)
    sleep 0.5
    [ "$(count)" -eq "$n" ] && return
  done
}

has_window() { [ -n "$(window_of "$1")" ]; }
# Waits for the example program's graphics window (its stderr in stderr.txt), sets
# graphics, gives it the pointer and the focus and lets its first events settle. False,
# after saying so, when no window came.
take_graphics_window() {
  wait_until 20 has_window 'TOVIK Graphics' || { fail "no graphics window; stderr: $(cat stderr.txt)"; return 1; }
  graphics=$(window_of 'TOVIK Graphics')
  sleep 0.5
  xdotool mousemove 300 300
  xdotool windowfocus --sync "$graphics"
  settle
}

# The script statements of the delivered events in FILE (such lines): runs of periodic
# events become one statement, a quit none.
as_statements() {
  awk '
    function flush() { if (run > 0) printf "TOVIK_PERIODIC(%d);\n", run; run = 0 }
    $2 == 3 { run++; next }
    $2 == 1 { flush(); printf "TOVIK_MOUSE(%d, %d);\n", $3, $4 }
    $2 == 2 { flush(); k = $5; if (k > 127) k -= 256; printf "TOVIK_KBD(%d);\n", k }
    $2 == 4 { flush() }
    END { flush() }' "$1"
}

# Waits up to 10 s for the program PID to end, and checks that it ended with status 0;
# AFTER names what should have ended it, ERRORS is its stderr file. A program still
# running then is killed. False when the program did not end with status 0.
#   ends_cleanly PID AFTER ERRORS
pid_gone() { ! kill -0 "$1" 2>/dev/null; }
ends_cleanly() {
  local pid=$1 after=$2 errors=$3 rc
  if wait_until 10 pid_gone "$pid"; then
    wait "$pid"
    rc=$?
    [ "$rc" -eq 0 ] && return 0
    fail "after $after the program exited with $rc; stderr: $(tail -n 20 "$errors")"
  else
    fail "the program still runs 10 s after $after"
    kill "$pid" 2>/dev/null
  fi
  return 1
}

# Ends the script: 0 when no check failed.
finish() {
  if [ "$failures" -eq 0 ]; then
    echo "$1: all checks passed"
    exit 0
  fi
  echo "$1: $failures check(s) failed; see $E2E_OUT"
  exit 1
}
