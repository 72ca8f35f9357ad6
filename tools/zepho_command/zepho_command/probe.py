"""What a file holds (ffprobe): its streams, its video's timing and format,
and the clip format zepho-host is given for that video."""

import json
import os
import subprocess
from dataclasses import dataclass, field
from fractions import Fraction

from . import timing
from .failure import EXIT_INPUT, EXIT_SETUP, Failure

# Depths zepho-host reads, per layout (YUV4MPEG2 as FFmpeg writes it).
COLOUR_DEPTHS = (8, 9, 10, 12, 14, 16)
MONO_DEPTHS = (8, 9, 10, 12, 16)
COLOUR_KEYS = ("color_range", "color_space", "color_transfer", "color_primaries")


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
class Stream:
    """One stream of a file, as far as the command copies and checks it."""
    index: int
    kind: str              # "video", "audio", "subtitle", "attachment", "data"
    codec: str
    tags: dict
    start_time: float | None  # seconds; None when the stream has none (attachments)
    attached_pic: bool = False
    time_base: Fraction = Fraction(0)
    # Seconds of packets before the first one shown, which the container
    # marks to be decoded and not shown: AAC's priming, the sound before the
    # cut of a file cut by a copy. MP4 and QuickTime keep the marks, Matroska
    # does not: there OUT starts with them.
    lead_in: float = 0.0

    def describe(self):
        return f"stream #{self.index} ({self.kind}, {self.codec or 'unknown codec'})"


@dataclass
class VideoInfo:
    """The first video stream of a file (not a cover picture) and what surrounds it."""
    width: int
    height: int
    pix_fmt: str
    rate: Fraction          # the nominal frame rate
    average_rate: Fraction  # frames over duration
    start_time: float       # of the video stream, seconds after the file's start
    frames: int             # 0 when unknown
    duration: float         # seconds, 0 when unknown
    colour: dict            # FFmpeg's colour tags that are set: color_range etc.
    rotation: int = 0       # degrees of the display matrix, as ffprobe gives them
    file_start: float = 0.0  # the file's start time, from which FFmpeg counts OUT's times
    span: float = 0.0        # from the first frame's start to the last one's end, seconds (from the packets)
    index: int = 0          # the video's stream index
    time_base: Fraction = Fraction(0)
    field_order: str = ""   # "progressive", "tt", "bb", "tb", "bt", or "" when unknown
    sar: str = ""           # sample aspect ratio, "4:3"; "" when unset
    tags: dict = field(default_factory=dict)
    declared_frames: int = 0      # the frame count the container states, 0 when it states none
    declared_end: float = 0.0     # where the container says the video ends, seconds; 0 when unknown
    streams: list = field(default_factory=list)  # every Stream of the file
    chapters: int = 0
    format_tags: dict = field(default_factory=dict)

    def count(self, kind):
        return sum(1 for s in self.streams if s.kind == kind and s.index != self.index)

    @property
    def audio(self):
        return self.count("audio")

    @property
    def subtitles(self):
        return self.count("subtitle")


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


def _clock(text):
    """Seconds of Matroska's DURATION tag, "HH:MM:SS.nnnnnnnnn"; 0 when it is none."""
    try:
        h, m, s = str(text).split(":")
        return int(h) * 3600 + int(m) * 60 + float(s)
    except ValueError:
        return 0.0


def _tag(tags, name):
    """A tag by its name or a language-suffixed one ("NUMBER_OF_FRAMES-eng"), or None."""
    for key, value in tags.items():
        if key == name or key.startswith(name + "-"):
            return value
    return None


def colour_tags(colour, fmt: ClipFormat):
    """The colour tags OUT is given: the input's, except that RGB converted to
    YUV has FFmpeg's matrix and range (BT.601, limited), not the RGB ones."""
    if not fmt.from_rgb:
        return dict(colour)
    tags = {k: v for k, v in colour.items() if k in ("color_transfer", "color_primaries")}
    tags.update(color_space="smpte170m", color_range="tv")
    return tags


