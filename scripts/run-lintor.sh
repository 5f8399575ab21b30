#!/usr/bin/env bash
# Builds lintor and starts it in out/lintor/, a folder that holds its input files. Its
# arguments are passed on to lintor as they are: its options (--sweeps N, --info, ... ; see
# build/lintor/app/lintor --help) and GLUT's (-geometry WxH+X+Y, ...).
#
# Usage: scripts/run-lintor.sh [LINTOR-OPTION...]
#
# With a display (DISPLAY set) it simply starts lintor there. Without one (CI, ssh) it runs
# lintor under a virtual X server instead, presses C to capture frames, lets it write 200 of
# them and ends it; the frames stay in out/lintor/. Every wait is bounded, and nothing reads
# standard input.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
answer_help "$@"

build_targets build lintor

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
old=$(find "$run_dir" -maxdepth 1 -name 'frame_*.jpeg' | wc -l)
if [ "$old" -gt 0 ]; then
  echo "Removing the $old frames of an earlier capture from $run_dir."
  rm -f "$run_dir"/frame_*.jpeg
  # The videos that scripts/frames-to-video.sh makes of them there by default would outlive
  # them and show the earlier capture beside the new frames.
  for video in "$run_dir/cloth.mp4" "$run_dir/cloth.gif"; do
    if [ -e "$video" ]; then
      echo "Removing $video, made from those frames."
      rm -f "$video"
    fi
  done
fi

# Frame number $frames appearing means frame $frames - 1 is complete.
captured() {
  kill -0 "$program_pid" 2>/dev/null || { echo "lintor ended before writing $frames frames" >&2; exit 1; }
  [ -e "$run_dir/frame_$frames.jpeg" ]
}

status=0
start_display
if start_program "$run_dir" "$lintor" "Lintor CPU" "$@" && xdo key --window "$window" c &&
  wait_for 120 "$frames frames" captured; then
  end_program "$program_pid"
else
  status=1
fi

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
echo "A video of them: scripts/frames-to-video.sh (an MP4 in $run_dir)"
