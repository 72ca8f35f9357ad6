#!/bin/sh
# zepho-host beside FFmpeg, applying the same per-column gains to the same
# 1920x1080 4:2:0 clip (FFmpeg's testsrc2), several runs each (hyperfine):
#   sh tools/host-speed.sh [RUNS]      (default 5)
# FFmpeg applies the gains with lut2 and a gain map (column value
# 128 x gain); zepho-host loads the same gains as its gain block, search off.
# Each command runs on 130 frames and on 10; the difference of the medians
# over 120 frames is the cost per frame without process start. Printed:
# - file to file: both, their frames per second and the ratio, and the
#   host's time outside the filter (its own summary gives the filter's);
# - through pipes (cat | command | cat): both, beside the same bytes moved
#   through the same pipes with nothing else done (cat | cat | cat);
# - and, for files, the clip copied from file to file with nothing else done.
# Uses the 32-bit build where the machine runs it, else its 64-bit twin.
# A timed command that fails, in any stage of a pipe, stops the script with
# one line naming its log; each timing is limited to 20 minutes.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-5}
sh tools/setup.sh speed
. tools/steps.sh
windows_ready zepho zepho-host
work=$PWD/build/host-speed
mkdir -p "$work"
trap 'rm -f "$work"/clip*.y4m "$work"/out*.y4m' EXIT

for n in 10 130; do
    step "host-speed-clip-$n" ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v $n \
        -pix_fmt yuv420p -f yuv4mpegpipe "$work/clip$n.y4m"
done
# The gains: 1 + 0.06 sin(0.7x) + 0.04 cos(0.13x) of column x, as a gain block
# and as the map FFmpeg multiplies by (value / 128).
step host-speed-gains awk -v dir="$work" 'BEGIN {
    for (x = 0; x < 4096; ++x) {
        g = x < 1920 ? 1 / (1 + 0.06 * sin(0.7 * x) + 0.04 * cos(0.13 * x)) : 1
        v = int(g * 16384 + 0.5); printf "%c%c", v % 256, int(v / 256) > dir "/gains.bin"
        if (x < 1920) map = map sprintf("%c", int(g * 128 + 0.5))
    }
    printf "YUV4MPEG2 W1920 H1080 F25:1 C420jpeg\nFRAME\n" > dir "/map.y4m"
    for (y = 0; y < 1080; ++y) printf "%s", map > dir "/map.y4m"
    for (i = 0; i < 1036800; ++i) printf "%c", 128 > dir "/map.y4m"
}'

wine_run="$PWD/$build/wine-run.sh"
host="cd $PWD/$build/bin && $wine_run zepho-host.exe --gains $work/gains.bin zepho.auf"
lut="[0:v][1:v]lut2=c0='x*y/128':c1=x:c2=x"
ffmpeg_cmd() {  # INPUT OUTPUT FRAMES
    echo "ffmpeg -v error -y -i $1 -stream_loop -1 -i $work/map.y4m -filter_complex \"$lut\" -frames:v $3 -f yuv4mpegpipe $2"
}
bench() {  # NAME COMMAND: median seconds of RUNS runs
    # bash's pipefail: a pipe whose host or FFmpeg fails fails as a whole,
    # in the first run and in every timed one.
    timeout 1200 hyperfine --runs "$runs" --warmup 1 --export-json "$work/$1.json" --shell bash \
        "set -o pipefail; $2" >"$logs/host-speed-$1.log" 2>&1 || {
        echo "$script: timing '$1' failed or took over 20 minutes; its output is in $logs/host-speed-$1.log" >&2
        exit 1
    }
    sed -n 's/.*"median": *\([0-9.e-]*\).*/\1/p' "$work/$1.json" | head -n 1
}
per_frame() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b - a) * 1000 / 120 }'; }

echo "host speed ($build_label), 1920x1080 4:2:0, median of $runs runs, ms per frame without process start"
for n in 10 130; do
    eval "h_file_$n=\$(bench host-file-$n \"$host $work/clip$n.y4m $work/out-host.y4m\")"
    eval "f_file_$n=\$(bench ffmpeg-file-$n \"$(ffmpeg_cmd "$work/clip$n.y4m" "$work/out-ffmpeg.y4m" $n)\")"
    eval "h_pipe_$n=\$(bench host-pipe-$n \"cat $work/clip$n.y4m | ($host - -) | cat >/dev/null\")"
    eval "f_pipe_$n=\$(bench ffmpeg-pipe-$n \"cat $work/clip$n.y4m | $(ffmpeg_cmd - - $n) | cat >/dev/null\")"
    eval "c_pipe_$n=\$(bench cat-pipe-$n \"cat $work/clip$n.y4m | cat | cat >/dev/null\")"
    eval "c_file_$n=\$(bench cat-file-$n \"cat $work/clip$n.y4m >$work/out-cat.y4m\")"
done
filter_run() { (cd $build/bin && timeout 600 $wine_run zepho-host.exe --gains "$work/gains.bin" zepho.auf "$work/clip130.y4m" "$work/out-host.y4m"); }
step host-speed-filter filter_run
filter=$(sed -n 's/.*, \([0-9.]*\) ms per frame in the filter.*/\1/p' "$logs/host-speed-filter.log")
[ -n "$filter" ] || {
    echo "$script: the host's summary gave no time in the filter; its output is in $logs/host-speed-filter.log" >&2
    exit 1
}
h_file=$(per_frame $h_file_10 $h_file_130) f_file=$(per_frame $f_file_10 $f_file_130)
h_pipe=$(per_frame $h_pipe_10 $h_pipe_130) f_pipe=$(per_frame $f_pipe_10 $f_pipe_130) c_pipe=$(per_frame $c_pipe_10 $c_pipe_130)
c_file=$(per_frame $c_file_10 $c_file_130)
awk -v cf=$c_file -v hf=$h_file -v ff=$f_file -v hp=$h_pipe -v fp=$f_pipe -v cp=$c_pipe -v filter=$filter 'BEGIN {
    printf "| | zepho-host | FFmpeg lut2 | FFmpeg / zepho-host | zepho-host outside the filter |\n|---|---|---|---|---|\n"
    printf "| file to file | %.2f ms (%.0f frames/s) | %.2f ms (%.0f frames/s) | %.2fx | %.2f ms (filter %.2f ms) |\n",
           hf, 1000 / hf, ff, 1000 / ff, ff / hf, hf - filter, filter
    printf "| through pipes | %.2f ms | %.2f ms | %.2fx | |\n", hp, fp, fp / hp
    printf "copying the clip alone (cat clip > file): %.2f ms per frame; zepho-host file to file: %.2fx of that\n", cf, hf / cf
    printf "pipes alone (cat | cat | cat): %.2f ms per frame; zepho-host through the same pipes: %.2fx of that\n", cp, hp / cp
}'
