#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds, and runs every test (unit and e2e).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh" dev
bash "$here/scripts/build.sh" "$here/build"
cd "$here/build"
ctest --output-on-failure -j2 --timeout 600
