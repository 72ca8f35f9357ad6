#!/bin/sh
# What --search auto costs: zepho-host on a 1920x1080 4:2:0 clip of 300
# frames from a file, once with --search auto and once with what it chose
# given by hand (--search FIRST,LAST,FRAMES@START for a range of the
# filter's search, --gains FILE for gains it learnt from the clip), several
# runs each (hyperfine), printed side by side with their ratio (the goal: at
# most 1.20) and the time the analysis itself took by the host's summary.
#   sh tools/auto-speed.sh [RUNS]      (default 5)
# The clip: FFmpeg's testsrc2 picture panning 3 pixels a frame above a flat
# grey band of 120 lines, under the column pattern
# 1 + 0.06 sin(0.7x) + 0.04 cos(0.13x).
# Uses the 32-bit build where the machine runs it, else its 64-bit twin.
# The clip stays in build/auto-speed for the next run.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-5}
sh tools/setup.sh demo
command -v hyperfine >/dev/null || step_install=1
. tools/steps.sh
[ -z "${step_install:-}" ] || step install-hyperfine env DEBIAN_FRONTEND=noninteractive apt-get install -y hyperfine
windows_ready zepho zepho-host
work=$PWD/build/auto-speed
mkdir -p "$work"
trap 'rm -f "$work"/out.y4m "$work"/clip.part' EXIT

# The clip (0.9 GB) takes minutes to make, so it is kept for the next run.
pattern='1+0.06*sin(0.7*X)+0.04*cos(0.13*X)'
[ -s "$work/clip.y4m" ] || {
    step auto-speed-clip ffmpeg -v error -y -f lavfi -i testsrc2=size=2880x960:rate=25 -frames:v 300 \
        -vf "crop=1920:960:'n*3':0,pad=1920:1080:0:0:color=0x707070,geq=lum='clip(lum(X,Y)*($pattern),0,255)':cb='cb(X,Y)':cr='cr(X,Y)',format=yuv420p" \
        -f yuv4mpegpipe "$work/clip.part"
    mv "$work/clip.part" "$work/clip.y4m"
}

host="cd $PWD/$build/bin && $PWD/$build/wine-run.sh zepho-host.exe"
step auto-speed-choice sh -c "$host --search auto --gains $work/gains.bin zepho.auf $work/clip.y4m $work/out.y4m 2>$work/choice.txt"
# What it chose, from the host's result line: a range, or learnt gains.
key() { sed -n "s/^zepho-host: result .*$1=\([^ ]*\).*/\1/p" "$work/choice.txt" | tr -d '\r'; }
source=$(key source)
looked=$(sed -n 's/.*, looked at \([0-9]* of [0-9]* frames in [0-9.]* s ([0-9.]* s of it reading)\).*/\1/p' "$work/choice.txt")
case $source in
search) by_hand_options="--search $(key first),$(key last),$(key frames)@$(key start)" ;;
motion | picture) by_hand_options="--gains $work/gains.bin" ;;
*) echo "$script: no choice in the summary of --search auto; it is in $work/choice.txt" >&2; exit 1 ;;
esac

bench() {  # NAME COMMAND: median seconds of RUNS runs
    hyperfine --runs "$runs" --warmup 1 --export-json "$work/$1.json" --shell sh "$2" >"$logs/auto-speed-$1.log" 2>&1 || {
        echo "$script: timing '$1' failed; its output is in $logs/auto-speed-$1.log" >&2
        exit 1
    }
    sed -n 's/.*"median": *\([0-9.e-]*\).*/\1/p' "$work/$1.json" | head -n 1
}
# The mean CPU time (user + system) of NAME's runs: on a shared machine it
# moves less than the time on the clock.
cpu() { sed -n 's/.*"\(user\|system\)": *\([0-9.e-]*\).*/\2/p' "$work/$1.json" | head -n 2 | awk '{ s += $1 } END { print s }'; }
automatic=$(bench auto "$host --search auto zepho.auf $work/clip.y4m $work/out.y4m")
by_hand=$(bench hand "$host $by_hand_options zepho.auf $work/clip.y4m $work/out.y4m")
echo "auto search speed ($build_label), 1920x1080 4:2:0, 300 frames file to file, median of $runs runs"
awk -v a="$automatic" -v h="$by_hand" -v ac="$(cpu auto)" -v hc="$(cpu hand)" -v r="$by_hand_options" -v l="$looked" -v s="$source" 'BEGIN {
    printf "| | --search auto (%s) | %s (its choice, by hand) | auto / by hand |\n|---|---|---|---|\n", s, r
    printf "| time | %.2f s (%.2f ms per frame) | %.2f s (%.2f ms per frame) | %.2f |\n", a, a * 1000 / 300, h, h * 1000 / 300, a / h
    printf "| CPU time, user + system | %.2f s | %.2f s | %.2f |\n", ac, hc, ac / hc
    printf "the analysis looked at %s\n", l
}'
