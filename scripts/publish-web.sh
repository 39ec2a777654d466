#!/usr/bin/env bash
# Copies the built web edition (scripts/build-web.sh) to a folder any static web server
# serves, or, with a HOST:PATH destination, to a server over rsync/ssh. The page needs no
# server-side code: the page, its scripts, the program, the pack and the soundtrack (the
# program and the pack also as gzip copies, which the page prefers), the link preview and the
# icons. The web build lists them in page_files.txt (web/CMakeLists.txt, which takes the pack's
# and the soundtrack's names from the show's constants), so this script names none of them.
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
build=${args[1]:-$here/build-web}
dist=$(cd "$build/dist" 2>/dev/null && pwd) || { echo "publish-web: $build/dist does not exist: run scripts/build-web.sh first" >&2; exit 1; }
[ -f "$build/page_files.txt" ] || { echo "publish-web: $build/page_files.txt is missing: run scripts/build-web.sh first" >&2; exit 1; }
mapfile -t files <"$build/page_files.txt"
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
