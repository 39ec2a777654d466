#!/usr/bin/env bash
# Builds, tests and writes everything an organiser publishes into OUTDIR (new or empty), each
# file named with the package and its version:
#   NAME_VERSION_ARCH.deb            the Debian 12 package (Depends from the linked libraries)
#   NAME-VERSION-linux-ARCH.tar.gz   the installed tree: unpack anywhere, run bin/intro_windowed
#   NAME-VERSION.mp4                 the show as a video: 1280x960, 60 fps, H.264 + AAC
#   NAME-VERSION-1080p.mp4           1920x1080 for players that fill a wide screen: the frame at
#                                    2x, centred on black, as the fullscreen program shows it on
#                                    a 1080p screen (nothing cropped: the slides use the whole
#                                    4:3 frame, and text reaches the picture's top edge)
#   NAME-VERSION-poster.png          a still: the title at 2 s, 1280x960
#   NAME-VERSION-contact-sheet.png   the loading and a frame every 5 s, labelled
#   NAME-VERSION-web/                the web edition's files, for any static web server
#   NAME-VERSION-RELEASE-NOTES.md    what it is, and the warning about flashing lights
#   SHA256SUMS                       the checksums of all the above (sha256sum -c SHA256SUMS)
#
#   bash scripts/release.sh [--no-tests] OUTDIR
# It builds a Release tree in build-release/ (installed prefix /usr) and the web edition in
# build-release-web/, runs the unit, content, show and installed-run tests (--no-tests skips
# them), and needs the developer packages (scripts/install-deps.sh dev). The videos use x264's
# "veryfast" preset (RELEASE_PRESET=NAME for another): measured on the 1280x960 video, 260 MB
# against the default "ultrafast"'s 351 MB (the show's noise is most of it).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: release.sh [--no-tests] OUTDIR"
tests=yes
args=()
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) echo "$usage"; awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    --no-tests) tests=no; shift ;;
    --) shift; args+=("$@"); break ;;
    -*) echo "release: unknown option $1 ($usage)" >&2; exit 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
[ ${#args[@]} -eq 1 ] && [ -n "${args[0]}" ] || { echo "$usage" >&2; exit 2; }
out=${args[0]}
if [ -e "$out" ] && [ -n "$(ls -A -- "$out")" ]; then
  echo "release: $out is not empty: give a new or empty folder" >&2
  exit 1
fi
mkdir -p -- "$out"
out=$(cd -- "$out" && pwd)
preset=${RELEASE_PRESET:-veryfast}
step() { echo "release: $*" >&2; }

build=$here/build-release
step "building $build"
bash "$here/scripts/build.sh" "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
if [ $tests = yes ]; then
  step "testing (unit, content, show, installed runs)"
  ctest --test-dir "$build" --output-on-failure -j2 --timeout 1800 -L 'unit|content|show' >"$build/release-tests.log" ||
    { tail -30 "$build/release-tests.log" >&2; echo "release: tests failed ($build/release-tests.log)" >&2; exit 1; }
  ctest --test-dir "$build" --output-on-failure -R installed_runs_release >>"$build/release-tests.log" ||
    { tail -30 "$build/release-tests.log" >&2; echo "release: tests failed ($build/release-tests.log)" >&2; exit 1; }
fi

version=$("$build/show/intro_windowed" --version | cut -d' ' -f2)
name=$(sed -n 's/^CPACK_PACKAGE_NAME:.*=//p; s/^set(CPACK_PACKAGE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake" | head -1)
[ -n "$name" ] || { echo "release: no package name in $build/CPackConfig.cmake" >&2; exit 1; }
base=$name-$version

step "packages"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
cp "$work"/*.deb "$work"/*.tar.gz "$out/"

step "videos, poster and contact sheet (x264 preset $preset)"
capture=$build/show/capture
(cd "$build/show" && "$capture" --preset "$preset" "$out/$base.mp4" &&
  "$capture" --preset "$preset" --size 1920x1080 "$out/$base-1080p.mp4" &&
  "$capture" --frame 2 "$out/$base-poster.png" &&
  "$capture" --sheet "$out/$base-contact-sheet.png") >/dev/null

step "web edition"
bash "$here/scripts/build-web.sh" "$here/build-release-web" "$build" >/dev/null
bash "$here/scripts/publish-web.sh" "$out/$base-web" "$here/build-release-web" >/dev/null

cp "$here/RELEASE-NOTES.md" "$out/$base-RELEASE-NOTES.md"
(cd "$out" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum >SHA256SUMS)
step "done: $out"
(cd "$out" && du -ab -- * | LC_ALL=C sort -k2)
