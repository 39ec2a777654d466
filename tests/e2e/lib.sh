# Shared helpers of the end-to-end scripts: a private Xvfb display, waiting with limits
# (never fixed sleeps), screenshots and pixel reads.
set -euo pipefail

E2E_TMP=$(mktemp -d)
E2E_PIDS=()

e2e_cleanup() {
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# wait_for <seconds> <command...>: polls the command until it succeeds.
wait_for() {
  local limit=$1; shift
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# start_xvfb [WxH]: a display of its own (1024x768 unless given), 24 bits; sets DISPLAY.
start_xvfb() {
  local n size=${1:-1024x768}
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >"$E2E_TMP/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    export DISPLAY=":$n"
    if wait_for 30 xdpyinfo; then return 0; fi
  done
  fail "no Xvfb display could be started"
}

# screenshot <file.png>: the whole screen.
screenshot() { import -window root "$1"; }

# pixel <png> <x> <y>: prints the pixel as rrggbb (lower case hex).
pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -n 1 | sed -E 's/.*#([0-9A-Fa-f]{6}).*/\1/' | tr 'A-F' 'a-f'
}

# wait_output <seconds> <file> <text>: waits until the file holds a line with the text.
wait_output() { wait_for "$1" grep -q "$3" "$2"; }

# window_id <seconds> <title>: prints the id of the window with exactly that title, waiting
# for one. The renderer may replace the X window while the program starts or switches, so a
# lookup between two polls can come back empty: look the window up each time it is needed.
window_id() {
  local deadline=$((SECONDS + $1)) id
  while :; do
    id=$(xdotool search --name "^$2\$" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
