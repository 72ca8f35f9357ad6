#!/bin/sh
# reproducible.sh [DLL]: copies this checkout (its files as they are now,
# committed or not) into two folders of different names and lengths, builds
# only zepho.auf in each with the 32-bit toolchain, and checks that the two
# files are the same bytes, and the same as DLL when one is given (the build
# being tested or released). Prints one line; exit 1 when they differ.
set -eu
cd "$(dirname "$0")/.."
. tools/steps.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/zepho-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM HUP

copy_checkout() {  # copy_checkout DIR: the tracked and the new files that exist
    mkdir -p "$1"
    git ls-files -z --cached --others --exclude-standard |
        xargs -0 sh -c 'for f; do [ -f "$f" ] && printf "%s\0" "$f"; done' _ |
        tar --null -T - -cf - | tar -xf - -C "$1"
}

build_dll() {  # build_dll DIR
    copy_checkout "$1" &&
        cmake -S "$1" -B "$1/build/win32" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.toolchain.cmake &&
        cmake --build "$1/build/win32" -j "$(nproc)" --target zepho
}

one="$work/a" two="$work/second clone in a folder with a longer name"
step reproducible-build-one build_dll "$one"
step reproducible-build-two build_dll "$two"
a="$one/build/win32/bin/zepho.auf" b="$two/build/win32/bin/zepho.auf"
sum() { sha256sum "$1" | cut -d' ' -f1; }
if ! cmp -s "$a" "$b"; then
    echo "reproducible.sh: zepho.auf differs between two folders ($(sum "$a") and $(sum "$b")); kept in $work.kept" >&2
    cp -r "$work" "$work.kept"
    exit 1
fi
if [ $# -ge 1 ] && ! cmp -s "$a" "$1"; then
    echo "reproducible.sh: zepho.auf built from copies ($(sum "$a")) differs from $1 ($(sum "$1"))" >&2
    exit 1
fi
echo "reproducible.sh: zepho.auf is the same from two folders${1:+ and as $1}: $(wc -c <"$a") bytes, sha256 $(sum "$a")"
