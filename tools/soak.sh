#!/bin/sh
# A long clip through zepho-host, outside the test command (several minutes):
#   sh tools/soak.sh [FRAMES]     (default 3000 frames of 1920x1080 4:2:0)
# 1. FFmpeg's testsrc2 piped into the host, a search of 30 frames (at most
#    FRAMES) at frame 0
#    included, the output piped out to md5sum;
# 2. the same clip from a file to a file.
# Prints both runs' summaries (with the peak working set after the first
# frame and at the end: memory must stay flat) and fails unless both
# outputs are identical. Uses the 32-bit build where the machine runs it,
# else its 64-bit twin; the clip file needs FRAMES x 3.1 MB of disk. Every
# program of the pipe is checked, and each run is limited to 10 minutes
# plus 1 s a frame.
set -eu
cd "$(dirname "$0")/.."
frames=${1:-3000}
sh tools/setup.sh demo
. tools/steps.sh
windows_ready zepho zepho-host
work=$PWD/build/soak
mkdir -p "$work"
trap 'rm -f "$work/clip.y4m" "$work/out.y4m"' EXIT

searched=$((frames < 30 ? frames : 30))
limit=$((600 + frames))
host() { (cd $build/bin && timeout $limit ../wine-run.sh zepho-host.exe --search 16,1063,$searched@0 zepho.auf "$@"); }

echo "soak ($build_label): $frames frames of 1920x1080 4:2:0"
start=$(date +%s)
# Each program of the pipe leaves its exit code in a file of its own (on
# the right of ||, where -e does not end the pipe's stage first).
echo 0 >"$work/ffmpeg.status"
echo 0 >"$work/host.status"
piped=$( {
    { timeout $limit ffmpeg -v error -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v $frames \
          -pix_fmt yuv420p -f yuv4mpegpipe - 2>"$work/ffmpeg.err" || echo $? >"$work/ffmpeg.status"; } |
        { host - - 2>"$work/piped.err" || echo $? >"$work/host.status"; } | md5sum | cut -d' ' -f1
} )
if [ "$(cat "$work/ffmpeg.status")" != 0 ]; then
    echo "soak: FFmpeg making the clip failed (exit code $(cat "$work/ffmpeg.status")); its messages are in $work/ffmpeg.err" >&2
    exit 1
fi
if [ "$(cat "$work/host.status")" != 0 ] || ! grep -q 'gain table replaced' "$work/piped.err"; then
    echo "soak: the piped run failed (exit code $(cat "$work/host.status")); its messages are in $work/piped.err" >&2
    exit 1
fi
echo "through pipes ($(($(date +%s) - start)) s): $(tail -n 1 "$work/piped.err")"

step soak-clip-file timeout $limit ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v $frames \
    -pix_fmt yuv420p -f yuv4mpegpipe "$work/clip.y4m"
start=$(date +%s)
step soak-file-run host "$work/clip.y4m" "$work/out.y4m"
echo "file to file ($(($(date +%s) - start)) s): $(tail -n 1 "$logs/soak-file-run.log")"
filed=$(md5sum "$work/out.y4m" | cut -d' ' -f1)
if [ "$piped" != "$filed" ]; then
    echo "soak: the piped output ($piped) differs from the file output ($filed)" >&2
    exit 1
fi
echo "soak: both outputs identical (md5 $filed)"
