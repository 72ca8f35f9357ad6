#!/bin/sh
# The demo: stripes put on real picture content, measured and removed by
# zepho.auf under Wine through zepho-host.exe.
#
# FFmpeg's testsrc2 picture with a flat grey band (a letterbox bar) below it
# gets a known per-column gain pattern; the search measures the band, the
# correction evens it out. Writes demo/before.png, demo/after.png and
# demo/columns.png (the band's column means before and after), and
# demo/detail.png (a search of the detailed picture, for contrast); does
# the same search and correction on a 10-bit version of the clip; prints a
# line for the 10-bit clip and one line: the spread of the band's column means before and after, and how
# far the measured gains lie from the inverse of the known pattern, naming
# the build that produced them: the 32-bit zepho.auf where the machine runs
# 32-bit programs, else its 64-bit twin. Last, --search auto on the 8-bit
# clip and on the same picture panning above the band: a line each with the
# range it chose, its figures and its gains against the pattern, or its
# refusal. Every step's output is in
# build/logs; a step that fails says so in one line.
set -eu
cd "$(dirname "$0")/.."
sh tools/setup.sh demo
. tools/steps.sh
windows_ready zepho zepho-host

w=320 h=240 band=40 frames=10
mkdir -p demo
out=$PWD/demo
# The known pattern: gain(x) = 1 + 0.06 sin(0.7 x) + 0.04 cos(0.13 x), on the
# luminance only, the same in every line and frame.
pattern='1+0.06*sin(0.7*X)+0.04*cos(0.13*X)'
step "demo-make-striped-clip" ffmpeg -v error -y -f lavfi -i "testsrc2=size=${w}x$((h - band)):rate=25:duration=$((frames / 25 + 1))" \
    -vf "pad=$w:$h:0:0:color=0x707070,geq=lum='clip(lum(X,Y)*($pattern),0,255)':cb='cb(X,Y)':cr='cr(X,Y)',format=yuv420p" \
    -frames:v $frames -f yuv4mpegpipe "$out/striped.y4m"

# Search the band's inner lines over 5 frames, then correct the whole clip.
first=$((h - band + 4)) last=$((h - 5))
host() { (cd $build/bin && ../wine-run.sh zepho-host.exe "$@"); }
step "demo-search-band" host --search "$first,$last,5@0" --gains "$out/gains.bin" zepho.auf "$out/striped.y4m" "$out/corrected.y4m"

# For contrast, the dialog's own range (lines 16 to 223 of one frame), which
# lies mostly on the detailed picture: it flattens the picture's columns too.
step "demo-search-detail" host --search defaults zepho.auf "$out/striped.y4m" "$out/detail.y4m"

for picture in detail:detail striped:before corrected:after; do
    step "demo-picture-${picture#*:}" ffmpeg -v error -y -i "$out/${picture%:*}.y4m" -frames:v 1 -update 1 "$out/${picture#*:}.png"
done

# Column means of the band's inner lines in the first frame, in the clip's
# own levels: column_means CLIP OUT [BITS].
column_means() {
    if [ "${3:-8}" = 8 ]; then gray=gray size=1; else gray=gray${3}le size=2; fi
    ffmpeg -v error -i "$1" -frames:v 1 -vf "crop=$w:$((last - first + 1)):0:$first,format=$gray" -f rawvideo - >"$2.raw"
    od -An -v -tu$size -w$((size * w)) "$2.raw" |
        awk -v w=$w '{ for (i = 1; i <= w; ++i) s[i] += $i; n++ } END { for (i = 1; i <= w; ++i) print i - 1, s[i] / n }' >"$2"
    rm -f "$2.raw"
    [ -s "$2" ]
}
step "demo-column-means-before" column_means "$out/striped.y4m" "$out/before.dat"
step "demo-column-means-after" column_means "$out/corrected.y4m" "$out/after.dat"

plot_columns() {
    gnuplot <<PLOT
set terminal png size 900,420
set output "$out/columns.png"
set title "Column means of lines $first-$last (the grey band)"
set xlabel "column"
set ylabel "mean luminance (8-bit)"
set xrange [0:$((w - 1))]
plot "$out/before.dat" with lines title "before", "$out/after.dat" with lines lw 2 title "after"
PLOT
}
step "demo-plot-columns" plot_columns

# The same on a 10-bit clip, as cameras and screen recorders give: read,
# corrected and written back in its own format.
step "demo-make-striped-10-bit-clip" ffmpeg -v error -y -f lavfi -i "testsrc2=size=${w}x$((h - band)):rate=25:duration=$((frames / 25 + 1))" \
    -vf "pad=$w:$h:0:0:color=0x707070,format=yuv420p10le,geq=lum='clip(lum(X,Y)*($pattern),0,1023)':cb='cb(X,Y)':cr='cr(X,Y)'" \
    -frames:v $frames -strict -1 -f yuv4mpegpipe "$out/striped10.y4m"
