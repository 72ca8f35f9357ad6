#!/bin/sh
# Decodes every clip of the footage folder FROM into TO/NAME.pgms (its luma,
# frame after frame as binary PGMs, as the native tests read it from
# FFmpeg), for the test programs under Wine, which cannot run FFmpeg.
#   decode_footage.sh FROM TO
set -eu
from=$1
to=$2
if ! command -v ffmpeg > /dev/null; then
    echo "decode_footage.sh: FFmpeg is not installed; skipped" >&2
    exit 77
fi
mkdir -p "$to"
for clip in "$from"/*.mkv; do
    name=$(basename "$clip")
    if ! ffmpeg -nostdin -v error -y -i "$clip" -f image2pipe -c:v pgm -pix_fmt gray "$to/$name.pgms.part"; then
        echo "decode_footage.sh: FFmpeg could not decode $clip" >&2
        exit 1
    fi
    mv "$to/$name.pgms.part" "$to/$name.pgms"
done
