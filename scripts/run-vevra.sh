#!/usr/bin/env bash
# Builds vevra and starts it in out/vevra/, a folder that holds the "ut-filer"
# directory its dumps go to.
#
# With a display it simply starts vevra there. Without one it runs vevra under
# a virtual X server, presses P STEPS times (default 10), waiting for each
# step's dump, ends it and says where the dumps are.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/deps.sh </dev/null
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null </dev/null
cmake --build build -j"$(nproc)" --target vevra </dev/null

run_dir="$root/out/vevra"
mkdir -p "$run_dir/ut-filer"
vevra="$root/build/vevra/app/vevra"

if [ -n "${DISPLAY:-}" ]; then
  cd "$run_dir"
  exec "$vevra" "$@"
fi

steps=${STEPS:-10}
echo "No display (DISPLAY is not set): running vevra under a virtual X server for $steps steps."

# Runs inside the virtual X server: start, find the window, one P per step.
run_steps() {
  local run_dir=$1 vevra=$2 steps=$3
  cd "$run_dir"
  "$vevra" >console.txt </dev/null &
  local pid=$!
  local status=0 window step tries
  window=$(timeout 30 xdotool search --sync --pid "$pid" --name '^Simple Floating Point Texture$' 2>/dev/null | head -n 1) || true
  [ -n "$window" ] || { echo "vevra's window did not appear" >&2; status=1; }
  for ((step = 1; status == 0 && step <= steps; step++)); do
    timeout 10 xdotool key --window "$window" p 2>/dev/null || status=1
    for ((tries = 0; status == 0; tries++)); do
      [ "$(grep -c '^Skriver teksturer$' console.txt)" -ge "$step" ] && break
      [ "$tries" -lt 400 ] || { echo "step $step did not run" >&2; status=1; }
      sleep 0.05
    done
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  return "$status"
}

timeout 240 xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash -c "$(declare -f run_steps); run_steps \"\$@\"" run_steps "$run_dir" "$vevra" "$steps" \
  </dev/null
echo "Ran $steps steps; the dumps of the last are in $run_dir/ut-filer/, the console in $run_dir/console.txt"
