#!/bin/sh
# Sets up what is missing, then builds and runs every test: the native core
# plain and under AddressSanitizer + UBSan (with the native check of the
# built zepho.auf as a file), the fuzz targets for a few seconds each under
# libFuzzer, the 32-bit Windows build (zepho.auf and its
# tests) under 32-bit Wine, and its 64-bit twin under 64-bit Wine. Where the
# machine runs no 32-bit programs, the 32-bit build's Wine tests are
# reported as skipped, with one line saying why.
set -eu
cd "$(dirname "$0")/.."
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

# The SIMD paths a build's tests ran, and those they skipped and why: the
# lines the path tests print (tests/support/test_main.cpp). ZEPHO_CPU_MASK
# (e.g. sse2) forces the paths off above it for a whole run.
paths_report() {
    log=$1/Testing/Temporary/LastTest.log
    [ -f "$log" ] || return 0
    sed -n 's/^\[ paths *\] /paths: /p' "$log" | sort -u
}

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
