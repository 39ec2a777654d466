#!/usr/bin/env bash
# Contact sheet of the show's canvas at chosen times, each frame labelled with whether the text
# of the pictures shown reads there (text_readability's measure).
#   scripts/readability-sheet.sh BUILD_DIR OUT.png T1 T2 ...
set -euo pipefail
build=$1 out=$(realpath -m "$2"); shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=()
for t in "$@"; do args+=(--at "$t"); done
(cd "$build/show" && ./text_readability --dump "$work" "${args[@]}") > "$work/verdicts.txt"
font="$(cd "$(dirname "$0")/.." && pwd)/content/fonts/DejaVuSans.ttf"
labelled=()
while read -r _ path label; do
  convert "$path" "${path%.ppm}.png"
  labelled+=(-label "$label" "${path%.ppm}.png")
done < <(grep '^dump ' "$work/verdicts.txt" | sort -k3 -n)
montage -font "$font" -pointsize 11 -background '#202020' -fill white "${labelled[@]}" \
  -tile 5x -geometry +3+3 "$work/sheet.png"
convert "$work/sheet.png" -colors 256 "PNG8:$out"
echo "wrote $out"
