#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs the show in a window.
# INTRO_PROGRAM=intro runs it fullscreen instead. Only the show's packages are installed and
# only the show, its content and the capture tool are built; scripts/test.sh does the rest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh" show
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$here/build" -j"$(nproc)" --target intro intro_windowed content capture
cd "$here/build/show"
exec "./${INTRO_PROGRAM:-intro_windowed}"
