#!/usr/bin/env bash
# Soak run of both programs under one virtual X server, at the same time:
# - lintor runs and captures frames for SOAK_SECONDS (default 600); C is
#   pressed again every RESTART_SECONDS (default 5), which resets the sheet
#   and numbers the frames from 0 again, and the frames written so far are
#   deleted, so the disk use stays bounded;
# - vevra steps at least VEVRA_STEPS times (default 2000), and on until the
#   soak time is over, one press of P per step, each press sent only once the
#   step before it has been dumped.
# The resident memory (VmRSS) of both is recorded every SAMPLE_SECONDS
# (default 5) and printed as a table every PRINT_SECONDS (default 30). The run fails if either program dies,
# if a vevra dump holds a NaN, or if either program's resident memory grows
# by more than GROWTH_LIMIT_KB (default 4096) over its value at the end of the
# first minute. Not part of the test command: it takes ten minutes.
# BUILD_DIR (default build) is the Release build folder it builds and uses.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
answer_help "$@"
build=${BUILD_DIR:-build}

soak_seconds=${SOAK_SECONDS:-600}
restart_seconds=${RESTART_SECONDS:-5}
vevra_steps=${VEVRA_STEPS:-2000}
sample_seconds=${SAMPLE_SECONDS:-5}
print_seconds=${PRINT_SECONDS:-30}
growth_limit_kb=${GROWTH_LIMIT_KB:-4096}
first_minute=60

build_targets "$build" lintor vevra >/dev/null

temp_dir work
lintor_dir=$work/lintor
vevra_dir=$work/vevra
mkdir -p "$lintor_dir" "$vevra_dir/ut-filer"
cp -r lintor/data/. "$lintor_dir"/

rss_kb() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo "-"
}

steps_done() {
  grep -c '^Skriver teksturer$' "$vevra_dir/out.txt" 2>/dev/null || true
}

# Wide enough for both windows side by side: GLUT draws no frame of a window that another one
# covers whole, and the virtual X server places both at (0, 0).
start_display 1920x1080x24
start_program "$lintor_dir" "$root/$build/lintor/app/lintor" "Lintor CPU"
lintor_pid=$program_pid lintor_window=$window
start_program "$vevra_dir" "$root/$build/vevra/app/vevra" "Simple Floating Point Texture"
vevra_pid=$program_pid vevra_window=$window
xdo windowmove "$vevra_window" 1080 0
# Keys are sent once each program runs its frame loop: vevra prints its first frame-rate line
# a second into the loop, lintor writes its first frame after C.
wait_for 60 "vevra's frame loop" grep -q '^Current Frames Per Second' "$vevra_dir/out.txt"
xdo key --window "$lintor_window" c
wait_for 30 "lintor's first frame" test -e "$lintor_dir/frame_0.jpeg"

# vevra's driver: one press of P per step, each after the previous step's dump.
soak_end=$((SECONDS + soak_seconds))
drive_vevra() {
  local step deadline
  for ((step = 1; step <= vevra_steps || SECONDS < soak_end; step++)); do
    xdo key --window "$vevra_window" p
    deadline=$((SECONDS + 20))
    while [ "$(steps_done)" -lt "$step" ]; do
      if [ $SECONDS -ge $deadline ] || ! kill -0 "$vevra_pid" 2>/dev/null; then
        echo "soak: vevra did not finish step $step"
        return 1
      fi
      sleep 0.01
    done
  done
}
drive_vevra >"$work/vevra-driver.txt" 2>&1 &
driver_pid=$!
cleanup_pids+=("$driver_pid")

printf '%8s %14s %14s %12s %14s\n' "time s" "lintor RSS kB" "vevra RSS kB" "vevra steps" "lintor frames"
start=$SECONDS
frames=0
last_restart=0
last_print=0
lintor_base="" vevra_base=""
lintor_max=0 vevra_max=0
failed=()
while :; do
  sleep "$sample_seconds"
  t=$((SECONDS - start))
  if ! kill -0 "$lintor_pid" 2>/dev/null; then
    failed+=("lintor ended after $t s")
    break
  fi
  if [ $((t - last_restart)) -ge "$restart_seconds" ]; then
    frames=$((frames + $(find "$lintor_dir" -maxdepth 1 -name 'frame_*.jpeg' | wc -l)))
    xdo key --window "$lintor_window" c
    find "$lintor_dir" -maxdepth 1 -name 'frame_*.jpeg' -delete
    last_restart=$t
  fi
  lintor_rss=$(rss_kb "$lintor_pid")
  vevra_rss=$(rss_kb "$vevra_pid")
  if [ $((t - last_print)) -ge "$print_seconds" ]; then
    printf '%8d %14s %14s %12s %14s\n' "$t" "$lintor_rss" "$vevra_rss" "$(steps_done)" "$frames"
    last_print=$t
  fi
  if [ $t -ge $first_minute ]; then
    [ -z "$lintor_base" ] && lintor_base=$lintor_rss
    [ "$lintor_rss" -gt "$lintor_max" ] && lintor_max=$lintor_rss
    if [ "$vevra_rss" != "-" ]; then
      [ -z "$vevra_base" ] && vevra_base=$vevra_rss
      [ "$vevra_rss" -gt "$vevra_max" ] && vevra_max=$vevra_rss
    fi
  fi
  if ! kill -0 "$driver_pid" 2>/dev/null && kill -0 "$vevra_pid" 2>/dev/null; then
    if ! wait "$driver_pid"; then
      failed+=("$(cat "$work/vevra-driver.txt")")
    fi
    if grep -qil nan "$vevra_dir"/ut-filer/*.txt; then
      failed+=("a vevra dump holds NaN after step $(steps_done)")
    fi
    xdo key --window "$vevra_window" Escape
    for _ in $(seq 100); do
      kill -0 "$vevra_pid" 2>/dev/null || break
      sleep 0.1
    done
    wait "$vevra_pid" || failed+=("vevra ended with status $?")
  fi
  [ $t -ge "$soak_seconds" ] && ! kill -0 "$driver_pid" 2>/dev/null && break
done

steps=$(steps_done)
[ "$steps" -ge "$vevra_steps" ] || failed+=("vevra ran $steps of $vevra_steps steps")
echo
report_growth() { # name base max
  if [ -z "$2" ]; then
    echo "$1: no sample after the first minute"
    failed+=("$1 was not sampled after the first minute")
    return
  fi
  local growth=$(($3 - $2))
  echo "$1: $2 kB at the end of the first minute, at most $3 kB after it (growth $growth kB)"
  [ $growth -le "$growth_limit_kb" ] || failed+=("$1's memory grew by $growth kB")
}
report_growth lintor "$lintor_base" "$lintor_max"
report_growth vevra "$vevra_base" "$vevra_max"
echo "lintor captured about $frames frames; vevra ran $steps steps"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'soak FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "soak passed"
