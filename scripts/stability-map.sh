#!/usr/bin/env bash
# The stability map: how the solve holds a stiffer or lighter sheet together. A cell presses one
# tuning key a number of times before the first step and steps the sheet with one solve in
# lintor-bench, which grades the run in the closing line of its trace. The map runs every cell of
# its keys x presses x solves, gathers the grades, sweeps and times into one table and draws one
# picture per key (scripts/stability-map.py).
#
# The cells are independent, so GNU parallel schedules them, here or on the machines of an
# --sshloginfile, and logs each cell that finished (the joblog); --resume reads that log and runs
# only the cells it lacks. Each map owns a folder named for its space, under build/stability-map/:
# the cells' traces, the joblog, the table and the pictures, and its own copy of lintor-bench, so
# that a rebuild while it runs, or before it is resumed, changes none of its cells. A lock on that
# folder keeps a second map of the same space out while the first runs; docs/ is written only
# with --docs, each file as a temporary renamed into place. Not part of the test command: the full
# map takes many minutes (tests/scripts runs a tiny one).
set -euo pipefail

usage() {
  cat <<'TEXT'
Usage: scripts/stability-map.sh [OPTION...]

Runs lintor-bench on every cell of keys x presses x solves, each cell pressing
one key before the first step, and gathers the grade of each run (its trace's
closing line), the sweeps it did and the median time of its steps into
DIR/stability.csv; draws DIR/stability-KEY.png for each key and prints the
summary tables. DIR is build/stability-map/ and a name made from the space
(--keys, --presses, --solves, --grid, --steps), unless --out names it. Every
cell's trace stays in DIR/cells/.

  --keys KEYS      the tuning keys, one picture each (default AVX)
  --presses A-B    each key pressed A to B times, or a single count (default 0-20)
  --solves LIST    the solves, comma-separated (default
                   9,10,12,18,36,72,tol0.01,9+limit,12+limit,18+limit):
                     N        N sweeps a step
                     tolR     sweeps to the relative residual R (at most 1000)
                     S+limit  solve S and then the strain limit, which pulls
                              every stretch and shear spring back within
                              10 % of its rest length (S+limitB: within B)
  --grid N         an N x N sheet (default 20)
  --steps N        steps a cell (default 3000)
  --jobs N         cells at a time on each machine (default half this one's cores)
  --sshloginfile FILE
                   run the cells on the machines that FILE lists, one GNU
                   parallel sshlogin a line (':' is this machine); each needs
                   the packages of scripts/deps.sh and an ssh login without a
                   password, and gets a copy of the map's lintor-bench
  --resume         go on with the interrupted or failed map of the same space:
                   run only the cells that its joblog does not show finished
  --out DIR        the map's folder
  --bench FILE     use this lintor-bench instead of building build/'s
  --docs           also write docs/stability.csv and docs/stability-KEY.png
  --help           this text

The cells run under nice, each on one thread (LINTOR_THREADS, when set, gives
another count); a progress bar shows on a terminal. An interrupted map
(Ctrl-C, a lost machine) keeps the cells that finished.

Exit status: 0 mapped; 1 cells failed or did not run, or another map holds the
folder; 2 a bad command line.
TEXT
}

keys=AVX
presses=0-20
solves=9,10,12,18,36,72,tol0.01,9+limit,12+limit,18+limit
grid=20
steps=3000
jobs=""
sshloginfile=""
resume=false
out=""
bench_given=""
docs=false

refuse() {
  echo "stability-map.sh: $1" >&2
  echo "Try 'scripts/stability-map.sh --help'." >&2
  exit 2
}
# value_of OPTION VALUE: the value an option needs, refused when it is missing.
value_of() {
  [ $# -ge 2 ] || refuse "$1 needs a value"
  printf '%s' "$2"
}
while [ $# -gt 0 ]; do
  case $1 in
    --help) usage; exit 0 ;;
    --keys) keys=$(value_of "$@"); shift ;;
    --presses) presses=$(value_of "$@"); shift ;;
    --solves) solves=$(value_of "$@"); shift ;;
    --grid) grid=$(value_of "$@"); shift ;;
    --steps) steps=$(value_of "$@"); shift ;;
    --jobs) jobs=$(value_of "$@"); shift ;;
    --sshloginfile) sshloginfile=$(value_of "$@"); shift ;;
    --resume) resume=true ;;
    --out) out=$(value_of "$@"); shift ;;
    --bench) bench_given=$(value_of "$@"); shift ;;
    --docs) docs=true ;;
    *) refuse "unknown option '$1'" ;;
  esac
  shift
done

