#!/usr/bin/env bash
# Makes docs/show.png, the picture of the show in README.md: eight frames at known times of
# the headless show (frame_hashes --golden renders them frame-exactly at 30 fps), each shown
# at half size (nearest sampling: one canvas pixel a screen pixel) and labelled with its time.
# Needs a built tree (bash scripts/build.sh) and ImageMagick.
#   scripts/readme-picture.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$build/show_files.sh"  # PACK_NAME, MUSIC_NAME, written by CMake from the show's constants
cp "$build/show/$PACK_NAME" "$build/show/$MUSIC_NAME" "$work/"
mkdir "$work/frames"
(cd "$work" && "$build/show/frame_hashes" --golden --dump "$work/frames" >"$work/frames.txt")
# Frame numbers count the 120 loading frames (4 s at 30 fps) and the first show frame: the
# show's time t is frame 121 + 30 t.
shots=("0:loading" "181:2 s" "541:14 s" "661:18 s" "1381:42 s" "1771:55 s" "2221:70 s" "2401:76 s")
args=()
for shot in "${shots[@]}"; do
  frame=${shot%%:*}
  label=${shot#*:}
  grep -q "^frame $frame " "$work/frames.txt" || { echo "frame $frame was not rendered" >&2; exit 1; }
  args+=(-label "$label" "$work/frames/frame_$frame.ppm")
done
montage "${args[@]}" -filter point -resize 320x240 -tile 4x2 -geometry +3+3 -background '#181818' \
  -fill '#c8c8c8' -font "$here/content/fonts/DejaVuSans.ttf" -pointsize 13 -strip "$here/docs/show.png"
echo "wrote docs/show.png"
