"""The video encoding of OUT: the codec, its pixel format and options, and
what it changes, said up front."""

import subprocess
from dataclasses import dataclass, field

from .failure import EXIT_SETUP, EXIT_USAGE, Failure
from .probe import ClipFormat

DEFAULT_CRF = 12
DEFAULT_PRESET = "medium"


@dataclass
class Encoding:
    codec: str
    pix_fmt: str
    options: list  # encoder options after -c:v
    notes: list = field(default_factory=list)


def odd_size(fmt: ClipFormat, width, height):
    """True when H.264 and H.265 cannot hold the size in this layout: an odd
    width in 4:2:0 and 4:2:2, an odd height in 4:2:0 (half-size chroma)."""
    return fmt.chroma in ("420", "422") and width % 2 == 1 or fmt.chroma == "420" and height % 2 == 1


def default_encoding(container, fmt: ClipFormat, crf=None, codec="", size=(2, 2)):
    """The video encoding of OUT. Near-lossless by default, at the clip's own
    layout and depth where the container's usual codecs hold it:
      8 to 10 bits: H.264 (libx264), CRF 12, preset medium, 4:2:0, 4:2:2, 4:4:4 or grey;
      11 and 12 bits: H.265 (libx265), CRF 12, preset medium;
      13 to 16 bits: lossless FFV1 in .mkv; in .mp4 and .mov H.265 at 12 bits,
        which is all the correction keeps (it works on 12-bit samples).
    A size H.264 and H.265 cannot hold (odd in a subsampled direction) is kept
    losslessly with FFV1 in .mkv and .mov, and refused up front for .mp4,
    which holds no codec FFmpeg can write it with.
    `codec` (any FFmpeg encoder) replaces the choice, at the clip's own format."""
    crf = DEFAULT_CRF if crf is None else crf
    if codec:
        return Encoding(codec, fmt.pix_fmt, ["-crf", str(crf)])
    width, height = size
    if odd_size(fmt, width, height):
        why = f"H.264 and H.265 cannot store {width}x{height} in {fmt.chroma[0]}:{fmt.chroma[1]}:{fmt.chroma[2]}"
        if container == "mp4":
            raise Failure(EXIT_USAGE, f"{why}, and .mp4 holds no codec that can: write .mkv or .mov "
                                      f"(lossless FFV1 at the same size), or give --codec")
        return Encoding("ffv1", fmt.pix_fmt, ["-level", "3"],
                        [f"{why}: encoded losslessly with FFV1, which keeps the size (a larger file)"])
    if fmt.bits <= 10:
        pix = ClipFormat(fmt.chroma, 8 if fmt.bits == 8 else 10).pix_fmt
        notes = [] if pix == fmt.pix_fmt else [f"stored as {pix} (H.264 has no {fmt.bits}-bit form)"]
        return Encoding("libx264", pix, ["-crf", str(crf), "-preset", DEFAULT_PRESET], notes)
    if fmt.bits <= 12 or container != "matroska":
        pix = ClipFormat(fmt.chroma, 12).pix_fmt
        notes = [] if pix == fmt.pix_fmt else [f"stored at 12 bits ({pix}), the precision the correction keeps"]
        return Encoding("libx265", pix, ["-crf", str(crf), "-preset", DEFAULT_PRESET, "-x265-params", "log-level=error"],
                        notes)
    return Encoding("ffv1", fmt.pix_fmt, ["-level", "3"])


def interlacing(encoding: Encoding, field_order):
    """The encoder options that keep interlaced frames interlaced: H.264 codes
    the fields (its field order is each frame's, which FFmpeg takes from the
    clip). Other encoders code whole frames; the container may still tag the
    field order, which the trial encoding tells (see the preflight)."""
    if field_order in ("tt", "bb", "tb", "bt") and encoding.codec == "libx264":
        return ["-flags", "+ildct+ilme"]
    return []


def video_encoders():
    """The names of the video encoders this FFmpeg has."""
    try:
        done = subprocess.run(["ffmpeg", "-hide_banner", "-encoders"], stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, errors="replace")
    except OSError as e:
        raise Failure(EXIT_SETUP, f"ffmpeg could not be started: {e.strerror}") from None
    names = set()
    listing = False
    for line in done.stdout.splitlines():
        if line.strip().startswith("------"):
            listing = True
        elif listing and line.startswith(" V") and len(line.split()) > 1:
            names.add(line.split()[1])
    return names


def check_codec(codec):
    """Failure(2) when --codec names no video encoder of this FFmpeg."""
    if codec and codec not in video_encoders():
        raise Failure(EXIT_USAGE, f"--codec {codec}: this FFmpeg has no such video encoder (ffmpeg -encoders lists them)")
