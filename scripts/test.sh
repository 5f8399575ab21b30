#!/usr/bin/env bash
# Builds everything and runs every test. GL and window tests run under a
# virtual X server, so no display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DWERROR=ON >/dev/null
cmake --build build -j"$jobs"

xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build --output-on-failure -j"$jobs" </dev/null
