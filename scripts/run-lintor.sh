#!/usr/bin/env bash
# Builds lintor and starts it in out/lintor/, a folder that holds its input files.
#
# With a display (DISPLAY set) it simply starts lintor there. Without one (CI, ssh) it runs
# lintor under a virtual X server instead, presses C to capture frames, lets it write 200 of
# them and ends it; the frames stay in out/lintor/. Every wait is bounded, and nothing reads
# standard input.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/deps.sh </dev/null
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null </dev/null
cmake --build build -j"$(nproc)" --target lintor </dev/null

run_dir="$root/out/lintor"
mkdir -p "$run_dir"
cp -r lintor/data/. "$run_dir/"
lintor="$root/build/lintor/app/lintor"

if [ -n "${DISPLAY:-}" ]; then
  cd "$run_dir"
  exec "$lintor" "$@"
fi

frames=200
echo "No display (DISPLAY is not set): running lintor under a virtual X server and capturing $frames frames."
rm -f "$run_dir"/frame_*.jpeg

# Runs inside the virtual X server: start, find the window, press C, wait for the frames.
capture() {
  local run_dir=$1 lintor=$2 frames=$3
  cd "$run_dir"
  stdbuf -oL "$lintor" </dev/null &
  local pid=$!
  local status=0 window
  window=$(timeout 30 xdotool search --sync --pid "$pid" --name '^Lintor CPU$' 2>/dev/null | head -n 1) || true
  if [ -z "$window" ]; then
    echo "lintor's window did not appear" >&2
    status=1
  else
    timeout 10 xdotool key --window "$window" c 2>/dev/null || status=1
    # frame number $frames appearing means frame $frames - 1 is complete.
    local waited=0
    while [ "$status" -eq 0 ] && [ ! -e "frame_$frames.jpeg" ]; do
      if ! kill -0 "$pid" 2>/dev/null; then
        echo "lintor ended before writing $frames frames" >&2
        status=1
      elif [ "$waited" -ge 1200 ]; then
        echo "lintor did not write $frames frames within two minutes" >&2
        status=1
      fi
      sleep 0.1
      waited=$((waited + 1))
    done
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  return "$status"
}

status=0
timeout 240 xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash -c "$(declare -f capture); capture \"\$@\"" capture "$run_dir" "$lintor" "$frames" \
  </dev/null || status=$?

# Frames past the wanted count may have been cut off by the end of the program.
find "$run_dir" -maxdepth 1 -name 'frame_*.jpeg' | while read -r file; do
  number=${file##*/frame_}
  number=${number%.jpeg}
  if [ "$number" -ge "$frames" ]; then rm -f "$file"; fi
done

written=$(find "$run_dir" -maxdepth 1 -name 'frame_*.jpeg' | wc -l)
if [ "$status" -ne 0 ]; then
  echo "Capture failed; $written frames are in $run_dir" >&2
  exit 1
fi
echo "Wrote $written frames, 1024 x 1024: $run_dir/frame_0.jpeg ... $run_dir/frame_$((frames - 1)).jpeg"
