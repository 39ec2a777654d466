#!/usr/bin/env bash
# Moves each named cue of app/show_constants.h (the CUE_TIMES entries and WHITE_FLASH_TIME) by
# +0.3 s, one at a time, in a scratch copy of this tree, rebuilds and runs the tests, and
# prints which tests failed for each. It shows that a cue is one number: everything that hangs
# off it moves with it, and only what should change with the picture (the golden frames and
# what is measured on the built show) fails. Slow: one rebuild and test run per cue.
#
# Usage: scripts/move-cues.sh [seconds]   (default 0.3)
# MOVE_CUES_ONLY, when set, names the cues to move, in that order (e.g. "CUE_LOGO WHITE_FLASH_TIME").
# MOVE_CUES_BASELINE=0 skips the run of the unmoved tree.
#
# The tests run are every test of the test programs whose sources include the show's code
# (app/, tools/ or content/ headers): the unit tests of app, imaging, launch and tools, the show
# tests and the content tests. The other test programs (platform, display, assets, render3d)
# test their own folders and never read a cue, so they are left out.
#
# The copy and its build live in one mktemp folder, removed at the end. The build reuses
# ccache: with CCACHE_BASEDIR at the copy, the show's objects match a tree's own build (the
# test programs carry the copy's path in their definitions, so they are compiled once).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
shift_by=${1:-0.3}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/move-cues.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
mkdir -p "$tree"
# The working tree as it is, committed or not, without build trees or ignored files.
git -C "$here" ls-files -z --cached --others --exclude-standard |
  (cd "$here" && tar --null -T - -cf - 2>/dev/null) | tar -xf - -C "$tree"

header=$tree/app/show_constants.h
original=$scratch/show_constants.h.original
cp "$header" "$original"

export CCACHE_BASEDIR=$tree
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; exit 1; }

# The cue names in the order of the enum, and the times of CUE_TIMES in the same order.
mapfile -t cues < <(sed -n '/^enum Cue {/,/^};/p' "$original" | grep -o '^  CUE_[A-Z_]*' | grep -v CUE_COUNT | tr -d ' ')
names=("${cues[@]}" WHITE_FLASH_TIME)
if [[ -n ${MOVE_CUES_ONLY:-} ]]; then read -ra names <<<"$MOVE_CUES_ONLY"; fi

# Writes the header with cue $1 moved by $shift_by seconds.
move() {
  python3 - "$original" "$header" "$1" "$shift_by" "${cues[@]}" <<'EOF'
import re, sys
src, dst, name, by, cues = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5:]
text = open(src).read()
def moved(v):
    return repr(round(float(v) + by, 9))
if name in cues:
    m = re.search(r'(constexpr double CUE_TIMES\[CUE_COUNT\] = \{)([^}]*)(\};)', text)
    times = [t.strip() for t in m.group(2).split(',')]
    i = cues.index(name)
    times[i] = moved(times[i])
    text = text[:m.start(2)] + ', '.join(times) + text[m.end(2):]
else:
    m = re.search(r'(constexpr double ' + name + r' = )([0-9.]+)(;)', text)
    text = text[:m.start(2)] + moved(m.group(2)) + text[m.end(2):]
open(dst, 'w').write(text)
EOF
}

# The test programs that include the show's code, and what they need to run.
programs=()
for dir in "$tree"/tests/*/; do
  name=$(basename "$dir")
  if grep -qs '#include "\(app\|tools\|content\)/' "$dir"*.cpp; then programs+=("test_$name"); fi
done
targets=("${programs[@]}" intro intro_windowed capture frame_hashes flash_check content)

# Builds the chosen programs and runs their tests; prints the failed tests' names.
run_tests() {
  local log=$scratch/$1 target_args=()
  for t in "${targets[@]}"; do target_args+=(--target "$t"); done
  if ! nice cmake --build "$tree/build" -j2 "${target_args[@]}" >"$log.build" 2>&1; then
    echo "(build failed: $(grep -m1 'error' "$log.build"))"
    return
  fi
  # Every test of those programs, by the names CTest gives them (Suite.Test).
  local names=() suite line
  for p in "${programs[@]}"; do
    while IFS= read -r line; do
      line=${line%%#*}
      if [[ $line == "  "* ]]; then
        names+=("$suite${line//[[:space:]]/}")
      elif [[ $line == *. ]]; then
        suite=$line
      fi
    done < <("$tree/build/tests/$p" --gtest_list_tests 2>/dev/null)
  done
  local regex
  regex="^($(IFS='|'; echo "${names[*]}"))\$"
  (cd "$tree/build" && nice ctest -R "$regex" -j2 --timeout 900 >"$log.ctest" 2>&1) || true
  local failed total
  failed=$(sed -n '/The following tests FAILED/,$p' "$log.ctest" | grep -o '^[[:space:]]*[0-9]* - [^ ]*' |
    sed 's/^[[:space:]]*[0-9]* - //' | tr '\n' ' ')
  total=$(grep -o '[0-9]* tests failed out of [0-9]*' "$log.ctest" | tail -1)
  echo "${failed:-none} (${total:-no summary})"
}

printf '%-22s %s\n' "cue moved +${shift_by} s" "tests failed"
echo "test programs: ${programs[*]}"
if [[ ${MOVE_CUES_BASELINE:-1} != 0 ]]; then
  printf '%-22s %s\n' "(none: the tree as is)" "$(run_tests baseline)"
fi
for name in "${names[@]}"; do
  move "$name"
  printf '%-22s %s\n' "$name" "$(run_tests "$name")"
done
cp "$original" "$header"
