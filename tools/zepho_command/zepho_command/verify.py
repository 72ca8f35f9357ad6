"""The check after every run: OUT, as ffprobe reads it, against the input.
The frames, the start of every stream, the duration, the size, the aspect,
the colour tags, the rotation, the field order, the streams and their tags
are the input's, or what a note said before the work; anything else ends the
run with no output."""

from dataclasses import dataclass

from .failure import EXIT_INPUT, EXIT_OUTPUT, Failure
from .probe import VideoInfo, probe_output
from .streams import StreamPlan


@dataclass
class Expected:
    """What OUT must hold beyond the input's own values: the changes the notes announced."""
    container: str
    streams: StreamPlan
    colour: dict                 # the colour tags OUT's video must carry
    field_order: str | None = None  # OUT's video's field order as the trial wrote it, None: the input's
    keeps_rotation: bool = True  # False where the container holds none (said in a note)
    frames_decoded: int = 0      # the frames zepho-host saw, 0 when unknown


def _field(order):
    return {"tt": "top first", "tb": "top first", "bb": "bottom first", "bt": "bottom first"}.get(order, "progressive")


def _sar(value):
    return "1:1" if value in ("", "1:1", "0:1", None) else value


def _language(tags):
    value = tags.get("language", "und")
    return "und" if value in ("", "und") else value


def _stream_tags(stream, titles_as_handlers):
    """The tags of a stream that OUT must keep: its language, title, and an attachment's name and type."""
    tags = {"language": _language(stream.tags)}
    if stream.kind != "attachment":
        title = stream.tags.get("title")
        if title:
            tags["handler_name" if titles_as_handlers else "title"] = title
    else:
        tags.update({k: stream.tags.get(k) for k in ("filename", "mimetype")})
    return tags


def _start(stream, info):
    return None if stream.start_time is None else stream.start_time - info.file_start


def differences(source: VideoInfo, out: VideoInfo, expected: Expected):
    """Each way in which OUT is not what the input and the announced changes
    make it, one phrase each (an empty list when OUT is right)."""
    found = []
    frame = 1 / float(source.average_rate or source.rate or 25)
    tolerance = frame + 0.001

    def differ(what, before, after):
        if before != after:
            found.append(f"{what}: {before} in the input, {after} in OUT")

    differ("video frames", source.frames, out.frames)
    differ("size", f"{source.width}x{source.height}", f"{out.width}x{out.height}")
    differ("sample aspect ratio", _sar(source.sar), _sar(out.sar))
    order = source.field_order if expected.field_order is None else expected.field_order
    differ("field order", _field(order), _field(out.field_order))
    if abs(source.span - out.span) > tolerance:
        found.append(f"video duration: {source.span:.3f} s in the input, {out.span:.3f} s in OUT")
    if expected.container == "yuv4mpegpipe":
        return found  # the raw clip holds the video's frames and format only
    shift = expected.streams.shift  # a .mkv OUT starts with the sound the input hid (see streams.plan)
    if abs(source.start_time + shift - out.start_time) > tolerance:
        found.append(f"video start: {source.start_time:.3f} s in the input, {out.start_time:.3f} s in OUT")
    for key, value in expected.colour.items():
        differ(key, value, out.colour.get(key, "unset"))
    if expected.keeps_rotation:
        differ("rotation", source.rotation, out.rotation)
    differ("chapters", source.chapters, out.chapters)
    differ("title", source.format_tags.get("title"), out.format_tags.get("title"))
    video_tags = {"language": _language(source.tags)}
    differ("video language", video_tags["language"], _language(out.tags))
    # A data stream in OUT is its muxer's own (MP4's chapter track): the command maps none.
    others = [s for s in out.streams if s.index != out.index and s.kind != "data"]
    kept = expected.streams.kept
    differ("streams besides the video", len(kept), len(others))
    for k, s in zip(kept, others):
        was = k.stream
        name = was.describe()
        differ(f"{name} kind", was.kind, s.kind)
        before = _stream_tags(was, expected.streams.titles_as_handlers)
        differ(f"{name} tags", before, {key: (_language(s.tags) if key == "language" else s.tags.get(key))
                                        for key in before})
        # Not the subtitles: their start is that of the first cue, or of the
        # empty cue .mp4 begins its text tracks with, whichever the container holds.
        if was.kind == "audio" and was.start_time is not None and s.start_time is not None:
            lead = was.lead_in if expected.container == "matroska" else 0.0
            if abs(_start(was, source) - lead + shift - _start(s, out)) > tolerance:
                found.append(f"{name} start: {_start(was, source):.3f} s in the input, {_start(s, out):.3f} s in OUT")
    return found


def check(out_path, source: VideoInfo, expected: Expected):
    """Failure unless OUT is what the input and the notes make it: 4 when
    zepho-host saw fewer frames than the input holds (they did not decode),
    5 for any other difference."""
    if expected.frames_decoded and expected.frames_decoded < source.frames:
        raise Failure(EXIT_INPUT, f"the input's video has {source.frames} frames, but only "
                                  f"{expected.frames_decoded} could be decoded")
    found = differences(source, probe_output(out_path), expected)
    if found:
        raise Failure(EXIT_OUTPUT, f"OUT is not what it should be, so it is not written: {'; '.join(found)}")
