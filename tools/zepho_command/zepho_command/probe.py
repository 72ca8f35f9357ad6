"""What the input holds (ffprobe), and the clip format zepho-host is given for its video."""

import json
import os
import subprocess
from dataclasses import dataclass, field
from fractions import Fraction

from .failure import EXIT_INPUT, EXIT_SETUP, Failure

# Depths zepho-host reads, per layout (YUV4MPEG2 as FFmpeg writes it).
COLOUR_DEPTHS = (8, 9, 10, 12, 14, 16)
MONO_DEPTHS = (8, 9, 10, 12, 16)


@dataclass
class ClipFormat:
    """The layout and depth of the frames that pass through zepho-host."""
    chroma: str  # "420", "422", "444" or "mono"
    bits: int
    notes: list = field(default_factory=list)  # what changes on the way, one phrase each
    from_rgb: bool = False  # RGB converted to YUV by FFmpeg (BT.601 matrix, limited range)

    @property
    def pix_fmt(self) -> str:
        if self.chroma == "mono":
            return "gray" if self.bits == 8 else f"gray{self.bits}le"
        return f"yuv{self.chroma}p" + ("" if self.bits == 8 else f"{self.bits}le")


def clip_format(pix_fmt, descriptor):
    """The clip format for a video in `pix_fmt`, described by ffprobe's
    -show_pixel_formats entry `descriptor` (None when unknown)."""
    if descriptor is None:
        return ClipFormat("420", 8, [f"its pixel format {pix_fmt} is unknown to this FFmpeg: read as 8-bit 4:2:0"])
    flags = descriptor.get("flags", {})
    comps = descriptor.get("components", [])
    bits = max((c.get("bit_depth", 8) for c in comps), default=8)
    notes = []
    if flags.get("alpha"):
        notes.append("its alpha channel is dropped")
    if flags.get("rgb"):
        chroma = "444"
        notes.append(f"RGB ({pix_fmt}) becomes YUV 4:4:4")
    elif descriptor.get("nb_components", 3) <= 2:
        chroma = "mono"
    else:
        cw, ch = descriptor.get("log2_chroma_w", 1), descriptor.get("log2_chroma_h", 1)
        chroma = {(0, 0): "444", (1, 0): "422", (1, 1): "420"}.get((cw, ch))
        if chroma is None:
            chroma = "444" if ch == 0 else "420"
            notes.append(f"its chroma layout ({pix_fmt}) becomes {chroma[0]}:{chroma[1]}:{chroma[2]}")
    depths = MONO_DEPTHS if chroma == "mono" else COLOUR_DEPTHS
    kept = next((d for d in depths if d >= bits), depths[-1])
    if kept != bits:
        notes.append(f"its {bits}-bit samples are carried as {kept}-bit")
    return ClipFormat(chroma, kept, notes, from_rgb=bool(flags.get("rgb")))


@dataclass
class VideoInfo:
    """The first video stream of the input (not a cover picture) and what surrounds it."""
    width: int
    height: int
    pix_fmt: str
    rate: Fraction          # the nominal frame rate
    average_rate: Fraction  # frames over duration
    start_time: float       # of the video stream, seconds
    frames: int             # 0 when unknown
    duration: float         # seconds, 0 when unknown
    colour: dict            # FFmpeg's colour tags that are set: color_range etc.
    audio: int
    subtitles: int
    attachments: int
    rotation: int = 0


def _fraction(text):
    try:
        f = Fraction(text)
    except (ValueError, ZeroDivisionError, TypeError):
        return Fraction(0)
    return f if f > 0 else Fraction(0)


def _float(text):
    try:
        return float(text)
    except (TypeError, ValueError):
        return 0.0


def colour_tags(colour, fmt: ClipFormat):
    """The colour tags OUT is given: the input's, except that RGB converted to
    YUV has FFmpeg's matrix and range (BT.601, limited), not the RGB ones."""
    if not fmt.from_rgb:
        return dict(colour)
    tags = {k: v for k, v in colour.items() if k in ("color_transfer", "color_primaries")}
    tags.update(color_space="smpte170m", color_range="tv")
    return tags


