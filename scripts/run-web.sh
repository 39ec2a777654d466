#!/usr/bin/env bash
# Builds the web edition and serves it on this machine: open the address it prints.
#   bash scripts/run-web.sh [port]      (default 8017; Ctrl+C stops the server)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8017}
bash "$here/scripts/build-web.sh" "$here/build-web" "$here/build"
echo "run-web: the show is at http://127.0.0.1:$port/ (Ctrl+C to stop)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$here/build-web/dist"
