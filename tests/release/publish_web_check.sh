#!/usr/bin/env bash
# publish-web.sh as an organiser types it: a relative destination is taken from the working
# folder, --help helps, an unknown option is refused, and neither creates a folder named after
# itself. The page's files are stand-ins (the script copies what the build's page_files.txt
# lists, as they are).
source "$(dirname "$0")/lib.sh"
script=$1
build=$REL_TMP/web-build
mkdir -p "$build/dist" "$REL_TMP/work"
files=(index.html show.js intro.wasm "a pack" "the soundtrack.mp3")
printf '%s\n' "${files[@]}" >"$build/page_files.txt"
for f in "${files[@]}"; do
  echo "$f" >"$build/dist/$f"
done
echo "not the page's" >"$build/dist/stray.txt"
cd "$REL_TMP/work"

bash "$script" site "$build" >out 2>err || fail "a relative destination failed: $(cat err)"
[ "$(ls site | wc -l)" -eq ${#files[@]} ] && cmp -s site/intro.wasm "$build/dist/intro.wasm" &&
  cmp -s "site/the soundtrack.mp3" "$build/dist/the soundtrack.mp3" || fail "site holds $(ls site)"
bash "$script" nested/site "../web-build" >out 2>err || fail "a relative build folder failed: $(cat err)"
[ "$(ls nested/site | wc -l)" -eq ${#files[@]} ] || fail "nested/site holds $(ls nested/site)"
rm -rf site nested out err
# A listed file missing from dist/ stops the copy before anything is written.
mv "$build/dist/intro.wasm" "$build/intro.wasm"
status=0; bash "$script" site "$build" >out 2>err || status=$?
[ $status -eq 1 ] && grep -q "intro.wasm is missing" err && [ ! -e site ] || fail "a missing file: status $status: $(cat err)"
mv "$build/intro.wasm" "$build/dist/intro.wasm"
rm -f out err

status=0; bash "$script" "" "$build" >out 2>&1 || status=$?
[ $status -eq 2 ] || fail "an empty destination: status $status: $(cat out)"
rm -f out
for case in "--help:0" "-h:0" "--bogus:2" "--dest=x:2" "a b c:2"; do
  args=${case%:*} want=${case##*:}
  status=0
  # shellcheck disable=SC2086
  bash "$script" $args "$build" >out 2>err || status=$?
  [ $status -eq "$want" ] || fail "publish-web.sh $args: status $status, not $want ($(cat err))"
  [ "$want" -ne 0 ] || grep -q "^usage: publish-web.sh" out || fail "publish-web.sh $args printed no usage"
  case $args in --bogus) grep -q -- "unknown option --bogus" err || fail "--bogus not named: $(cat err)" ;; esac
  rm -f out err
  [ -z "$(ls -A)" ] || fail "publish-web.sh $args left $(ls -A)"
done
echo "ok publish-web.sh: relative folders, --help, refused options"
