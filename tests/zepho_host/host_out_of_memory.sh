#!/bin/sh
# zepho-host out of memory, in the 32-bit build: the largest clip the host
# takes (4096x4096, 16-bit 4:4:4, 96 MiB a frame), read from a pipe with the
# largest read-ahead (1536 MiB) for a search of 16 frames. The frames held
# ahead and the host's own buffers need over 2 GiB, more than a 32-bit
# process can address, so the run must end with exit code 8 and one line,
# and leave no output file.
#   host_out_of_memory.sh BUILD_DIR
set -u
build=$1
if [ -f "$build/runs-32bit" ] && [ "$(cat "$build/runs-32bit")" != yes ]; then
    echo "skipped: $(cat "$build/runs-32bit")"
    exit 77
fi
work=$(mktemp -d /tmp/zepho-memory.XXXXXX)
trap 'rm -rf "$work"' EXIT
frame_bytes=$((4096 * 4096 * 3 * 2))
{
    printf 'YUV4MPEG2 W4096 H4096 F25:1 C444p16\n'
    i=0
    while [ $i -lt 17 ]; do
        printf 'FRAME\n'
        head -c $frame_bytes /dev/zero
        i=$((i + 1))
    done
} 2>/dev/null | (cd "$build/bin" && "$build/wine-run.sh" zepho-host.exe --read-ahead 1536 --search 0,4095,16 zepho.auf - \
    "$work/out.y4m") 2>"$work/err"
status=$?
cat "$work/err"
[ $status -eq 8 ] || { echo "FAILED: exit code $status, not 8"; exit 1; }
grep -q 'not enough memory for the clip' "$work/err" || { echo "FAILED: the message does not say so"; exit 1; }
[ "$(grep -c . "$work/err")" -eq 1 ] || { echo "FAILED: not one line on stderr"; exit 1; }
[ -z "$(ls -A "$work")" ] || [ "$(ls -A "$work")" = err ] || { echo "FAILED: left $(ls -A "$work")"; exit 1; }