def video_info(probe):
    """VideoInfo from ffprobe's -show_streams -show_format JSON; Failure(4) without a video stream."""
    streams = probe.get("streams", [])
    videos = [s for s in streams if s.get("codec_type") == "video"
              and not s.get("disposition", {}).get("attached_pic")]
    if not videos:
        raise Failure(EXIT_INPUT, "the input holds no video stream")
    v = videos[0]
    rate = _fraction(v.get("r_frame_rate"))
    average = _fraction(v.get("avg_frame_rate")) or rate
    duration = _float(v.get("duration")) or _float(probe.get("format", {}).get("duration"))
    frames = int(v.get("nb_frames") or 0)
    if not frames and duration and average:
        frames = round(duration * average)
    colour = {k: v[k] for k in ("color_range", "color_space", "color_transfer", "color_primaries")
              if v.get(k) and v[k] not in ("unknown", "reserved")}
    rotation = 0
    for side in v.get("side_data_list", []):
        if "rotation" in side:
            rotation = int(_float(side["rotation"]))
    if not rotation and v.get("tags", {}).get("rotate"):
        rotation = -int(_float(v["tags"]["rotate"]))
    count = lambda kind: sum(1 for s in streams if s.get("codec_type") == kind)  # noqa: E731
    return VideoInfo(width=int(v.get("width", 0)), height=int(v.get("height", 0)), pix_fmt=v.get("pix_fmt", ""),
                     rate=rate or average, average_rate=average, start_time=_float(v.get("start_time")),
                     frames=frames, duration=duration, colour=colour, audio=count("audio"),
                     subtitles=count("subtitle"), attachments=count("attachment"), rotation=rotation)


def frame_timing(timestamps, tick):
    """(variable, average rate) from the presentation times of the video's
    packets, in seconds, and the time base's tick: variable when the gaps
    between frames differ by more than 1 % of the typical gap and more than
    two ticks (a millisecond time base rounds 29.97 frames/s to gaps of 33
    and 34 ms). The average rate counts every frame over the span from the
    first to the end of the last (which lasts a typical gap)."""
    times = sorted(t for t in timestamps if t is not None)
    if len(times) < 3:
        return False, Fraction(0)
    gaps = sorted(b - a for a, b in zip(times, times[1:]))
    typical = gaps[len(gaps) // 2]
    if typical <= 0:
        return False, Fraction(0)
    variable = gaps[-1] - gaps[0] > max(typical / 100, 2 * tick)
    span = times[-1] - times[0] + typical
    return variable, Fraction(len(times) / span).limit_denominator(1001000)


def ffmpeg_path(path):
    """A file name as FFmpeg reads it whatever its characters: absolute, with
    the file: protocol, so that a name with a colon or a leading dash is a name."""
    return "file:" + os.path.abspath(path)


def run_json(command, what):
    """The JSON an ffprobe command prints; Failure(4) naming FFmpeg when it fails."""
    try:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, errors="replace")
    except OSError as e:
        raise Failure(EXIT_SETUP, f"ffprobe could not be started: {e.strerror}") from None
    if done.returncode != 0:
        last = (done.stderr.strip().splitlines() or ["no message"])[-1]
        raise Failure(EXIT_INPUT, f"ffprobe (FFmpeg) could not read {what}: {last}")
    return json.loads(done.stdout or "{}")


def probe_input(path):
    """(VideoInfo, ClipFormat, variable frame rate) of the input. The video's
    packet times are read (no decoding) to count its frames where the
    container does not, and to tell a variable frame rate."""
    probe = run_json(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", "-i", ffmpeg_path(path)],
                     "the input")
    info = video_info(probe)
    formats = run_json(["ffprobe", "-v", "error", "-show_pixel_formats", "-of", "json"], "its pixel formats")
    descriptor = next((p for p in formats.get("pixel_formats", []) if p.get("name") == info.pix_fmt), None)
    fmt = clip_format(info.pix_fmt, descriptor)
    packets = run_json(["ffprobe", "-v", "error", "-select_streams", "V:0", "-show_entries", "packet=pts_time",
                        "-of", "json", "-i", ffmpeg_path(path)], "the input's frame timing")
    times = [_float(p["pts_time"]) if p.get("pts_time") not in (None, "N/A") else None
             for p in packets.get("packets", [])]
    if times:
        info.frames = len(times)
    video = next(s for s in probe["streams"] if s.get("codec_type") == "video"
                 and not s.get("disposition", {}).get("attached_pic"))
    variable, average = frame_timing(times, float(_fraction(video.get("time_base")) or 0))
    if variable:
        info.average_rate = average
    return info, fmt, variable
