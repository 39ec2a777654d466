#!/usr/bin/env bash
# scripts/run-web.sh on a port another program holds: one line saying so and naming the
# argument that picks another, status 1, and no build started. On a free port it serves the
# page. The script runs in a copy of the tree whose build step is a stand-in.
source "$E2E_DIR/lib.sh"

tree="$E2E_TMP/tree"
mkdir -p "$tree/scripts" "$tree/build-web/dist"
cp "$E2E_DIR/../../scripts/run-web.sh" "$tree/scripts/"
printf '#!/bin/sh\necho built >>"%s/built"\n' "$E2E_TMP" >"$tree/scripts/build-web.sh"
echo page >"$tree/build-web/dist/index.html"

# A listener on a port the system picks, held until the end.
mkfifo "$E2E_TMP/port"
python3 -c 'import signal, socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
print(s.getsockname()[1], flush=True)
signal.pause()' >"$E2E_TMP/port" &
TEST_PIDS+=($!)
read -r port <"$E2E_TMP/port"

status=0
bash "$tree/scripts/run-web.sh" "$port" >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
[ "$status" = 1 ] || fail "taken port: status $status, not 1 ($(cat "$E2E_TMP/err"))"
[ ! -s "$E2E_TMP/out" ] || fail "taken port: printed on stdout: $(cat "$E2E_TMP/out")"
[ "$(wc -l <"$E2E_TMP/err")" = 1 ] || fail "taken port: stderr is not one line: $(cat "$E2E_TMP/err")"
grep -qF "port $port is taken by another program; pick another with the port argument: bash scripts/run-web.sh $((port + 1))" \
  "$E2E_TMP/err" || fail "taken port: $(cat "$E2E_TMP/err")"
[ ! -e "$E2E_TMP/built" ] || fail "taken port: the build ran anyway"
echo "ok: taken port: $(cat "$E2E_TMP/err")"

# A free port: the one just held, once let go.
kill "${TEST_PIDS[-1]}"
wait "${TEST_PIDS[-1]}" 2>/dev/null || true
bash "$tree/scripts/run-web.sh" "$port" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
TEST_PIDS+=($!)
wait_output 30 "$E2E_TMP/out" "the show is at http://127.0.0.1:$port/" || fail "free port: no address ($(cat "$E2E_TMP/err"))"
[ "$(python3 -c "import urllib.request; print(urllib.request.urlopen('http://127.0.0.1:$port/index.html').read().decode().strip())")" = page ] \
  || fail "free port: the page is not served"
[ "$(cat "$E2E_TMP/built")" = built ] || fail "free port: the build did not run once"
echo "ok: free port $port serves the page"
