#!/usr/bin/env bash
# The GPU step against its CPU twin: vevra-bench --compare steps vevra's sheet on the GPU (float
# textures, Mesa's software renderer) and the CPU reference of the same step
# (bench/vevra/cpu_reference: the same sheet, springs, constants, solve and iteration count, in
# double precision) side by side, and after every step takes the largest difference of a
# position and of a velocity component, absolute and relative to the largest component of the
# reference's state.
#
# It runs every grid of GRIDS (default "10 20 40") at every iteration count of ITERATIONS
# (default "10 30 90"; 30 is the 10 x 10 sheet's own) for STEPS steps (default 300), three runs
# at a time under nice (xargs -P), and writes docs/gpu-vs-cpu.csv (one row a step of a run)
# and docs/gpu-vs-cpu.png (the relative differences against the step, log scale), drawn with
# matplotlib; it prints each run's figures after 1, 10, 100 steps and its last. Not part of
# the test command (tests/vevra/app checks the 10 x 10 sheet's difference after 100 steps).
set -euo pipefail
if [ "${1:-}" = --help ]; then
  printf 'Usage: [GRIDS=...] [ITERATIONS=...] [STEPS=N] scripts/compare-gpu-cpu.sh\n\n'
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
  exit 0
fi
if [ $# -gt 0 ]; then
  echo "compare-gpu-cpu.sh: unexpected argument '$1' (the settings are GRIDS, ITERATIONS, STEPS)" >&2
  exit 2
fi
source "$(dirname "$0")/lib.sh"

grids=${GRIDS:-10 20 40}
iterations=${ITERATIONS:-10 30 90}
steps=${STEPS:-300}

build_targets build vevra-bench >/dev/null
temp_dir work
bench=$work/vevra-bench
# The run's own copy: a rebuild of build/ while it runs changes nothing of it.
cp build/bench/vevra/vevra-bench "$bench"
mkdir -p docs

# One X server for every run; each opens a hidden window on it.
start_display
export work bench steps
for grid in $grids; do
  for count in $iterations; do
    echo "$grid $count"
  done
done | bounded 3600 xargs -P 3 -L 1 sh -c \
  'nice "$bench" --grid "$0" --iterations "$1" --steps "$steps" --compare "$work/$0-$1.csv" \
     >/dev/null 2>"$work/$0-$1.err" || { cat "$work/$0-$1.err" >&2; exit 255; }'

csv=docs/gpu-vs-cpu.csv
first=1
for grid in $grids; do
  for count in $iterations; do
    if [ "$first" = 1 ]; then head -n 1 "$work/$grid-$count.csv"; first=0; fi
    tail -n +2 "$work/$grid-$count.csv"
  done
done >"$csv.tmp"
mv "$csv.tmp" "$csv"

/usr/bin/python3 scripts/gpu-vs-cpu.py "$csv" docs/gpu-vs-cpu.png
echo "Wrote $root/$csv and $root/docs/gpu-vs-cpu.png"
