#!/bin/sh
# Builds what is missing and prints the frame correction's figures: natively
# with Google Benchmark, then a Windows build under Wine (the real zepho.auf
# beside each path of the core): the 32-bit build where the machine runs
# 32-bit programs, else its 64-bit twin. Takes about a minute.
# Build folders: build/bench-native and build/bench-win32 or build/bench-win64.
set -eu
cd "$(dirname "$0")/.."
sh tools/setup.sh
. tools/steps.sh
windows_build
wbuild=build/bench-${build#build/}

step configure-bench-native cmake -S . -B build/bench-native
step build-bench-native cmake --build build/bench-native -j 2 --target zepho_frame_bench_native
step "configure-bench-${build#build/}" cmake -S . -B $wbuild -DCMAKE_TOOLCHAIN_FILE=$toolchain
step "build-bench-${build#build/}" cmake --build $wbuild -j 2 --target zepho_frame_bench_win32

echo "== native (x86-64, Google Benchmark)"
build/bench-native/bin/zepho_frame_bench_native --benchmark_color=false
echo
echo "== $build_label (zepho.auf and the statically linked core)"
step "wine-prefix-bench-${build#build/}" sh $wbuild/wine-prefix.sh setup
(cd $wbuild/bin && ../wine-run.sh zepho_frame_bench_win32.exe)
sh $wbuild/wine-prefix.sh stop
