#!/usr/bin/env bash
# The demo replayed with the glyph atlases built into the library and with the
# FreeType source that rendered them gives the same hash for every frame.
# Usage: demo_hashes.sh REPLAY REPLAY_FREETYPE SCRIPT WORK_DIR
set -euo pipefail
replay=$1 replay_freetype=$2 script=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
"$replay" --quiet --hashes "$work/atlases.txt" "$script"
"$replay_freetype" --quiet --check "$work/atlases.txt" --png-diff "$work" "$script"
frames=$(wc -l <"$work/atlases.txt")
[ "$frames" -gt 100 ] || { echo "only $frames frames hashed" >&2; exit 1; }
echo "demo_hashes: $frames frames, the same with FreeType"
