#!/usr/bin/env bash
# The stability map: how many Jacobi sweeps a stiffer or lighter sheet needs. For each of three
# tuning keys (A: STRETCH_KS x 1.1, V: SHEAR_KS x 1.1, X: the particle mass / 1.1, the mass key
# that destabilises; Z never blows the sheet up within 20 presses), pressed 0 to 20 times before
# the first step, and each solve (9, 10, 12, 18, 36 and 72 sweeps a step, and sweeping to a
# tolerance), lintor-bench steps the sheet up to MAP_STEPS steps (default 3000) and says at which
# step it blew up, or that it stayed stable.
#
# Writes docs/stability.csv (one row a cell) and docs/stability.png (the step of the blow-up per
# cell, and beside it the time a step took), and prints the README's summary table. Every
# cell's trace stays in build/stability-map/. The cells are independent and run side by side,
# MAP_JOBS at a time (default half the cores, the machine being shared) under nice; a progress
# line counts them. Not part of the test command: it takes minutes (tests/lintor/physics checks
# a few cells in-process).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

steps=${MAP_STEPS:-3000}
jobs=${MAP_JOBS:-$((($(nproc) + 1) / 2))}
keys=(A V X)
most_presses=20
solves=(9 10 12 18 36 72 tol)
# The tolerance column: a relative residual of 1 %, with lintor's default cap.
tolerance=0.01
max_sweeps=1000

# An interrupted map ends the cells still running: each cell's shell (jobs -p names only this
# shell's live children) and the lintor-bench it waits for.
end_cells() {
  local cell
  for cell in $(jobs -p); do
    kill $(ps -o pid= --ppid "$cell") "$cell" 2>/dev/null || true
  done
  cleanup
}
trap end_cells EXIT

build_targets build lintor-bench >/dev/null
work=$root/build/stability-map
rm -rf "$work"
mkdir -p "$work" docs
# The map's own copy: a rebuild of build/ while it runs changes nothing of it.
bench=$work/lintor-bench
cp build/bench/lintor/lintor-bench "$bench"

# run_cell KEY PRESSES SOLVE: one cell's trace and its row,
# key,presses,solve,blew_up_at,steps,mean_sweeps,median_us (blew_up_at 0: stable).
run_cell() {
  local key=$1 presses=$2 solve=$3 name=$1-$2-$3 press=() options
  if [ "$solve" = tol ]; then
    options=(--tolerance "$tolerance" --max-sweeps "$max_sweeps")
  else
    options=(--sweeps "$solve")
  fi
  [ "$presses" -eq 0 ] || press=(--press "$(printf "%${presses}s" | tr ' ' "$key")")
  nice "$bench" "${press[@]}" "${options[@]}" --steps "$steps" --trace "$work/$name.csv" \
    >"$work/$name.timing" 2>/dev/null
  awk -F, -v key="$key" -v presses="$presses" -v solve="$solve" \
    -v timing="$(cat "$work/$name.timing")" '
    /^[0-9]/ { n++; sweeps += $2 }
    /^# diverged at step / { split($0, w, /[ :]/); blown = w[5] }
    END {
      split(timing, t, " ")
      printf "%s,%s,%s,%d,%d,%.2f,%s\n", key, presses, solve, blown, n, sweeps / n, t[2]
    }' "$work/$name.csv" >"$work/$name.row"
}

cells=()
for key in "${keys[@]}"; do
  for presses in $(seq 0 "$most_presses"); do
    for solve in "${solves[@]}"; do
      cells+=("$key $presses $solve")
    done
  done
done

start=$SECONDS
total=${#cells[@]}
done_cells=0
# The progress line is rewritten in place on a terminal; into a file or a pipe it is written
# anew at every tenth of the cells.
progress() {
  local line
  printf -v line 'stability map: %d of %d cells, %d s, %d at a time' \
    "$done_cells" "$total" $((SECONDS - start)) "$jobs"
  if [ -t 1 ]; then
    printf '\r%s' "$line"
  elif [ $((done_cells * 10 % total)) -lt 10 ]; then
    echo "$line"
  fi
}
failed=0
running=0
# one_done: waits for the next cell to end and counts it.
one_done() {
  wait -n || failed=$((failed + 1))
  running=$((running - 1))
  done_cells=$((done_cells + 1))
  progress
}
for cell in "${cells[@]}"; do
  [ "$running" -lt "$jobs" ] || one_done
  # shellcheck disable=SC2086
  run_cell $cell &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  one_done
done
[ ! -t 1 ] || echo
if [ "$failed" -gt 0 ]; then
  echo "stability map: $failed cells failed; their traces are in $work" >&2
  exit 1
fi

csv=docs/stability.csv
{
  echo "key,presses,solve,blew_up_at,steps,mean_sweeps,median_us"
  for cell in "${cells[@]}"; do
    read -r key presses solve <<<"$cell"
    cat "$work/$key-$presses-$solve.row"
  done
} >"$csv"
echo "wrote $csv: $total cells in $((SECONDS - start)) s, $jobs at a time"

/usr/bin/python3 scripts/stability-map.py "$csv" docs/stability.png "$steps" "$tolerance"
