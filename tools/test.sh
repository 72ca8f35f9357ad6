#!/bin/sh
# sh tools/test.sh [quick]
#
# Sets up what is missing, then builds and runs every test: the native core
# plain and under AddressSanitizer + UBSan (with the native check of the
# built zepho.auf as a file), the fuzz targets for a few seconds each under
# libFuzzer, the 32-bit Windows build (zepho.auf and its
# tests) under 32-bit Wine, and its 64-bit twin under 64-bit Wine. Where the
# machine runs no 32-bit programs, the 32-bit build's Wine tests are
# reported as skipped, with one line saying why. This is what CI runs.
#
# quick: the edit-test loop, a minute or two once the builds are made:
# builds what changed in the native build, and zepho.auf with its DLL test
# in the Windows build that runs here (as windows_build in steps.sh
# chooses); runs the native unit tests (ctest label unit) and that one Wine
# test (label smoke); and says what it ran, how long it took and what it
# left out.
set -eu
start=$(date +%s)
cd "$(dirname "$0")/.."
case "${1:-all}" in
all | quick) mode=${1:-all} ;;
*)
    echo "test.sh: unknown argument '$1': sh tools/test.sh runs every test, sh tools/test.sh quick the quick tier" >&2
    exit 2
    ;;
esac
sh tools/setup.sh
. tools/steps.sh
jobs=$(nproc)

build() {  # build DIR [cmake options...]
    dir=$1
    shift
    step "configure-${dir#build/}" cmake -S . -B "$dir" "$@"
    step "build-${dir#build/}" cmake --build "$dir" -j "$jobs"
    timeouts "$dir"
}
# Every test has a time limit (cmake/test_timeouts.cmake).
timeouts() { step "timeouts-${1#build/}" cmake -DBUILD="$1" -P cmake/check_test_timeouts.cmake; }

# The SIMD paths a build's tests ran, and those they skipped and why: the
# lines the path tests print (tests/support/test_main.cpp). ZEPHO_CPU_MASK
# (e.g. sse2) forces the paths off above it for a whole run.
paths_report() {
    log=$1/Testing/Temporary/LastTest.log
    [ -f "$log" ] || return 0
    sed -n 's/^\[ paths *\] /paths: /p' "$log" | sort -u
}

# The quick tier: the native unit tests and one Wine test (see the top).
# --no-tests=error: a label that selects nothing fails rather than passes.
quick() {
    build build/native
    windows_build
    step "configure-${build#build/}" cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=$toolchain
    step "build-${build#build/}-smoke" cmake --build "$build" -j "$jobs" --target zepho_dll_tests
    failed=""
    echo "== build/native: the unit tests (label unit)"
    ctest --test-dir build/native -L unit --no-tests=error -j "$jobs" --output-on-failure || failed="$failed build/native"
    paths_report build/native
    echo "== $build: the smoke test (label smoke; $build_label)"
    ctest --test-dir "$build" -L smoke --no-tests=error --output-on-failure || failed="$failed $build"
    if [ -n "$failed" ]; then
        echo "test.sh quick: tests failed in$failed (output above; each build's full log is in <build>/Testing/Temporary/LastTest.log)" >&2
        exit 1
    fi
    left=$(ctest --test-dir build/native -N -LE unit | sed -n 's/^ *Test *#[0-9]*: //p' | tr '\n' ' ' | sed 's/ $//')
    echo "test.sh quick: passed in $(($(date +%s) - start)) s: build/native's unit tests and $build's smoke test, above."
    echo "test.sh quick: left out: natively ${left:-nothing}; build/native-asan, the fuzzing and" \
        "every other Windows test. sh tools/test.sh runs them all."
}
if [ "$mode" = quick ]; then
    quick
    exit 0
fi

# The win32 build first: the native tests read its zepho.auf.
build build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.toolchain.cmake
build build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.toolchain.cmake
build build/native
build build/native-asan -DZEPHO_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The fuzz targets, each run for a few seconds from its seeds.
step configure-fuzz env CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -DZEPHO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZEPHO_FUZZ_SECONDS=10
step build-fuzz cmake --build build/fuzz -j "$jobs"
timeouts build/fuzz

if answer=$(sh cmake/runs-32bit.sh); then
    echo "test.sh: this machine runs 32-bit programs: the win32 build's tests run under 32-bit Wine"
else
    echo "test.sh: ${answer#no: }: the win32 build's Wine tests are reported as skipped"
fi

failed=""
for dir in build/native build/native-asan build/fuzz build/win32 build/win64; do
    echo "== $dir"
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure || failed="$failed $dir"
    paths_report "$dir"
done
if [ -n "$failed" ]; then
    echo "test.sh: tests failed in$failed (output above; each build's full log is in <build>/Testing/Temporary/LastTest.log)" >&2
    exit 1
fi
