# Sourced by the tools' scripts from the top of the tree.
#
# step NAME COMMAND...: runs COMMAND with its output in build/logs/NAME.log.
# When it fails, one line names the step and its log, and the script stops
# with COMMAND's exit code; nothing fails silently. COMMAND may be a shell
# function: it runs in a subshell with -e set, so it stops at its first
# failing command (a function called on the left of || would run on past
# its failures, the shell ignoring -e there). It cannot set the caller's
# variables.
#
# windows_build: picks the Windows build that runs here. The product's own,
# build/win32 under 32-bit Wine, where the machine runs 32-bit programs;
# else its 64-bit twin, build/win64 under 64-bit Wine. Sets `build`,
# `toolchain` and `build_label`, and says on stderr why when it falls back.
#
# windows_prepare DIR TARGET...: after windows_build, configures and builds
# TARGETs of that build in DIR and makes DIR's Wine prefix.
# windows_ready TARGET...: both, in the build's own folder.
script=${0##*/}
logs=$PWD/build/logs
mkdir -p "$logs"

step() {
    name=$1
    shift
    log="$logs/$(printf %s "$name" | tr -c 'A-Za-z0-9._-' '_').log"
    case $- in
    *e*) errexit=-e ;;
    *) errexit=+e ;;
    esac
    set +e
    (
        set -e
        "$@"
    ) >"$log" 2>&1
    status=$?
    set $errexit
    if [ $status -ne 0 ]; then
        echo "$script: $name failed (exit code $status); its output is in $log" >&2
        exit $status
    fi
}

windows_build() {
    if answer=$(sh cmake/runs-32bit.sh); then
        build=build/win32 toolchain=cmake/mingw-i686.toolchain.cmake
        build_label="win32 build: zepho.auf under 32-bit Wine"
    else
        build=build/win64 toolchain=cmake/mingw-x86_64.toolchain.cmake
        build_label="win64 twin: the same code as a 64-bit DLL under 64-bit Wine"
        echo "$script: ${answer#no: }; using the 64-bit twin build" >&2
    fi
}

windows_prepare() {
    dir=$1
    shift
    step "configure-${dir#build/}" cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=$toolchain
    step "build-${dir#build/}" cmake --build "$dir" -j "$(nproc)" --target "$@"
    step "wine-prefix-${dir#build/}" sh "$dir/wine-prefix.sh" setup
}

windows_ready() {
    windows_build
    windows_prepare "$build" "$@"
}
