#!/usr/bin/env bash
# Copies the built web edition (scripts/build-web.sh) to a folder any static web server
# serves, or, with a HOST:PATH destination, to a server over rsync/ssh. The page needs no
# server-side code: the page, its scripts (those index.html loads), the program, the pack and
# the soundtrack (the program and the pack also as gzip copies, which the page prefers), the
# link preview and the icons.
#   bash scripts/publish-web.sh [--help] DESTINATION [web-build-dir]
# A local DESTINATION may be relative (to the working folder) and is created if missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: publish-web.sh [--help] DESTINATION [web-build-dir]"
args=()
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) echo "$usage"; echo "Copies the page's files from web-build-dir/dist (default build-web) to a folder or to HOST:PATH."; exit 0 ;;
    --) shift; args+=("$@"); break ;;
    -*) echo "publish-web: unknown option $1 ($usage)" >&2; exit 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
if [ ${#args[@]} -lt 1 ] || [ ${#args[@]} -gt 2 ]; then
  echo "$usage" >&2
  exit 2
fi
dest=${args[0]}
[ -n "$dest" ] || { echo "publish-web: the destination is empty" >&2; exit 2; }
dist=${args[1]:-$here/build-web}/dist
dist=$(cd "$dist" 2>/dev/null && pwd) || { echo "publish-web: ${args[1]:-$here/build-web}/dist does not exist: run scripts/build-web.sh first" >&2; exit 1; }
files=(index.html show.js bench.js intro.js intro.wasm intro.wasm.gz data.pak data.pak.gz "dralvenk - quenthrix.mp3"
       preview.png favicon.ico touch-icon.png)
# The page's scripts: every one its index.html loads (show.js and bench.js among them).
if [ -f "$dist/index.html" ]; then
  while IFS= read -r script; do
    [[ " ${files[*]} " == *" $script "* ]] || files+=("$script")
  done < <(grep -o '<script src="[^"]*"' "$dist/index.html" | sed 's/^<script src="//; s/"$//')
fi
for f in "${files[@]}"; do
  [ -f "$dist/$f" ] || { echo "publish-web: $dist/$f is missing: run scripts/build-web.sh first" >&2; exit 1; }
done
# HOST:PATH goes over rsync; a local path with a colon can be given as ./PATH.
if [[ $dest == *:* && $dest != /* && $dest != ./* && $dest != ../* ]]; then
  command -v rsync >/dev/null || { echo "publish-web: copying to a host needs rsync" >&2; exit 1; }
  (cd "$dist" && rsync -t --progress -- "${files[@]}" "$dest/")
else
  mkdir -p -- "$dest"
  dest=$(cd -- "$dest" && pwd)  # the copy below runs in the page's folder
  (cd "$dist" && cp -- "${files[@]}" "$dest/")
fi
echo "publish-web: copied ${#files[@]} files ($(cd "$dist" && du -cb -- "${files[@]}" | tail -1 | cut -f1) bytes) to $dest"
