#!/usr/bin/env bash
# The contact sheet of the grades: cells of the stability map on both sides of each grade's
# edge, each opened in lintor's window as it was mapped (--press, the solve, P) under a virtual
# X server of its own, paused by --pause-at after step STEP (default 1000, as lintor-bench
# counts steps) and photographed once the paused picture repeats, so that a busy machine gives
# the same pictures as a quiet one. A sheet that diverges first pauses at the step it was seen
# to diverge, and is photographed there: an expected outcome, said in its label. The pictures
# are set side by side, each framed in the colour of its grade from lintor-bench (3000 steps:
# green smooth, amber rough, red diverged) above its measures, into docs/grades.png. Cells run
# BATCH at a time (default 4). Not part of the test command: it takes minutes.
#
# Usage: scripts/contact-sheet.sh [--help]
set -euo pipefail
if [ "${1:-}" = --help ]; then
  sed -n '12p' "$0" | sed 's/^# \{0,1\}//'
  echo
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
[ $# -eq 0 ] || { echo "contact-sheet.sh: unknown argument '$1'" >&2; exit 2; }
source "$(dirname "$0")/lib.sh"

step=${STEP:-1000}
batch=${BATCH:-4}
[[ $step =~ ^[1-9][0-9]{0,7}$ ]] || { echo "contact-sheet.sh: STEP takes a step from 1 to 99999999, not '$step'" >&2; exit 2; }
[[ $batch =~ ^[1-9][0-9]?$ ]] || { echo "contact-sheet.sh: BATCH takes a count from 1 to 99, not '$batch'" >&2; exit 2; }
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

# The cell's grade line from lintor-bench, 3000 steps, shortened for its label, and the step at
# which the window paused: STEP, or the step at which its sheet was seen to diverge.
cell_label() {
  local key=$1 presses=$2 sweeps=$3 limit=${4:-} closing window paused
  # shellcheck disable=SC2046
  closing=$(build/bench/lintor/lintor-bench $(cell_options "$@") --steps 3000 --trace - \
    2>/dev/null | tail -n 1)
  paused=$(sed -n 's/^Pauset etter steg \([0-9]*\)$/\1/p' "$work/$(cell_name "$@")/out.txt")
  window=$(sed -n 's/^Duken divergerte i steg \([0-9]*\):.*/window: diverged at step \1 (expected)/p' \
    "$work/$(cell_name "$@")/out.txt")
  printf '%s x %s, %s sweeps%s\n%s\n%s' "$key" "$presses" "$sweeps" "${limit:+, strain limit}" \
    "$(sed -E 's/^# //; s/ \(strain and residual.*//;
      s/a particle farther than 20 m from the start centre/farther than 20 m/;
      s/; that step: (fastest [^,]*), farthest [^,]*, (strain [^;]*);.*/\n\1, \2/;
      s/: strain/:\nstrain/; s/, residual/\nresidual/' <<<"$closing")" \
    "${window:-window: paused at step $paused}"
}

# The colour of the grade in lintor-bench's closing line, as in the map's pictures.
grade_colour() {
  # shellcheck disable=SC2046
  case $(build/bench/lintor/lintor-bench $(cell_options "$@") --steps 3000 --trace - 2>/dev/null |
    tail -n 1) in
    "# smooth"*) echo "#4daf4a" ;;
    "# rough"*) echo "#ffbf3f" ;;
    *) echo "#e41a1c" ;;
  esac
}

# paused_picture FILE DISPLAY PREVIOUS: the window's picture into FILE is the same as PREVIOUS:
# the paused sheet, drawn again.
paused_picture() {
  timeout 20 import -display "$2" -window root -depth 8 png:"$1" 2>/dev/null || return 1
  if [ -f "$3" ] && [ "$(/usr/bin/compare -metric AE "$1" "$3" null: 2>&1)" = 0 ]; then
    return 0
  fi
  cp "$1" "$3"
  return 1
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
    (cd "$folder" && exec "$root/build/lintor/app/lintor" $(cell_options "$@") \
      --pause-at "$step" </dev/null >out.txt 2>err.txt) &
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
  for k in "${!pids[@]}"; do
    wait_for 600 "${names[$k]} to pause after step $step" \
      grep -q '^Pauset etter steg ' "$work/${names[$k]}/out.txt" || exit 1
    DISPLAY=${displays[$k]} wait_for 60 "the paused picture of ${names[$k]}" paused_picture \
      "$work/${names[$k]}.png" "${displays[$k]}" "$work/${names[$k]}.previous.png" || exit 1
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
  /usr/bin/convert "$work/$name.png" -crop 1024x1024+0+0 -resize 288x288 -bordercolor \
    "$(grade_colour "$@")" -border 6 "$work/$name.tile.png"
  tiles+=(-label "$(cell_label "$@")" "$work/$name.tile.png")
done
montage "${tiles[@]}" -tile 5x -geometry +6+6 -font DejaVu-Sans -pointsize 15 -background white \
  "$work/montage.png"
# 256 colours keep the file small; the cloth's texture stays recognisable.
/usr/bin/convert "$work/montage.png" -colors 256 -strip PNG8:"$work/grades.png"
mv "$work/grades.png" docs/grades.png
echo "Wrote $root/docs/grades.png"
