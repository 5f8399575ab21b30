#!/usr/bin/env bash
# The shipped code and the tools stand on their own: no source under bench/, fuzz/, lintor/,
# tools/ or vevra/ includes a file from tests/, and no CMake file there names a folder of
# tests/. Fails naming every line that does.
set -uo pipefail
root=$1
cd "$root" || exit 1
found=$( (grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([./]*/)?tests/' \
  bench fuzz lintor tools vevra --include='*.h' --include='*.cpp' --include='*.cg'
  grep -rnE '(^|[^[:alnum:]_])tests/' bench fuzz lintor tools vevra --include=CMakeLists.txt
) | sort)
if [ -n "$found" ]; then
  echo "FAILED: shipped code or a tool leans on tests/:" >&2
  echo "$found" >&2
  exit 1
fi
echo "nothing outside tests/ leans on tests/"
