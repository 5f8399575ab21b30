#!/usr/bin/env bash
# The contact sheet of the grades: cells of the stability map on both sides of each grade's
# edge, each opened in lintor's window as it was mapped (--press, the solve, P) under a virtual
# X server of its own, photographed once it has run about SECONDS_RUN seconds (default 20, some
# 1000 steps) and the sheet is in view, and set side by side with its grade and measures from
# lintor-bench (3000 steps) into docs/grades.png. The window's overlay shows its own grade so
# far beside it. Cells run BATCH at a time (default 4). Not part of the test command: it takes
# minutes.
#
# Usage: scripts/contact-sheet.sh [--help]
set -euo pipefail
if [ "${1:-}" = --help ]; then
  sed -n '10p' "$0" | sed 's/^# \{0,1\}//'
  echo
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
[ $# -eq 0 ] || { echo "contact-sheet.sh: unknown argument '$1'" >&2; exit 2; }
source "$(dirname "$0")/lib.sh"

seconds_run=${SECONDS_RUN:-20}
batch=${BATCH:-4}
# KEY PRESSES SWEEPS [limit]: smooth | rough across the first edge, rough | diverged across
# the second, and two cells the strain limit holds.
cells=(
  "A 0 9" "A 7 18" "A 7 12" "A 8 18" "A 8 12" "V 12 18" "V 12 12" "X 12 18" "X 14 18"
  "A 8 10" "A 9 10" "V 11 10" "V 12 10" "A 12 18" "A 13 18"
  "A 8 12 limit" "A 1 9 limit"
)

build_targets build lintor lintor-bench >/dev/null
temp_dir work
mkdir -p docs

# The options of a cell, and its name for files.
cell_options() {
  local key=$1 presses=$2 sweeps=$3 limit=${4:-}
  [ "$presses" -eq 0 ] || printf -- "--press %s " "$(printf "%${presses}s" | tr ' ' "$key")"
  printf -- "--sweeps %s" "$sweeps"
  [ -z "$limit" ] || printf -- " --strain-limit"
}
cell_name() { echo "$1$2-$3${4:+-limit}"; }

# The cell's grade line from lintor-bench, 3000 steps, shortened for its label, and what the
# window itself said when its sheet diverged.
cell_label() {
  local key=$1 presses=$2 sweeps=$3 limit=${4:-} closing window
  # shellcheck disable=SC2046
  closing=$(build/bench/lintor/lintor-bench $(cell_options "$@") --steps 3000 --trace - \
    2>/dev/null | tail -n 1)
  window=$(sed -n 's/^Duken divergerte i steg \([0-9]*\):.*/window: diverged at step \1/p' \
    "$work/$(cell_name "$@")/out.txt")
  printf '%s x %s, %s sweeps%s\n%s%s' "$key" "$presses" "$sweeps" "${limit:+, strain limit}" \
    "$(sed -E 's/^# //; s/ \(strain and residual.*//;
      s/a particle farther than 20 m from the start centre/farther than 20 m/;
      s/; that step: (fastest [^,]*), farthest [^,]*, (strain [^;]*);.*/\n\1, \2/;
      s/: strain/:\nstrain/; s/, residual/\nresidual/' <<<"$closing")" "${window:+$'\n'$window}"
}

sheet_in_view() {
  timeout 20 import -display "$2" -window root -depth 8 png:"$1" 2>/dev/null &&
    [ "$(/usr/bin/convert "$1" -crop 1024x1024+0+0 -colorspace gray -threshold 4% \
      -format '%[fx:mean > 0.15]' info:)" = 1 ]
}

run_batch() {
  local cell displays=() pids=() names=() k
  for cell in "$@"; do
    # shellcheck disable=SC2086
    set -- $cell
    local name folder
    name=$(cell_name "$@")
    folder=$work/$name
    mkdir -p "$folder"
    cp -r lintor/data/. "$folder/"
    start_display 1024x1024x24
    # shellcheck disable=SC2046
    (cd "$folder" && exec "$root/build/lintor/app/lintor" $(cell_options "$@") </dev/null \
      >out.txt 2>err.txt) &
    pids+=($!)
    cleanup_pids+=($!)
    displays+=("$DISPLAY")
    names+=("$name")
  done
  for k in "${!pids[@]}"; do
    DISPLAY=${displays[$k]} wait_for 60 "the window of ${names[$k]}" \
      bash -c 'timeout 10 xdotool search --onlyvisible --name "^Lintor CPU$" >/dev/null'
    DISPLAY=${displays[$k]} xdo key --window "$(DISPLAY=${displays[$k]} timeout 10 xdotool \
      search --onlyvisible --name '^Lintor CPU$' | head -n 1)" p
  done
  sleep "$seconds_run"
  for k in "${!pids[@]}"; do
    wait_for 30 "the sheet of ${names[$k]} in view" sheet_in_view "$work/${names[$k]}.png" \
      "${displays[$k]}" || true
    end_program "${pids[$k]}"
  done
}

for ((i = 0; i < ${#cells[@]}; i += batch)); do
  run_batch "${cells[@]:i:batch}"
done

tiles=()
for cell in "${cells[@]}"; do
  # shellcheck disable=SC2086
  set -- $cell
  name=$(cell_name "$@")
  /usr/bin/convert "$work/$name.png" -crop 1024x1024+0+0 -resize 300x300 "$work/$name.tile.png"
  tiles+=(-label "$(cell_label "$@")" "$work/$name.tile.png")
done
montage "${tiles[@]}" -tile 5x -geometry +6+6 -font DejaVu-Sans -pointsize 15 -background white \
  "$work/montage.png"
# 256 colours keep the file small; the cloth's texture stays recognisable.
/usr/bin/convert "$work/montage.png" -colors 256 -strip PNG8:"$work/grades.png"
mv "$work/grades.png" docs/grades.png
echo "Wrote $root/docs/grades.png"
