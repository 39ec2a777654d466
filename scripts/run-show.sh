#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs the show in a window.
# INTRO_PROGRAM=intro runs it fullscreen instead. Only the show's packages are installed and
# only the show, its content and the capture tool are built; scripts/test.sh does the rest.
# On a machine without a display (none of DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER set) it
# renders the show to build/show.mp4 instead, with the capture tool (which needs ffmpeg).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
display=yes
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then display=no; fi
if [ "$display" = yes ]; then
  bash "$here/scripts/install-deps.sh" show
else
  bash "$here/scripts/install-deps.sh" video
fi
INTRO_TARGETS="intro intro_windowed content capture" bash "$here/scripts/build.sh" "$here/build"
cd "$here/build/show"
if [ "$display" = no ]; then
  echo "run-show: no display here; rendering the show to a video instead" >&2
  ./capture --force "$here/build/show.mp4"  # the video of an earlier run is replaced
  echo "run-show: the show is in $here/build/show.mp4 (1280x960, 60 fps, with sound)" >&2
  exit 0
fi
exec "./${INTRO_PROGRAM:-intro_windowed}"
