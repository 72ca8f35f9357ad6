#!/bin/sh
# Saves a picture of the real search dialog, as Wine draws it in an X server
# with a Japanese font standing in for "ＭＳ Ｐゴシック":
#   sh tools/dialog-picture.sh [out.png]     (default demo/dialog.png)
# Not part of the tests. Xvfb picks a free display itself; the screenshot is
# taken as soon as the preview says the dialog is shown and painted, and
# the dialog is cancelled 4 s later. Every wait is limited.
set -eu
cd "$(dirname "$0")/.."
out=${1:-demo/dialog.png}
sh tools/setup.sh picture
. tools/steps.sh
windows_build
step "configure-${build#build/}" cmake -S . -B $build -DCMAKE_TOOLCHAIN_FILE=$toolchain
step "build-${build#build/}" cmake --build $build -j "$(nproc)" --target zepho zepho_dialog_preview
case $build in
*win32) wine=/usr/lib/wine/wine arch=win32 ;;
*) wine=/usr/lib/wine/wine64 arch=win64 ;;
esac

# A prefix of its own, with Wine's X11 driver (the test prefix has none).
export WINEPREFIX="$PWD/$build/wineprefix-x11" WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=ja_JP.UTF-8
# wait_for SECONDS PID WHAT LOG COMMAND...: polls COMMAND every 0.1 s until
# it succeeds; fails with one line when PID has ended or SECONDS have passed.
wait_for() {
    limit=$(($1 * 10)) pid=$2 what=$3 log=$4 waited=0
    shift 4
    until "$@"; do
        if ! kill -0 "$pid" 2>/dev/null || [ $waited -ge $limit ]; then
            echo "$script: $what within $((limit / 10)) s; see $log" >&2
            exit 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
}

# Xvfb writes the number of the free display it took to file descriptor 3
# once it accepts connections.
ready=$(mktemp)
Xvfb -displayfd 3 -screen 0 420x320x24 -nolisten tcp 3>"$ready" >"$logs/picture-xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$ready"; timeout 30 wineserver -k 2>/dev/null || true' EXIT
wait_for 30 $xvfb "Xvfb did not start" "$logs/picture-xvfb.log" test -s "$ready"
display=:$(head -n 1 "$ready")
export DISPLAY="$display"
make_prefix() {
    timeout 300 $wine wineboot -i
    timeout 120 $wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /d 'IPAPGothic' /f
    # No window manager runs in Xvfb: Wine draws the title bars itself.
    timeout 120 $wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
    timeout 120 $wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f
    timeout 60 wineserver -w
}
if [ ! -f "$WINEPREFIX/.zepho-ready-$arch" ]; then
    rm -rf "$WINEPREFIX"
    step "picture-wine-prefix" make_prefix
    touch "$WINEPREFIX/.zepho-ready-$arch"
fi
mkdir -p "$(dirname "$out")"
shown=$logs/picture-preview.log
(cd $build/bin && timeout 120 $wine zepho_dialog_preview.exe 4000) >"$shown" 2>&1 &
preview=$!
wait_for 60 $preview "the dialog did not show" "$shown" grep -q '^dialog shown' "$shown"
step "picture-screenshot" timeout 60 import -display "$display" -window root "$out"
wait $preview || {
    echo "$script: the preview failed (exit code $?); its output is in $shown" >&2
    exit 1
}
echo "dialog picture: $out"
