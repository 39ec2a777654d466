# Shared by the release tests: a scratch folder removed at exit, waiting with limits (never a
# fixed sleep), and running as an ordinary user. Root ignores file modes, so when the tests run
# as root the programs under test run as nobody: then a read-only folder is read-only to them.
source "$(dirname "${BASH_SOURCE[0]}")/../support/shell_lib.sh"
REL_TMP=$TEST_TMP
chmod 755 "$REL_TMP"

if [ "$(id -u)" -eq 0 ]; then
  AS_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  AS_USER=()
fi
as_user() { "${AS_USER[@]}" "$@"; }

# user_folder <path> [mode]: a folder the user under test owns (mode 700 unless given).
user_folder() {
  mkdir -p "$1"
  [ "$(id -u)" -ne 0 ] || chown 65534:65534 "$1"
  chmod "${2:-700}" "$1"
}

# The environment of a run: headless drivers, and every place a program may write pointed into
# the scratch folder so that "nothing left anywhere" can be checked.
headless_env() {
  export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  user_folder "$REL_TMP/runtime"
  user_folder "$REL_TMP/home"
  user_folder "$REL_TMP/tmp"
  export XDG_RUNTIME_DIR=$REL_TMP/runtime HOME=$REL_TMP/home TMPDIR=$REL_TMP/tmp
}

# expect_empty <folder>...: each exists and holds nothing.
expect_empty() {
  local f
  for f in "$@"; do
    [ -d "$f" ] || fail "$f is gone"
    [ -z "$(ls -A "$f")" ] || fail "$f is not empty: $(ls -A "$f" | tr '\n' ' ')"
  done
}

# installed_runs_from_anywhere <bin-folder> <label>: --version and a frame of capture from an
# empty folder that holds nothing of the show; only the frame is written, nothing else anywhere.
installed_runs_from_anywhere() {
  local bin=$1 label=$2 here
  here=$REL_TMP/empty-$label
  user_folder "$here" 755
  local version
  version=$(cd "$here" && as_user "$bin/intro_windowed" --version) || fail "$label: intro_windowed --version failed"
  [ "$version" = "intro_windowed $VERSION" ] || fail "$label: --version printed '$version'"
  (cd "$here" && as_user "$bin/capture" --frame 30 frame30.png) >"$REL_TMP/capture.out" 2>&1 ||
    fail "$label: capture --frame 30 failed: $(cat "$REL_TMP/capture.out")"
  [ "$(ls -A "$here")" = "frame30.png" ] || fail "$label: the working folder holds $(ls -A "$here" | tr '\n' ' ')"
  file "$here/frame30.png" | grep -q "PNG image data, 1280 x 960" || fail "$label: $(file "$here/frame30.png")"
  expect_empty "$XDG_RUNTIME_DIR" "$HOME" "$TMPDIR"
  echo "ok $label: --version and capture --frame 30 from an empty folder"
}
