#!/usr/bin/env bash
# scripts/frames-to-video.sh on twelve small frames, frame k of red level 20 k, of which the
# last two are older than frame 0 (the leftovers of an earlier, longer capture): the MP4 holds
# the ten frames of the latest capture in the order of their numbers (its third frame is
# frame_2, not the shell's frame_10), and the GIF is made too.
set -euo pipefail
script=$1
work=$(mktemp -d -t cloth-video-XXXXXX)
trap 'rm -rf "$work"' EXIT

for k in $(seq 0 11); do
  convert -size 32x32 "xc:rgb($((20 * k)),0,0)" "$work/frame_$k.jpeg"
done
touch -d '1 hour ago' "$work/frame_10.jpeg" "$work/frame_11.jpeg"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

said=$(bash "$script" "$work" </dev/null)
grep -q 'from 10 frames' <<<"$said" || fail "the latest capture's ten frames: $said"
grep -q 'Left out 2 older frames' <<<"$said" || fail "the two leftovers named: $said"

frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
  -of csv=p=0 "$work/cloth.mp4")
[ "$frames" -eq 10 ] || fail "the MP4 has $frames frames, not 10"

# The red level of the MP4's third frame, from a one-pixel grey image of it.
ffmpeg -nostdin -loglevel error -i "$work/cloth.mp4" -vf "select=eq(n\,2),scale=1:1" \
  -frames:v 1 -f rawvideo -pix_fmt rgb24 "$work/third.rgb"
red=$(od -An -tu1 -N1 "$work/third.rgb" | tr -d ' ')
[ "$red" -ge 25 ] && [ "$red" -le 55 ] || fail "the third frame has red $red, not about 40"

bash "$script" --gif "$work" "$work/cloth.gif" </dev/null >/dev/null
[ -s "$work/cloth.gif" ] || fail "no GIF"

if bash "$script" --frob "$work" 2>/dev/null; then fail "an unknown option is accepted"; fi
echo "frames-to-video.sh: ok"
