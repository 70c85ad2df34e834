#!/usr/bin/env bash
# Runs one desktop test script against a private X server.
#   xvfb_session.sh BUILD_DIR SCRIPT OUT_DIR [bare|openbox]
# Starts Xvfb on a display number it picks itself (1024x768, 24 bits, black root;
# another size from E2E_SCREEN=WxH or the script's "# e2e-screen: WxH", another
# depth from the script's "# e2e-depth: D"), with no window manager (bare, the default) or
# with openbox in its stock configuration, exports DISPLAY, E2E_WM (none or
# openbox), the programs of BUILD_DIR and OUT_DIR (for screenshots and logs), runs
# SCRIPT with a time limit and always stops the server and the window manager.
# Exit code: the script's; 77 (skipped) when a tool it needs is not installed.
set -uo pipefail

build_dir=$1 script=$2 out_dir=$3 mode=${4:-bare}
here=$(cd "$(dirname "$0")" && pwd)
limit=${E2E_TIME_LIMIT:-150}
# A script may ask for its screen size with a line "# e2e-screen: WxH".
screen=${E2E_SCREEN:-$(sed -n 's/^# e2e-screen: *\([0-9]*x[0-9]*\).*/\1/p' "$script" | head -n 1)}
screen=${screen:-1024x768}
depth=$(sed -n 's/^# e2e-depth: *\([0-9]*\).*/\1/p' "$script" | head -n 1)
depth=${depth:-24}

tools=(Xvfb xdotool import xprop)
[ "$mode" = openbox ] && tools+=(openbox)
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "e2e: $tool is not installed (./dev test installs it): skipping $(basename "$script")"
    exit 77
  fi
done

rm -rf "$out_dir" && mkdir -p "$out_dir"
session=$(mktemp -d)
xvfb_pid=
wm_pid=
script_pid=
stop() {
  [ -n "$script_pid" ] && kill -- "-$script_pid" 2>/dev/null
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$session"
}
trap stop EXIT
trap 'exit 1' INT TERM

# -displayfd: the server takes a free display number and writes it once it is ready.
Xvfb -displayfd 3 -screen 0 "${screen}x${depth}" -nolisten tcp -br -noreset \
  3>"$session/display" >"$out_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$session/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$session/display" ]; then
  echo "e2e: Xvfb did not start (see $out_dir/xvfb.log)"
  exit 1
fi
export DISPLAY=":$(tr -dc 0-9 <"$session/display")"
export E2E_WM=none
if [ "$mode" = openbox ]; then
  # The stock configuration (no user files): the session directory stands in for ~/.config.
  XDG_CONFIG_HOME=$session openbox --sm-disable >"$out_dir/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "e2e: openbox did not start (see $out_dir/openbox.log)"
    exit 1
  fi
  export E2E_WM=openbox
fi
export E2E_OUT=$out_dir
export E2E_PROBE=$build_dir/tests/e2e/x11_probe
export TOVIK_EXAMPLE=$build_dir/tovik-example
export TOVIK_BEETLES=$build_dir/beetles
# Font and X libraries keep caches that the leak checker would report at exit.
export LSAN_OPTIONS="suppressions=$here/../lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
echo "e2e: $(basename "$script") on display $DISPLAY ($screen, $depth bits, window manager: $E2E_WM), output in $out_dir"

cd "$out_dir"
setsid timeout --kill-after=5 "$limit" bash "$script" &
script_pid=$!
wait "$script_pid"
rc=$?
script_pid=
[ "$rc" -eq 124 ] && echo "e2e: $(basename "$script") did not finish within $limit s"
exit "$rc"
