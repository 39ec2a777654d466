#!/usr/bin/env bash
# Builds the web edition into build-web/dist (or the folder given): the native build makes the
# show's content (pack and soundtrack), then emscripten compiles the show for the browser.
#   bash scripts/build-web.sh [web-build-dir] [native-build-dir]
# INTRO_WEB_PROFILE=1 keeps the functions' names for the profiler (bench/web_bench.py --profile):
# give it its own web-build-dir, as that page is not for publishing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
web=${1:-$here/build-web}
native=${2:-$here/build}
if ! command -v emcmake >/dev/null; then
  echo "build-web: emscripten is missing (bash scripts/install-deps.sh installs it)" >&2
  exit 1
fi
# Debian's emscripten finds its JavaScript optimizer's parser (acorn) through NODE_PATH.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
# Debian ships emscripten's system libraries prebuilt in its cache; a user who cannot write
# there gets a copy in the build tree, where emscripten adds what it still has to build.
if [ -z "${EM_CACHE:-}" ]; then
  cache=$(em-config CACHE)
  if [ ! -w "$cache" ]; then
    [ -d "$web/emcache" ] || { mkdir -p "$web"; cp -r "$cache" "$web/emcache"; }
    export EM_CACHE=$web/emcache
  fi
fi

if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
# The content, and the tools that make the page's facts, link preview and icons from it.
cmake --build "$native" --target content page_assets capture -j2
emcmake cmake -S "$here/web" -B "$web" -DCMAKE_BUILD_TYPE=Release -DINTRO_CONTENT_DIR="$native/show" \
  -DINTRO_WEB_PROFILE="${INTRO_WEB_PROFILE:-0}" >/dev/null
cmake --build "$web" -j2
echo "build-web: the page is in $web/dist"
