#!/usr/bin/env bash
# Takes the front page's picture of lintor: builds it, runs it under a virtual X server in a
# temporary folder with its input files, presses P, waits until the falling sheet has swung
# into view (a third of the window lit; the frame rate, and so the time it takes, depends on
# the machine) and saves the window, scaled to 512 x 512, as docs/lintor.png.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
answer_help "$@"

build_targets build lintor

temp_dir run_dir
cp -r lintor/data/. "$run_dir/"
mkdir -p docs

# The window's picture, and whether a third of it is lit.
sheet_in_view() {
  xdo_import "$run_dir/window.png" &&
    [ "$(/usr/bin/convert "$run_dir/window.png" -colorspace gray -threshold 4% \
      -format '%[fx:mean > 0.33]' info:)" = 1 ]
}

xdo_import() {
  timeout 20 import -window "$window" -depth 8 png:"$1"
}

start_display
start_program "$run_dir" "$root/build/lintor/app/lintor" "Lintor CPU"
xdo key --window "$window" p
wait_for 60 "the sheet to come into view" sheet_in_view
end_program "$program_pid"
/usr/bin/convert "$run_dir/window.png" -resize 512x512 -strip docs/lintor.png
echo "Wrote $root/docs/lintor.png"
