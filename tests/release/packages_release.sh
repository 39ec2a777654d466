#!/usr/bin/env bash
# The packages as a user gets them: cpack builds the .deb and the .tar.gz from the build tree;
# the .deb installs with dpkg, its programs run from an empty unrelated folder, its launchers
# and metainfo validate, and purging it leaves none of its files; the archive's tree runs the
# same way from a read-only copy.
#   packages_release.sh BUILD-DIR VERSION PACKAGE APP-ID      (as root, or with sudo -n)
source "$(dirname "$0")/lib.sh"
BUILD=$1 VERSION=$2 PACKAGE=$3 APP_ID=$4

if [ "$(id -u)" -eq 0 ]; then SUDO=(); elif sudo -n true 2>/dev/null; then SUDO=(sudo -n); else
  echo "installing a .deb needs root (or sudo without a password): skipped"; exit 77
fi
for tool in dpkg desktop-file-validate appstreamcli file; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/install-deps.sh dev installs it)"
done
if dpkg-query -W -f='${Status}' "$PACKAGE" 2>/dev/null | grep -q " installed$"; then
  fail "$PACKAGE is already installed on this machine: purge it first, so that what the test removes is its own"
fi

cpack --config "$BUILD/CPackConfig.cmake" -B "$REL_TMP/packages" >"$REL_TMP/cpack.log" 2>&1 ||
  fail "cpack failed: $(tail -5 "$REL_TMP/cpack.log")"
deb=$(ls "$REL_TMP"/packages/"${PACKAGE}_${VERSION}"_*.deb)
tgz=$(ls "$REL_TMP"/packages/"$PACKAGE-$VERSION"-*.tar.gz)
dpkg-deb -f "$deb" Depends | grep -q "libsdl2" || fail "the .deb's Depends lacks SDL2: $(dpkg-deb -f "$deb" Depends)"

purge() { "${SUDO[@]}" dpkg --purge "$PACKAGE" >/dev/null 2>&1 || true; }
trap 'purge; test_cleanup' EXIT
"${SUDO[@]}" dpkg -i "$deb" >"$REL_TMP/dpkg.log" 2>&1 || fail "dpkg -i failed: $(cat "$REL_TMP/dpkg.log")"
dpkg -L "$PACKAGE" >"$REL_TMP/files"
bin=/usr/bin
[ -x $bin/intro_windowed ] && [ -x $bin/intro ] && [ -x $bin/capture ] || fail "the programs are not in $bin"

headless_env
installed_runs_from_anywhere $bin deb

desktop-file-validate /usr/share/applications/"$APP_ID".desktop /usr/share/applications/"$APP_ID".fullscreen.desktop ||
  fail "desktop-file-validate refused the launchers"
appstreamcli validate --no-net /usr/share/metainfo/"$APP_ID".metainfo.xml >"$REL_TMP/as.log" 2>&1 ||
  fail "appstreamcli refused the metainfo: $(cat "$REL_TMP/as.log")"
for size in 16 32 48 64 128 256; do
  file /usr/share/icons/hicolor/${size}x${size}/apps/"$APP_ID".png | grep -q "PNG image data, $size x $size" ||
    fail "no ${size} px icon"
done
for page in man6/intro_windowed.6.gz man6/$PACKAGE.6.gz man1/capture.1.gz; do
  [ -f /usr/share/man/$page ] || fail "no man page $page"
done
zgrep -q "photosensitive" /usr/share/man/man6/intro_windowed.6.gz || fail "the man page has no warning about flashing lights"
echo "ok deb: installed, launchers, metainfo and icons valid"

"${SUDO[@]}" dpkg --purge "$PACKAGE" >"$REL_TMP/dpkg.log" 2>&1 || fail "dpkg --purge failed: $(cat "$REL_TMP/dpkg.log")"
! dpkg-query -W -f='${Status}' "$PACKAGE" 2>/dev/null | grep -q " installed$" || fail "$PACKAGE still installed"
# Every file the package held is gone, and so are the folders that were its alone.
while IFS= read -r path; do
  [ -d "$path" ] && continue
  [ ! -e "$path" ] && [ ! -L "$path" ] || fail "left after purging: $path"
done <"$REL_TMP/files"
for folder in /usr/share/$PACKAGE /usr/share/doc/$PACKAGE; do
  [ ! -e "$folder" ] || fail "left after purging: $folder"
done
echo "ok deb: purged, nothing left"

# The archive, unpacked and made read-only, runs from wherever it is.
mkdir "$REL_TMP/archive"
tar -xzf "$tgz" -C "$REL_TMP/archive"
tree=$REL_TMP/archive/$(basename "$tgz" .tar.gz)
[ -x "$tree/bin/intro_windowed" ] || fail "the archive has no bin/intro_windowed"
chmod -R a-w "$REL_TMP/archive"
installed_runs_from_anywhere "$tree/bin" archive
