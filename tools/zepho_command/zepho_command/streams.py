"""Which of the input's other streams go into OUT, and how: copied as they
are where the container holds them, converted where it holds them only in
another form (said in a note), left out where it holds none (said too)."""

from dataclasses import dataclass, field

from .failure import EXIT_OUTPUT, Failure
from .probe import Stream

# Subtitles kept as text, which FFmpeg converts between the text formats.
TEXT_SUBTITLES = {"subrip", "srt", "ass", "ssa", "webvtt", "mov_text", "text", "microdvd", "subviewer", "subviewer1",
                  "jacosub", "mpl2", "pjs", "realtext", "sami", "stl", "vplayer"}
# PCM that ALAC (lossless, in .mp4) holds sample for sample: integers of 8 to 24 bits.
ALAC_PCM = {"pcm_u8", "pcm_s8", "pcm_s16le", "pcm_s16be", "pcm_s24le", "pcm_s24be"}
MP4_LIKE = ("mp4", "mov")


@dataclass
class Kept:
    stream: Stream
    codec: str = "copy"  # "copy" or the encoder that converts it


@dataclass
class StreamPlan:
    kept: list = field(default_factory=list)    # Kept, in the input's order
    notes: list = field(default_factory=list)   # what is converted or left out, one phrase each
    titles_as_handlers: bool = False             # .mp4 and .mov keep a stream's title as its handler name
    shift: float = 0.0  # seconds every stream of a .mkv OUT starts later by, for the audio's lead-in


def plan(streams, video_index, container, chapters=0, file_start=0.0, frame=0.04):
    """The StreamPlan of the input's streams other than the video that goes
    through zepho-host; Failure(5) up front for a stream the container cannot
    hold in any form. `chapters`: the input's count, which MP4 and QuickTime
    also keep as a track of their own, a data stream that needs no note.
    `file_start`: the input's start time, `frame`: a frame's length in
    seconds (a shift shorter than one is not worth a note)."""
    p = StreamPlan()
    if container == "yuv4mpegpipe":
        others = [s for s in streams if s.index != video_index and s.kind in ("audio", "subtitle")]
        if others:
            p.notes.append(f"a .y4m file holds the video only: {sum(s.kind == 'audio' for s in others)} audio and "
                           f"{sum(s.kind == 'subtitle' for s in others)} subtitle streams are left out")
        return p
    left_out = []
    for s in streams:
        if s.index == video_index:
            continue
        if s.kind == "video":
            left_out.append(f"{s.describe()}, {'a cover picture' if s.attached_pic else 'a second video'}")
        elif s.kind == "audio":
            p.kept.append(_audio(s, container, p.notes))
        elif s.kind == "subtitle":
            p.kept.append(_subtitle(s, container, p.notes))
        elif s.kind == "attachment":
            if container == "matroska":
                p.kept.append(Kept(s))
            else:
                left_out.append(f"{s.describe()} {s.tags.get('filename', '')}".rstrip() + ", which only .mkv holds")
        elif not _kept_otherwise(s, chapters):
            left_out.append(f"{s.describe()}, which zepho does not carry")
    if left_out:
        p.notes.append("left out: " + "; ".join(left_out))
    if container == "matroska":
        # Matroska drops the marks of sound to be decoded and not shown, and
        # FFmpeg starts a file at its earliest packet: OUT starts with that
        # sound, every stream later by as much.
        leads = [(k.stream.lead_in - (k.stream.start_time - file_start), k.stream) for k in p.kept
                 if k.stream.kind == "audio" and k.stream.start_time is not None]
        p.shift, longest = max(leads, key=lambda pair: pair[0], default=(0.0, None))
        p.shift = max(p.shift, 0.0)
        if p.shift > frame:
            p.notes.append(f"{longest.describe()} holds {longest.lead_in:.3f} s of sound before the input's start, "
                           f"which the input hides and .mkv cannot: OUT starts with it, and the picture "
                           f"{p.shift:.3f} s later")
    if container in MP4_LIKE and any(k.stream.tags.get("title") for k in p.kept):
        p.titles_as_handlers = True
        p.notes.append("the streams' titles become their handler names (.mp4 and .mov keep no titles)")
    return p


def _kept_otherwise(s, chapters):
    """A data stream whose content goes along in another form: MP4's track of
    the chapters, QuickTime's timecode track (the video's timecode tag)."""
    return s.kind == "data" and (chapters and s.codec == "bin_data" or "timecode" in s.tags)


def _audio(s, container, notes):
    if container == "mp4" and s.codec.startswith("pcm_"):
        if s.codec not in ALAC_PCM:
            raise Failure(EXIT_OUTPUT, f"{s.describe()} cannot go into .mp4 sample for sample: write .mov or .mkv, "
                                       f"which hold it as it is")
        notes.append(f"{s.describe()} becomes ALAC, lossless (.mp4 holds no PCM)")
        return Kept(s, "alac")
    return Kept(s)


def _subtitle(s, container, notes):
    if container in MP4_LIKE and s.codec != "mov_text" and s.codec in TEXT_SUBTITLES:
        styling = ", without its styling" if s.codec in ("ass", "ssa") else ""
        notes.append(f"{s.describe()} becomes mov_text, the text subtitles .{container} holds{styling}")
        return Kept(s, "mov_text")
    if container == "matroska" and s.codec == "mov_text":
        notes.append(f"{s.describe()} becomes SubRip, the same text in a form .mkv holds")
        return Kept(s, "srt")
    return Kept(s)
