#!/usr/bin/env bash
# The game's changing frames on a 16-bit display, where the pixels are converted
# for the server (fl_draw_image) (run by xvfb_session.sh): at scales 1, 2 and 3
# the recorded demo played with Ctrl+P ends with the drawing area showing the
# replayer's last frame, enlarged by the scale, as far as 16 bits and the
# converter's dithering allow (demo_playback.sh): a tile left behind would differ
# by a whole color.
# e2e-screen: 1920x1620
# e2e-depth: 16
set -uo pipefail

. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/demo_playback.sh"

for n in 1 2 3; do
  demo_playback "converted$n" "$n" 0 8%
done

finish present_converted
