#!/bin/sh
# ./zepho beside FFmpeg alone, on the same 1080p file with the same settings:
#   sh tools/zepho-speed.sh [RUNS] [FRAMES]      (default 3 runs of 120 frames)
# The file: FFmpeg's testsrc2 at 1920x1080 4:2:0, 25 frames/s, with an AAC
# tone, as H.264 in .mp4. Timed with hyperfine (median of RUNS, one warm-up):
# - ./zepho IN OUT --gains G: decoding, zepho-host under Wine with a gain
#   block loaded (no search), encoding with ./zepho's default for this file
#   (H.264, libx264 CRF 12, preset medium, yuv420p), the audio copied;
# - FFmpeg alone: the same decoding and encoding, the audio copied.
# Prints both side by side and the ratio (the goal: at most 1.25).
set -eu
cd "$(dirname "$0")/.."
runs=${1:-3} frames=${2:-120}
sh tools/setup.sh speed
. tools/steps.sh
windows_ready zepho zepho-host
work=$PWD/build/zepho-speed
mkdir -p "$work"
trap 'rm -f "$work"/out-*.mp4 "$work"/out-*.mp4.part' EXIT

step zepho-speed-clip ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=25" \
    -f lavfi -i "sine=frequency=440" -frames:v "$frames" -shortest -pix_fmt yuv420p -c:v libx264 -crf 18 \
    -preset veryfast -c:a aac "$work/in.mp4"
# The gains 1 + 0.06 sin(0.7x) + 0.04 cos(0.13x)'s inverse, as a gain block.
step zepho-speed-gains /usr/bin/python3 -c '
import math, struct, sys
g = [round(16384 / (1 + 0.06 * math.sin(0.7 * x) + 0.04 * math.cos(0.13 * x))) if x < 1920 else 16384 for x in range(4096)]
open(sys.argv[1], "wb").write(struct.pack("<4096h", *g))' "$work/gains.bin"

zepho_cmd="./zepho $work/in.mp4 $work/out-zepho.mp4 --gains $work/gains.bin"
ffmpeg_cmd="ffmpeg -nostdin -v error -y -i $work/in.mp4 -map 0:V:0 -map 0:a? -c:v libx264 -crf 12 -preset medium -pix_fmt yuv420p -c:a copy $work/out-ffmpeg.mp4"
# One run first, so that a first use's set-up is not timed and a failure shows.
step zepho-speed-first-run sh -c "$zepho_cmd"
step zepho-speed-hyperfine hyperfine --runs "$runs" --warmup 1 --export-json "$work/times.json" \
    -n zepho "$zepho_cmd" -n ffmpeg "$ffmpeg_cmd"
/usr/bin/python3 - "$work/times.json" "$frames" "$build_label" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
frames = int(sys.argv[2])
z, f = results["zepho"]["median"], results["ffmpeg"]["median"]
print(f"./zepho vs FFmpeg alone, 1920x1080 4:2:0 H.264 + AAC, {frames} frames, libx264 CRF 12 preset medium, "
      f"median of {len(results['zepho']['times'])} runs ({sys.argv[3]})")
print("| | ./zepho | FFmpeg alone | ratio |\n|---|---|---|---|")
print(f"| seconds | {z:.2f} | {f:.2f} | {z / f:.2f}x |")
print(f"| frames/s | {frames / z:.1f} | {frames / f:.1f} | |")
print(f"goal: at most 1.25x; {'met' if z / f <= 1.25 else 'missed'}")
PY
