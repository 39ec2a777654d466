#!/usr/bin/env bash
# The README's run command on a machine without a display renders the show with capture and
# says where the video is; with a display (or a chosen SDL driver) it runs the windowed program.
# The script runs in a copy of the tree whose set-up steps and programs are stand-ins that
# record how they were called, so only the script's own choice is under test.
source "$E2E_DIR/lib.sh"

tree="$E2E_TMP/tree"
mkdir -p "$tree/scripts" "$tree/build/show"
cp "$E2E_DIR/../../scripts/run-show.sh" "$tree/scripts/"
for step in install-deps build; do printf '#!/bin/sh\n' >"$tree/scripts/$step.sh"; done
printf '#!/bin/sh\necho "capture $PWD $*"\n' >"$tree/build/show/capture"
printf '#!/bin/sh\necho "intro_windowed $PWD"\n' >"$tree/build/show/intro_windowed"
chmod +x "$tree/build/show/capture" "$tree/build/show/intro_windowed"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER bash "$tree/scripts/run-show.sh" 2>"$E2E_TMP/err")
[ "$out" = "capture $tree/build/show --force $tree/build/show.mp4" ] || fail "no display: ran '$out'"
grep -q "the show is in $tree/build/show.mp4" "$E2E_TMP/err" || fail "no display: did not say where the video is"

for setting in "DISPLAY=:7" "WAYLAND_DISPLAY=wayland-1" "SDL_VIDEODRIVER=dummy"; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$setting" bash "$tree/scripts/run-show.sh" 2>/dev/null)
  [ "$out" = "intro_windowed $tree/build/show" ] || fail "$setting: ran '$out'"
done
echo "run-show fallback: ok"