[[ $keys =~ ^[A-Za-z]+$ ]] || refuse "--keys takes letters, such as AVX, not '$keys'"
if [[ $presses =~ ^([0-9]+)-([0-9]+)$ ]]; then
  fewest=$((10#${BASH_REMATCH[1]}))
  most=$((10#${BASH_REMATCH[2]}))
elif [[ $presses =~ ^[0-9]+$ ]]; then
  fewest=$((10#$presses))
  most=$fewest
else
  refuse "--presses takes A-B or a count, such as 0-20, not '$presses'"
fi
[ "$fewest" -le "$most" ] || refuse "--presses $presses runs backwards"
[[ $grid =~ ^[0-9]+$ ]] || refuse "--grid takes a number, not '$grid'"
[[ $steps =~ ^[1-9][0-9]*$ ]] || refuse "--steps takes a number of at least 1, not '$steps'"
[ -n "$jobs" ] || jobs=$((($(nproc) + 1) / 2))
[[ $jobs =~ ^[1-9][0-9]*$ ]] || refuse "--jobs takes a number of at least 1, not '$jobs'"
[ -z "$sshloginfile" ] || [ -r "$sshloginfile" ] || refuse "cannot read --sshloginfile $sshloginfile"
# The paths as given, before lib.sh moves to the tree's root.
[ -z "$out" ] || out=$(realpath -m "$out")
[ -z "$bench_given" ] || bench_given=$(realpath -m "$bench_given")
[ -z "$sshloginfile" ] || sshloginfile=$(realpath "$sshloginfile")

# solve_options SOLVE: lintor-bench's options for one solve of --solves; fails on any other text.
solve_options() {
  local number='[0-9]*\.?[0-9]+'
  [[ $1 =~ ^([1-9][0-9]*|tol($number))(\+limit($number)?)?$ ]] || return 1
  if [ -n "${BASH_REMATCH[2]}" ]; then
    echo -n "--tolerance ${BASH_REMATCH[2]}"
  else
    echo -n "--sweeps ${BASH_REMATCH[1]}"
  fi
  [ -z "${BASH_REMATCH[3]}" ] || echo -n " --strain-limit ${BASH_REMATCH[4]}"
  echo
}
IFS=, read -r -a solve_list <<<"$solves"
[ ${#solve_list[@]} -gt 0 ] || refuse "--solves names no solve"
for solve in "${solve_list[@]}"; do
  solve_options "$solve" >/dev/null || refuse "--solves: '$solve' is none of N, tolR, S+limit"
done
key_list=()
for ((i = 0; i < ${#keys}; i++)); do
  key_list+=("${keys:i:1}")
done

source "$(dirname "$0")/lib.sh"

space="keys $keys presses $fewest-$most solves $solves grid $grid steps $steps"
[ -n "$out" ] || out=$root/build/stability-map/$(md5sum <<<"$space" | cut -c 1-8)
mkdir -p "$out"
exec 9>>"$out/lock"
flock -n 9 || {
  echo "stability-map.sh: another map is running in $out; it keeps its cells." >&2
  echo "Wait for it, or give this map another --out." >&2
  exit 1
}

bench=$out/lintor-bench
joblog=$out/joblog
if $resume && [ -f "$joblog" ] && [ -x "$bench" ]; then
  [ "$(cat "$out/space")" = "$space" ] || {
    echo "stability-map.sh: $out holds the map of $(cat "$out/space"), not of this one" >&2
    exit 1
  }
  fresh=false
  bench_given=$bench
else
  $resume && echo "stability map: nothing to resume in $out; starting it"
  fresh=true
  if [ -z "$bench_given" ]; then
    build_targets build lintor-bench >/dev/null
    bench_given=$root/build/bench/lintor/lintor-bench
  fi
  [ -x "$bench_given" ] || refuse "--bench $bench_given is not a program"
fi
command -v parallel >/dev/null || scripts/deps.sh </dev/null

# Every key and solve once on a sheet that takes no step, so that a value lintor-bench refuses
# stops the map before it starts or removes anything, with the bench's own message.
for key in "${key_list[@]}"; do
  for solve in "${solve_list[@]}"; do
    # shellcheck disable=SC2046
    refused=$("$bench_given" --grid "$grid" --steps 0 --press "$key" $(solve_options "$solve") \
      2>&1 >/dev/null) || refuse "$(grep -v '^Er kommet til\|^Try ' <<<"$refused")"
  done
done

if $fresh; then
  rm -rf "$out/cells" "$joblog" "$out/stability.csv" "$out"/stability-*.png "$out/summary.md"
  cp "$bench_given" "$bench.tmp"
  mv "$bench.tmp" "$bench"
  echo "$space" >"$out/space"
  echo "stability map: $out"
else
  echo "stability map: resuming in $out"
fi

# map_cell KEY PRESSES SOLVE: one cell, run by GNU parallel on whichever machine: the trace on
# standard output, then as two more comments the timing line of lintor-bench and the CPU time
# it took (bash's times: user and system time of this shell's children).
map_cell() {
  local key=$1 presses=$2 trace timing options
  options=$(solve_options "$3")
  [ "$presses" -eq 0 ] || options+=" --press $(printf "%${presses}s" | tr ' ' "$key")"
  trace=$(mktemp) || return 1
  # A cell ended by an interrupt, or by --halt, leaves no temporary behind.
  trap 'rm -f "$trace"; exit 143' TERM INT HUP
  # shellcheck disable=SC2086
  if timing=$("$MAP_BENCH" --grid "$MAP_GRID" --steps "$MAP_STEPS" $options --trace "$trace"); then
    cat "$trace"
    echo "# $timing"
    # In this shell, not in a subshell of its own, whose children would be none.
    times >"$trace"
    echo "# times $(tail -n 1 "$trace")"
    rm -f "$trace"
  else
    rm -f "$trace"
    return 1
  fi
}
export -f map_cell solve_options
export MAP_BENCH=$bench MAP_GRID=$grid MAP_STEPS=$steps
# The cells run side by side, so each steps on one thread unless the caller says otherwise: a
# sheet of 32 x 32 or more would start a thread a core in every cell. The results are the same
# at any thread count.
export LINTOR_THREADS=${LINTOR_THREADS:-1}

total=$((${#key_list[@]} * (most - fewest + 1) * ${#solve_list[@]}))
parallel_options=(--will-cite --jobs "$jobs" --nice 10 --joblog "$joblog" --termseq TERM,5000,KILL,25
  --results "$out/cells/{1}-{2}-{3}" --env map_cell --env solve_options
  --env MAP_BENCH --env MAP_GRID --env MAP_STEPS --env LINTOR_THREADS)
! $resume || parallel_options+=(--resume-failed)
[ ! -t 2 ] || parallel_options+=(--bar)
[ -z "$sshloginfile" ] || parallel_options+=(--sshloginfile "$sshloginfile" --basefile "$bench"
  --cleanup)
start=$SECONDS
# In the background, so that an interrupt of this script ends the cells at once through the
# cleanup rather than after parallel.
parallel "${parallel_options[@]}" map_cell '{1}' '{2}' '{3}' \
  ::: "${key_list[@]}" ::: $(seq "$fewest" "$most") ::: "${solve_list[@]}" >/dev/null &
cleanup_pids+=($!)
wait $! || true

# The joblog's last word on each cell: finished (exit status 0), or failed.
read -r finished failed < <(awk -F'\t' 'NR > 1 { last[$1] = $7 == 0 && $8 == 0 }
  END { for (s in last) { n++; ok += last[s] } print ok + 0, n - ok }' "$joblog")
if [ "$finished" -lt "$total" ]; then
  [ "$failed" -eq 0 ] || echo "stability map: $failed cells failed; their errors are in $out/cells/*.err" >&2
  echo "stability map: $finished of $total cells finished; --resume goes on" >&2
  exit 1
fi

# cell_row KEY PRESSES SOLVE: the table's row of one finished cell, from its trace's step lines,
# its closing line ("# smooth: strain S, ...", "# rough: strain S, ...", or "# diverged at step
# K: why; ...; before it: strain S, ...", S the largest window median of the strain) and its
# times: the median wall-clock time of a step that lintor-bench measured, and the CPU time of
# the run over its steps. On a loaded machine only the second measures the solve: the cells of
# 72 sweeps of one map read 2.2 to 13 ms by the clock's median, 2.3 to 2.4 ms of CPU.
cell_row() {
  awk -F, -v key="$1" -v presses="$2" -v solve="$3" '
    /^[0-9]/ { n++; sweeps += $2 }
    /^# median_us / { split($0, t, " "); median_ms = t[3] / 1000 }
    /^# times / {
      split($0, t, " ")
      for (i = 3; i <= 4; i++) { split(t[i], m, /[ms]/); cpu_s += 60 * m[1] + m[2] }
    }
    /^# (smooth|rough|diverged at step [0-9]+): / {
      verdict = substr($0, 3)
      split(verdict, w, /[ :]/)
      grade = w[1]
      diverged_at = grade == "diverged" ? w[4] : 0
      match(verdict, /: strain [0-9.e+-]+/)
      strain = substr(verdict, RSTART + 9, RLENGTH - 9)
    }
    END {
      measures = substr(verdict, index(verdict, ": ") + 2)
      gsub(/"/, "\"\"", measures)
      printf "%s,%s,%s,%s,%d,%s,%d,%.2f,%.3f,%.3f,\"%s\"\n", key, presses, solve, grade,
        diverged_at, strain, n, sweeps / n, median_ms, 1000 * cpu_s / n, measures
    }' "$out/cells/$1-$2-$3"
}
table=$out/stability.csv
{
  echo "key,presses,solve,grade,diverged_at,strain,steps,mean_sweeps,median_ms,cpu_ms,measures"
  for key in "${key_list[@]}"; do
    for p in $(seq "$fewest" "$most"); do
      for solve in "${solve_list[@]}"; do
        cell_row "$key" "$p" "$solve"
      done
    done
  done
} >"$table.tmp"
mv "$table.tmp" "$table"
echo "stability map: all $total cells done; this run took $((SECONDS - start)) s, $jobs cells at a time a machine"

/usr/bin/python3 scripts/stability-map.py "$table" "$out" --steps "$steps" | tee "$out/summary.md"

if $docs; then
  mkdir -p docs
  for file in "$table" "$out"/stability-*.png; do
    cp "$file" "docs/.$(basename "$file").$$.tmp"
    mv "docs/.$(basename "$file").$$.tmp" "docs/$(basename "$file")"
  done
  echo "stability map: wrote docs/stability.csv and the pictures docs/stability-[$keys].png"
fi
