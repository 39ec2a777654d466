#!/usr/bin/env bash
# The preview on an X display: its window shows exactly the frame capture writes for the
# same time (capture --scale 1 --frame T), and after each key the frame that key asks for:
# seeks, steps, cues, play and pause, the loop, the overlay (in the black bars only), a
# resized window scaled as the programs scale, and Escape ending it with status 0.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
start_xvfb 1600x1200
TITLE="borvindalesk 20005 invitation"
show="$E2E_TMP/show"
mkdir -p "$show"
cp "$SHOW_DIR/data.pak" "$SHOW_DIR/dralvenk - quenthrix.mp3" "$show/"

# want <seconds> [scale]: capture's frame at that time, as a PNG path.
want() {
  local png="$E2E_TMP/want-$1-${2:-1}.png"
  [ -e "$png" ] || (cd "$show" && "$SHOW_DIR/capture" --scale "${2:-1}" --frame "$1" "$png" >/dev/null) \
    || fail "capture --frame $1 failed"
  echo "$png"
}
# window_shot <file> [w] [h]: the window's client area from a screenshot of the screen.
window_shot() {
  local wid X Y WIDTH HEIGHT
  wid=$(window_id 10 "$TITLE") || return 1
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  import -window root "$E2E_TMP/root.png" || return 1
  convert "$E2E_TMP/root.png" -crop "${2:-640}x${3:-480}+$X+$Y" +repage "$1"
}
# differing <a.png> <b.png>: how many pixels differ.
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
same_as() {  # <png of capture> [w h]: the window shows exactly that picture
  window_shot "$E2E_TMP/got.png" "${2:-640}" "${3:-480}" && [ "$(differing "$E2E_TMP/got.png" "$1")" = 0 ]
}
differs_from() { window_shot "$E2E_TMP/got.png" && [ "$(differing "$E2E_TMP/got.png" "$1")" != 0 ]; }
out="$E2E_TMP/preview.out"
reported() { grep -c "showing" "$out" || true; }
# reported_after <count> <text>: a report after the first count holds the text.
reported_after() { [ "$(reported)" -gt "$1" ] && tail -n 1 "$out" | grep -q "$2"; }
# key <key> <expected line>: presses the key and waits for the preview to report the frame.
key() {
  local wid before
  before=$(reported)
  wid=$(window_id 10 "$TITLE") || fail "window gone"
  xdotool key --window "$wid" "$1"
  wait_for 30 reported_after "$before" "$2" \
    || fail "after $1: expected '$2', last line: $(tail -n 1 "$out")"
}
# expect <seconds>: the window shows capture's frame at that time (polled: the window may
# need a turn to show it).
expect() { wait_for 20 same_as "$(want "$1")" || fail "at $1 s: $(differing "$E2E_TMP/got.png" "$(want "$1")") pixels differ from capture's frame"; }

SDL_AUDIODRIVER=dummy "$SHOW_DIR/preview" --paused --from 12 --show-dir "$show" >"$out" 2>"$E2E_TMP/preview.err" &
pid=$!
TEST_PIDS+=($pid)
wait_output 60 "$out" "showing 12.000 s (frame 720)" || fail "no first frame: $(cat "$E2E_TMP/preview.err")"
wid=$(window_id 10 "$TITLE") || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "window ${WIDTH}x${HEIGHT}, not 640x480"
expect 12
echo "ok: opens at --from, 1:1"

key Right "showing 13.000 s (frame 780)"; expect 13
key period "frame 781)"; expect 13.0167
key comma "frame 780)"
key Left "frame 720)"
key Down "frame 1020)"; expect 17
key Up "frame 720)"
key Page_Down "frame 1020)"
key Home "showing 0.000 s (frame 0)"; expect 0
key c "frame 318)"; expect 5.3
key c "frame 636)"
key shift+c "frame 318)"
echo "ok: seeks, steps and cues show capture's frames"

# The overlay writes into the bars only: the picture between them is capture's.
key o "frame 318) with the overlay"
wait_for 20 differs_from "$(want 5.3)" || fail "the overlay changed nothing"
convert "$E2E_TMP/got.png" -crop 640x400+0+40 +repage "$E2E_TMP/ov-picture.png"
convert "$(want 5.3)" -crop 640x400+0+40 +repage "$E2E_TMP/want-picture.png"
[ "$(differing "$E2E_TMP/ov-picture.png" "$E2E_TMP/want-picture.png")" = 0 ] || fail "the overlay covers the picture"
key o "frame 318)$"
expect 5.3
echo "ok: overlay"

# Play, then pause: the show moves on, and wherever it stopped the frame is that time's.
wid=$(window_id 10 "$TITLE") || fail "window gone"
xdotool key --window "$wid" space
wait_for 20 differs_from "$(want 5.3)" || fail "space: the picture does not move"
key space "showing"
t=$(tail -n 1 "$out" | sed -E 's/.*showing ([0-9.]+) s.*/\1/')
expect "$t"
echo "ok: play and pause (paused at $t s)"

# A loop of 12 frames from 20 s, set with the keys, plays round: the preview says each time
# it goes back, and a pause lands inside it on that time's frame.
key Home "frame 0)"
key Down "frame 300)"; key Down "frame 600)"; key Down "frame 900)"; key Down "frame 1200)"
xdotool key --window "$wid" bracketleft
for f in 1201 1202 1203 1204 1205 1206 1207 1208 1209 1210 1211 1212; do key period "frame $f)"; done
xdotool key --window "$wid" bracketright l space
looped_twice() { [ "$(grep -c 'loop back to 20.000 s' "$out")" -ge 2 ]; }
wait_for 30 looped_twice || fail "the loop does not go round"
key space "showing"
frame=$(tail -n 1 "$out" | sed -E 's/.*\(frame ([0-9]+)\).*/\1/')
[ "$frame" -ge 1200 ] && [ "$frame" -le 1212 ] || fail "paused at frame $frame, outside the loop 1200..1212"
t=$(tail -n 1 "$out" | sed -E 's/.*showing ([0-9.]+) s.*/\1/')
expect "$t"
echo "ok: loop (paused at frame $frame)"

# Resized to 1280x960 the frame is shown twice as large, as capture --scale 2 writes it (the
# window first moved to the corner, so that all of it is on the screen).
xdotool windowmove "$wid" 0 0
xdotool windowsize "$wid" 1280 960
wait_for 20 same_as "$(want "$t" 2)" 1280 960 || fail "resized: $(differing "$E2E_TMP/got.png" "$(want "$t" 2)") pixels differ from capture --scale 2"
echo "ok: resized window"

xdotool key --window "$wid" Escape
wait "$pid" || fail "Escape: exit status $?"
echo "ok: Escape"
