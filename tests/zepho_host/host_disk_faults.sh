#!/bin/sh
# zepho-host writing where the disk fails it, on the Linux side of Wine:
# an output file system that fills up (a 256 KiB tmpfs of the test's own)
# and an output folder removed while the clip is written. Each run must end
# with exit code 5 and one line, and leave no output file.
#   host_disk_faults.sh BUILD_DIR     (needs root, for the mount)
set -u
build=$1
if [ -f "$build/runs-32bit" ] && [ "$(cat "$build/runs-32bit")" != yes ]; then
    echo "skipped: $(cat "$build/runs-32bit")"
    exit 77
fi
work=$(mktemp -d /tmp/zepho-disk-faults.XXXXXX)
trap 'umount "$work/full" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}

# 200 frames of 64x64 4:2:0: 1.2 MB, far beyond the small file system.
{
    printf 'YUV4MPEG2 W64 H64 F25:1 C420jpeg\n'
    i=0
    while [ $i -lt 200 ]; do
        printf 'FRAME\n'
        head -c 6144 /dev/zero | tr '\0' 'd'
        i=$((i + 1))
    done
} >"$work/clip.y4m"
host() { (cd "$build/bin" && "$build/wine-run.sh" zepho-host.exe "$@"); }

# expect NAME STATUS ERRFILE FOLDER: exit code 5, one line, nothing left in FOLDER.
expect() {
    [ "$2" -eq 5 ] || fail "$1: exit code $2, not 5"
    [ "$(grep -c . "$3")" -eq 1 ] || fail "$1: not one line on stderr"
    [ -z "$(ls -A "$4" 2>/dev/null)" ] || fail "$1: left $(ls -A "$4")"
    echo "$1: $(cat "$3")"
}

mkdir "$work/full"
if ! mount -t tmpfs -o size=256k tmpfs "$work/full" 2>"$work/mount.err"; then
    echo "skipped: cannot mount a small tmpfs for the disk-full case ($(cat "$work/mount.err"); needs root)"
    exit 77
fi
host zepho.auf "$work/clip.y4m" "$work/full/out.y4m" 2>"$work/full.err"
expect "disk full" $? "$work/full.err" "$work/full"
grep -q 'cannot write .*out.y4m.part: the disk is full' "$work/full.err" || fail "disk full: the message does not name the file"

# The folder goes mid-clip: the host has opened its output and written
# frames to it, and waits on its pipe for the rest of the clip. The first
# 9 frames go in; once the .part file holds at least 2 frames (or after
# 60 s, a failure) the folder is removed, then the rest goes in.
mkdir "$work/gone"
header=$(head -n 1 "$work/clip.y4m" | wc -c) frame=$((6 + 6144))
{
    head -c $((header + 9 * frame)) "$work/clip.y4m"
    waited=0
    while [ "$(stat -c %s "$work/gone/out.y4m.part" 2>/dev/null || echo 0)" -lt $((2 * frame)) ]; do
        if [ $waited -ge 600 ]; then
            echo "output folder removed: out.y4m.part did not grow to 2 frames within 60 s" >"$work/gone.timeout"
            break
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    rm -rf "$work/gone"
    tail -c +$((header + 9 * frame + 1)) "$work/clip.y4m"
} | host zepho.auf - "$work/gone/out.y4m" 2>"$work/gone.err"
expect "output folder removed" $? "$work/gone.err" "$work/gone"
[ -f "$work/gone.timeout" ] && fail "$(cat "$work/gone.timeout")"
# The .part file was open and written when its folder went; on Linux the
# writes go on into the removed file, and the run fails as it commits the
# clip: a run that failed to open its output would name no rename.
grep -q 'cannot rename .*gone/out.y4m.part to .*gone/out.y4m' "$work/gone.err" ||
    fail "output folder removed: the message is not about committing the written clip"
[ $failures -eq 0 ]
