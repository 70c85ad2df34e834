#!/usr/bin/env bash
# The demo replayed with FreeType's glyphs and with the atlases' gives the same
# hash for every frame. Usage: demo_hashes.sh REPLAY REPLAY_ATLAS SCRIPT WORK_DIR
set -euo pipefail
replay=$1 replay_atlas=$2 script=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
"$replay" --quiet --hashes "$work/freetype.txt" "$script"
"$replay_atlas" --quiet --check "$work/freetype.txt" --png-diff "$work" "$script"
frames=$(wc -l <"$work/freetype.txt")
[ "$frames" -gt 100 ] || { echo "only $frames frames hashed" >&2; exit 1; }
echo "demo_hashes: $frames frames, the same with the atlases"
