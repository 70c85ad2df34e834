# The recorded demo played in the real game, for the scripts that check a way to
# the X server with it (sourced after common.sh): demo_playback starts the game
# with a scale and a pixel path, waits for its title screen, plays
# examples/demo.scr with Ctrl+P (115 frames, each sent as the tiles that changed
# since the one before) and waits for the drawing area to show the replayer's last
# frame of the demo, enlarged by the scale; then quits with Ctrl+Q.

demo_script=$(cd "$(dirname "$0")/../.." && pwd)/examples/demo.scr
replay=$(dirname "$TOVIK_BEETLES")/tovik-replay
"$replay" "$demo_script" --png demo_last.png >/dev/null 2>demo_replay.err ||
  { fail "tovik-replay could not play the demo: $(tail -n 3 demo_replay.err)"; finish "${0##*/}"; }

# demo_playback TAG SCALE NO_SHM FUZZ [VAR=VALUE...]: FUZZ is how far a screen
# pixel may lie from the frame's (ImageMagick's -fuzz): 0 where the server takes
# the pixels as they are. The game runs in the directory TAG, with the variables.
demo_playback() {
  local tag=$1 n=$2 no_shm=$3 fuzz=$4 pid graphics diff
  shift 4
  mkdir -p "$tag" && cp "$demo_script" "$tag/TOVIK.SCR"
  [ -f "demo_last_$n.png" ] || convert demo_last.png -sample "$((100 * n))%" "demo_last_$n.png"
  (cd "$tag" && exec env TOVIK_SCALE="$n" TOVIK_NO_SHM="$no_shm" "$@" "$TOVIK_BEETLES" \
    >game.out 2>game.err) &
  pid=$!
  # The field's green, in whatever form the display keeps it: neither the root's
  # black nor the white of the cleared canvas before the title screen.
  field_shown() {
    local p
    graphics=$(window_of 'TOVIK Graphics')
    [ -n "$graphics" ] && track_graphics "$graphics" &&
      p=$("$E2E_PROBE" pixel "$(screen_x $((100 * n)))" "$(screen_y $((289 * n)))" 2>/dev/null) &&
      [ "$p" != 000000 ] && [ "$p" != FFFFFF ]
  }
  if ! wait_until 30 field_shown; then
    fail "$tag: the title screen did not appear; stderr: $(tail -n 5 "$tag/game.err")"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
  fi
  title_ready
  # Without a window manager the keys go to the window under the pointer.
  xdotool mousemove "$(screen_x $((300 * n)))" "$(screen_y $((289 * n)))"
  xdotool key ctrl+p
  shows_last() {
    import -window root -crop "$((601 * n))x$((501 * n))+$(screen_x 0)+$(screen_y $((39 * n)))" \
      +repage "$tag.png"
    diff=$(compare -metric AE -fuzz "$fuzz" "$tag.png" "demo_last_$n.png" null: 2>&1)
    [ "$diff" = "0" ]
  }
  wait_until 15 shows_last ||
    fail "$tag: after the demo the drawing area differs from the replayer's last frame in $diff pixels ($tag.png, demo_last_$n.png)"
  xdotool key ctrl+q
  ends_cleanly "$pid" "Ctrl+Q ($tag)" "$tag/game.err"
}

# Called once the title screen shows; a script may redefine it.
title_ready() { :; }
