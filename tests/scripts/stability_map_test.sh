#!/usr/bin/env bash
# scripts/stability-map.sh on a tiny map (one key, 0 and 1 presses, 9 sweeps, a tolerance and 9
# sweeps with the strain limit: six cells of lintor's sheet, 150 steps each). GNU parallel's
# --halt, given through its PARALLEL variable, stops the map after two cells, killing the cell
# still running, as an interrupt does: the map says so and fails; --resume then runs exactly the
# cells the joblog lacks and keeps the lines of those that finished. The resumed map's table is
# that of a map run straight through (on the machines of an sshloginfile that names only this
# one), but for the times. While another map holds the folder, a map refuses to start and leaves
# the cells alone, and a bad command line is refused before anything is written. No map leaves a
# temporary behind.
set -euo pipefail
map=$1
bench=$2
work=$(mktemp -d -t cloth-map-XXXXXX)
trap 'rm -rf "$work"' EXIT
# The maps' temporaries, which must be gone when they end, the interrupted one's too.
mkdir "$work/temporaries"
export TMPDIR=$work/temporaries

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

space=(--keys A --presses 0-1 --solves 9,tol0.01,9+limit --grid 20 --steps 150 --jobs 2 --bench "$bench")
cells=6
resumed=$work/resumed

status=0
PARALLEL="--halt now,done=2" bash "$map" "${space[@]}" --out "$resumed" </dev/null \
  >"$work/first.out" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "the interrupted map: exit status $status, not 1: $(cat "$work/first.out")"
grep -q 'cells finished.*--resume goes on' "$work/first.out" ||
  fail "the interrupted map does not say how to go on: $(cat "$work/first.out")"
[ ! -e "$resumed/stability.csv" ] || fail "the interrupted map wrote a table"
cp "$resumed/joblog" "$work/first.joblog"
first=$(tail -n +2 "$work/first.joblog" | cut -f 1 | sort)
[ "$(wc -l <<<"$first")" -lt "$cells" ] || fail "the map was not interrupted: $first"

bash "$map" "${space[@]}" --out "$resumed" --resume </dev/null >"$work/resume.out" 2>&1 ||
  fail "the resumed map: $(cat "$work/resume.out")"
head -n "$(wc -l <"$work/first.joblog")" "$resumed/joblog" | cmp -s - "$work/first.joblog" ||
  fail "the resumed map changed the joblog of the cells that had finished"
second=$(tail -n +"$(($(wc -l <"$work/first.joblog") + 1))" "$resumed/joblog" | cut -f 1 | sort)
[ "$(sort <<<"$first"$'\n'"$second")" = "$(seq "$cells")" ] ||
  fail "the resumed map ran cells $second after $first, not the $cells cells once each"

echo : >"$work/machines"
bash "$map" "${space[@]}" --out "$work/straight" --sshloginfile "$work/machines" </dev/null \
  >"$work/straight.out" 2>&1 || fail "the straight map: $(cat "$work/straight.out")"
without_times() {
  cut -d, -f 1-8,11- "$1"
}
[ "$(without_times "$resumed/stability.csv")" = "$(without_times "$work/straight/stability.csv")" ] ||
  fail "the resumed map's table differs from the straight map's:
$(diff <(without_times "$resumed/stability.csv") <(without_times "$work/straight/stability.csv"))"
[ "$(wc -l <"$resumed/stability.csv")" -eq $((cells + 1)) ] || fail "not $cells rows"
grep -q '^A,1,9,diverged,' "$resumed/stability.csv" ||
  fail "one press of A at 9 sweeps did not diverge: $(cat "$resumed/stability.csv")"
[ -s "$resumed/stability-A.png" ] || fail "no picture"

# A map holding the folder: the lock a running map takes.
exec 8>>"$resumed/lock"
flock 8
before=$(cd "$resumed" && find . -type f -exec md5sum {} + | sort)
status=0
bash "$map" "${space[@]}" --out "$resumed" </dev/null >"$work/locked.out" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q 'another map is running' "$work/locked.out" ||
  fail "a second map in a held folder: exit status $status: $(cat "$work/locked.out")"
[ "$(cd "$resumed" && find . -type f -exec md5sum {} + | sort)" = "$before" ] ||
  fail "a second map changed the folder of the one running"
exec 8>&-

for bad in "--keys A1" "--presses 3-1" "--solves 9,fast" "--keys AQ"; do
  status=0
  # shellcheck disable=SC2086
  bash "$map" "${space[@]}" $bad --out "$resumed" </dev/null >"$work/bad.out" 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "$bad: exit status $status, not 2: $(cat "$work/bad.out")"
  [ "$(cd "$resumed" && find . -type f -exec md5sum {} + | sort)" = "$before" ] ||
    fail "$bad changed the map's folder"
done
left=$(ls -A "$work/temporaries")
[ -z "$left" ] || fail "the maps left temporaries behind: $left"
echo "stability-map.sh: ok"
