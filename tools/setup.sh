#!/bin/sh
# Installs what the builds, the tests and the demo need on a Debian machine,
# as root; does nothing when everything is there already.
#   tools/setup.sh          build, test and benchmark tools (clang 14 with its libFuzzer for the fuzz
#                           targets; FFmpeg, python3 and gnuplot, since ./zepho is tested end to end)
#   tools/setup.sh fuzz     the same (tools/fuzz.sh)
#   tools/setup.sh demo     the same (tools/demo.sh, tools/soak.sh)
#   tools/setup.sh speed    the same, plus hyperfine (tools/host-speed.sh, tools/auto-speed.sh, tools/zepho-speed.sh)
#   tools/setup.sh picture  the same as the first, plus Xvfb, ImageMagick and a Japanese font
#                           (tools/dialog-picture.sh)
#   tools/setup.sh zepho    only what ./zepho needs: the cross compilers, Wine, FFmpeg, python3, gnuplot
# Both Wines are installed: 32-bit Wine runs the product's own build where
# the machine runs 32-bit programs, 64-bit Wine its twin everywhere. The
# fuzz build uses clang-14 by name, the compiler that matches the libFuzzer
# installed with it.
set -eu
cd "$(dirname "$0")/.."
. tools/steps.sh

windows="cmake make g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64 locales"
packages="$windows g++ googletest libbenchmark-dev clang-14 libfuzzer-14-dev libclang-rt-14-dev ffmpeg python3 gnuplot-nox"
case "${1:-}" in
"" | fuzz | demo) ;;
zepho) packages="$windows ffmpeg python3 gnuplot-nox" ;;
speed) packages="$packages hyperfine" ;;
picture) packages="$packages xvfb imagemagick fonts-ipafont-gothic" ;;
*)
    echo "setup: unknown mode '$1' (none, fuzz, demo, speed, picture or zepho)" >&2
    exit 2
    ;;
esac

missing=""
for p in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "setup: installing$missing" >&2
    dpkg --print-foreign-architectures | grep -qx i386 || step "setup-i386-architecture" dpkg --add-architecture i386
    step "setup-apt-update" apt-get update
    step "setup-apt-install" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

# Wine runs the Windows programs with LC_ALL=ja_JP.UTF-8, so that their ANSI
# code page is 932 as on the host's Japanese systems: the locale must exist.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'; then
    echo "setup: generating the ja_JP.UTF-8 locale" >&2
    sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' >>/etc/locale.gen
    step "setup-locale-gen" locale-gen
    locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8' || {
        echo "setup: the ja_JP.UTF-8 locale is still missing after locale-gen" >&2
        exit 1
    }
fi
