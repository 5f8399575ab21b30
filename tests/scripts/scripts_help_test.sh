#!/usr/bin/env bash
# Every script of scripts/ answers --help with its help and does nothing else: run on a copy of
# the folder alone, with only the commands a help needs on PATH, each exits 0, prints its help
# from a first line "Usage: ...", says nothing on standard error, and leaves the copy as it was.
# A script that began its work instead (a build, a map, a display) would fail for want of a
# command or a file, or leave something behind. lib.sh, which the scripts source, answers too.
# The Python helpers are also started by an interpreter that cannot import Debian's packages
# (Debian's own with -S, as a python3 of pyenv would be): they must run again under
# /usr/bin/python3 and give the same help.
set -euo pipefail
# As a user runs them: Python then writes its caches beside a module it imports.
unset PYTHONDONTWRITEBYTECODE
scripts=$1
work=$(mktemp -d -t cloth-help-XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tree" "$work/path"
cp -r "$scripts" "$work/tree/scripts"
for tool in dirname sed awk cat rm; do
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
    *.sh) runs=("$BASH") ;;
    *.py) runs=(/usr/bin/python3 "/usr/bin/python3 -S") ;;
    *) continue ;;
  esac
  for interpreter in "${runs[@]}"; do
    read -r -a run <<<"$interpreter"
    status=0
    (cd "$work" && PATH=$work/path "${run[@]}" "$script" --help) </dev/null >"$work/help" \
      2>"$work/errors" || status=$?
    what="$name --help (${run[*]})"
    [ "$status" -eq 0 ] || fail "$what: exit status $status: $(cat "$work/errors")"
    [ ! -s "$work/errors" ] || fail "$what wrote to standard error: $(cat "$work/errors")"
    [ -s "$work/help" ] || fail "$what printed nothing"
    first=$(sed -n 1p "$work/help")
    [ "${first#Usage: }" != "$first" ] || fail "$what: the first line is not 'Usage: ...': $first"
    [ "$(cd "$work/tree" && find . | sort)" = "$before" ] ||
      fail "$what changed the tree: $(cd "$work/tree" && find . | sort | diff <(echo "$before") -)"
  done
  checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || fail "no script found in $scripts"
echo "scripts --help: $checked scripts, ok"
