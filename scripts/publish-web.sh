#!/usr/bin/env bash
# Copies the built web edition (scripts/build-web.sh) to a folder any static web server
# serves, or, with a HOST:PATH destination, to a server over rsync/ssh. The page needs no
# server-side code: the page, its script, the program, the pack and the soundtrack (the program
# and the pack also as gzip copies, which the page prefers), the link preview and the icons.
#   bash scripts/publish-web.sh DESTINATION [web-build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ]; then
  echo "usage: publish-web.sh DESTINATION [web-build-dir]" >&2
  exit 2
fi
dest=$1
dist=${2:-$here/build-web}/dist
files=(index.html show.js intro.js intro.wasm intro.wasm.gz data.pak data.pak.gz "dralvenk - quenthrix.mp3"
       preview.png favicon.ico touch-icon.png)
for f in "${files[@]}"; do
  [ -f "$dist/$f" ] || { echo "publish-web: $dist/$f is missing: run scripts/build-web.sh first" >&2; exit 1; }
done
if [[ $dest == *:* ]]; then
  command -v rsync >/dev/null || { echo "publish-web: copying to a host needs rsync" >&2; exit 1; }
  (cd "$dist" && rsync -t --progress -- "${files[@]}" "$dest/")
else
  mkdir -p -- "$dest"
  (cd "$dist" && cp -- "${files[@]}" "$dest/")
fi
echo "publish-web: copied ${#files[@]} files ($(cd "$dist" && du -cb -- "${files[@]}" | tail -1 | cut -f1) bytes) to $dest"