def streams_of(probe):
    streams = []
    for s in probe.get("streams", []):
        start = s.get("start_time")
        streams.append(Stream(index=int(s.get("index", len(streams))), kind=s.get("codec_type", "data"),
                              codec=s.get("codec_name", ""), tags=dict(s.get("tags", {})),
                              start_time=_float(start) if start not in (None, "N/A") else None,
                              attached_pic=bool(s.get("disposition", {}).get("attached_pic")),
                              time_base=_fraction(s.get("time_base"))))
    return streams


def video_info(probe):
    """VideoInfo from ffprobe's -show_streams -show_format JSON; Failure(4) without a video stream.
    Times are counted from the file's start (FFmpeg starts OUT there)."""
    streams = probe.get("streams", [])
    videos = [s for s in streams if s.get("codec_type") == "video"
              and not s.get("disposition", {}).get("attached_pic")]
    if not videos:
        raise Failure(EXIT_INPUT, "the input holds no video stream")
    v = videos[0]
    rate = _fraction(v.get("r_frame_rate"))
    average = _fraction(v.get("avg_frame_rate")) or rate
    fmt = probe.get("format", {})
    file_start = _float(fmt.get("start_time"))
    tags = dict(v.get("tags", {}))
    start = _float(v.get("start_time"))
    # Where the video ends by the container's word: Matroska's DURATION tag is
    # the stream's end time, the other containers give the stream's length.
    declared_end = _clock(_tag(tags, "DURATION")) or (start + _float(v.get("duration")) if v.get("duration") else 0.0)
    duration = declared_end - start if declared_end else _float(fmt.get("duration"))
    declared = int(v.get("nb_frames") or 0) or int(_float(_tag(tags, "NUMBER_OF_FRAMES")))
    frames = declared
    if not frames and duration and average:
        frames = round(duration * average)
    colour = {k: v[k] for k in COLOUR_KEYS if v.get(k) and v[k] not in ("unknown", "reserved")}
    rotation = 0
    for side in v.get("side_data_list", []):
        if "rotation" in side:
            rotation = int(_float(side["rotation"]))
    if not rotation and tags.get("rotate"):
        rotation = int(_float(tags["rotate"]))
    sar = v.get("sample_aspect_ratio", "")
    return VideoInfo(width=int(v.get("width", 0)), height=int(v.get("height", 0)), pix_fmt=v.get("pix_fmt", ""),
                     rate=rate or average, average_rate=average, start_time=start - file_start,
                     frames=frames, duration=duration, colour=colour, rotation=rotation,
                     index=int(v.get("index", 0)), time_base=_fraction(v.get("time_base")),
                     field_order=v.get("field_order", "") if v.get("field_order") != "unknown" else "",
                     sar="" if sar in ("", "0:1", "N/A") else sar, tags=tags, declared_frames=declared,
                     declared_end=declared_end - file_start if declared_end else 0.0, streams=streams_of(probe),
                     chapters=len(probe.get("chapters", [])), format_tags=dict(fmt.get("tags", {})),
                     file_start=file_start)


def ffmpeg_path(path):
    """A file name as FFmpeg reads it whatever its characters: absolute, with
    the file: protocol, so that a name with a colon or a leading dash is a name."""
    return "file:" + os.path.abspath(path)


def run_ffprobe(command, what):
    """(stdout, stderr lines) of an ffprobe command; Failure(4) naming FFmpeg when it fails."""
    try:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, errors="replace")
    except OSError as e:
        raise Failure(EXIT_SETUP, f"ffprobe could not be started: {e.strerror}") from None
    if done.returncode != 0:
        last = (done.stderr.strip().splitlines() or ["no message"])[-1]
        raise Failure(EXIT_INPUT, f"ffprobe (FFmpeg) could not read {what}: {last}")
    return done.stdout, [line for line in done.stderr.splitlines() if line.strip()]


def run_json(command, what):
    """The JSON an ffprobe command prints; Failure(4) naming FFmpeg when it fails."""
    return json.loads(run_ffprobe(command, what)[0] or "{}")


def describe(path, what="the input", formats=False):
    """VideoInfo of a file's streams, format and chapters (no packets read);
    with `formats`, also the descriptor of its video's pixel format (ffprobe's
    -show_pixel_formats entry, None when FFmpeg has none)."""
    found = run_json(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-show_chapters",
                      *(["-show_pixel_formats"] if formats else []), "-of", "json", "-i", ffmpeg_path(path)], what)
    info = video_info(found)
    if not formats:
        return info
    return info, next((p for p in found.get("pixel_formats", []) if p.get("name") == info.pix_fmt), None)


