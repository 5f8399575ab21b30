#!/usr/bin/env bash
# Turns the frames lintor captured (C writes frame_0.jpeg, frame_1.jpeg, ... into its working
# folder) into an MP4 video, or with --gif into an animated GIF.
#
# The frames are taken in the order of their numbers (0, 1, 2, ..., 10, ...; not the shell's
# order 0, 1, 10, 100), from frame_0.jpeg up to the first number that is missing. A capture
# started again with C overwrites from frame_0.jpeg on and leaves the higher-numbered frames of
# an earlier, longer capture on disk; frames older than frame_0.jpeg are such leftovers, and the
# video ends before the first of them.
#
# One frame is one step of the simulation, dt = 0.01 s, so the default 100 frames a second
# plays the sheet at its own pace. The GIF keeps that pace at 25 frames a second (every fourth
# frame), the most GIF players show, and half the size.
set -euo pipefail

usage() {
  cat <<'TEXT'
Usage: scripts/frames-to-video.sh [--gif] [--fps N] [DIR] [OUT]

Makes a video of the frames lintor captured in DIR (default out/lintor): OUT, default
DIR/cloth.mp4 (H.264), or with --gif DIR/cloth.gif. ffmpeg comes from Debian
(scripts/deps.sh installs it).

  --gif    an animated GIF, 512 x 512 at 25 frames a second, instead of an MP4
  --fps N  frames a second of the MP4 (default 100: one step of 0.01 s per frame)
  --help   this text

Exit status: 0 written, 1 no frames or ffmpeg failed, 2 a bad command line.
TEXT
}

gif=false
fps=100
positional=()
while [ $# -gt 0 ]; do
  case $1 in
    --help) usage; exit 0 ;;
    --gif) gif=true ;;
    --fps)
      [[ ${2:-} =~ ^[1-9][0-9]{0,2}$ ]] || { echo "frames-to-video.sh: --fps needs a number from 1 to 999" >&2; exit 2; }
      fps=$2
      shift ;;
    -*) echo "frames-to-video.sh: unknown option '$1'" >&2; echo "Try 'scripts/frames-to-video.sh --help'." >&2; exit 2 ;;
    *) positional+=("$1") ;;
  esac
  shift
done
[ ${#positional[@]} -le 2 ] || { echo "frames-to-video.sh: unexpected argument '${positional[2]}'" >&2; exit 2; }

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${positional[0]:-$root/out/lintor}
if $gif; then out=${positional[1]:-$dir/cloth.gif}; else out=${positional[1]:-$dir/cloth.mp4}; fi

command -v ffmpeg >/dev/null || "$root/scripts/deps.sh" </dev/null

first=$dir/frame_0.jpeg

# A frame is a regular file with something in it: lintor writes each whole under a temporary
# name and renames it. An empty file, a FIFO or a folder of a frame's name is none.
is_frame() { [ -f "$1" ] && [ -s "$1" ]; }

# The frames of the latest capture: numbered on from 0 without a gap, none older than frame 0.
count=0
while is_frame "$dir/frame_$count.jpeg" && ! [ "$dir/frame_$count.jpeg" -ot "$first" ]; do
  count=$((count + 1))
done
end=$dir/frame_$count.jpeg
if [ -e "$end" ] && ! is_frame "$end"; then
  echo "frames-to-video.sh: $end is empty or not a regular file; the frames end before it" >&2
fi
[ "$count" -gt 0 ] || { echo "frames-to-video.sh: no $first: nothing captured there" >&2; exit 1; }
stale=0
while is_frame "$dir/frame_$((count + stale)).jpeg"; do
  stale=$((stale + 1))
done

# ffmpeg reads the counted frames through a folder of links named as they are, and nothing
# else: nothing past the last frame (such as a FIFO of the next number) is opened, and a '%'
# in DIR is no part of ffmpeg's pattern (one in the links' folder is written '%%').
links=$(mktemp -d -t cloth-frames-XXXXXX)
trap 'rm -rf "$links"' EXIT
frames=$(cd "$dir" && pwd)
for ((k = 0; k < count; k++)); do
  printf '%s\0' "$frames/frame_$k.jpeg"
done | xargs -0 ln -s -t "$links" --
pattern=${links//%/%%}/frame_%d.jpeg

if $gif; then
  filter="fps=25,scale=512:-1:flags=lanczos,split[a][b];[a]palettegen[p];[b][p]paletteuse"
  encoding=(-framerate 100 -start_number 0 -i "$pattern" -vf "$filter")
else
  encoding=(-framerate "$fps" -start_number 0 -i "$pattern" -c:v libx264 -pix_fmt yuv420p -crf 18
    -movflags +faststart)
fi
# ffmpeg runs in the background, so that a signal that ends the script is trapped at once and
# ends ffmpeg first; with KILL, since ffmpeg waiting to open a FIFO does not answer TERM.
encoder=""
end_encoder() {
  if [ -n "$encoder" ]; then
    kill -KILL "$encoder" 2>/dev/null || true
    wait "$encoder" 2>/dev/null || true
  fi
  trap - "$1"
  kill -"$1" $$
}
for signal in HUP INT TERM; do
  trap "end_encoder $signal" "$signal"
done
ffmpeg -nostdin -loglevel error -y "${encoding[@]}" "$out" &
encoder=$!
wait "$encoder" || { echo "frames-to-video.sh: ffmpeg failed" >&2; exit 1; }

echo "Wrote $out from $count frames (frame_0.jpeg to frame_$((count - 1)).jpeg)"
if [ "$stale" -gt 0 ]; then
  echo "Left out $stale older frames of an earlier capture, from frame_$count.jpeg on"
fi
