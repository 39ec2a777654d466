# Shared by the shell tests (end-to-end and release): a scratch folder and the processes a test
# starts, both gone at exit however the test ends; waiting with limits, never a fixed sleep.
set -euo pipefail

TEST_TMP=$(mktemp -d)
TEST_PIDS=()
test_cleanup() {
  for pid in "${TEST_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # A test may make parts of its folder read-only to check that nothing is written there.
  chmod -R u+w "$TEST_TMP" 2>/dev/null || true
  rm -rf "$TEST_TMP"
}
trap test_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# wait_for <seconds> <command...>: polls the command until it succeeds.
wait_for() {
  local limit=$1; shift
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
