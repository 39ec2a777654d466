#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs. Idempotent: packages already present are
# not fetched again.
#   install-deps.sh show   what building and running the show needs (scripts/run-show.sh)
#   install-deps.sh video  that and ffmpeg, for the capture tool where there is no display
#   install-deps.sh [dev]  that and the developer list: tests, benchmarks, end-to-end runs under
#                          Xvfb, the capture tool's encoder, the packages' tools (dpkg-shlibdeps
#                          and file for cpack, desktop-file-validate, appstreamcli) (scripts/test.sh,
#                          .ci/run)
set -euo pipefail

SHOW_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libpng-dev libmpg123-dev libopenmpt-dev
  libfreetype-dev libmp3lame-dev
)
DEV_PACKAGES=(
  git libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool x11-apps imagemagick ffmpeg sox
  emscripten node-acorn chromium python3-websocket
  dpkg-dev file desktop-file-utils appstream
)

case "${1:-dev}" in
  show) PACKAGES=("${SHOW_PACKAGES[@]}") ;;
  video) PACKAGES=("${SHOW_PACKAGES[@]}" ffmpeg) ;;
  dev) PACKAGES=("${SHOW_PACKAGES[@]}" "${DEV_PACKAGES[@]}") ;;
  *) echo "usage: install-deps.sh [show|video|dev]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && { echo "install-deps: all packages present"; exit 0; }

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
