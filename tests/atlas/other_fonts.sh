#!/usr/bin/env bash
# The text does not depend on the machine's fonts: under a font configuration whose
# default is DejaVu, and under one that lists no fonts at all, the demo replays to
# the same frames as under the machine's own. The FreeType build, which finds its
# faces through the configuration as the libraries once did, draws other frames
# under each: so each configuration does take effect.
# Usage: other_fonts.sh REPLAY REPLAY_FREETYPE SCRIPT WORK_DIR
set -euo pipefail
replay=$1 replay_freetype=$2 script=$3 work=$4
rm -rf "$work" && mkdir -p "$work"

# DejaVu Sans first in every family asked for: "Liberation Sans" and "Liberation
# Mono" are answered with it.
cat >"$work/dejavu.conf" <<'XML'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="pattern">
    <edit name="family" mode="prepend" binding="strong"><string>DejaVu Sans</string></edit>
  </match>
</fontconfig>
XML
cat >"$work/no-fonts.conf" <<'XML'
<?xml version="1.0"?>
<fontconfig></fontconfig>
XML

"$replay" --quiet --hashes "$work/normal.txt" "$script"
frames=$(wc -l <"$work/normal.txt")
[ "$frames" -gt 100 ] || { echo "only $frames frames hashed" >&2; exit 1; }
status=0
for conf in dejavu no-fonts; do
  mkdir -p "$work/$conf"
  if ! FONTCONFIG_FILE="$work/$conf.conf" "$replay" --quiet --check "$work/normal.txt" \
       --png-diff "$work/$conf" "$script"; then
    echo "other_fonts: under $conf.conf tovik-replay drew other frames (see $work/$conf)" >&2
    status=1
  fi
  if FONTCONFIG_FILE="$work/$conf.conf" "$replay_freetype" --quiet --check "$work/normal.txt" \
       "$script" 2>/dev/null; then
    echo "other_fonts: under $conf.conf the FreeType build drew the same frames: the configuration does not take effect" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "other_fonts: $frames frames, the same under dejavu.conf and no-fonts.conf"
exit "$status"
