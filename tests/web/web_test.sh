#!/usr/bin/env bash
# Builds the web edition beside the native build and runs web_check.py on it (see there).
# Environment (set by CTest): SOURCE_DIR, NATIVE_BUILD, WEB_BUILD, CAPTURE, PICTURE_HASHES, and the
# show's file names PACK_NAME and MUSIC_NAME (for web_check.py).
set -euo pipefail
for tool in emcc chromium; do
  if ! command -v "$tool" >/dev/null; then
    echo "web_test: SKIP: $tool is not installed (bash scripts/install-deps.sh)"
    exit 77
  fi
done
# Debian's Python, where python3-websocket is installed, whatever python3 comes first on PATH.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
bash "$SOURCE_DIR/scripts/build-web.sh" "$WEB_BUILD" "$NATIVE_BUILD"
cd "$WEB_BUILD"  # a failing frame is kept here as web_check-frame-T-{web,native}.png
exec "$python" "$SOURCE_DIR/tests/web/web_check.py" "$WEB_BUILD/dist" "$CAPTURE" "$PICTURE_HASHES" "$SOURCE_DIR"
