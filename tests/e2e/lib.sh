# Shared helpers of the end-to-end scripts: a private Xvfb display, waiting with limits
# (never fixed sleeps), screenshots and pixel reads.
source "$(dirname "${BASH_SOURCE[0]}")/../support/shell_lib.sh"
E2E_TMP=$TEST_TMP

# start_xvfb [WxH]: a display of its own (1024x768 unless given), 24 bits; sets DISPLAY.
# Xvfb picks a free display number itself and writes it to the pipe once it accepts clients
# (-displayfd): no probing for a free number, which races with other servers starting.
# -noreset: an X server resets whenever its last client disconnects, and the tests' own
# short-lived clients (xdotool, import) do that between the programs' runs; a program whose
# connection arrived during such a reset was dropped and said there is no display.
start_xvfb() {
  local n size=${1:-1024x768} pipe="$E2E_TMP/displayfd"
  mkfifo "$pipe"
  Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -nolisten tcp 3>"$pipe" >"$E2E_TMP/xvfb.log" 2>&1 &
  TEST_PIDS+=($!)
  # An Xvfb that ends without a display closes the pipe: the read ends at once.
  read -r -t 60 n <"$pipe" && [ -n "$n" ] || fail "no Xvfb display could be started: $(cat "$E2E_TMP/xvfb.log")"
  rm -f "$pipe"
  export DISPLAY=":$n"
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
