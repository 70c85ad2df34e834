# Helpers shared by the Windows desktop tests under Wine (sourced after wine_session.sh
# has set the session up), on top of tests/e2e/common.sh's.
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/common.sh"
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# TOVIK's version, as tovik.h says it (the zip's name holds it).
version=$(sed -n 's/^#define TOVIK_VERSION_\(MAJOR\|MINOR\|PATCH\) //p' "$src/library/include/tovik.h" | paste -sd.)
win_probe=$TOVIK_WIN_BUILD/tests/windows/win_probe.exe
n=1  # screen pixels per library pixel

# The Windows side of the window titled $1 (win_probe.c): sets W_CLASS W_CLASS_STYLE
# W_STYLE W_X W_Y W_W W_H, and C_X C_Y C_W C_H for its client area.
probe() {
  local line
  line=$(wine "$win_probe" "$1" </dev/null 2>/dev/null | tr -d '\r') && [ -n "$line" ] || return 1
  read -r W_CLASS W_CLASS_STYLE W_STYLE W_X W_Y W_W W_H C_X C_Y C_W C_H <<<"$line"
}

# Starts a Windows program in the current directory: sets pid and started, its output
# in program.out and program.err.
start_program() {
  started=$(now_ms)
  wine "$1" </dev/null >program.out 2>program.err &
  pid=$!
}

# The program's first frame is up: the field's green at drawing-area pixel (100, 250).
title_shown() {
  probe 'TOVIK Graphics' &&
    [ "$("$X11_PROBE" pixel $((C_X + 100 * n)) $((C_Y + 250 * n)) 2>/dev/null)" = 006633 ]
}

# Gives the graphics window the keyboard (probe it first).
focus_graphics() {
  local g
  g=$(window_of 'TOVIK Graphics')
  xdotool mousemove $((C_X + 5)) $((C_Y + 5))
  xdotool windowactivate --sync "$g" 2>/dev/null || xdotool windowfocus --sync "$g"
  sleep 0.3
}

# A click on the screen pixel (dx, dy) of the block of library point (x, y).
click_library() {  # x y [dx dy]
  xdotool mousemove $((C_X + (300 + $1) * n + ${3:-0})) $((C_Y + (250 - $2) * n + ${4:-0})) click 1
  sleep 0.15
}

# The screen's pixel at library point (x, y), as RRGGBB.
library_pixel() { "$X11_PROBE" pixel $((C_X + (300 + $1) * n)) $((C_Y + (250 - $2) * n)) 2>/dev/null; }
