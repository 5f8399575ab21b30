#!/usr/bin/env bash
# Every script of scripts/ answers --help with its help and does nothing else: run on a copy of
# the folder alone, with only the commands a help needs on PATH, each exits 0, prints its help,
# says nothing on standard error, and leaves the copy as it was. A script that began its work
# instead (a build, a map, a display) would fail for want of a command or a file, or leave
# something behind. lib.sh is left out: the scripts source it, and it does nothing run alone.
set -euo pipefail
scripts=$1
work=$(mktemp -d -t cloth-help-XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tree" "$work/path"
cp -r "$scripts" "$work/tree/scripts"
for tool in dirname sed cat rm; do
  ln -s "$(command -v "$tool")" "$work/path/$tool"
done
before=$(cd "$work/tree" && find . | sort)

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

checked=0
for script in "$work"/tree/scripts/*; do
  name=${script##*/}
  case $name in
    lib.sh) continue ;;
    *.sh) run=("$BASH" "$script") ;;
    *.py) run=(/usr/bin/python3 "$script") ;;
    *) continue ;;
  esac
  status=0
  (cd "$work" && PATH=$work/path "${run[@]}" --help) </dev/null >"$work/help" 2>"$work/errors" ||
    status=$?
  [ "$status" -eq 0 ] || fail "$name --help: exit status $status: $(cat "$work/errors")"
  [ ! -s "$work/errors" ] || fail "$name --help wrote to standard error: $(cat "$work/errors")"
  [ -s "$work/help" ] || fail "$name --help printed nothing"
  [ "$(cd "$work/tree" && find . | sort)" = "$before" ] ||
    fail "$name --help changed the tree: $(cd "$work/tree" && find . | sort | diff <(echo "$before") -)"
  checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || fail "no script found in $scripts"
echo "scripts --help: $checked scripts, ok"
