#!/usr/bin/env bash
# The program window on a real X display: sizes, the presented frame on screen, Escape and
# the close button setting the quit request, and the window staying open after a close.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
command -v xdpyinfo >/dev/null || fail "xdpyinfo missing (x11-utils)"
start_xvfb
TITLE="borvindalesk 20005 invitation"
# Pattern of the test frame (see tools/window_check.cpp): red/green/blue/yellow quadrants
# with a white grid line every 16 pixels.
check_pattern() {  # <png> <left> <top>
  local png=$1 l=$2 t=$3
  [ "$(pixel "$png" $((l + 8)) $((t + 8)))" = ff0000 ] || fail "top-left quadrant at ($l,$t): $(pixel "$png" $((l + 8)) $((t + 8)))"
  [ "$(pixel "$png" $((l + 330)) $((t + 8)))" = 00ff00 ] || fail "top-right quadrant"
  [ "$(pixel "$png" $((l + 8)) $((t + 250)))" = 0000ff ] || fail "bottom-left quadrant"
  [ "$(pixel "$png" $((l + 639 - 8)) $((t + 479 - 8)))" = ffff00 ] || fail "bottom-right quadrant"
  [ "$(pixel "$png" $((l + 16)) $((t + 5)))" = ffffff ] || fail "grid column 16"
  [ "$(pixel "$png" $((l + 17)) $((t + 5)))" = ff0000 ] || fail "column 17 (1:1 copy)"
  [ "$(pixel "$png" $l $t)" = ffffff ] || fail "grid corner at the client origin"
}

run_case() {  # <mode: windowed|fullscreen> <how to quit: escape|close>
  local mode=$1 how=$2 out="$E2E_TMP/$1-$2.out" args=()
  [ "$mode" = fullscreen ] && args=(--fullscreen)
  "$SHOW_DIR/window_check" "${args[@]}" --linger-ms 1500 >"$out" 2>"$out.err" &
  local pid=$!
  E2E_PIDS+=($pid)
  wait_output 30 "$out" "window ready" || fail "$mode: no window ($(cat "$out.err"))"
  local wid
  wid=$(xdotool search --sync --name "^$TITLE\$" | head -n 1)
  [ -n "$wid" ] || fail "$mode: window not found by title"
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  if [ "$mode" = windowed ]; then
    [ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "windowed client size ${WIDTH}x${HEIGHT}"
    wait_for 10 bash -c "import -window root '$E2E_TMP/s.png' && [ \"\$(convert '$E2E_TMP/s.png' -crop 1x1+$((X + 8))+$((Y + 8)) -depth 8 txt:- | tail -n1 | grep -o '#FF0000')\" ]" \
      || fail "windowed frame not on screen"
    screenshot "$E2E_TMP/$mode.png"
    check_pattern "$E2E_TMP/$mode.png" "$X" "$Y"
  else
    [ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] || fail "fullscreen window is ${WIDTH}x${HEIGHT}, not the screen"
    # 640x480 scaled to 1024x768 keeps its 4:3 aspect exactly: 1.6 times, no bars.
    wait_for 10 bash -c "import -window root '$E2E_TMP/s.png' && convert '$E2E_TMP/s.png' -crop 1x1+40+40 -depth 8 txt:- | grep -q '#FF0000'" \
      || fail "fullscreen frame not on screen"
    screenshot "$E2E_TMP/$mode.png"
    [ "$(pixel "$E2E_TMP/$mode.png" 40 40)" = ff0000 ] || fail "fullscreen top-left quadrant"
    [ "$(pixel "$E2E_TMP/$mode.png" 600 40)" = 00ff00 ] || fail "fullscreen top-right quadrant"
    [ "$(pixel "$E2E_TMP/$mode.png" 40 700)" = 0000ff ] || fail "fullscreen bottom-left quadrant"
    [ "$(pixel "$E2E_TMP/$mode.png" 1000 740)" = ffff00 ] || fail "fullscreen bottom-right quadrant"
    [ "$(pixel "$E2E_TMP/$mode.png" 0 0)" = ffffff ] || fail "fullscreen origin"
  fi
  if [ "$how" = escape ]; then
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    xdotool key --window "$wid" Escape
  else
    "$X11_CLOSE" "$TITLE" || fail "close request not sent"
  fi
  wait_output 20 "$out" "quit requested" || fail "$mode/$how: quit request not seen"
  # The window is still there after the request; the program ends on its own.
  xdotool search --name "^$TITLE\$" >/dev/null || fail "$mode/$how: window gone after the request"
  wait "$pid" || fail "$mode/$how: exit status $?"
  echo "ok: $mode $how"
}

run_case windowed escape
run_case windowed close
run_case fullscreen escape
run_case fullscreen close

# On a wide screen the 4:3 frame keeps its aspect: 1280x720 shows it 960x720, centred
# between black bars of 160 pixels.
start_xvfb 1280x720
"$SHOW_DIR/window_check" --fullscreen --linger-ms 0 >"$E2E_TMP/wide.out" 2>"$E2E_TMP/wide.err" &
wide=$!
E2E_PIDS+=($wide)
wait_output 30 "$E2E_TMP/wide.out" "window ready" || fail "wide: no window ($(cat "$E2E_TMP/wide.err"))"
wait_for 10 bash -c "import -window root '$E2E_TMP/w.png' && convert '$E2E_TMP/w.png' -crop 1x1+200+40 -depth 8 txt:- | grep -q '#FF0000'" \
  || fail "wide: frame not on screen"
screenshot "$E2E_TMP/wide.png"
[ "$(pixel "$E2E_TMP/wide.png" 100 360)" = 000000 ] || fail "wide: left bar"
[ "$(pixel "$E2E_TMP/wide.png" 1200 360)" = 000000 ] || fail "wide: right bar"
[ "$(pixel "$E2E_TMP/wide.png" 160 0)" = ffffff ] || fail "wide: frame origin at (160, 0)"
[ "$(pixel "$E2E_TMP/wide.png" 1110 700)" = ffff00 ] || fail "wide: bottom-right quadrant"
"$X11_CLOSE" "$TITLE" || fail "wide: close request not sent"
wait "$wide" || fail "wide: exit status $?"
echo "ok: fullscreen keeps the aspect on a wide screen"
