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
  TEST_PIDS+=($pid)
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
TEST_PIDS+=($wide)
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

# Resizing and switching, on a 1920x1080 screen: the frame is scaled by one rule
# (platform/frame_fit.h), nearest sampling, black bars. Each check is "x,y,rrggbb" in screen
# pixels; the screen is polled until all hold, since the window follows a request a few
# frames later.
start_xvfb 1920x1080
screen_shows() {  # <limit> <what> <check>...
  local limit=$1 what=$2; shift 2
  local deadline=$((SECONDS + limit)) check bad x y want got
  while :; do
    bad=""
    screenshot "$E2E_TMP/poll.png"
    for check in "$@"; do
      IFS=, read -r x y want <<<"$check"
      got=$(pixel "$E2E_TMP/poll.png" "$x" "$y")
      [ "$got" = "$want" ] || { bad="($x,$y) is $got, not $want"; break; }
    done
    [ -z "$bad" ] && return 0
    [ $SECONDS -lt $deadline ] || fail "$what: $bad"
    sleep 0.2
  done
}
window_is() {  # <what> <w> <h>: waits for the window's size, then sets X and Y
  local wid
  wid=$(window_id 10 "$TITLE") || fail "$1: no window"
  wait_for 10 bash -c "xdotool getwindowgeometry --shell $wid | grep -qx WIDTH=$2 && xdotool getwindowgeometry --shell $wid | grep -qx HEIGHT=$3" \
    || fail "$1: window is $(xdotool getwindowgeometry "$wid" | tail -n 1), not $2x$3"
  eval "$(xdotool getwindowgeometry --shell "$wid")"
}
press() { xdotool key --window "$(window_id 10 "$TITLE")" "$1"; }
# The pattern doubled, with its top-left at (l, t): grid column 16 becomes columns 32-33.
doubled() {
  local l=$1 t=$2
  echo "$l,$t,ffffff" "$((l + 1)),$((t + 1)),ffffff" "$((l + 2)),$((t + 2)),ff0000" "$((l + 31)),$((t + 10)),ff0000" \
    "$((l + 32)),$((t + 10)),ffffff" "$((l + 33)),$((t + 10)),ffffff" "$((l + 34)),$((t + 10)),ff0000" \
    "$((l + 1279)),$((t + 959)),ffff00" "$((l + 700)),$((t + 10)),00ff00"
}

"$SHOW_DIR/window_check" --linger-ms 0 >"$E2E_TMP/switch.out" 2>"$E2E_TMP/switch.err" &
switcher=$!
TEST_PIDS+=($switcher)
wait_output 30 "$E2E_TMP/switch.out" "window ready" || fail "switch: no window ($(cat "$E2E_TMP/switch.err"))"
window_is "windowed" 640 480

for key in F11 alt+Return; do
  press "$key"
  window_is "$key to fullscreen" 1920 1080
  # 2x = 1280x960 fills 89% of the 1440x1080 that would fit: crisp 2x at (320, 60).
  screen_shows 10 "$key: fullscreen 2x" $(doubled 320 60) "319,500,000000" "1600,1019,000000" "1599,1020,000000"
  press "$key"
  window_is "$key back to a window" 640 480
  screen_shows 10 "$key: back at 1x" "$X,$Y,ffffff" "$((X + 17)),$((Y + 5)),ff0000" "$((X + 631)),$((Y + 471)),ffff00"
  echo "ok: $key switches to fullscreen (2x, centred) and back to 640x480"
done

wid=$(window_id 10 "$TITLE") || fail "resize: no window"
xdotool windowmove "$wid" 0 0
xdotool windowsize "$wid" 1280 960
window_is "resized to 1280x960" 1280 960
screen_shows 10 "1280x960: 2x filling the window" $(doubled "$X" "$Y")
echo "ok: a 1280x960 window shows the frame at 2x, filling it"

xdotool windowsize "$wid" 1000 700
window_is "resized to 1000x700" 1000 700
# 933x700 (700/480 = 1.458 times) centred: bars of 33 and 34 pixels left and right.
screen_shows 10 "1000x700: 933x700 centred" "$((X + 10)),$((Y + 350)),000000" "$((X + 32)),$((Y + 350)),000000" \
  "$((X + 33)),$Y,ffffff" "$((X + 35)),$((Y + 5)),ff0000" "$((X + 965)),$((Y + 699)),ffff00" \
  "$((X + 966)),$((Y + 690)),000000" "$((X + 990)),$((Y + 350)),000000" "$((X + 520)),$((Y + 5)),00ff00"
echo "ok: a 1000x700 window shows the frame 933x700, centred between bars"

press Escape
wait_output 20 "$E2E_TMP/switch.out" "quit requested" || fail "switch: Escape not seen after the switches"
wait "$switcher" || fail "switch: exit status $?"

# The fullscreen program switched to a window: a framed 640x480 window showing the frame 1:1.
"$SHOW_DIR/window_check" --fullscreen --linger-ms 0 >"$E2E_TMP/full.out" 2>"$E2E_TMP/full.err" &
full=$!
TEST_PIDS+=($full)
wait_output 30 "$E2E_TMP/full.out" "window ready" || fail "fullscreen switch: no window ($(cat "$E2E_TMP/full.err"))"
window_is "fullscreen start" 1920 1080
press F11
window_is "fullscreen F11 to a window" 640 480
screen_shows 10 "fullscreen F11: 1x in the window" "$X,$Y,ffffff" "$((X + 17)),$((Y + 5)),ff0000" "$((X + 631)),$((Y + 471)),ffff00"
"$X11_CLOSE" "$TITLE" || fail "fullscreen switch: close request not sent"
wait "$full" || fail "fullscreen switch: exit status $?"
echo "ok: the fullscreen program switches to a 640x480 window"
