#!/usr/bin/env bash
# scripts/frames-to-video.sh on twelve small frames, frame k of red level 20 k, of which the
# last two are older than frame 0 (the leftovers of an earlier, longer capture), in a folder
# whose name holds a '%': the MP4 holds the ten frames of the latest capture in the order of
# their numbers (its third frame is frame_2, not the shell's frame_10), and the GIF is made
# too. Then frame 5 is made no frame, an empty file and a FIFO: the video ends before it and
# says so. Last, the script ended while ffmpeg waits to open its output (a FIFO) ends ffmpeg.
set -euo pipefail
script=$1
source "$(dirname "$script")/lib.sh"
temp_dir work

frames=$work/made
mkdir "$frames"
for k in $(seq 0 11); do
  convert -size 32x32 "xc:rgb($((20 * k)),0,0)" "$frames/frame_$k.jpeg"
done
touch -d '1 hour ago' "$frames/frame_10.jpeg" "$frames/frame_11.jpeg"
# ImageMagick, like ffmpeg, reads '%d' in a file name as a number; the folder is named after.
capture="$work/at 100%d"
mv "$frames" "$capture"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The frames the MP4 in the capture folder holds.
frames_in_video() {
  ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
    -of csv=p=0 "$capture/cloth.mp4"
}

said=$(bash "$script" "$capture" </dev/null)
grep -q 'from 10 frames' <<<"$said" || fail "the latest capture's ten frames: $said"
grep -q 'Left out 2 older frames' <<<"$said" || fail "the two leftovers named: $said"
[ "$(frames_in_video)" -eq 10 ] || fail "the MP4 has $(frames_in_video) frames, not 10"

# The red level of the MP4's third frame, from a one-pixel grey image of it.
ffmpeg -nostdin -loglevel error -i "$capture/cloth.mp4" -vf "select=eq(n\,2),scale=1:1" \
  -frames:v 1 -f rawvideo -pix_fmt rgb24 "$work/third.rgb"
red=$(od -An -tu1 -N1 "$work/third.rgb" | tr -d ' ')
[ "$red" -ge 25 ] && [ "$red" -le 55 ] || fail "the third frame has red $red, not about 40"

bash "$script" --gif "$capture" "$capture/cloth.gif" </dev/null >/dev/null
[ -s "$capture/cloth.gif" ] || fail "no GIF"

if bash "$script" --frob "$capture" 2>/dev/null; then fail "an unknown option is accepted"; fi

# Frame 5 no frame: the video is frames 0 to 4, in a bounded time (ffmpeg opening a FIFO
# waits for a writer for ever), and the script names what it stopped at.
mv "$capture/frame_5.jpeg" "$work/frame_5.jpeg"
for kind in empty fifo; do
  if [ "$kind" = empty ]; then : >"$capture/frame_5.jpeg"; else mkfifo "$capture/frame_5.jpeg"; fi
  said=$(timeout --kill-after=10 60 bash "$script" "$capture" </dev/null 2>"$work/errors") ||
    fail "frame 5 $kind: the script ended with status $?"
  grep -q 'from 5 frames' <<<"$said" || fail "frame 5 $kind: five frames: $said"
  grep -q 'frame_5.jpeg is empty or not a regular file' "$work/errors" ||
    fail "frame 5 $kind: not named: $(cat "$work/errors")"
  [ "$(frames_in_video)" -eq 5 ] || fail "frame 5 $kind: the MP4 has $(frames_in_video) frames"
  rm "$capture/frame_5.jpeg"
done
mv "$work/frame_5.jpeg" "$capture/frame_5.jpeg"

# The script ended by TERM while ffmpeg waits for a reader of its output.
mkfifo "$work/blocked.mp4"
bash "$script" "$capture" "$work/blocked.mp4" </dev/null >/dev/null 2>&1 &
runner=$!
cleanup_pids+=("$runner")
encoder=""
found_encoder() { encoder=$(pgrep -P "$runner" -x ffmpeg) || return 1; }
wait_for 60 "ffmpeg started by the script" found_encoder
kill -TERM "$runner"
wait "$runner" || true
if kill -0 "$encoder" 2>/dev/null; then
  kill -KILL "$encoder"
  fail "ffmpeg outlived the script that was ended"
fi
echo "frames-to-video.sh: ok"
