#!/usr/bin/env bash
# Takes the README's picture of vevra: builds it, runs it under a virtual X server in a
# temporary folder that holds "ut-filer", presses P STEPS times (default 60), each time
# waiting for the step's dump, drags with the right button to move the sheet into view and
# with the left button to turn it, and saves the window as docs/vevra.png. BUILD_DIR
# (default build) names the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/deps.sh </dev/null
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null </dev/null
cmake --build "$build" -j"$(nproc)" --target vevra </dev/null

run_dir=$(mktemp -d)
trap 'rm -rf "$run_dir"' EXIT
mkdir -p "$run_dir/ut-filer" docs

# Runs inside the virtual X server.
shoot() {
  local run_dir=$1 vevra=$2 picture=$3 steps=${STEPS:-60}
  cd "$run_dir"
  # One thread in llvmpipe: its many small passes then cost far less.
  LP_NUM_THREADS=0 stdbuf -oL "$vevra" >"$run_dir/console.txt" </dev/null &
  local pid=$!
  local status=0 window
  window=$(timeout 30 xdotool search --sync --pid "$pid" --name '^Simple Floating Point Texture$' 2>/dev/null | head -n 1) || true
  if [ -z "$window" ]; then
    echo "vevra's window did not appear" >&2
    status=1
  fi
  local step=1 tries
  while [ "$status" -eq 0 ] && [ "$step" -le "$steps" ]; do
    timeout 10 xdotool key --window "$window" p 2>/dev/null || status=1
    tries=0
    while [ "$status" -eq 0 ] && [ "$(grep -c '^Skriver teksturer$' "$run_dir/console.txt")" -lt "$step" ]; do
      sleep 0.05
      tries=$((tries + 1))
      if [ "$tries" -ge 400 ]; then
        echo "step $step did not run" >&2
        status=1
      fi
    done
    step=$((step + 1))
  done
  if [ "$status" -eq 0 ]; then
    # A right-button drag to the right moves the scene away from the viewer by 0.01 per
    # pixel; a left-button drag turns it by half a degree per pixel, here 50 degrees about
    # the x axis and 20 about the y axis.
    local drag
    for drag in 1 2 3 4; do
      xdotool mousemove 20 300 mousedown 3 mousemove 400 300 mousemove 780 300 mouseup 3
      sleep 0.1
    done
    xdotool mousemove 400 400 mousedown 1 mousemove 380 350 mousemove 360 300 mouseup 1
    sleep 0.5
    timeout 20 import -window "$window" -depth 8 png:"$run_dir/window.png" || status=1
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$status" -eq 0 ] && /usr/bin/convert "$run_dir/window.png" -strip "$picture"
}

timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash -c "$(declare -f shoot); shoot \"\$@\"" shoot "$run_dir" "$root/$build/vevra/app/vevra" \
  "$root/docs/vevra.png" </dev/null
echo "Wrote $root/docs/vevra.png"
