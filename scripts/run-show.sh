#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs the show in a window.
# INTRO_PROGRAM=intro runs it fullscreen instead.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh" "$here/build"
cd "$here/build/show"
exec "./${INTRO_PROGRAM:-intro_windowed}"
