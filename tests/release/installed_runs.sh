#!/usr/bin/env bash
# Two installed runs at once, from two folders, both play (headless), each in its own private
# run folder; one starts in a read-only folder. A third whose show is killed leaves nothing. When both have ended, nothing is left anywhere
# a program may write: the two working folders, $XDG_RUNTIME_DIR, $TMPDIR and $HOME are as
# they were, and the installed tree (read-only too) is unchanged.
#   installed_runs.sh BUILD-DIR VERSION
source "$(dirname "$0")/lib.sh"
BUILD=$1 VERSION=$2

prefix=$REL_TMP/prefix
cmake --install "$BUILD" --prefix "$prefix" >"$REL_TMP/install.log" 2>&1 ||
  fail "cmake --install failed: $(tail -5 "$REL_TMP/install.log")"
chmod -R a-w "$prefix"
(cd "$prefix" && find . -printf '%p %s %m\n' | sort) >"$REL_TMP/prefix.before"

headless_env
user_folder "$REL_TMP/read-only" 555
user_folder "$REL_TMP/writable" 755
user_folder "$REL_TMP/sound" 755
installed_runs_from_anywhere "$prefix/bin" prefix

# The disk audio driver writes what the show plays to a file, in real time: the music has
# started once anything but silence is in it (the loading is silent).
start_run() {  # <name> <folder>
  (cd "$2" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$REL_TMP/sound/$1.raw" \
    exec "${AS_USER[@]}" "$prefix/bin/intro_windowed") >"$REL_TMP/$1.out" 2>&1 &
  TEST_PIDS+=($!)
}
plays() { [ -s "$1" ] && [ -n "$(tr -d '\0' <"$1" | head -c 1)" ]; }

start_run a "$REL_TMP/read-only"
start_run b "$REL_TMP/writable"
pid_a=${TEST_PIDS[0]} pid_b=${TEST_PIDS[1]}
for run in a b; do
  wait_for 90 plays "$REL_TMP/sound/$run.raw" || fail "run $run never played: $(cat "$REL_TMP/$run.out")"
done
kill -0 "$pid_a" && kill -0 "$pid_b" || fail "a run ended early: $(cat "$REL_TMP"/[ab].out)"
folders=$(ls "$XDG_RUNTIME_DIR")
[ "$(echo "$folders" | wc -l)" -eq 2 ] || fail "two runs should have two run folders, not: $folders"
echo "ok both runs play at once, from $(echo $folders)"

# A termination request reaches the show through the waiting process; the show ends as on a
# close (status 0) and the run folders go.
kill -TERM "$pid_a" "$pid_b"
for pid in "$pid_a" "$pid_b"; do
  status=0; wait "$pid" || status=$?
  [ $status -eq 0 ] || fail "a run ended with status $status: $(cat "$REL_TMP"/[ab].out)"
done
TEST_PIDS=()
for run in a b; do
  [ ! -s "$REL_TMP/$run.out" ] || grep -qv . "$REL_TMP/$run.out" ||
    echo "note: run $run printed: $(cat "$REL_TMP/$run.out")"
done
expect_empty "$REL_TMP/read-only" "$REL_TMP/writable" "$XDG_RUNTIME_DIR" "$TMPDIR" "$HOME"

# A show that dies at once (SIGKILL: no handler runs) still leaves no run folder: the process
# that waits for it removes it, and ends by the same signal.
start_run c "$REL_TMP/writable"
pid_c=${TEST_PIDS[0]}
show_of() { pgrep -P "$1"; }
has_run_folder() { [ -n "$(ls -A "$XDG_RUNTIME_DIR")" ]; }
wait_for 60 show_of "$pid_c" || fail "run c started no show: $(cat "$REL_TMP/c.out")"
has_run_folder || fail "run c's show runs without a run folder"
kill -KILL "$(show_of "$pid_c")"
status=0; wait "$pid_c" || status=$?
TEST_PIDS=()
[ $status -eq 137 ] || fail "after its show was killed, the run ended with status $status, not 137"
expect_empty "$REL_TMP/writable" "$XDG_RUNTIME_DIR" "$TMPDIR" "$HOME"
echo "ok a killed show leaves nothing either"
(cd "$prefix" && find . -printf '%p %s %m\n' | sort) | cmp -s - "$REL_TMP/prefix.before" || fail "the installed tree changed"
echo "ok both ended; nothing left anywhere"