step "demo-search-band-10-bit" host --search "$first,$last,5@0" zepho.auf "$out/striped10.y4m" "$out/corrected10.y4m"
step "demo-column-means-10-bit-before" column_means "$out/striped10.y4m" "$out/before10.dat" 10
step "demo-column-means-10-bit-after" column_means "$out/corrected10.y4m" "$out/after10.dat" 10

# The host's own choice: on the same clip, whose picture hardly moves (the
# analysis learns the stripes from motion, or their narrow part from the
# picture where it can tell them), and on the picture panning 3 pixels a
# frame above the same band.
step "demo-make-panning-clip" ffmpeg -v error -y -f lavfi -i "testsrc2=size=$((2 * w))x$((h - band)):rate=25" \
    -vf "crop=$w:$((h - band)):'n*3':0,pad=$w:$h:0:0:color=0x707070,geq=lum='clip(lum(X,Y)*($pattern),0,255)':cb='cb(X,Y)':cr='cr(X,Y)',format=yuv420p" \
    -frames:v 40 -f yuv4mpegpipe "$out/panning.y4m"
# auto_search NAME CLIP: runs --search auto; its exit code is 0 or 6 (refused).
auto_search() {
    auto_status=0
    host --search auto --gains "$out/$1-gains.bin" zepho.auf "$2" "$out/$1-corrected.y4m" >"$logs/demo-search-$1.log" 2>&1 ||
        auto_status=$?
    [ $auto_status = 0 ] || [ $auto_status = 6 ] || {
        echo "$script: demo-search-$1 failed (exit code $auto_status); its output is in $logs/demo-search-$1.log" >&2
        exit $auto_status
    }
}
auto_search auto "$out/striped.y4m"
still_status=$auto_status
auto_search auto-panning "$out/panning.y4m"
panning_status=$auto_status

# The lines of figures, each figure computed on its own so that a missing
# or empty input fails the step (a figure inside echo's words would fail
# silently).
spread() {
    [ -s "$1" ] || return 1
    awk 'NR == 1 { lo = hi = $2 } { if ($2 < lo) lo = $2; if ($2 > hi) hi = $2 } END { printf "%.2f", hi - lo }' "$1"
}
# Measured gain g(x)/16384 against 1/pattern(x), both scaled to a mean of 1.
closeness_of() {
    [ "$(wc -c <"$1")" -eq 8192 ] || return 1
    od -An -v -td2 -w2 "$1" | head -n $w | awk '
    { x = NR - 1; m[x] = $1 / 16384; k[x] = 1 / (1 + 0.06 * sin(0.7 * x) + 0.04 * cos(0.13 * x)); sm += m[x]; sk += k[x] }
    END { n = NR; for (x = 0; x < n; ++x) { d = m[x] / sm * n - k[x] / sk * n; if (d < 0) d = -d; if (d > worst) worst = d; sum += d }
          printf "mean %.2f%%, worst %.2f%%", 100 * sum / n, 100 * worst }'
}
# auto_line NAME STATUS: where --search auto took the gains from (the
# filter's search over a range, or the stripes learnt from the clip), how
# sure it was, and its gains against the pattern; or its refusal.
auto_line() {
    log="$logs/demo-search-$1.log"
    if [ "$2" = 0 ]; then
        chose=$(sed -n 's/.*; auto: \(.*expected to remain\).*/\1/p' "$log")
        [ -n "$chose" ]
        closeness=$(closeness_of "$out/$1-gains.bin")
        echo "$chose; gains vs the known pattern: $closeness"
    else
        refusal=$(sed -n 's/^zepho-host: --search auto: //p' "$log")
        [ -n "$refusal" ]
        echo "refused: $refusal"
    fi
}
figures() {
    format10=$(head -n 1 "$out/corrected10.y4m" | tr ' ' '\n' | grep '^C')
    closeness=$(closeness_of "$out/gains.bin")
    before=$(spread "$out/before.dat")
    after=$(spread "$out/after.dat")
    before10=$(spread "$out/before10.dat")
    after10=$(spread "$out/after10.dat")
    still=$(auto_line auto $still_status)
    panning=$(auto_line auto-panning $panning_status)
    echo "stripes ($build_label): column means of the band spread $before before, $after after (8-bit levels); measured gains vs the known pattern: $closeness (demo/before.png, after.png, columns.png, detail.png)"
    echo "stripes, 10-bit clip ($format10 in and out): column means of the band spread $before10 before, $after10 after (10-bit levels)"
    echo "search auto, the same clip: $still"
    echo "search auto, the picture panning 3 pixels a frame: $panning"
}
step demo-figures figures
cat "$logs/demo-figures.log"
