#!/usr/bin/env bash
# Builds the web edition and serves it on this machine: open the address it prints.
#   bash scripts/run-web.sh [port]      (default 8017; Ctrl+C stops the server)
# A port that another program holds is said in one line, before the build, with the command
# that picks another.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8017}
if ! [[ $port =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "run-web: the port must be a number from 1 to 65535, not '$port' (bash scripts/run-web.sh 8018)" >&2
  exit 2
fi

# serve <check|serve>: binds 127.0.0.1:port (check lets it go again at once), else becomes the
# server of the page until Ctrl+C.
serve() {
  local run=()
  [ "$1" = serve ] && run=(exec)
  "${run[@]}" python3 - "$1" "$port" "$here/build-web/dist" <<'PY'
import errno, functools, http.server, sys
mode, port, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
try:
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
except OSError as e:
    if e.errno == errno.EADDRINUSE:
        other = port + 1 if port < 65535 else 8017
        print(f"run-web: port {port} is taken by another program; pick another with the port "
              f"argument: bash scripts/run-web.sh {other}", file=sys.stderr)
    else:
        print(f"run-web: cannot serve on 127.0.0.1:{port}: {e.strerror}", file=sys.stderr)
    sys.exit(1)
if mode == "check":
    sys.exit(0)
print(f"run-web: the show is at http://127.0.0.1:{port}/ (Ctrl+C to stop)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
}

serve check
bash "$here/scripts/build-web.sh" "$here/build-web" "$here/build"
serve serve
