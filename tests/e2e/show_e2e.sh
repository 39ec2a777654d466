#!/usr/bin/env bash
# The real programs on an X display with SDL's disk audio driver: the loading picture with
# noise appears, the show starts (the title over the effects), Escape or the close button
# ends it with status 0 after the music's fade, data/ is gone, and what was played is music.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
start_xvfb
TITLE="borvindalesk 20005 invitation"

# mean <png> <w> <h> <x> <y>: mean brightness 0..1 of a rectangle.
mean() { convert "$1" -crop "$2x$3+$4+$5" +repage -colorspace gray -format "%[fx:mean]" info:; }
# spread <png> <w> <h> <x> <y>: standard deviation 0..1 of a rectangle (noise shows here).
spread() { convert "$1" -crop "$2x$3+$4+$5" +repage -colorspace gray -format "%[fx:standard_deviation]" info:; }
gt() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# show_started <program> <x> <y>: the band of the frame where the title's big letters stand
# (frame rows 160..259) is brighter than the loading picture ever makes it. Measured: the
# loading phase gives a mean of 0.17 there, the first 5.3 s of the show (title added at full
# strength) 0.27 to 0.7. The title stays for 5.3 s, so slow screenshots still catch it.
show_started() {
  import -window root "$E2E_TMP/poll.png" || return 1
  if [ "$1" = intro_windowed ]; then
    gt "$(mean "$E2E_TMP/poll.png" 600 100 $(($2 + 20)) $(($3 + 160)))" 0.24
  else
    gt "$(mean "$E2E_TMP/poll.png" 960 160 32 256)" 0.24  # the frame 1.6 times larger
  fi
}

run_show() {  # <program> <escape|close>
  local program=$1 how=$2 dir="$E2E_TMP/$1-$2"
  mkdir -p "$dir"
  cp "$SHOW_DIR/$PACK_NAME" "$SHOW_DIR/$MUSIC_NAME" "$dir/"
  (cd "$dir" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/audio.raw" exec "$SHOW_DIR/$program") \
    >"$dir/out" 2>"$dir/err" &
  local pid=$!
  TEST_PIDS+=($pid)
  local wid
  wid=$(window_id 60 "$TITLE") || fail "$program: no window ($(cat "$dir/err"))"
  local X=0 Y=0 WIDTH=0 HEIGHT=0 cx cy
  if [ "$program" = intro_windowed ]; then
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    cx=$X cy=$Y
  else
    cx=0 cy=0  # the 640x480 frame fills the 1024x768 screen, 1.6 times
  fi

  # Loading: the loading picture with fresh noise on it, the unpacked files already gone.
  local shot="$E2E_TMP/loading.png"
  wait_for 30 bash -c "import -window root '$shot' && [ \"\$(convert '$shot' -crop 400x200+$((cx + 100))+$((cy + 100)) +repage -colorspace gray -format '%[fx:standard_deviation>0.02]' info:)\" = 1 ]" \
    || fail "$program: no loading picture on screen"
  [ ! -e "$dir/data" ] || fail "$program: data/ still on disk after start-up"

  # The show starts: the title over the effects.
  wait_for 60 show_started "$program" "$cx" "$cy" || fail "$program: the show did not start"

  # The renderer may have replaced the X window since it appeared: look it up again.
  wid=$(window_id 10 "$TITLE") || fail "$program: window gone before $how"
  if [ "$how" = escape ]; then
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    xdotool key --window "$wid" Escape
  else
    "$X11_CLOSE" "$TITLE" || fail "$program: close request not sent"
  fi
  local status=0
  wait_for 60 bash -c "! kill -0 $pid" || fail "$program: still running 60 s after $how"
  wait "$pid" || status=$?
  [ "$status" = 0 ] || fail "$program/$how: exit status $status ($(cat "$dir/err"))"
  [ ! -e "$dir/data" ] || fail "$program: data/ left behind"
  [ "$(ls "$dir")" = "$(printf '%s\n' audio.raw "$PACK_NAME" "$MUSIC_NAME" err out | sort)" ] \
    || fail "$program: unexpected files: $(ls "$dir" | tr '\n' ' ')"

  # What the device was given: music, not silence.
  local rms
  rms=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$dir/audio.raw" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
  gt "$rms" 0.01 || fail "$program: recorded audio is silent (RMS $rms)"
  echo "ok: $program $how (audio RMS $rms)"
}

run_show intro_windowed escape
run_show intro escape
run_show intro_windowed close
