#!/bin/sh
# Runs every fuzz target for SECONDS each (default 600), one after the other,
# with clang's libFuzzer, AddressSanitizer and UBSan:
#   sh tools/fuzz.sh [SECONDS]
# Prints each target's executions and coverage; new inputs stay in
# build/fuzz/fuzz-work/TARGET/corpus, findings go to .../findings. A finding
# is kept as a test case by copying it into tests/fuzz/corpus/TARGET, which
# every native build replays.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
sh tools/setup.sh fuzz
. tools/steps.sh
step configure-fuzz env CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -DZEPHO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZEPHO_FUZZ_SECONDS="$seconds"
step build-fuzz cmake --build build/fuzz -j "$(nproc)"
status=0
for target in build/fuzz/bin/fuzz_*; do
    name=${target##*/fuzz_}
    echo "== $name, $seconds s"
    sh tests/fuzz/run_fuzz_target.sh "$target" "tests/fuzz/corpus/$name" "build/fuzz/fuzz-work/$name" "$seconds" || status=1
done
exit $status
