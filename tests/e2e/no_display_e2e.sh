#!/usr/bin/env bash
# Both programs on a machine with no display, SDL left to choose its video driver (no
# DISPLAY, no WAYLAND_DISPLAY, no SDL_VIDEODRIVER): one line on stderr saying there is no
# display and how to get a video instead, exit status 1, nothing left in the folder.
# Once with XDG_RUNTIME_DIR as a login session sets it, once without, as under cron or in a
# container (there the Wayland client library must not be left to add a complaint of its own).
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
mkdir -m 700 "$E2E_TMP/run"

for runtime in "XDG_RUNTIME_DIR=$E2E_TMP/run" "-u XDG_RUNTIME_DIR"; do
  for program in intro_windowed intro; do
    dir="$E2E_TMP/$program"
    rm -rf "$dir"
    mkdir -p "$dir"
    cp "$SHOW_DIR/$PACK_NAME" "$SHOW_DIR/$MUSIC_NAME" "$dir/"
    status=0
    (cd "$dir" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $runtime timeout 60 "$SHOW_DIR/$program") \
      >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
    [ "$status" = 1 ] || fail "$program: exit status $status, not 1 (stderr: $(cat "$E2E_TMP/err"))"
    [ ! -s "$E2E_TMP/out" ] || fail "$program: printed on stdout: $(cat "$E2E_TMP/out")"
    [ "$(wc -l <"$E2E_TMP/err")" = 1 ] || fail "$program: stderr is not one line: $(cat "$E2E_TMP/err")"
    grep -q "there is no display" "$E2E_TMP/err" || fail "$program: does not say there is no display: $(cat "$E2E_TMP/err")"
    grep -qF "cd build/show && ./capture show.mp4" "$E2E_TMP/err" || fail "$program: no word of the capture tool"
    [ "$(ls "$dir")" = "$(printf '%s\n' "$PACK_NAME" "$MUSIC_NAME" | sort)" ] || fail "$program: left $(ls "$dir" | tr '\n' ' ')"
    echo "ok: $program without a display ($runtime): $(cat "$E2E_TMP/err")"
  done
done
