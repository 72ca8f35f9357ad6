#!/bin/sh
# Tells whether this machine runs 32-bit x86 programs: some kernels have no
# IA32 emulation, and there every i386 program, 32-bit Wine's loader
# included, fails with "Exec format error". One short probe with a time
# limit: start 32-bit Wine's loader for its version.
# Prints "yes" and exits 0, or prints "no: why" and exits 1.
# ZEPHO_32BIT=yes or ZEPHO_32BIT=no forces the answer.
loader=${ZEPHO_WINE32_LOADER:-/usr/lib/wine/wine}
case "${ZEPHO_32BIT:-}" in
yes) echo yes; exit 0 ;;
no) echo "no: ZEPHO_32BIT=no"; exit 1 ;;
esac
if [ ! -e "$loader" ]; then
    echo "no: 32-bit Wine ($loader) is not installed"
    exit 1
fi
timeout 20 "$loader" --version >/dev/null 2>&1
status=$?
if [ $status -eq 0 ]; then
    echo yes
    exit 0
fi
# A kernel without IA32 emulation refuses the loader ("Exec format error");
# execvp then hands it to /bin/sh, which fails on its bytes: whatever the
# output says, a loader that does not start means no.
why="$loader did not start, exit code $status"
[ $status -eq 124 ] && why="$loader gave no answer within 20 s"
echo "no: this machine runs no 32-bit programs ($why)"
exit 1
