"""The command lines of the chain: FFmpeg decoding the input's video to a
YUV4MPEG2 stream, zepho-host correcting it, FFmpeg encoding it with the
input's other streams into OUT; and the two short FFmpeg runs around it, a
trial of the encoding before the work and the rotation's remux after it."""

from fractions import Fraction

from .encoding import Encoding, interlacing
from .probe import ClipFormat, VideoInfo, ffmpeg_path
from .streams import StreamPlan

# Tags that describe the input's encoding or the old file rather than the
# video: OUT's own muxer writes its own.
_TECHNICAL_TAGS = ("DURATION", "ENCODER", "encoder", "NUMBER_OF_FRAMES", "NUMBER_OF_BYTES", "BPS", "_STATISTICS_",
                   "rotate", "vendor_id")
COLOUR_FLAGS = {"color_range": "-color_range", "color_space": "-colorspace", "color_transfer": "-color_trc",
                "color_primaries": "-color_primaries"}


def _ratio(fraction):
    return f"{fraction.numerator}/{fraction.denominator}"


def decoder_command(path, fmt: ClipFormat, rate):
    """FFmpeg reading the video as stored (no automatic rotation), every frame
    passed through as it comes (no frame dropped or repeated), to YUV4MPEG2
    on standard output at `rate` (its header holds one rate: the frames are
    numbered at it, so that a variable rate's frames keep their order);
    -strict -1 allows the deep formats. A frame that does not decode ends the
    run (-xerror) rather than going missing from OUT."""
    return ["ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-xerror", "-noautorotate", "-i", ffmpeg_path(path),
            "-map", "0:V:0", "-vf", f"setpts=N*{rate.denominator}/({rate.numerator}*TB)", "-r", _ratio(rate),
            "-fps_mode", "passthrough", "-pix_fmt", fmt.pix_fmt, "-strict", "-1", "-f", "yuv4mpegpipe", "pipe:1"]


def host_command(wine_run, search, gains_in, gains_out, strength):
    """zepho-host under Wine, run in the build's bin folder (zepho-host.exe,
    zepho.auf). The gain blocks are files in the command's temporary folder,
    so that no name of the user's passes through Wine's command line.
    `search` is "auto", "FIRST,LAST,FRAMES[@START]" or "" (gains loaded from
    `gains_in`)."""
    command = ["sh", wine_run, "zepho-host.exe"]
    if search:
        command += ["--search", search, "--gains", gains_out]
    else:
        command += ["--gains", gains_in]
    command += ["--strength", str(strength), "zepho.auf", "-", "-"]
    return command


def output_time_base(info: VideoInfo, rate):
    """The time base of OUT's video: the input video's own, so that its start
    is kept to the tick, unless a frame at `rate` is no whole number of its
    ticks; then 1/90000 s."""
    tb = info.time_base
    if tb and rate and (1 / (tb * rate)).denominator == 1:
        return tb
    return Fraction(1, 90000)


def user_tags(tags):
    """The tags of a stream that describe it (language, title, ...), not its old encoding."""
    return {k: v for k, v in tags.items() if not k.startswith(_TECHNICAL_TAGS)}


def video_source(fmt, info, rate):
    """The first input of the encoder: the corrected clip on standard input."""
    return ["-f", "yuv4mpegpipe", "-i", "pipe:0"]


def trial_source(clip):
    """The first input of the trial encoding: a clip file of the input's first frame."""
    return lambda fmt, info, rate: ["-f", "yuv4mpegpipe", "-i", ffmpeg_path(clip)]


def encoder_command(path, out, container, info: VideoInfo, encoding: Encoding, rate, streams: StreamPlan,
                    source=None, fmt=None, progress_fd=None, trial=False):
    """FFmpeg taking the corrected video from `source` (standard input by
    default) and the input's streams that `streams` keeps, the metadata and
    the chapters of the input, into `out`. The video's frames are placed from
    its own start time at `rate` frames per second; its tags and colour tags
    restated (a stream from a pipe has none). A `trial` takes one frame at
    the start and the other streams' first second."""
    command = ["ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y"]
    if progress_fd is not None:
        command += ["-nostats", "-progress", f"pipe:{progress_fd}"]
    command += (source or video_source)(fmt, info, rate)
    command += ["-i", ffmpeg_path(path), "-map", "0:v:0"]
    for kept in streams.kept:
        command += ["-map", f"1:{kept.stream.index}"]
    tb = output_time_base(info, rate)
    command += ["-map_metadata", "1", "-map_chapters", "1",
                "-vf", f"settb={_ratio(tb)},setpts=PTS+round({0 if trial else info.start_time:.9f}/TB)",
                "-fps_mode", "passthrough", "-enc_time_base:v", _ratio(tb),
                "-c:v", encoding.codec, *encoding.options, "-pix_fmt", encoding.pix_fmt,
                *interlacing(encoding, info.field_order)]
    for out_index, kept in enumerate(streams.kept, start=1):
        command += [f"-c:{out_index}", kept.codec]
    tags = user_tags(info.tags)
    if streams.titles_as_handlers and tags.get("title"):
        tags["handler_name"] = tags.pop("title")
    for key, value in tags.items():
        command += ["-metadata:s:v:0", f"{key}={value}"]
    if streams.titles_as_handlers:
        for out_index, kept in enumerate(streams.kept, start=1):
            if kept.stream.tags.get("title"):
                command += [f"-metadata:s:{out_index}", f"handler_name={kept.stream.tags['title']}"]
    command += colour_options(info.colour, encoding, container)
    if trial:
        command += ["-frames:v", "1", "-t", "1"]
        if "-preset" in encoding.options:
            command += ["-preset", "ultrafast"]  # the same format and tags, sooner
    command += ["-f", container, ffmpeg_path(out)]
    return command


def colour_options(colour, encoding: Encoding, container):
    """The options that give OUT's video the colour tags `colour`. A range
    with no other tag is lost twice over unless said twice: H.264 writes no
    range unless its stream says what kind of video it is, and .mp4 keeps a
    colour box only when asked."""
    options = []
    for key, value in colour.items():
        options += [COLOUR_FLAGS[key], value]
    if "color_range" in colour and len(colour) == 1 and encoding.codec == "libx264":
        options += ["-x264-params", "videoformat=component"]
    if container in ("mp4", "mov"):
        options += ["-movflags", "+write_colr"]
    return options


def rotation_command(part, out, container, rotation):
    """FFmpeg copying `part` to `out` as it is, with the display rotation of
    the input on its video: this FFmpeg writes a rotation only when it
    copies a stream, not when it encodes one."""
    return ["ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y", "-i", ffmpeg_path(part), "-map", "0",
            "-c", "copy", "-map_metadata", "0", "-map_chapters", "0",
            "-metadata:s:v:0", f"rotate={rotation % 360}", "-movflags", "+write_colr",
            "-f", container, ffmpeg_path(out)]
