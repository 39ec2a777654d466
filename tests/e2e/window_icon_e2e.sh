#!/usr/bin/env bash
# The window carries the program's icon (the 64 px one the build draws, build/icons), so the
# window manager and the task switcher show it.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
start_xvfb
TITLE="borvindalesk 20005 invitation"
icon="$SHOW_DIR/../icons/icon-64.png"
[ -f "$icon" ] || fail "no $icon: the content is not built"

dir="$E2E_TMP/run"
mkdir -p "$dir"
cp "$SHOW_DIR/$PACK_NAME" "$SHOW_DIR/$MUSIC_NAME" "$dir/"
(cd "$dir" && SDL_AUDIODRIVER=dummy exec "$SHOW_DIR/intro_windowed") >"$dir/out" 2>"$dir/err" &
pid=$!
TEST_PIDS+=($pid)
wid=$(window_id 60 "$TITLE") || fail "no window ($(cat "$dir/err"))"
# The property holds width, height, then ARGB words; xprop may draw the icon instead of listing
# it, so read the numbers from the 32-bit listing. A window found by its title while the show
# sets itself up may be gone a moment later: look it up again until one answers.
read_icon() {
  wid=$(window_id 5 "$TITLE") &&
    xprop -id "$wid" -notype _NET_WM_ICON >"$dir/icon.txt" &&
    xprop -id "$wid" -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON >"$dir/listing"
}
wait_for 60 read_icon || fail "xprop could not read the window's icon ($(cat "$dir/err"))"
tr -d ' ' <"$dir/listing" | cut -d= -f2 | tr ',' '\n' >"$dir/words"
[ "$(sed -n 1p "$dir/words")" = 64 ] && [ "$(sed -n 2p "$dir/words")" = 64 ] ||
  fail "the window's icon is not 64x64: $(head -c 200 "$dir/icon.txt")"
# Its centre pixel (32, 32) is the built icon's, opaque.
word=$(sed -n "$((3 + 32 * 64 + 32))p" "$dir/words")
expected=$(convert "$icon" -crop 1x1+32+32 -depth 8 txt:- | tail -n 1 | sed -E 's/.*#([0-9A-Fa-f]{6}).*/\1/')
[ "$(printf '%08x' "$word")" = "ff$(echo "$expected" | tr 'A-F' 'a-f')" ] ||
  fail "the icon's centre is $(printf '%08x' "$word"), the built icon's ff$expected"
# A termination request ends the show cleanly either way: as a quit (status 0) once it plays,
# or, while it is still unpacking (a loaded machine), by the signal (143) after it has removed
# what it unpacked.
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || [ "$status" = 143 ] || fail "the show ended with status $status after a termination request"
[ ! -e "$dir/data" ] || fail "the show left data/ behind after a termination request"
echo "ok the window's icon is the built 64 px icon"
