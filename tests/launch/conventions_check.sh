#!/usr/bin/env bash
# Every program follows the same command-line conventions: --help to stdout with status 0,
# --version as "<name> <version>", an unknown option named on stderr with status 2, and none
# of it touches the working folder (each runs in an empty one).
#   conventions_check.sh VERSION PROGRAM...
set -euo pipefail
version=$1; shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for program in "$@"; do
  name=$(basename "$program")
  cd "$work"
  status=0; "$program" --help >out 2>err || status=$?
  [ $status -eq 0 ] || fail "$name --help: status $status"
  [ ! -s err ] || fail "$name --help wrote to stderr: $(cat err)"
  head -1 out | grep -q "^usage: $name" || fail "$name --help: first line is '$(head -1 out)'"
  case $name in
    intro|intro_windowed)
      grep -q "contains flashing lights that may affect photosensitive viewers" out ||
        fail "$name --help carries no warning about flashing lights" ;;
  esac

  status=0; "$program" --version >out 2>err || status=$?
  [ $status -eq 0 ] || fail "$name --version: status $status"
  [ "$(cat out)" = "$name $version" ] || fail "$name --version printed '$(cat out)'"

  for bad in --no-such-option --no-such-option=3; do
    status=0; "$program" "$bad" >out 2>err || status=$?
    [ $status -eq 2 ] || fail "$name $bad: status $status, not 2"
    [ ! -s out ] || fail "$name $bad wrote to stdout"
    [ "$(wc -l <err)" -eq 1 ] || fail "$name $bad: not one line on stderr: $(cat err)"
    grep -q "^$name: unknown option --no-such-option" err || fail "$name $bad: stderr is '$(cat err)'"
  done
  rm -f out err
  [ -z "$(ls -A "$work")" ] || fail "$name left files in the working folder: $(ls -A "$work")"
  echo "ok $name"
done
