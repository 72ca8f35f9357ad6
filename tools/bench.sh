#!/bin/sh
# Builds what is missing and prints, in one run, the figures of the three
# hot parts, natively and under Wine (the 32-bit build where the machine
# runs 32-bit programs, else its 64-bit twin):
# - the frame correction: every path, the dispatched one, the widest
#   in-place pass, and under Wine the real zepho.auf beside them, at 720x480,
#   1920x1080 and 3840x2160, strengths 256 and 200;
# - the gain estimation: the reference, every path, the dispatched one and
#   the widest read pass, N = 1 and 30, 720x480 and 1920x1080;
# - the clip side of zepho-host: reading, both conversions on every path,
#   and writing a 1080p frame, 8 and 10 bits.
# Takes a few minutes. Build folders: build/bench-native and
# build/bench-win32 or build/bench-win64.
set -eu
cd "$(dirname "$0")/.."
sh tools/setup.sh
. tools/steps.sh
windows_build
wbuild=build/bench-${build#build/}
native_programs="zepho_frame_bench_native zepho_estimate_bench zepho_y4m_bench"
windows_programs="zepho_frame_bench_windows zepho_estimate_bench_windows zepho_y4m_bench"

step configure-bench-native cmake -S . -B build/bench-native
step build-bench-native cmake --build build/bench-native -j 2 --target $native_programs
windows_prepare $wbuild $windows_programs
# The prefix's wineserver is stopped however the script ends.
trap 'sh $wbuild/wine-prefix.sh stop' EXIT
scratch=$PWD/build/bench-scratch
mkdir -p "$scratch"

# part NAME NATIVE-COMMAND WINDOWS-PROGRAM [ARGS]: one part, both ways, each
# limited to 20 minutes; a failure stops the script with one line.
part() {
    echo "== native (x86-64): $1"
    timeout 1200 $2 || {
        echo "$script: the native benchmark of $1 failed (exit code $?)" >&2
        exit 1
    }
    echo
    echo "== $build_label: $1"
    (cd $wbuild/bin && timeout 1200 ../wine-run.sh "$3" ${4:-}) || {
        echo "$script: $3 under Wine failed (exit code $?)" >&2
        exit 1
    }
    echo
}
part "the frame correction (natively with Google Benchmark, then its summary; under Wine zepho.auf beside the core)" \
    "build/bench-native/bin/zepho_frame_bench_native --benchmark_color=false" zepho_frame_bench_windows.exe
part "the gain estimation" "build/bench-native/bin/zepho_estimate_bench --benchmark_color=false" \
    zepho_estimate_bench_windows.exe
part "the clip side of zepho-host" "build/bench-native/bin/zepho_y4m_bench $scratch" zepho_y4m_bench.exe "$scratch"
