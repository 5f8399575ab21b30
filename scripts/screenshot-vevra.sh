#!/usr/bin/env bash
# Takes the front page's picture of vevra: builds it, runs it under a virtual X server in a
# temporary folder that holds "ut-filer", presses P STEPS times (default 60), each time
# waiting for the step's dump, drags with the right button to move the sheet into view and
# with the left button to turn it, and saves the window as docs/vevra.png. BUILD_DIR
# (default build) names the build folder. With FIT=1 it starts vevra --fit instead and saves
# its first frame, before any step or drag, as docs/vevra-fit.png.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
answer_help "$@"

build=${BUILD_DIR:-build}
build_targets "$build" vevra

temp_dir run_dir
mkdir -p "$run_dir/ut-filer" docs
steps=${STEPS:-60}

# Frame-rate lines, printed once a second by a frame.
rate_lines_at_least() {
  [ "$(grep -c '^Current Frames Per Second' "$run_dir/out.txt" || true)" -ge "$1" ]
}

start_display
if [ "${FIT:-0}" = 1 ]; then
  start_program "$run_dir" "$root/$build/vevra/app/vevra" "Simple Floating Point Texture" --fit
  wait_for 20 "a frame" rate_lines_at_least 1
  timeout 20 import -window "$window" -depth 8 png:"$run_dir/window.png"
  end_program "$program_pid"
  /usr/bin/convert "$run_dir/window.png" -strip docs/vevra-fit.png
  echo "Wrote $root/docs/vevra-fit.png"
  exit 0
fi
start_program "$run_dir" "$root/$build/vevra/app/vevra" "Simple Floating Point Texture"
for ((step = 1; step <= steps; step++)); do
  xdo key --window "$window" p
  wait_for 20 "step $step" steps_dumped "$run_dir/out.txt" "$step"
done
# Waits until a frame has run since this was called: the next frame-rate line.
after_a_frame() {
  local rates
  rates=$(grep -c '^Current Frames Per Second' "$run_dir/out.txt" || true)
  wait_for 20 "a frame" rate_lines_at_least $((rates + 1))
}

# A right-button drag to the right moves the scene away from the viewer by 0.01 per pixel; a
# left-button drag turns it by half a degree per pixel, here 50 degrees about the x axis and
# 20 about the y axis. A motion replaces the movement still to be drawn instead of adding to
# it, so every drag waits for a frame to draw it.
for drag in 1 2 3 4; do
  xdo mousemove 20 300 mousedown 3 mousemove 400 300 mousemove 780 300 mouseup 3
  after_a_frame
done
xdo mousemove 400 400 mousedown 1 mousemove 380 350 mousemove 360 300 mouseup 1
after_a_frame
timeout 20 import -window "$window" -depth 8 png:"$run_dir/window.png"
end_program "$program_pid"
/usr/bin/convert "$run_dir/window.png" -strip docs/vevra.png
echo "Wrote $root/docs/vevra.png"
