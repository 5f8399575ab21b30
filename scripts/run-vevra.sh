#!/usr/bin/env bash
# Builds vevra and starts it in out/vevra/, a folder that holds the "ut-filer" directory its
# dumps go to, with the sheet in view (vevra's --fit) unless --no-fit is given. Every other
# argument is passed on to vevra as it is: its options (--run, --grid N, ... ; see
# build/vevra/app/vevra --help) and GLUT's (-geometry WxH+X+Y, ...).
#
# With a display it simply starts vevra there. Without one it runs vevra under a virtual X
# server, presses P STEPS times (default 10), waiting for each step's dump, ends it and says
# where the dumps are.
#
# Usage: scripts/run-vevra.sh [--no-fit] [VEVRA-OPTION...]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
answer_help "$@"

# --fit first, unless it is asked for already or refused with --no-fit.
arguments=(--fit)
for argument in "$@"; do
  case $argument in
    --no-fit | --fit) arguments=() ;;
  esac
done
for argument in "$@"; do
  [ "$argument" = --no-fit ] || arguments+=("$argument")
done

build_targets build vevra

run_dir="$root/out/vevra"
mkdir -p "$run_dir/ut-filer"
vevra="$root/build/vevra/app/vevra"

if [ -n "${DISPLAY:-}" ]; then
  cd "$run_dir"
  exec "$vevra" "${arguments[@]}"
fi

steps=${STEPS:-10}
echo "No display (DISPLAY is not set): running vevra under a virtual X server for $steps steps."

start_display
start_program "$run_dir" "$vevra" "Simple Floating Point Texture" "${arguments[@]}"
for ((step = 1; step <= steps; step++)); do
  xdo key --window "$window" p
  wait_for 20 "step $step" steps_dumped "$run_dir/out.txt" "$step"
done
end_program "$program_pid"
mv "$run_dir/out.txt" "$run_dir/console.txt"
echo "Ran $steps steps; the dumps of the last are in $run_dir/ut-filer/, the console in $run_dir/console.txt"
