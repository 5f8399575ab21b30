#!/usr/bin/env bash
# lintor and vevra share no code by design; the few texts they both need are deliberate copies.
# This test fails when a copy drifts from its twin, and shows how: temporary_file.h and
# out_of_memory.h are the same in both programs, temporary_file.cpp and out_of_memory.cpp the
# same but for the include of their own header, and each of the other copies is the text of a
# source between its opening line, which ends "fails when the copies differ.", and "// End of
# the copy." (the opening line names the twin, so it is left out).
set -euo pipefail
root=$1
failed=0

fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# same WHAT TEXT-A TEXT-B: the two texts are equal and not empty.
same() {
  local what=$1 a=$2 b=$3
  if [ -z "$a" ] || [ -z "$b" ]; then
    fail "$what: a copy is missing or empty"
  elif [ "$a" != "$b" ]; then
    fail "$what differ:"
    diff <(printf '%s\n' "$a") <(printf '%s\n' "$b") >&2 || true
  fi
}

# marked FILE: the copied text of FILE, from its one marked block; nothing when the file has
# not exactly one opening line and one closing line.
marked() {
  local opening closing
  opening=$(grep -c 'fails when the copies differ\.$' "$1" || true)
  closing=$(grep -c '^// End of the copy\.$' "$1" || true)
  if [ "$opening" -ne 1 ] || [ "$closing" -ne 1 ]; then
    echo "$1 has $opening opening and $closing closing lines of a copy, not one each" >&2
    return 0
  fi
  sed -n '/fails when the copies differ\.$/,/^\/\/ End of the copy\.$/p' "$1" | sed '1d;$d'
}

# The source with the include of its own header left out.
own_include='^#include "[a-z]*/[a-z]*/temporary_file\.h"$'

same "lintor/app/temporary_file.h and vevra/gpu/temporary_file.h" \
  "$(cat "$root/lintor/app/temporary_file.h")" "$(cat "$root/vevra/gpu/temporary_file.h")"
same "lintor/app/temporary_file.cpp and vevra/gpu/temporary_file.cpp" \
  "$(grep -v "$own_include" "$root/lintor/app/temporary_file.cpp")" \
  "$(grep -v "$own_include" "$root/vevra/gpu/temporary_file.cpp")"
same "lintor/app/out_of_memory.h and vevra/app/out_of_memory.h" \
  "$(cat "$root/lintor/app/out_of_memory.h")" "$(cat "$root/vevra/app/out_of_memory.h")"
own_include='^#include "[a-z]*/app/out_of_memory\.h"$'
same "lintor/app/out_of_memory.cpp and vevra/app/out_of_memory.cpp" \
  "$(grep -v "$own_include" "$root/lintor/app/out_of_memory.cpp")" \
  "$(grep -v "$own_include" "$root/vevra/app/out_of_memory.cpp")"
for file in app/shell.cpp app/main.cpp app/command_line.cpp; do
  same "the copies in lintor/$file and vevra/$file" \
    "$(marked "$root/lintor/$file")" "$(marked "$root/vevra/$file")"
done

[ "$failed" -eq 0 ] && echo "the copies are alike"
exit "$failed"
