#!/usr/bin/env bash
# Takes the README's picture of lintor: builds it, runs it under a virtual X server in a
# temporary folder with its input files, presses P, waits until the falling sheet has swung
# into view (a third of the window lit; the frame rate, and so the time it takes, depends on
# the machine) and saves the window, scaled to 512 x 512, as docs/lintor.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/deps.sh </dev/null
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null </dev/null
cmake --build build -j"$(nproc)" --target lintor </dev/null

run_dir=$(mktemp -d)
trap 'rm -rf "$run_dir"' EXIT
cp -r lintor/data/. "$run_dir/"
mkdir -p docs

# Runs inside the virtual X server.
shoot() {
  local run_dir=$1 lintor=$2 picture=$3
  cd "$run_dir"
  "$lintor" >/dev/null </dev/null &
  local pid=$!
  local status=0 window
  window=$(timeout 30 xdotool search --sync --pid "$pid" --name '^Lintor CPU$' 2>/dev/null | head -n 1) || true
  if [ -z "$window" ]; then
    echo "lintor's window did not appear" >&2
    status=1
  else
    timeout 10 xdotool key --window "$window" p 2>/dev/null || status=1
    local lit=0 tries=0
    while [ "$status" -eq 0 ] && [ "$lit" = 0 ]; do
      sleep 0.25
      timeout 20 import -window "$window" -depth 8 png:"$run_dir/window.png" || status=1
      lit=$(/usr/bin/convert "$run_dir/window.png" -colorspace gray -threshold 4% \
        -format '%[fx:mean > 0.33]' info:) || status=1
      tries=$((tries + 1))
      if [ "$tries" -ge 160 ]; then
        echo "the sheet did not come into view" >&2
        status=1
      fi
    done
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$status" -eq 0 ] && /usr/bin/convert "$run_dir/window.png" -resize 512x512 -strip "$picture"
}

timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash -c "$(declare -f shoot); shoot \"\$@\"" shoot "$run_dir" "$root/build/lintor/app/lintor" \
  "$root/docs/lintor.png" </dev/null
echo "Wrote $root/docs/lintor.png"