def read_packets(path, info: VideoInfo, what, every_stream=True):
    """Reads every packet of the file (no decoding): damage shows as the
    demuxer's warnings and as missing times. Returns the times of the video's
    shown packets, in its time base and in file order (the presentation time,
    else the decoding time, which AVI alone gives to some, else None), the
    count of its packets stored, shown or not, and the warnings; and, with
    `every_stream`, sets each other stream's lead_in. A file cut by a copy
    keeps packets before its cut that its first frames need, marked to be
    decoded and not shown."""
    select = [] if every_stream else ["-select_streams", "V:0"]
    out, warnings = run_ffprobe(["ffprobe", "-v", "warning", *select, "-show_entries",
                                 "packet=stream_index,pts,dts,flags", "-of", "csv=p=0", "-i", ffmpeg_path(path)],
                                what)
    shown, stored = [], 0
    first, first_shown = {}, {}  # per stream: the earliest time of all its packets, of those shown
    for line in out.splitlines():
        fields = line.strip().split(",")
        if len(fields) < 4:
            continue
        index = int(fields[0]) if fields[0].isdigit() else -1
        times = [int(f) if f.lstrip("-").isdigit() else None for f in fields[1:3]]
        time = next((t for t in times if t is not None), None)
        hidden = "D" in fields[3]
        if index == info.index or not every_stream:
            stored += 1
            if not hidden:
                shown.append(time)
        elif time is not None:
            first[index] = min(first.get(index, time), time)
            if not hidden:
                first_shown[index] = min(first_shown.get(index, time), time)
    for s in info.streams:
        if s.index in first_shown and s.time_base:
            s.lead_in = float((first_shown[s.index] - first[s.index]) * s.time_base)
    return shown, stored, warnings


def measure(info: VideoInfo, packets):
    """The presentation times of the shown `packets` in seconds from the
    file's start (None where unknown); sets the frame count, the start time
    and the span of `info` from them."""
    tb = info.time_base or Fraction(1, 1000)
    times = [float(p * tb) - info.file_start if p is not None else None for p in packets]
    info.frames = len(packets)
    known = [t for t in times if t is not None]
    if known:
        info.start_time = min(known)
    # Where packets lack times (AVI, a raw H.264 file), the frames last the
    # typical gap of those that have them, else the nominal rate's.
    gap = timing.typical_gap(times) or (1 / float(info.rate) if info.rate else 0.0)
    info.span = timing.span(times) if None not in times and len(known) >= 3 else info.frames * gap
    return times


def probe_input(path):
    """(VideoInfo, ClipFormat, variable frame rate) of the input. The video's
    packets are read (no decoding) to count its frames, to tell a variable
    frame rate, and to tell frames lost to damage or to an early end, which
    end the run with Failure(4) before any work."""
    info, descriptor = describe(path, formats=True)
    packets, stored, warnings = read_packets(path, info, "the input's packets")
    if not packets:
        raise Failure(EXIT_INPUT, "the input's video stream holds no frames")
    if not info.pix_fmt:
        codec = next((s.codec for s in info.streams if s.index == info.index), "")
        raise Failure(EXIT_INPUT, f"FFmpeg cannot tell the pixel format of the input's video ({codec or 'unknown codec'})")
    fmt = clip_format(info.pix_fmt, descriptor)
    times = measure(info, packets)
    tick = float(info.time_base or Fraction(1, 1000))
    lost = timing.lost_frames(times, tick, info.declared_frames, info.declared_end, warnings, stored)
    if lost:
        expected, read, why = lost
        raise Failure(EXIT_INPUT, f"the input's video is damaged or cut short: {expected} frames expected, "
                                  f"{read} could be read ({why})")
    variable, average = timing.frame_timing(times, tick)
    if variable:
        info.average_rate = average
    return info, fmt, variable


def probe_output(path):
    """VideoInfo of a written OUT, with its video's frames counted and timed."""
    info = describe(path, "the output")
    measure(info, read_packets(path, info, "the output's frames", every_stream=False)[0])
    return info
