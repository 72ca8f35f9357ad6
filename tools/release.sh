#!/bin/sh
# release.sh: dist/zepho-VERSION.zip for the editor's users, from the
# product's build (build/win32): builds it, runs its tests (under 32-bit
# Wine where the machine runs 32-bit programs), checks that zepho.auf is
# reproducible (the same bytes built from two other folders), writes the zip
# and checks that its zepho.auf is the file that was tested. VERSION is the
# version. Every step's output is in build/logs; a failing step says so in
# one line.
set -eu
cd "$(dirname "$0")/.."
sh tools/setup.sh
. tools/steps.sh
version=$(head -n 1 VERSION)
dll=build/win32/bin/zepho.auf
# The zip's time: the last commit's, so that a commit gives the same zip.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 1767225600)}
export SOURCE_DATE_EPOCH

step release-configure-win32 cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.toolchain.cmake
step release-build-win32 cmake --build build/win32 -j "$(nproc)"
tested=$(sha256sum "$dll" | cut -d' ' -f1)
step release-tests-win32 ctest --test-dir build/win32 -j "$(nproc)" --output-on-failure
[ "$(sha256sum "$dll" | cut -d' ' -f1)" = "$tested" ] || {
    echo "release.sh: $dll changed while it was tested" >&2
    exit 1
}
# The tests above include the reproducibility check (win32.release.reproducible).
mkdir -p dist
zip=dist/zepho-$version.zip
step release-zip /usr/bin/python3 tools/release/make_zip.py "$dll" "$version" "$zip"
step release-zip-check /usr/bin/python3 tools/release/make_zip.py "$dll" "$version" "$zip" --check
echo "release.sh: $zip, $(wc -c <"$zip") bytes; zepho.auf $(wc -c <"$dll") bytes, sha256 $tested, tested under $(
    if sh cmake/runs-32bit.sh >/dev/null; then echo "32-bit Wine"; else echo "no Wine here (this machine runs no 32-bit programs: file checks only)"; fi)"
