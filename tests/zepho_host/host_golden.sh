#!/bin/sh
# The golden check: a small fixed clip through the built zepho.auf and
# zepho-host, a search and the correction, and the SHA-256 of every byte the
# product made, against tests/zepho_host/golden.sha256. Both Windows builds
# must make the same bytes. Any change to those bytes fails here and shows in
# review as a change to golden.sha256.
#   host_golden.sh BUILD_DIR            check
#   host_golden.sh BUILD_DIR --update   write the sums of this build into golden.sha256
# The clip is made here, with integer arithmetic only, so it is the same on
# every machine: 64x48 4:2:0, 6 frames, a picture over a flat band (lines 28
# to 43) under a stripe pattern of about ±10 % that differs in every column.
set -u
build=$1 mode=${2:-check}
here=$(cd "$(dirname "$0")" && pwd)
sums=$here/golden.sha256
if [ -f "$build/runs-32bit" ] && [ "$(cat "$build/runs-32bit")" != yes ]; then
    echo "skipped: $(cat "$build/runs-32bit")"
    exit 77
fi
work=$(mktemp -d /tmp/zepho-golden.XXXXXX)
trap 'rm -rf "$work"' EXIT

printf 'YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg\n' >"$work/clip.y4m"
LC_ALL=C awk 'BEGIN {
    for (f = 0; f < 6; f++) {
        printf "FRAME\n"
        for (y = 0; y < 48; y++)
            for (x = 0; x < 64; x++) {
                stripe = 100 + (x * 37 % 21) - 10            # 90..110 per cent
                if (y >= 28) base = 120                       # the flat band
                else base = 40 + (x * 3 + y * 5 + f * 11) % 160
                printf "%c", int(base * stripe / 100)
            }
        for (i = 0; i < 2 * 32 * 24; i++) printf "%c", 64 + (i * 7 + f * 13) % 128
    }
}' >>"$work/clip.y4m"

fail() {
    echo "golden: $1"
    exit 1
}
host() { (cd "$build/bin" && "$build/wine-run.sh" zepho-host.exe "$@"); }

# A search of the band's inner lines over 4 frames from frame 1, then the
# correction of the clip; then the saved block at strength 200 through pipes.
host --search 30,41,4@1 --gains "$work/gains.bin" zepho.auf "$work/clip.y4m" "$work/searched.y4m" 2>"$work/searched.err" ||
    fail "the search run failed (exit code $?): $(cat "$work/searched.err")"
host --gains "$work/gains.bin" --strength 200 zepho.auf - - <"$work/clip.y4m" >"$work/strength200.y4m" 2>"$work/piped.err" ||
    fail "the piped run failed (exit code $?): $(cat "$work/piped.err")"
(cd "$work" && sha256sum clip.y4m gains.bin searched.y4m strength200.y4m) >"$work/made.sha256"

if [ "$mode" = --update ]; then
    cp "$work/made.sha256" "$sums"
    echo "golden: wrote $sums:"
    cat "$sums"
    exit 0
fi
if ! diff -u "$sums" "$work/made.sha256" >"$work/diff"; then
    echo "golden: the bytes differ from $sums (- expected, + made by $build):"
    cat "$work/diff"
    echo "golden: if the change is intended, run: sh tests/zepho_host/host_golden.sh $build --update"
    exit 1
fi
cat "$work/made.sha256"
