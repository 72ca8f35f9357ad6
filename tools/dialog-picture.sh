#!/bin/sh
# Saves a picture of the real search dialog, as Wine draws it in an X server
# with a Japanese font standing in for "ＭＳ Ｐゴシック":
#   sh tools/dialog-picture.sh [out.png]     (default demo/dialog.png)
# Not part of the tests; the dialog shows until it is cancelled 4 s later.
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
display=:$((40 + $$ % 50))
Xvfb "$display" -screen 0 420x320x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wineserver -k 2>/dev/null || true' EXIT
export DISPLAY="$display"
make_prefix() {
    $wine wineboot -i &&
        $wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /d 'IPAPGothic' /f &&
        # No window manager runs in Xvfb: Wine draws the title bars itself.
        $wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f &&
        $wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f &&
        wineserver -w
}
if [ ! -f "$WINEPREFIX/.zepho-ready-$arch" ]; then
    rm -rf "$WINEPREFIX"
    step "picture-wine-prefix" make_prefix
    touch "$WINEPREFIX/.zepho-ready-$arch"
fi
mkdir -p "$(dirname "$out")"
(cd $build/bin && $wine zepho_dialog_preview.exe 4000) &
preview=$!
sleep 2.5
step "picture-screenshot" import -display "$display" -window root "$out"
wait $preview
echo "dialog picture: $out"
